/*
 * Turns a character's items, granted attacks, martial arts and custom entries into finished attack
 * rows. sheetAttacks drives the work: weapons go through weaponSheetAttack and the rest through
 * its simpleAttack lambda, and both ask bonusesFor which weapon bonuses fold into the numbers and
 * which stay apart as extras. Adjustments come last, since adjustAttack derives the to-hit
 * breakdown by subtracting from a total that has not been adjusted yet. formAttacks stands outside
 * that path and copies stat-block numbers as they are. Dice remain text throughout, and
 * twiceAverage gives them an order when one die must be picked over another.
 */
#include "vtt_rules/sheet/sheet_attack.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>

#include "base/ascii_space.h"
#include "base/utf8.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace rules {

namespace {

// The cast to unsigned char matters because std::tolower is undefined for negative char values,
// which bytes outside ASCII can produce.
std::string lowerAttackText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool isAttackWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `\b<word>s?\b` over lower-cased text, the word taken literally.
bool containsWholeWord(std::string_view text, std::string_view word) {
  // An empty word would be found at position 0 of any text, so it is refused up front.
  if (word.empty()) return false;
  const auto wordAt = [text](std::size_t i) { return i < text.size() && isAttackWordChar(text[i]); };
  // A boundary lies where word and non-word characters meet. Positions past the end count as
  // non-word, so a word that closes the text still ends on a boundary.
  const auto boundaryAt = [&](std::size_t i) { return (i > 0 && wordAt(i - 1)) != wordAt(i); };
  // The search resumes one character later rather than after the word, so overlapping occurrences
  // are tried too.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    if (!boundaryAt(at)) continue;
    const std::size_t end = at + word.size();
    // The plural is tested first. For "longsword" in "longswords" the boundary sits after the s;
    // in "longswordsmen" an m follows the s, so neither test passes.
    if ((end < text.size() && text[end] == 's' && boundaryAt(end + 1)) || boundaryAt(end)) return true;
  }
  return false;
}

// Gives a suffix ready to append to a weapon die: {"1d6", "2d6"} becomes "+1d6+2d6", and no dice
// give an empty string.
std::string joinedExtraDice(const std::vector<std::string>& dice) {
  std::string text;
  for (const std::string& die : dice) text += "+" + die;
  return text;
}

// "<base>+<extra>" when both are there.
std::string plusJoined(const std::string& base, const std::vector<std::string>& dice) {
  std::string text = base;
  for (const std::string& die : dice) text += text.empty() ? die : "+" + die;
  return text;
}

// An attack without an ability gets 0, so callers can add the result without checking first.
int attackModifier(const AttackModifierOf& modifierOf, const std::optional<Ability>& ability) {
  return ability ? modifierOf(*ability) : 0;
}

// A tie keeps the weapon's own die. A 1d6 weapon (7) with a 1d8 martial arts die (9) becomes 1d8.
std::string largerDie(const std::string& own, const std::optional<std::string>& other) {
  if (!other) return own;
  return twiceAverage(*other) > twiceAverage(own) ? *other : own;
}

std::string weaponPropertyText(const Weapon& weapon, WeaponProperty property, const std::optional<std::string>& maDie) {
  switch (property) {
    case WeaponProperty::versatile:
      // Shows the die after martial arts has been applied, matching the two-handed damage line. A
      // weapon marked versatile without a second die falls back to its normal damage.
      return "Versatile (" + largerDie(weapon.versatile().value_or(weapon.damage()), maDie) + ")";
    case WeaponProperty::ammunition:
      return weapon.ammunition() ? "Ammunition (" + *weapon.ammunition() + ")" : std::string(label(property));
    default:
      return std::string(label(property));
  }
}

