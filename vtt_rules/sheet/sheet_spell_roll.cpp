/*
 * Turns a spell's stored data into the dice, checks and short texts a sheet shows for one casting.
 * SheetSpell::roll picks the dice for the level, adds the caster's modifier, then the bonuses, and
 * copies the attack bonus or save DC into a SheetSpellRoll. The text methods read only that result
 * and never go back to the spell. attackCantrips runs the same path over a sheet's spells and
 * keeps the cantrips that attack or call for a save.
 */
#include <algorithm>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_spell.h"
#include "vtt_rules/sheet/sheet_text.h"

namespace rules {

namespace {

// Two stored codes get wording; any other text passes through unchanged, so it appears as the
// content wrote it.
std::optional<std::string> spellOnSaveLabel(const std::optional<std::string>& stored) {
  if (!stored) return std::nullopt;
  if (*stored == "HALF") return "half on a success";
  if (*stored == "NONE") return "nothing on a success";
  return stored;
}

// Each optional piece brings its own trailing space, so 14 and Dexterity give "DC 14 Dexterity
// save", a DC alone "DC 14 save", and neither just "save".
std::string spellSaveWords(const std::optional<int>& dc, const std::optional<Ability>& save) {
  std::string text;
  if (dc) text = "DC " + std::to_string(*dc) + " ";
  if (save) text += std::string(label(*save)) + " ";
  return text + "save";
}

}  // namespace

// The modifier goes into the first part only, so a roll of several parts counts it once. With no
// parts, temporary hit points become the modifier itself as a flat amount, provided it is at least
// 1; other kinds stay empty.
std::vector<DamagePart> partsWithModifier(const std::vector<DamagePart>& parts, int modifier, bool asTempHp) {
  if (parts.empty()) {
    if (asTempHp && modifier >= 1) return {DamagePart(std::to_string(modifier))};
    return {};
  }
  std::vector<DamagePart> out = parts;
  if (modifier != 0) out[0] = DamagePart(withModifier(out[0].expression(), modifier), out[0].damageType());
  return out;
}

// Raises the first part whose type is listed; an empty list matches any part, even an untyped one.
// With 1d6 cold and 2d6 fire, +2 to fire changes only the second. Without a match the parts come
// back as they were.
std::vector<DamagePart> partsWithBonus(const std::vector<DamagePart>& parts, int amount,
                                       const std::vector<DamageType>& types) {
  if (amount == 0) return parts;
  const auto target = std::find_if(parts.begin(), parts.end(), [&types](const DamagePart& part) {
    return types.empty() ||
           (part.damageType() && std::find(types.begin(), types.end(), *part.damageType()) != types.end());
  });
  if (target == parts.end()) return parts;
  std::vector<DamagePart> out = parts;
  // The iterator points into parts, so its offset is needed to reach the same element in the copy.
  auto& part = out[static_cast<std::size_t>(target - parts.begin())];
  part = DamagePart(withModifier(part.expression(), amount), part.damageType());
  return out;
}

std::optional<SheetSpellRoll> SheetSpell::roll(int characterLevel, int slotLevel) const {
  const SpellData* spell = data();
  if (!spell || !spell->roll()) return std::nullopt;
  const SpellRoll& stored = *spell->roll();
  const bool cantrip = spell->level() == 0;
  // A cantrip scales with the character and ignores the slot. Other spells never roll below their
  // own level: a level 3 spell asked for at slot 0 or 1 rolls at 3.
  const int level = cantrip ? characterLevel : std::max(slotLevel, spell->level());
  const int modifier = caster.modifier;
  const SpellRollKind kind = stored.kind();

  std::vector<DamagePart> parts = stored.damageAt(level);
  const bool maxDice = std::any_of(bonuses.begin(), bonuses.end(), [](const SheetSpellBonus& bonus) {
    return bonus.kind == SpellBonusKind::maxHealingDice;
  });
  // Must run before the modifier and bonuses are added, so that only the spell's own dice are
  // maximised: 2d8 becomes 16, and a modifier of 3 is added afterwards.
  if (kind == SpellRollKind::healing && maxDice) {
    for (DamagePart& part : parts) part = DamagePart(maximumDice(part.expression()), part.damageType());
  }
  parts = partsWithModifier(parts, stored.addModifier() ? modifier : 0, kind == SpellRollKind::tempHp);
  for (const SheetSpellBonus& bonus : bonuses) {
    if (bonus.kind == SpellBonusKind::damage && kind != SpellRollKind::healing && kind != SpellRollKind::tempHp) {
      parts = partsWithBonus(parts, bonus.amount, bonus.damageTypes);
    } else if (bonus.kind == SpellBonusKind::healing && kind == SpellRollKind::healing && !parts.empty()) {
      // Appended as a part of its own, so +2 plus slot level 1 shows as a separate 3 after the
      // dice and modifier.
      const int n = bonus.amount + (bonus.plusSlot ? level : 0);
      if (n != 0) parts.emplace_back(std::to_string(n));
    }
  }

  SheetSpellRoll roll;
  roll.kind = kind;
  // For a cantrip, level holds the character level here, so it must not be reported as a slot.
  roll.slotLevel = cantrip ? 0 : level;
  if (kind == SpellRollKind::meleeAttack || kind == SpellRollKind::rangedAttack) roll.attackBonus = caster.attackBonus;
  if (kind == SpellRollKind::save) roll.saveDc = caster.saveDc;
  roll.save = stored.save();
  roll.onSave = stored.onSaveLabel();
  roll.targets = stored.targetsAt(level);
  roll.damage = std::move(parts);
  roll.appliesTo = stored.appliesTo();
  roll.effectDie = stored.effectDie();
  // The main roll keeps its name only when further effects stand beside it.
  if (!stored.effects().empty()) roll.name = stored.name();
  for (const SpellEffect& effect : stored.effects()) {
    SheetSpellEffect out{.name = effect.name(), .kind = effect.kind()};
    if (effect.kind() == SpellEffectKind::save) {
      out.saveDc = caster.saveDc;
      // An effect that names no save of its own uses the one of the main roll.
      out.save = effect.save() ? effect.save() : stored.save();
    }
    out.onSave = spellOnSaveLabel(effect.onSave());
    // Effects scale with the same level and can take the modifier, but the spell's bonuses are not
    // applied to them.
    out.damage = partsWithModifier(damageAt(effect.damage(), effect.scaling(), level),
                                   effect.addModifier() ? modifier : 0, effect.kind() == SpellEffectKind::tempHp);
    out.text = effect.text();
    roll.effects.push_back(std::move(out));
  }
  return roll;
}

std::string SheetSpellRoll::expression() const {
  std::string text;
  for (std::size_t i = 0; i < damage.size(); ++i) {
    if (i > 0) text += "+";
    text += damage[i].expression();
  }
  return text;
}

std::optional<std::string> SheetSpellRoll::effect() const {
  if (damage.empty()) return std::nullopt;
  const std::string label = SpellRoll::damageLabel(damage);
  switch (kind) {
    case SpellRollKind::healing:
      return "Heal " + label;
    case SpellRollKind::tempHp:
      return label + " temp HP";
    case SpellRollKind::rider:
      return "rider " + label;
    default:
      // The count is shown from two targets up; one or an unset count leaves the label alone.
      return targets && *targets >= 2 ? label + ", " + std::to_string(*targets) + " times" : label;
  }
}

std::string SheetSpellRoll::saveLine() const { return spellSaveWords(saveDc, save); }

std::optional<std::string> SheetSpellRoll::check() const {
  if (kind == SpellRollKind::meleeAttack || kind == SpellRollKind::rangedAttack) {
    return attackBonus ? "Spell attack " + signedText(*attackBonus) : "Spell attack";
  }
  if (kind == SpellRollKind::save) return onSave ? saveLine() + " · " + *onSave : saveLine();
  return std::nullopt;
}

std::optional<std::string> SheetSpellRoll::effectsLabel() const {
  if (effects.empty()) return std::nullopt;
  // The main roll counts as one, so two further effects read "3 effects".
  return std::to_string(effects.size() + 1) + " effects";
}

std::string SheetSpellEffect::summary() const {
  // Staying empty without damage keeps "Heal" or "temp HP" from appearing with no amount.
  const std::optional<std::string> dice =
      damage.empty() ? std::nullopt : std::optional<std::string>(SpellRoll::damageLabel(damage));
  switch (kind) {
    case SpellEffectKind::save: {
      std::string text = spellSaveWords(saveDc, save);
      if (onSave) text += " · " + *onSave;
      if (dice) text += " · " + *dice;
      return text;
    }
    case SpellEffectKind::damage:
      return dice.value_or("");
    case SpellEffectKind::healing:
      return dice ? "Heal " + *dice : "";
    case SpellEffectKind::tempHp:
      return dice ? *dice + " temp HP" : "";
    case SpellEffectKind::text:
      return text.value_or("");
  }
  return {};
}

std::vector<std::pair<SheetSpellRoll, SheetSpell>> attackCantrips(const CharacterSheet& sheet) {
  std::vector<std::pair<SheetSpellRoll, SheetSpell>> cantrips;
  std::vector<std::string> seen;
  for (const SheetSpell& spell : sheet.fields().spells) {
    // A spell without data has an empty level, which differs from 0, so it is skipped too.
    if (!spell.prepared || spell.level() != 0) continue;
    if (std::find(seen.begin(), seen.end(), spell.key) != seen.end()) continue;
    // Recorded before rolling, so the first prepared cantrip of a key shuts out later ones even if
    // it yields no roll. Unprepared spells were skipped above and claim no key.
    seen.push_back(spell.key);
    auto roll = spell.roll(sheet.fields().level, 0);
    if (roll && (roll->kind == SpellRollKind::meleeAttack || roll->kind == SpellRollKind::rangedAttack ||
                 roll->kind == SpellRollKind::save)) {
      cantrips.emplace_back(std::move(*roll), spell);
    }
  }
  return cantrips;
}

}  // namespace rules
