/*
 * Builds features, their choices and the choices' options from content JSON. Reading goes from the
 * outside in: a feature reads its optional choice, the choice its count and options, and each
 * option its own effects. Every reader first requires an object, then fills the fields by key.
 */
#include "vtt_rules/feature.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// Features and choice options both read their effects here, so the two accept the same shape.
std::vector<Effect> readFeatureEffects(const Json& object) {
  return readObjectList(object, "effects", Effect::fromJson);
}

}  // namespace

ChoiceOption ChoiceOption::fromJson(const Json& object) {
  base::requireObject(object, "A choice option");
  ChoiceOption option;
  option._key = base::readString(object, "key");
  option._name = base::readString(object, "name");
  option._description = readText(object, "description");
  option._effects = base::Shared(readFeatureEffects(object));
  option._repeatable = readFlag(object, "repeatable");
  return option;
}

FeatureChoice::FeatureChoice(Amount count, std::vector<ChoiceOption> options)
    : _count(std::move(count)), _options(std::move(options)) {}

FeatureChoice FeatureChoice::fromJson(const Json& object) {
  base::requireObject(object, "A feature choice");
  // Read in a statement of its own, the count comes before the options; as two call arguments
  // their order would be unspecified.
  auto count = Amount::fromJson(base::readObject(object, "count"));
  return FeatureChoice(std::move(count), readObjectList(object, "options", ChoiceOption::fromJson));
}

Feature Feature::fromJson(const Json& object) {
  base::requireObject(object, "A feature");
  Feature feature;
  feature._key = base::readString(object, "key");
  feature._name = base::readString(object, "name");
  feature._levels = base::Shared(base::readList(object, "levels", base::asTruncatedInt));
  feature._description = readText(object, "description");
  feature._effects = base::Shared(readFeatureEffects(object));
  // A feature may come without a choice, unlike a choice's count, which is not read as optional.
  feature._choice = readOptionalRecord(object, "choice", FeatureChoice::fromJson);
  return feature;
}

}  // namespace rules
