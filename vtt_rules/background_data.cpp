#include "vtt_rules/background_data.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

FeatGrant FeatGrant::fromJson(const Json& object) {
  base::requireObject(object, "A feat grant");
  FeatGrant grant;
  grant._key = base::readString(object, "key");
  grant._choice = base::readOptionalString(object, "choice");
  return grant;
}

BackgroundData BackgroundData::fromJson(const Json& data) {
  base::requireObject(data, "Background data");
  auto description = readText(data, "description");
  auto abilityScores = readWordList(data, "abilityScores", abilityFromJson);
  BackgroundData background(FeatGrant::fromJson(base::readObject(data, "feat")));
  background._description = std::move(description);
  background._abilityScores = base::Shared(std::move(abilityScores));
  background._skills = base::Shared(readWordList(data, "skills", skillFromJson));
  background._tools = base::Shared(base::readStrings(data, "tools"));
  background._equipment = readText(data, "equipment");
  background._startingPackages = base::Shared(readStartingPackages(data));
  return background;
}

}  // namespace rules
