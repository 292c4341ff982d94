/*
 * Turns adjustment targets into stored keys and back, and decides which adjustments each target
 * accepts. The factories pair a kind with the part it needs, and the constructor builds the key
 * once from both. Parsing goes the other way and ends in the same factories, so a parsed target
 * has the same form as one made directly. The range getters and the problem check draw on one
 * table of limits, which keeps the editor's messages and the reported ranges in agreement.
 */
#include "vtt_rules/adjustment_target.h"

#include "vtt_rules/dice_text.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace rules {

namespace {

// What a target accepts: none for `bonus` or `set` means that change is refused, and none for
// `floor` means the result has no lower bound.
struct Limits {
  std::optional<IntRange> bonus;
  std::optional<IntRange> set;
  std::optional<int> floor;
};

// Each row is the bonus range, the range of totals, then the floor. Where there is a floor it
// equals the lowest total, as with 1 for `maxHp`; initiative may be set down to -10 and so has
// none.
Limits vitalLimits(Vital vital) {
  switch (vital) {
    case Vital::armorClass:
      return {IntRange{-10, 10}, IntRange{1, 40}, 1};
    case Vital::maxHp:
      return {IntRange{-100, 100}, IntRange{1, 999}, 1};
    case Vital::speed:
      return {IntRange{-60, 60}, IntRange{0, 300}, 0};
    case Vital::initiative:
      return {IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt};
    case Vital::passivePerception:
      return {IntRange{-20, 20}, IntRange{1, 40}, 1};
    case Vital::proficiency:
      return {IntRange{-4, 4}, IntRange{0, 10}, 0};
  }
  // Every enumerator returns above, so only a value outside the enumeration gets here and accepts
  // neither a bonus nor a total.
  return {};
}

// The limits depend on the kind alone, except for a vital, where each value has its own row.
// Callers can pass `vital()` for any target, since it is none for the other kinds and is not
// looked at there.
Limits limitsOf(TargetKind kind, std::optional<Vital> vital) {
  switch (kind) {
    case TargetKind::ability:
      return {IntRange{-10, 10}, IntRange{1, 30}, 1};
    case TargetKind::save:
    case TargetKind::skill:
      return {IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt};
    case TargetKind::vital:
      return vital ? vitalLimits(*vital) : Limits{};
    case TargetKind::sense:
      return {IntRange{-120, 120}, IntRange{0, 1000}, 0};
    // Resistances change through `add` and `remove`, so they have no numeric limits at all.
    case TargetKind::resistances:
      return {};
    case TargetKind::spellDc:
      return {IntRange{-10, 10}, IntRange{1, 30}, 1};
    case TargetKind::spellAttack:
      return {IntRange{-10, 10}, IntRange{-5, 20}, std::nullopt};
    case TargetKind::attackToHit:
      return {IntRange{-20, 20}, IntRange{-10, 30}, std::nullopt};
    case TargetKind::attackDamage:
      return {IntRange{-20, 20}, IntRange{-10, 50}, std::nullopt};
    case TargetKind::resourceMax:
      return {IntRange{-10, 10}, IntRange{0, 99}, 0};
  }
  return {};
}

// These texts are the stored format and must match what `parse` looks for; changing one side alone
// would leave stored keys unreadable. The part is written as it is, without escaping, so an id may
// bring its own ":" into the key.
std::string keyOf(TargetKind kind, const std::string& part) {
  switch (kind) {
    case TargetKind::ability:
      return "ability:" + part;
    case TargetKind::save:
      return "save:" + part;
    case TargetKind::skill:
      return "skill:" + part;
    case TargetKind::vital:
      return "vital:" + part;
    case TargetKind::sense:
      return "sense:" + part;
    case TargetKind::resistances:
      return "resistances";
    case TargetKind::spellDc:
      return "spell:" + part + ":dc";
    case TargetKind::spellAttack:
      return "spell:" + part + ":attack";
    case TargetKind::attackToHit:
      return "attack:" + part + ":toHit";
    case TargetKind::attackDamage:
      return "attack:" + part + ":damage";
    case TargetKind::resourceMax:
      return "resource:" + part + ":max";
  }
  return part;
}

// The text between `prefix` and `suffix` when `key` has both (without overlap), else none.
std::optional<std::string_view> between(std::string_view key, std::string_view prefix, std::string_view suffix) {
  // The length test comes first so that the two ends can't share characters: "spell:dc" starts
  // with "spell:" and ends with ":dc", but its 8 characters are fewer than 6 + 3. For
  // "spell:wizard:dc" the middle is 15 - 6 - 3 = 6 characters, "wizard".
  if (key.size() < prefix.size() + suffix.size() || !key.starts_with(prefix) || !key.ends_with(suffix)) {
    return std::nullopt;
  }
  return key.substr(prefix.size(), key.size() - prefix.size() - suffix.size());
}

}  // namespace