// Builds the unadjusted row for one weapon. The caller must have checked that item.entry is set,
// because it is dereferenced here without a test.
SheetAttack weaponSheetAttack(const SheetItem& item, const ItemData& data, const Weapon& weapon,
                              const AttackInputs& in) {
  std::vector<const MartialArts*> arts;
  // Martial arts limited to monk weapons reach melee weapons that are simple or Light: a
  // quarterstaff or dagger counts, a longsword does not.
  const bool monkWeapon = !weapon.ranged() && (!weapon.martial() || weapon.has(WeaponProperty::light));
  for (const MartialArts& art : in.martialArts) {
    if (art.effect.weapons() == MartialArtsWeapons::monk && monkWeapon) arts.push_back(&art);
  }
  const bool finesse = weapon.has(WeaponProperty::finesse);
  // Ranged weapons keep Dexterity; the choice below is made for melee weapons alone.
  Ability ability = Ability::dexterity;
  if (!weapon.ranged()) {
    // Strength goes in first because bestAbility keeps the earlier entry on a tie. Finesse and
    // martial arts widen the choice and never force it.
    std::vector<Ability> candidates{Ability::strength};
    if (finesse) candidates.push_back(Ability::dexterity);
    for (const MartialArts* art : arts) {
      candidates.insert(candidates.end(), art->effect.abilities().begin(), art->effect.abilities().end());
    }
    ability = bestAbility(candidates, in.modifierOf);
  }
  // Proficiency is matched against the item's type, or the entry's name when it has none, and not
  // against item.name, which is what the row displays.
  const std::string type = data.type().value_or(item.entry->name());
  const bool proficient = proficientWith(weapon, type, in.proficiencies);
  // The bonus on the carried row and the one in the item data add up, so +1 on both gives +2 to
  // hit and +2 damage.
  const int magic = item.carried.bonus() + data.bonus();
  // Needs the ability chosen above, as a bonus may be tied to one ability.
  const MatchedBonuses bonuses = bonusesFor(in.weaponBonuses, weapon.ranged(), finesse, true, ability);
  const int modifier = in.modifierOf(ability);

  std::vector<std::string> artDice;
  for (const MartialArts* art : arts) {
    if (art->die) artDice.push_back(*art->die);
  }
  const std::optional<std::string> artDie = largestDie(artDice);
  // The extra dice are appended after the larger die has been picked. twiceAverage rates a sum
  // such as "1d8+1d6" as 0, so joining them earlier would spoil the comparison.
  const std::string extra = joinedExtraDice(bonuses.dice);
  const int damageBonus = magic + modifier + bonuses.damage;

  SheetAttack attack;
  attack.name = item.name;
  attack.kind = AttackKind::weapon;
  // With modifier 3, proficiency 2, a magic bonus of 2 and no weapon bonus, this is 7.
  attack.toHit = modifier + (proficient ? in.proficiencyBonus : 0) + magic + bonuses.toHit;
  attack.id = item.carried.entryId().value_or("");
  attack.source = item.entry->name();
  attack.ability = ability;
  attack.proficient = proficient;
  attack.ranged = weapon.ranged();
  const bool versatile = weapon.versatile().has_value();
  // The one-handed label appears just when a two-handed line follows it; a single line needs none.
  attack.damage.push_back(SheetDamage{versatile ? std::optional<std::string>("One-handed") : std::nullopt,
                                      largerDie(weapon.damage(), artDie) + extra, damageBonus, weapon.damageType()});
  if (versatile) {
    attack.damage.push_back(
        SheetDamage{"Two-handed", largerDie(*weapon.versatile(), artDie) + extra, damageBonus, weapon.damageType()});
  }
  const int reach = weapon.has(WeaponProperty::reach) ? 10 : 5;
  // A ranged weapon shows its range alone, and a melee weapon with a range shows reach plus thrown
  // distance. Whatever has no range, even a ranged weapon, ends in the reach text.
  if (weapon.ranged() && weapon.range()) {
    attack.range = weapon.range()->label();
  } else if (weapon.range()) {
    attack.range = std::to_string(reach) + " ft., thrown " + weapon.range()->label();
  } else {
    attack.range = "Reach " + std::to_string(reach) + " ft.";
  }
  for (const WeaponProperty property : weapon.properties()) {
    attack.properties.push_back(weaponPropertyText(weapon, property, artDie));
  }
  if (!arts.empty()) attack.properties.emplace_back("Martial Arts");
  attack.weaponProperties = weapon.properties();
  attack.mastery = weapon.mastery();
  attack.description = data.description();
  attack.extras = bonuses.extras;
  return attack;
}

}  // namespace

