#include "vtt_rules/sheet/character_uses.h"

#include <charconv>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json_read.h"

namespace rules {

using base::Json;

namespace {

OrderedMap<int> positiveCounts(const OrderedMap<int>& counts) {
  OrderedMap<int> out;
  for (const auto& [key, count] : counts) {
    if (count > 0) out.set(key, count);
  }
  return out;
}

std::map<int, int> positiveCounts(const std::map<int, int>& counts) {
  std::map<int, int> out;
  for (const auto& [key, count] : counts) {
    if (count > 0) out.emplace(key, count);
  }
  return out;
}

int usesIntegerKey(const std::string& key, std::string_view field) {
  int value = 0;
  const auto [ptr, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (key.empty() || error != std::errc() || ptr != key.data() + key.size()) {
    throw base::FormatError("Invalid " + std::string(field) + " key: " + key);
  }
  return value;
}

std::map<int, int> readUsesCounts(const Json& object, std::string_view key, std::string_view field) {
  std::map<int, int> counts;
  const Json* map = base::readOptionalObject(object, key);
  if (!map) return counts;
  for (const auto& [name, value] : map->items()) {
    counts.insert_or_assign(usesIntegerKey(name, field), base::asTruncatedInt(value, std::string(key) + "." + name));
  }
  return counts;
}

Json usesCountsJson(const std::map<int, int>& counts) {
  Json json = Json::object();
  for (const auto& [key, count] : counts) json[std::to_string(key)] = count;
  return json;
}

// Order-independent: a sum of the entries' own hashes.
template <class Map>
std::size_t usesMapHash(const Map& map) {
  std::size_t sum = 0;
  for (const auto& [key, value] : map) sum += base::hashValues(key, value);
  return sum;
}

}  // namespace

Json CompanionUses::toJson() const { return Json{{"hp", hp}, {"tempHp", tempHp}}; }

CharacterUses CharacterUses::fromJson(const Json& object) {
  base::requireObject(object, "Character uses");
  Fields fields;
  if (const Json* resources = base::readOptionalObject(object, "resources")) {
    for (const auto& [key, value] : resources->items()) {
      fields.resources.set(key, base::asTruncatedInt(value, "resources." + key));
    }
  }
  fields.spellSlots = readUsesCounts(object, "spellSlots", "spell slot level");
  fields.pactSlots = base::readOptionalTruncatedInt(object, "pactSlots").value_or(0);
  fields.hitDice = readUsesCounts(object, "hitDice", "hit die size");
  if (const Json* riders = base::readOptionalObject(object, "riders")) {
    for (const auto& [key, value] : riders->items()) fields.riders.set(key, base::asBool(value, "riders." + key));
  }
  if (const Json* states = base::readOptionalArray(object, "states")) {
    for (const Json& state : *states) fields.states.insert(base::asString(state, "states"));
  }
  if (const Json* companions = base::readOptionalObject(object, "companions")) {
    for (const auto& [id, value] : companions->items()) {
      const Json& companion = base::requireObject(value, "companions." + id);
      fields.companions.set(id, CompanionUses{static_cast<int>(base::asTruncatedInt(base::readField(companion, "hp"),
                                                                                    "companions." + id + ".hp")),
                                              base::readOptionalTruncatedInt(companion, "tempHp").value_or(0)});
    }
  }
  fields.form = base::readOptionalString(object, "form");
  return CharacterUses(std::move(fields));
}

Json CharacterUses::toJson() const {
  Json json = Json::object();
  Json resources = Json::object();
  for (const auto& [key, count] : _fields.resources) resources[key] = count;
  json["resources"] = std::move(resources);
  json["spellSlots"] = usesCountsJson(_fields.spellSlots);
  json["pactSlots"] = _fields.pactSlots;
  json["hitDice"] = usesCountsJson(_fields.hitDice);
  Json riders = Json::object();
  for (const auto& [key, on] : _fields.riders) riders[key] = on;
  json["riders"] = std::move(riders);
  Json states = Json::array();
  for (const std::string& state : _fields.states) states.push_back(state);
  json["states"] = std::move(states);
  Json companions = Json::object();
  for (const auto& [id, companion] : _fields.companions) companions[id] = companion.toJson();
  json["companions"] = std::move(companions);
  json["form"] = _fields.form ? Json(*_fields.form) : Json(nullptr);
  return json;
}

int CharacterUses::resource(std::string_view key) const {
  const int* count = _fields.resources.find(key);
  return count ? *count : 0;
}

int CharacterUses::slots(int level) const {
  const auto it = _fields.spellSlots.find(level);
  return it == _fields.spellSlots.end() ? 0 : it->second;
}

CharacterUses CharacterUses::copyWith(Changes changes) const {
  Fields fields = _fields;
  fields.resources = positiveCounts(changes.resources ? *changes.resources : _fields.resources);
  fields.spellSlots = positiveCounts(changes.spellSlots ? *changes.spellSlots : _fields.spellSlots);
  if (changes.pactSlots) fields.pactSlots = *changes.pactSlots;
  fields.hitDice = positiveCounts(changes.hitDice ? *changes.hitDice : _fields.hitDice);
  if (changes.riders) fields.riders = std::move(*changes.riders);
  if (changes.states) fields.states = std::move(*changes.states);
  if (changes.form) fields.form = changes.form();
  return CharacterUses(std::move(fields));
}

CharacterUses CharacterUses::withResource(const std::string& key, int count) const {
  OrderedMap<int> resources = _fields.resources;
  resources.set(key, count);
  return copyWith({.resources = std::move(resources)});
}

CharacterUses CharacterUses::withSlots(int level, int count) const {
  std::map<int, int> slots = _fields.spellSlots;
  slots[level] = count;
  return copyWith({.spellSlots = std::move(slots)});
}

CharacterUses CharacterUses::withRider(const std::string& key) const {
  if (_fields.riders.size() >= kMaxRiders && !_fields.riders.contains(key)) return *this;
  OrderedMap<bool> riders = _fields.riders;
  riders.set(key, true);
  return copyWith({.riders = std::move(riders)});
}

CharacterUses CharacterUses::withRiderOn(const std::string& key, bool on) const {
  if (!_fields.riders.contains(key)) return *this;
  OrderedMap<bool> riders = _fields.riders;
  riders.set(key, on);
  return copyWith({.riders = std::move(riders)});
}

CharacterUses CharacterUses::withoutRider(std::string_view key) const {
  OrderedMap<bool> riders;
  for (const auto& [stored, on] : _fields.riders) {
    if (stored != key) riders.set(stored, on);
  }
  return copyWith({.riders = std::move(riders)});
}

CharacterUses CharacterUses::withoutState(std::string_view key) const {
  auto states = _fields.states;
  if (const auto it = states.find(key); it != states.end()) states.erase(it);
  return copyWith({.states = std::move(states)});
}

bool operator==(const CharacterUses& a, const CharacterUses& b) {
  const auto& x = a._fields;
  const auto& y = b._fields;
  return x.resources == y.resources && x.spellSlots == y.spellSlots && x.pactSlots == y.pactSlots &&
         x.hitDice == y.hitDice && x.riders == y.riders && x.states == y.states && x.companions == y.companions &&
         x.form == y.form;
}

}  // namespace rules

std::size_t std::hash<rules::CharacterUses>::operator()(const rules::CharacterUses& uses) const {
  std::size_t companions = 0;
  for (const auto& [id, companion] : uses.companions())
    companions += base::hashValues(id, companion.hp, companion.tempHp);
  return base::hashValues(rules::usesMapHash(uses.resources()), rules::usesMapHash(uses.spellSlots()), uses.pactSlots(),
                          rules::usesMapHash(uses.hitDice()), rules::usesMapHash(uses.riders()),
                          base::hashRange(0, uses.states()), companions, uses.form());
}
