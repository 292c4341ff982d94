/*
 * Reads an adjustment from JSON, writes it back in two forms and hashes it. Reading gathers the
 * values into a Fields and wraps it, without asking whether they suit a target or lie in range;
 * AdjustmentTarget::problem answers that. Writing leaves unset fields and empty lists out.
 */
#include "vtt_rules/adjustment.h"

#include "base/hash.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// An enumeration word when the value is a string (unknown words fail); any other value reads as none.
template <WordEnum E>
std::optional<E> readWord(const Json& object, std::string_view key, std::string_view thing) {
  // A missing key and a non-string such as null or 5 both give none, so only a string can fail
  // here.
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return requireWord<E>(it->get_ref<const std::string&>(), thing);
}

Json words(const std::vector<DamageType>& types) {
  Json list = Json::array();
  for (const DamageType type : types) list.push_back(std::string(jsonText(type)));
  return list;
}

}  // namespace

Adjustment Adjustment::fromJson(const Json& object) {
  base::requireObject(object, "An adjustment");
  Fields fields;
  fields.bonus = base::readOptionalTruncatedInt(object, "bonus");
  fields.set = base::readOptionalTruncatedInt(object, "set");
  fields.proficiency = readWord<Proficiency>(object, "proficiency", "proficiency");
  fields.ability = readWord<Ability>(object, "ability", "ability");
  fields.dice = base::readOptionalString(object, "dice");
  fields.damageType = readWord<DamageType>(object, "damageType", "damage type");
  fields.recharge = readWord<AdjustedRecharge>(object, "recharge", "recharge");
  fields.add = readWordList(object, "add", damageTypeFromJson);
  fields.remove = readWordList(object, "remove", damageTypeFromJson);
  fields.by = base::readOptionalString(object, "by");
  fields.byName = base::readOptionalString(object, "byName");
  // Text that doesn't parse as a time leaves `at` unset instead of rejecting the whole change,
  // unlike an unknown enumeration word.
  if (const auto at = object.find("at"); at != object.end() && at->is_string()) {
    fields.at = base::Timestamp::tryParse(at->get_ref<const std::string&>());
  }
  return Adjustment(std::move(fields));
}

Json Adjustment::toRequestJson() const {
  Json json = Json::object();
  const Fields& f = _fields;
  // Tests whether a bonus is present, not its value, so a bonus of 0 is still written.
  if (f.bonus) json["bonus"] = *f.bonus;
  if (f.set) json["set"] = *f.set;
  if (f.proficiency) json["proficiency"] = std::string(jsonText(*f.proficiency));
  if (f.ability) json["ability"] = std::string(jsonText(*f.ability));
  if (f.dice) json["dice"] = *f.dice;
  if (f.damageType) json["damageType"] = std::string(jsonText(*f.damageType));
  if (f.recharge) json["recharge"] = std::string(jsonText(*f.recharge));
  if (!f.add.empty()) json["add"] = words(f.add);
  if (!f.remove.empty()) json["remove"] = words(f.remove);
  return json;
}

Json Adjustment::toJson() const {
  // Building on the request JSON keeps the two forms in step: a field added there appears here
  // too.
  Json json = toRequestJson();
  if (_fields.by) json["by"] = *_fields.by;
  if (_fields.byName) json["byName"] = *_fields.byName;
  if (_fields.at) json["at"] = _fields.at->toIso8601();
  return json;
}

}  // namespace rules

std::size_t std::hash<rules::Adjustment>::operator()(const rules::Adjustment& adjustment) const {
  const auto& f = adjustment.fields();
  // The time is hashed as its count of microseconds, with none kept apart from a time of zero.
  const auto at = f.at ? std::optional<std::int64_t>(f.at->micros()) : std::nullopt;
  // Equality compares these same twelve fields, so a field left out of equality must be left out
  // here too, or equal adjustments could hash differently.
  return base::hashValues(f.bonus, f.set, f.proficiency, f.ability, f.dice, f.damageType, f.recharge,
                          base::hashRange(f.add.size(), f.add), base::hashRange(0, f.remove), f.by, f.byName, at);
}