// Visits `_part` rather than the parameter, which has already been moved from. The key is built
// here once; equality and hashing rest on it, and no shown method changes the kind or part
// afterwards.
AdjustmentTarget::AdjustmentTarget(TargetKind kind, Part part) : _kind(kind), _part(std::move(part)) {
  const std::string text = std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return value;
        } else if constexpr (std::is_same_v<T, Ability>) {
          // An ability goes into the key as its stored code ("STR"), while the skill, vital and
          // sense in the last branch go in by value name ("sleightOfHand"). `parse` makes the same
          // split with `findWord` and `findName`.
          return std::string(jsonText(value));
        } else {
          return std::string(valueName(value));
        }
      },
      _part);
  _key = keyOf(kind, text);
}

AdjustmentTarget AdjustmentTarget::ofAbility(Ability ability) { return {TargetKind::ability, ability}; }
AdjustmentTarget AdjustmentTarget::ofSave(Ability ability) { return {TargetKind::save, ability}; }
AdjustmentTarget AdjustmentTarget::ofSkill(Skill skill) { return {TargetKind::skill, skill}; }
AdjustmentTarget AdjustmentTarget::ofVital(Vital vital) { return {TargetKind::vital, vital}; }
AdjustmentTarget AdjustmentTarget::ofSense(SenseKind sense) { return {TargetKind::sense, sense}; }
AdjustmentTarget AdjustmentTarget::resistances() { return {TargetKind::resistances, std::monostate()}; }
AdjustmentTarget AdjustmentTarget::spellDc(std::string sourceId) { return {TargetKind::spellDc, std::move(sourceId)}; }
AdjustmentTarget AdjustmentTarget::spellAttack(std::string sourceId) {
  return {TargetKind::spellAttack, std::move(sourceId)};
}
AdjustmentTarget AdjustmentTarget::attackToHit(std::string attackId) {
  return {TargetKind::attackToHit, std::move(attackId)};
}
AdjustmentTarget AdjustmentTarget::attackDamage(std::string attackId) {
  return {TargetKind::attackDamage, std::move(attackId)};
}
AdjustmentTarget AdjustmentTarget::resourceMax(std::string resourceKey) {
  return {TargetKind::resourceMax, std::move(resourceKey)};
}

// Tries the fixed key, then the kinds with an enumerated part, then those with a free id. A known
// prefix with an unknown word, such as "save:", falls through to the end and gives none, since the
// later prefixes can't match it.
std::optional<AdjustmentTarget> AdjustmentTarget::parse(std::string_view key) {
  if (key == "resistances") return resistances();
  if (key.starts_with("ability:")) {
    // The number passed to `substr` is the length of the prefix just tested, here 8 for
    // "ability:"; the two must change together.
    if (const auto ability = findWord<Ability>(key.substr(8))) return ofAbility(*ability);
  } else if (key.starts_with("save:")) {
    if (const auto ability = findWord<Ability>(key.substr(5))) return ofSave(*ability);
  } else if (key.starts_with("skill:")) {
    if (const auto skill = findName<Skill>(key.substr(6))) return ofSkill(*skill);
  } else if (key.starts_with("vital:")) {
    if (const auto vital = findName<Vital>(key.substr(6))) return ofVital(*vital);
  } else if (key.starts_with("sense:")) {
    if (const auto sense = findName<SenseKind>(key.substr(6))) return ofSense(*sense);
  }
  // A spell id must be non-empty and hold no ":", so "spell::dc" and "spell:a:b:dc" are both
  // refused.
  const auto spellId = [](std::optional<std::string_view> id) {
    return id && !id->empty() && id->find(':') == std::string_view::npos ? id : std::nullopt;
  };
  if (const auto id = spellId(between(key, "spell:", ":dc"))) return spellDc(std::string(*id));
  if (const auto id = spellId(between(key, "spell:", ":attack"))) return spellAttack(std::string(*id));
  // Attack ids and resource keys are taken as they stand, even empty or with ":" inside.
  // "attack:a:b:damage" gives "a:b", because only the first prefix and the last suffix are cut
  // off.
  if (const auto id = between(key, "attack:", ":toHit")) return attackToHit(std::string(*id));
  if (const auto id = between(key, "attack:", ":damage")) return attackDamage(std::string(*id));
  if (const auto id = between(key, "resource:", ":max")) return resourceMax(std::string(*id));
  return std::nullopt;
}