std::string SheetDamage::expression() const { return withModifier(dice, bonus); }

// Zero amounts are left out and the rest joined by commas, so +1 to hit, +2 damage and a fire part
// read "+1 to hit, +2 damage, +1d6 fire".
std::string AttackExtra::summary() const {
  std::vector<std::string> texts;
  if (_toHit != 0) texts.push_back(signedText(_toHit) + " to hit");
  if (_dice) texts.push_back("+" + *_dice);
  if (_damage != 0) texts.push_back(signedText(_damage) + " damage");
  for (const DamagePart& part : *_parts) texts.push_back("+" + typedDiceLabel(part));
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? ", " : "") + texts[i];
  return text;
}

AttackExtra AttackExtra::pickedAs(std::optional<DamageType> type) const {
  // No pick, or a type that is not among the choices, returns the extra unchanged.
  if (!type || std::find(_choices->begin(), _choices->end(), *type) == _choices->end()) return *this;
  std::vector<DamagePart> parts;
  // The picked type replaces the type of each part, while the expressions stay as they were.
  for (const DamagePart& part : *_parts) parts.emplace_back(part.expression(), *type);
  return copyWith(std::move(parts));
}

AttackExtra AttackExtra::copyWith(std::vector<DamagePart> parts) const {
  return AttackExtra(_name, _source, _condition, _toHit, _damage, _dice, std::move(parts), *_choices);
}

std::string withFirstDiceTerm(std::string_view text, std::string_view dice) {
  // Cuts at the first plus, so dice appended by bonuses survive: "1d8+1d6" with "2d6" gives
  // "2d6+1d6". Without a plus the whole text is replaced.
  const auto plus = text.find('+');
  std::string out(dice);
  if (plus != std::string_view::npos) out += text.substr(plus);
  return out;
}

std::string typedDiceLabel(const DamagePart& part) {
  std::string text = part.expression();
  if (part.damageType()) text += " " + lowerAttackText(label(*part.damageType()));
  return text;
}

