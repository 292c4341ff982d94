/*
 * Converts a hand-added attack between stored JSON and fields. The stored form is built from the
 * request body with the id added, so a field added to the body reaches both, while the reader and
 * the hash name each field themselves and must be extended separately.
 */
#include "vtt_rules/sheet/custom_attack.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// A stored word when the value is a text (an unknown word fails through `parse`), none for anything else.
template <class Parse>
auto customAttackWord(const Json& object, std::string_view key, Parse parse)
    -> std::optional<decltype(parse(std::string_view()))> {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return parse(it->get_ref<const std::string&>());
}

}  // namespace

CustomAttack CustomAttack::fromJson(const Json& object) {
  base::requireObject(object, "A custom attack");
  return CustomAttack({
      .id = base::readString(object, "id"),
      .name = base::readString(object, "name"),
      .ability = customAttackWord(object, "ability", abilityFromJson),
      .proficient = base::readOptionalBool(object, "proficient").value_or(true),
      .dice = base::readOptionalString(object, "dice"),
      .damageType = customAttackWord(object, "damageType", damageTypeFromJson),
      .range = base::readOptionalString(object, "range"),
      .notes = base::readOptionalString(object, "notes"),
  });
}

Json CustomAttack::toRequestJson() const {
  const Fields& f = _fields;
  Json json = Json::object();
  json["name"] = f.name;
  // An unset field is left out, not written as null, and so reads back as none.
  if (f.ability) json["ability"] = std::string(jsonText(*f.ability));
  json["proficient"] = f.proficient;
  if (f.dice) json["dice"] = *f.dice;
  if (f.damageType) json["damageType"] = std::string(jsonText(*f.damageType));
  if (f.range) json["range"] = *f.range;
  if (f.notes) json["notes"] = *f.notes;
  return json;
}

Json CustomAttack::toJson() const {
  Json json = Json::object();
  json["id"] = _fields.id;
  // The request body has no "id" key, so merging it cannot overwrite the id set above.
  json.update(toRequestJson());
  return json;
}

}  // namespace rules

std::size_t std::hash<rules::CustomAttack>::operator()(const rules::CustomAttack& attack) const {
  const auto& f = attack.fields();
  // Hashes the same eight fields the defaulted equality compares, so equal attacks always hash
  // alike; a new field belongs here too.
  return base::hashValues(f.id, f.name, f.ability, f.proficient, f.dice, f.damageType, f.range, f.notes);
}