std::optional<Ability> AdjustmentTarget::ability() const {
  // `get_if` gives null when the part holds another type, so asking for a part the kind lacks
  // yields none rather than throwing.
  const auto* value = std::get_if<Ability>(&_part);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<Skill> AdjustmentTarget::skill() const {
  const auto* value = std::get_if<Skill>(&_part);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<Vital> AdjustmentTarget::vital() const {
  const auto* value = std::get_if<Vital>(&_part);
  return value ? std::optional(*value) : std::nullopt;
}

std::optional<SenseKind> AdjustmentTarget::sense() const {
  const auto* value = std::get_if<SenseKind>(&_part);
  return value ? std::optional(*value) : std::nullopt;
}

const std::string& AdjustmentTarget::id() const {
  // A static empty string lets the method return a reference for kinds without an id. For the
  // other kinds the reference points into this target and lasts only as long as it does.
  static const std::string none;
  const auto* value = std::get_if<std::string>(&_part);
  return value ? *value : none;
}

std::optional<int> AdjustmentTarget::floor() const { return limitsOf(_kind, vital()).floor; }
std::optional<IntRange> AdjustmentTarget::bonusRange() const { return limitsOf(_kind, vital()).bonus; }
std::optional<IntRange> AdjustmentTarget::setRange() const { return limitsOf(_kind, vital()).set; }

// Returns the first problem found, so the order of the checks decides which message a user sees
// when several apply. An adjustment with nothing set passes on every target.
std::optional<std::string> AdjustmentTarget::problem(const Adjustment& adjustment) const {
  const Limits limits = limitsOf(_kind, vital());
  // Comes before the range checks, so a bonus and a total that are both out of range still get
  // this message.
  if (adjustment.bonus() && adjustment.set()) return "Give a bonus or a total, not both";
  if (const auto bonus = adjustment.bonus()) {
    if (!limits.bonus) return "This takes no bonus";
    if (!limits.bonus->contains(*bonus)) {
      // The high end is written with its sign and the low end is negative in every row, giving
      // "-10 to +10".
      return "The bonus can be " + std::to_string(limits.bonus->low) + " to " + signedText(limits.bonus->high);
    }
  }
  if (const auto total = adjustment.set()) {
    if (!limits.set) return "This can't be set to a total";
    if (!limits.set->contains(*total)) {
      return "It can be set from " + std::to_string(limits.set->low) + " to " + std::to_string(limits.set->high);
    }
  }
  if (const auto proficiency = adjustment.proficiency()) {
    // Any proficiency that is present counts, even `Proficiency::none`, which is a value and not
    // the same as leaving the field unset.
    if (_kind != TargetKind::save && _kind != TargetKind::skill) return "Only a save or a skill takes a proficiency";
    if (_kind == TargetKind::save && *proficiency == Proficiency::expertise) return "A save can't take expertise";
  }
  if (adjustment.ability() && _kind != TargetKind::attackToHit) return "Only an attack's to-hit takes an ability";
  if ((adjustment.dice() || adjustment.damageType()) && _kind != TargetKind::attackDamage) {
    return "Only an attack's damage takes dice or a type";
  }
  // Only attack damage gets this far with dice, so dice on another target are reported as
  // misplaced even when their text is also malformed.
  if (adjustment.dice() && !isDice(*adjustment.dice())) return "Dice are such as 1d8 or 2d6+1d4";
  if (adjustment.recharge() && _kind != TargetKind::resourceMax) return "Only a resource comes back on a rest";
  if ((!adjustment.add().empty() || !adjustment.remove().empty()) && _kind != TargetKind::resistances) {
    return "Only resistances take damage types to add or remove";
  }
  return std::nullopt;
}

}  // namespace rules
