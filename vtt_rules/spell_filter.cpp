/*
 * Reads a spell filter from JSON and tells whether it restricts anything, keeping an absent
 * restriction as an empty list, an empty optional or false.
 */
#include "vtt_rules/spell_filter.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

SpellFilter SpellFilter::fromJson(const Json& object) {
  base::requireObject(object, "A spell filter");
  SpellFilter filter;
  filter._classes = base::Shared(base::readStrings(object, "classes"));
  if (const auto levels = base::readOptionalString(object, "levels")) filter._levels = tryParseSpellLevels(*levels);
  // Only a string reaches schoolFromJson; a school of another type leaves the filter without one.
  if (const auto it = object.find("school"); it != object.end() && it->is_string()) {
    filter._school = schoolFromJson(it->get_ref<const std::string&>());
  }
  filter._damageTypes = base::Shared(readWordList(object, "damageTypes", damageTypeFromJson));
  filter._damaging = readFlag(object, "damaging");
  filter._minRange = base::readOptionalTruncatedInt(object, "minRange");
  return filter;
}

// Must test every field, or a filter with a restriction would pass for the empty one.
bool SpellFilter::isEmpty() const {
  return _classes->empty() && _damageTypes->empty() && !_levels && !_school && !_damaging && !_minRange;
}

}  // namespace rules