// Doubling keeps the averages whole: 1d8 averages 4.5 and yields 9. Text that cannot be read
// yields 0 and so loses to any readable die.
int twiceAverage(std::string_view text) {
  text = base::trimAsciiSpace(text);
  if (text.empty()) return 0;
  const auto readNumber = [](std::string_view digits, std::int64_t& value) {
    // The digit check comes first because from_chars would accept a minus sign for a signed type.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    const auto [ptr, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The limit of a billion keeps count × (sides + 1) within 64 bits.
    return error == std::errc() && ptr == digits.data() + digits.size() && value <= 1'000'000'000;
  };
  std::int64_t count = 1;
  std::int64_t sides = 0;
  if (const auto d = text.find('d'); d != std::string_view::npos) {
    // Nothing before the d leaves count at 1, so "d6" gives 7. In "1d8+1" the part after the d is
    // "8+1", which is not all digits, so the result is 0.
    if ((d > 0 && !readNumber(text.substr(0, d), count)) || !readNumber(text.substr(d + 1), sides)) return 0;
    // The product can exceed an int, so it is capped before the cast.
    return static_cast<int>(std::min<std::int64_t>(count * (sides + 1), 2'000'000'000));
  }
  std::int64_t value = 0;
  // A signed number doubles too ("-1" gives -2).
  const auto [ptr, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, and the bounds keep the doubled value inside an int.
  if (error != std::errc() || ptr != text.data() + text.size() || value > 1'000'000'000 || value < -1'000'000'000) {
    return 0;
  }
  return static_cast<int>(value * 2);
}

std::optional<std::string> largestDie(std::span<const std::string> dice) {
  std::optional<std::string> best;
  for (const std::string& die : dice) {
    // The first die is taken without looking at its value, so a lone unreadable text is still
    // returned.
    if (!best || twiceAverage(die) > twiceAverage(*best)) best = die;
  }
  return best;
}

Ability bestAbility(std::span<const Ability> abilities, const AttackModifierOf& modifierOf) {
  // An empty list gives Strength without calling modifierOf.
  Ability best = abilities.empty() ? Ability::strength : abilities.front();
  for (const Ability ability : abilities) {
    if (modifierOf(ability) > modifierOf(best)) best = ability;
  }
  return best;
}

std::string attackIdHash(std::string_view text) {
  std::uint32_t hash = 0x811C9DC5u;
  const auto mix = [&hash](std::uint32_t unit) {
    hash ^= unit;
    // Unsigned arithmetic wraps modulo 2^32, which the hash relies on.
    hash *= 16777619u;
  };
  for (std::size_t i = 0; i < text.size();) {
    const base::Utf8Char c = base::decodeUtf8(text, i);
    i += c.bytes;
    // Code points above 0xFFFF are mixed as two surrogates: U+1F600 has offset 0xF600 and becomes
    // 0xD83D, then 0xDE00. The ids depend on this, so hashing bytes instead would change them for
    // non-ASCII keys.
    if (c.codePoint > 0xFFFF) {
      const char32_t offset = c.codePoint - 0x10000;
      mix(0xD800 + (offset >> 10));
      mix(0xDC00 + (offset & 0x3FF));
    } else {
      mix(c.codePoint);
    }
  }
  // Eight hex digits and the terminating null.
  char out[9];
  std::snprintf(out, sizeof out, "%08x", hash);
  return out;
}

MatchedBonuses bonusesFor(std::span<const WeaponBonus> bonuses, bool ranged, bool finesse, bool weapon,
                          std::optional<Ability> ability) {
  MatchedBonuses matched;
  for (const WeaponBonus& bonus : bonuses) {
    const WeaponBonusEffect& effect = bonus.effect;
    // A bonus tied to an ability also skips attacks that have none, since an empty optional never
    // equals a set one.
    if (effect.ability() && effect.ability() != ability) continue;
    bool fitsAttack = false;
    switch (effect.weapons()) {
      case WeaponFilter::any:
        fitsAttack = true;
        break;
      case WeaponFilter::melee:
        fitsAttack = !ranged;
        break;
      case WeaponFilter::ranged:
        fitsAttack = ranged;
        break;
      case WeaponFilter::finesseOrRanged:
        // Callers pass weapon as false for unarmed, feature and custom attacks, so this filter and
        // the next reject those, while the melee filter accepts them.
        fitsAttack = weapon && (finesse || ranged);
        break;
      case WeaponFilter::weapons:
        fitsAttack = weapon;
        break;
    }
    if (!fitsAttack) continue;
    std::optional<DamagePart> typed;
    if (!effect.damageTypes().empty() && bonus.dice) typed = DamagePart(*bonus.dice, effect.damageTypes().front());
    // Bonuses without a condition are folded into the totals, and so are those bound to a state,
    // even if they also carry a condition. The others become extras and leave the totals alone.
    if (!effect.condition() || effect.whileState()) {
      matched.toHit += bonus.toHit;
      matched.damage += bonus.damage;
      if (bonus.dice) matched.dice.push_back(*bonus.dice);
      continue;
    }
    // The dice travel either as plain dice or as a typed part, never both, so summary() does not
    // show them twice. The part starts with the first listed type, and choices are filled from two
    // types up.
    matched.extras.emplace_back(bonus.name, bonus.source, *effect.condition(), bonus.toHit, bonus.damage,
                                typed ? std::nullopt : bonus.dice,
                                typed ? std::vector<DamagePart>{*typed} : std::vector<DamagePart>{},
                                effect.damageTypes().size() >= 2 ? effect.damageTypes() : std::vector<DamageType>{});
  }
  return matched;
}

bool proficientWith(const Weapon& weapon, std::string_view type, std::span<const std::string> proficiencies) {
  const std::string lowerType = lowerAttackText(type);
  // One matching text is enough; a text that does not fit moves on to the next.
  for (const std::string& proficiency : proficiencies) {
    const std::string text = lowerAttackText(proficiency);
    if (containsWholeWord(text, lowerType)) return true;
    if (!weapon.martial() && text.find("simple") != std::string::npos) return true;
    const auto martial = text.find("martial");
    if (!weapon.martial() || martial == std::string::npos) continue;
    // Looks from "martial" onward, so a "that have" earlier in the text does not restrict it.
    const std::string_view rest = std::string_view(text).substr(martial);
    if (rest.find("that have") == std::string_view::npos) return true;
    // With a restriction, one property that the weapon has and the text names is enough: "that
    // have the Finesse or Light property" covers a rapier through Finesse.
    for (const auto& word : kWeaponPropertyWords) {
      if (weapon.has(word.value) && rest.find(lowerAttackText(word.label)) != std::string_view::npos) return true;
    }
  }
  return false;
}

// Expects an attack whose toHit and damage are still unadjusted. Running it on its own result
// would count an earlier adjustment as part of "Other".
SheetAttack adjustAttack(const SheetAttack& attack, const AttackModifierOf& modifierOf, int proficiencyBonus,
                         const AdjustmentMap& adjustments) {
  const int m = attackModifier(modifierOf, attack.ability);
  const int proficiency = attack.proficient ? proficiencyBonus : 0;
  std::vector<std::pair<std::string, int>> rest;
  if (attack.proficient) rest.emplace_back("Proficiency", proficiencyBonus);
  // Whatever ability and proficiency do not explain, such as magic and weapon bonuses, is found by
  // subtraction: 7 - 3 - 2 leaves 2.
  if (const int other = attack.toHit - m - proficiency; other != 0) rest.emplace_back("Other", other);

  const Adjustment* toHit = adjustments.find(AdjustmentTarget::attackToHit(attack.id).key());
  const Adjustment* damage = adjustments.find(AdjustmentTarget::attackDamage(attack.id).key());
  SheetAttack out = attack;
  const auto partsWith = [&rest](const std::optional<Ability>& ability, int modifier) {
    std::vector<std::pair<std::string, int>> parts;
    if (ability) parts.emplace_back(std::string(jsonText(*ability)), modifier);
    parts.insert(parts.end(), rest.begin(), rest.end());
    return parts;
  };
  // This path leaves workedToHit as it came in, so the caller has to set it beforehand.
  if (!toHit && !damage) {
    out.toHitParts = partsWith(attack.ability, m);
    out.workedDamage = attack.damage;
    return out;
  }
  // The ability switch is stored on the to-hit adjustment but moves damage as well.
  const std::optional<Ability> ability = toHit && toHit->ability() ? toHit->ability() : attack.ability;
  // The difference between the new and old modifiers. Going from Strength 1 to Dexterity 4 gives
  // 3, which is added to to-hit and to each damage line.
  const int c = ability ? modifierOf(*ability) - m : 0;
  out.ability = ability;
  out.toHitParts = partsWith(ability, attackModifier(modifierOf, ability));
  out.workedDamage = attack.damage;
  for (SheetDamage& line : out.workedDamage) line.bonus += c;
  // Copied after the ability switch and before the damage adjustment, so workedDamage keeps the
  // value the adjustment is measured against.
  out.damage = out.workedDamage;
  if (damage) {
    for (std::size_t i = 0; i < out.damage.size(); ++i) {
      SheetDamage& line = out.damage[i];
      // The replacement die applies to the first line alone; the two-handed line of a versatile
      // weapon keeps its own.
      if (i == 0 && damage->dice()) line.dice = withFirstDiceTerm(line.dice, *damage->dice());
      // A set total replaces the whole bonus, ability modifier included, and takes precedence over
      // an added bonus.
      line.bonus = damage->set() ? *damage->set() : line.bonus + damage->bonus().value_or(0);
      if (damage->damageType()) line.damageType = *damage->damageType();
    }
  }
  out.workedToHit = attack.toHit + c;
  out.toHit = toHit ? (toHit->set() ? *toHit->set() : out.workedToHit + toHit->bonus().value_or(0)) : out.workedToHit;
  return out;
}

std::vector<SheetAttack> sheetAttacks(const AttackInputs& in) {
  std::vector<SheetAttack> attacks;
  for (const SheetItem& item : in.items) {
    // Rows without an entry, with an entry that is not item data, or with an item that is no
    // weapon produce no attack.
    if (!item.entry) continue;
    const auto* data = item.entry->parsedAs<ItemData>();
    if (!data || !data->weapon()) continue;
    attacks.push_back(weaponSheetAttack(item, *data, *data->weapon(), in));
  }
  // No dice gives no damage line.
  const auto simpleAttack = [&in](const std::optional<Ability>& ability, const std::optional<std::string>& dice,
                                  DamageType type, bool proficient) {
    // Passes false for ranged, finesse and weapon, so bonuses limited to weapons or to ranged
    // attacks do not reach these rows.
    const MatchedBonuses bonuses = bonusesFor(in.weaponBonuses, false, false, false, ability);
    const int modifier = attackModifier(in.modifierOf, ability);
    SheetAttack attack;
    attack.ability = ability;
    attack.proficient = proficient;
    attack.toHit = modifier + (proficient ? in.proficiencyBonus : 0) + bonuses.toHit;
    if (dice) {
      attack.damage.push_back(
          SheetDamage{std::nullopt, plusJoined(*dice, bonuses.dice), modifier + bonuses.damage, type});
    }
    attack.extras = bonuses.extras;
    return attack;
  };
  for (const AppliedAttack& applied : in.attackEffects) {
    const auto& abilities = applied.effect.abilities();
    const Ability ability = abilities.empty() ? Ability::strength : bestAbility(abilities, in.modifierOf);
    SheetAttack attack = simpleAttack(ability, applied.effect.damage(), applied.effect.damageType(), true);
    attack.name = applied.effect.name();
    attack.kind = AttackKind::feature;
    // One feature can grant several attacks, and the hashed key keeps their ids apart.
    attack.id = "feature:" + applied.featureKey + "~" + attackIdHash(applied.key);
    attack.source = applied.source;
    attack.description = applied.description;
    attacks.push_back(std::move(attack));
  }

  // Takes abilities and dice from all martial arts passed in, without the monk weapon filter used
  // for weapons. Strength leads and wins ties.
  std::vector<Ability> unarmedAbilities{Ability::strength};
  std::vector<std::string> artDice;
  for (const MartialArts& art : in.martialArts) {
    unarmedAbilities.insert(unarmedAbilities.end(), art.effect.abilities().begin(), art.effect.abilities().end());
    if (art.die) artDice.push_back(*art.die);
  }
  // Without a martial arts die the damage is a flat "1", shown as "1+3" for a modifier of 3.
  SheetAttack unarmed = simpleAttack(bestAbility(unarmedAbilities, in.modifierOf), largestDie(artDice).value_or("1"),
                                     DamageType::bludgeoning, true);
  unarmed.name = "Unarmed Strike";
  unarmed.kind = AttackKind::unarmed;
  unarmed.id = "unarmed";
  unarmed.source = "Everyone";
  unarmed.range = "Reach 5 ft.";
  if (!in.martialArts.empty()) unarmed.properties.emplace_back("Martial Arts");
  attacks.push_back(std::move(unarmed));

  for (const CustomAttack& custom : in.customAttacks) {
    // An empty dice text counts as no dice; otherwise a damage line with nothing to roll would
    // appear.
    const bool hasDice = custom.dice() && !custom.dice()->empty();
    SheetAttack attack = simpleAttack(custom.ability(), hasDice ? custom.dice() : std::nullopt,
                                      custom.damageType().value_or(DamageType::bludgeoning), custom.proficient());
    attack.name = custom.name();
    attack.kind = AttackKind::custom;
    attack.id = custom.id();
    attack.source = "Custom";
    attack.range = custom.range();
    attack.description = custom.notes().value_or("");
    attacks.push_back(std::move(attack));
  }

  // Stands in for a null adjustments pointer. Being static, it lets the reference bind without
  // copying a map.
  static const AdjustmentMap kNoAdjustments;
  const AdjustmentMap& adjustments = in.adjustments ? *in.adjustments : kNoAdjustments;
  for (SheetAttack& attack : attacks) {
    // Must come before adjustAttack, which does not set this field when the attack has no
    // adjustment.
    attack.workedToHit = attack.toHit;
    attack = adjustAttack(attack, in.modifierOf, in.proficiencyBonus, adjustments);
  }
  return attacks;
}

std::vector<SheetAttack> formAttacks(const ContentEntry& formEntry, const MonsterData& monster) {
  std::vector<SheetAttack> attacks;
  // Actions come before bonus actions in the result.
  for (const auto* entries : {&monster.actions(), &monster.bonusActions()}) {
    for (const StatBlockEntry& entry : *entries) {
      if (!entry.attack()) continue;
      const MonsterAttack& stat = *entry.attack();
      SheetAttack attack;
      const auto& options = stat.damage();
      for (std::size_t i = 0; i < options.size(); ++i) {
        const auto& parts = options[i].parts();
        if (parts.empty()) continue;
        std::string dice;
        // Joins the parts of one option into one expression, so "3d4" and "2" become "3d4+2".
        for (const DamagePart& part : parts) dice += (dice.empty() ? "" : "+") + part.expression();
        std::optional<std::string> lineLabel;
        // Labels appear from two options up: the first reads "Usual" and later ones show their
        // condition.
        if (options.size() >= 2) lineLabel = i == 0 ? std::string("Usual") : options[i].condition().value_or("");
        // The bonus is 0 because the part expressions go into the dice text whole, flat amounts
        // included. The line has one type, taken from the first part.
        attack.damage.push_back(
            SheetDamage{lineLabel, dice, 0, parts.front().damageType().value_or(DamageType::bludgeoning)});
      }
      // An attack left without damage lines is dropped.
      if (attack.damage.empty()) continue;
      attack.name = entry.name();
      attack.kind = AttackKind::form;
      // Both fields take the stat block's number, as adjustAttack is not run here.
      attack.toHit = stat.bonus();
      attack.workedToHit = stat.bonus();
      attack.id = "form:" + formEntry.id() + "/" + entry.name();
      attack.source = formEntry.name() + " form";
      attack.ranged = stat.kind() == MonsterAttackKind::ranged;
      if (stat.range()) {
        attack.range = stat.range()->label();
      } else if (stat.reach()) {
        attack.range = "Reach " + std::to_string(*stat.reach()) + " ft.";
      }
      attack.description = entry.description();
      attacks.push_back(std::move(attack));
    }
  }
  return attacks;
}

// Calls back up to three times, for to-hit, damage and dice. An amount that is absent or has no
// value in this context counts as 0 and is not reported.
void whileWeaponBonus(const WeaponBonusEffect& effect, const AmountContext& context, const WhileOn& whileOn) {
  if (!effect.whileState()) return;
  const std::string& state = *effect.whileState();
  const std::string target = effect.ability() ? std::string(label(*effect.ability())) + " attacks" : "weapon attacks";
  const int attack = effect.attack() ? effect.attack()->valueIn(context).value_or(0) : 0;
  const int damage = effect.damage() ? effect.damage()->valueIn(context).value_or(0) : 0;
  if (attack != 0) whileOn(state, signedText(attack) + " to hit with " + target, signedText(attack) + " to hit");
  if (damage != 0) whileOn(state, signedText(damage) + " damage with " + target, signedText(damage) + " damage");
  if (effect.dice()) whileOn(state, "+" + *effect.dice() + " damage with " + target, "+" + *effect.dice());
}

}  // namespace rules
