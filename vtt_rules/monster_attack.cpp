/*
 * Reads stat block entries, their attacks and the damage options inside them from JSON, and
 * derives display texts from the damage parts. Reading nests: an entry reads its attack, which
 * reads its damage options, which read their parts.
 */
#include "vtt_rules/monster_attack.h"

#include <algorithm>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

namespace {

// Serves both damage options and damage parts; each element must be an object before the record's
// own fromJson sees it.
template <class Record>
std::vector<Record> readMonsterRecords(const Json& object, std::string_view key) {
  return base::readList(object, key, [](const Json& element, std::string_view what) {
    return Record::fromJson(base::requireObject(element, what));
  });
}

}  // namespace

MonsterDamage MonsterDamage::fromJson(const Json& object) {
  base::requireObject(object, "A damage option");
  MonsterDamage damage;
  damage._condition = base::readOptionalString(object, "condition");
  damage._parts = base::Shared(readMonsterRecords<DamagePart>(object, "parts"));
  return damage;
}

std::optional<DamageType> MonsterDamage::damageType() const {
  if (_parts->empty()) return std::nullopt;
  const std::optional<DamageType> first = _parts->front().damageType();
  for (const DamagePart& part : *_parts) {
    // Optionals are compared, so a typed part followed by an untyped one counts as a difference
    // and gives none.
    if (part.damageType() != first) return std::nullopt;
  }
  return first;
}

std::string MonsterDamage::typeLabel() const {
  std::vector<DamageType> seen;
  std::string text;
  for (const DamagePart& part : *_parts) {
    const auto type = part.damageType();
    // A linear search keeps the labels in order of first appearance: piercing, poison, piercing
    // gives "Piercing + Poison".
    if (!type || std::find(seen.begin(), seen.end(), *type) != seen.end()) continue;
    seen.push_back(*type);
    if (!text.empty()) text += " + ";
    text += label(*type);
  }
  return text;
}

std::string MonsterDamage::expression() const {
  std::string text;
  for (const DamagePart& part : *_parts) {
    if (!text.empty()) text += "+";
    text += part.expression();
  }
  return text;
}

MonsterAttack MonsterAttack::fromJson(const Json& object) {
  base::requireObject(object, "An attack");
  MonsterAttack attack;
  // The kind is read first, and an unknown word throws before the other fields are read.
  attack._kind = monsterAttackKindFromJson(base::readString(object, "kind"));
  attack._bonus = readTruncatedInt(object, "bonus");
  attack._reach = base::readOptionalTruncatedInt(object, "reach");
  attack._range = readOptionalRecord(object, "range", WeaponRange::fromJson);
  attack._damage = base::Shared(readMonsterRecords<MonsterDamage>(object, "damage"));
  return attack;
}

// Only FormatError and TypeError turn into an empty result; other exceptions still reach the
// caller.
std::optional<MonsterAttack> MonsterAttack::tryFromJson(const Json& object) {
  try {
    return fromJson(object);
  } catch (const base::FormatError&) {
    return std::nullopt;
  } catch (const base::TypeError&) {
    return std::nullopt;
  }
}

StatBlockEntry StatBlockEntry::fromJson(const Json& object) {
  base::requireObject(object, "A stat block entry");
  StatBlockEntry entry;
  entry._name = readText(object, "name");
  entry._description = readText(object, "description");
  // Uses the throwing fromJson, not tryFromJson, to read the attack.
  entry._attack = readOptionalRecord(object, "attack", MonsterAttack::fromJson);
  return entry;
}

}  // namespace rules
