/*
 * Turns one value of a derived sheet into a description that the hand-change views can show and
 * recompute. ValueEditSpec::of switches on the target's kind, fills the fields that kind uses and
 * gives the spec a calculator built by one of the helpers above it. The calculators capture copies
 * of numbers and strings, so they can be called again with other picks after the sheet is gone. A
 * spell, attack or resource that the sheet no longer has gives nullopt, while a missing sense,
 * score or skill still gives a spec with a default.
 */
#include "vtt_app/characters/sheet/value_edit_spec.h"

#include <algorithm>
#include <cctype>
#include <map>

#pragma push_macro("slots")
#undef slots
#include "vtt_rules/sheet/sheet_text.h"
#pragma pop_macro("slots")

namespace app::characters {

namespace {

using rules::Ability;
using rules::Proficiency;

// An ability missing from the map reads as 10, so a sheet that lists just STR and DEX still gives
// a number for the others.
int specScore(const std::map<Ability, int>& scores, Ability ability) {
  const auto it = scores.find(ability);
  return it == scores.end() ? 10 : it->second;
}

// The worked map is keyed like the targets, such as "vital:speed" with 30. Callers pass the value
// the sheet shows as fallback, so a key without an entry reads as not changed by hand.
int workedOr(const rules::CharacterSheet& sheet, const std::string& key, int fallback) {
  const int* worked = sheet.fields().worked.find(key);
  return worked ? *worked : fallback;
}

// A save or a skill: the ability's modifier and the proficiency's share of the bonus.
ValueEditSpec::Calculator checkCalculator(const rules::CharacterSheet& sheet, Ability ability) {
  // Both numbers are read here, once, since the calculator may run when the sheet no longer
  // exists. Its second argument goes unused: a save or skill keeps its ability.
  const int modifier = sheet.abilityModifier(ability);
  const int proficiencyBonus = sheet.fields().proficiencyBonus;
  return [modifier, proficiencyBonus, ability](std::optional<Proficiency> picked, std::optional<Ability>) {
    const Proficiency proficiency = picked.value_or(Proficiency::none);
    // With DEX +2 and a proficiency bonus of 3, none gives 2, proficient 2 + 3 = 5 and expertise 2
    // + 2 * 3 = 8. A missing pick counts as none.
    const int bonus = proficiency == Proficiency::expertise    ? 2 * proficiencyBonus
                      : proficiency == Proficiency::proficient ? proficiencyBonus
                                                               : 0;
    std::vector<std::string> lines{abilityShortName(ability) + " " + rules::signedText(modifier)};
    if (proficiency == Proficiency::proficient) lines.push_back("Proficiency " + rules::signedText(bonus));
    if (proficiency == Proficiency::expertise) lines.push_back("Expertise " + rules::signedText(bonus));
    return std::pair{std::move(lines), modifier + bonus};
  };
}

// For values that no pick can change, so both arguments are ignored. The unit goes into the line's
// text alone; the number in the pair stays bare.
ValueEditSpec::Calculator workedOut(int worked, std::string unit) {
  return [worked, unit = std::move(unit)](std::optional<Proficiency>, std::optional<Ability>) {
    return std::pair{std::vector<std::string>{"Worked out " + std::to_string(worked) + unit}, worked};
  };
}

// The lines are copied out on each call, not moved, because the views call the same calculator
// again after each input.
ValueEditSpec::Calculator fixedLines(std::vector<std::string> lines, int worked) {
  return [lines = std::move(lines), worked](std::optional<Proficiency>, std::optional<Ability>) {
    return std::pair{lines, worked};
  };
}

// The result points into the sheet's own attack list, so it must not outlive the sheet. Null means
// no attack has this id; with duplicates the first one wins.
const rules::SheetAttack* attackWithId(const rules::CharacterSheet& sheet, const std::string& id) {
  for (const rules::SheetAttack& attack : sheet.fields().attacks) {
    if (attack.id == id) return &attack;
  }
  return nullptr;
}

// Completes a spec in place. The target must be set already, because its key is what looks up the
// worked-out number.
void vitalSpec(ValueEditSpec& spec, const rules::CharacterSheet& sheet, rules::Vital vital) {
  const auto& fields = sheet.fields();
  const std::string& key = spec.target.key();
  switch (vital) {
    case rules::Vital::armorClass:
    case rules::Vital::maxHp:
    case rules::Vital::speed: {
      // A sheet without a walking speed shows 0 ft.
      const auto walking = fields.speeds.find(rules::Movement::walk);
      spec.base = vital == rules::Vital::armorClass ? fields.armorClass
                  : vital == rules::Vital::maxHp    ? fields.maxHp
                                                    : (walking == fields.speeds.end() ? 0 : walking->second);
      spec.unit = vital == rules::Vital::speed ? " ft" : "";
      // Base and unit have to be set before this line: base is the fallback for the worked number,
      // and the unit ends up in the text, as in "Worked out 30 ft".
      spec.calculator = workedOut(workedOr(sheet, key, spec.base), spec.unit);
      return;
    }
    case rules::Vital::initiative: {
      const int worked = workedOr(sheet, key, fields.initiative);
      const int dexterity = sheet.abilityModifier(Ability::dexterity);
      spec.base = fields.initiative;
      spec.abilityName = "DEX";
      spec.isSigned = true;
      std::vector<std::string> lines{"DEX " + rules::signedText(dexterity)};
      // Whatever Dexterity doesn't explain is put down to features: worked 5 with DEX +2 adds
      // "Features +3". The difference may be negative and is then shown with its minus sign.
      if (worked != dexterity) lines.push_back("Features " + rules::signedText(worked - dexterity));
      spec.calculator = fixedLines(std::move(lines), worked);
      return;
    }
    case rules::Vital::proficiency: {
      const int worked = workedOr(sheet, key, fields.proficiencyBonus);
      spec.base = fields.proficiencyBonus;
      spec.isSigned = true;
      spec.calculator =
          fixedLines({"Level " + std::to_string(fields.level) + " " + rules::signedText(worked)}, worked);
      return;
    }
    case rules::Vital::passivePerception: {
      spec.base = sheet.passivePerception();
      // The total comes from the sheet's own method and not from the worked map or from adding up
      // the lines below.
      const int worked = sheet.workedPassivePerception();
      spec.calculator = fixedLines({"10", "Perception " + rules::signedText(sheet.skill(rules::Skill::perception))}, worked);
      return;
    }
  }
}

// Finishes the spec for an attack's bonus. The ability can be swapped, so the calculator takes the
// current ability's modifier out of the worked total and puts the picked one in.
std::optional<ValueEditSpec> toHitSpec(ValueEditSpec spec, const rules::CharacterSheet& sheet,
                                       const rules::SheetAttack& attack, const rules::CharacterSheet* unadjusted) {
  std::optional<Ability> workedAbility = attack.ability;
  // The sheet without the adjustment tells which ability the rules would choose, even when the
  // shown one was picked by hand. If the attack is missing there, no ability is assumed, which
  // means a modifier of 0 and no ability line.
  if (unadjusted) {
    const rules::SheetAttack* before = attackWithId(*unadjusted, attack.id);
    workedAbility = before ? before->ability : std::nullopt;
  }
  spec.ability = attack.ability;
  const bool finesse = std::find(attack.weaponProperties.begin(), attack.weaponProperties.end(),
                                 rules::WeaponProperty::finesse) != attack.weaponProperties.end();
  // Finesse is a rules enum, but this property is matched by its exact text, so another spelling
  // would lose the note.
  const bool arts = std::find(attack.properties.begin(), attack.properties.end(), "Martial Arts") != attack.properties.end();
  if (finesse || arts) spec.abilityNote = "Best of STR and DEX";
  spec.base = attack.toHit;
  spec.isSigned = true;
  const std::optional<Ability> current = attack.ability;
  // An attack without an ability has no modifier to take out, hence 0.
  const int currentModifier = current ? sheet.abilityModifier(*current) : 0;
  std::map<Ability, int> modifiers;
  // Filled for each ability in the word list, so the lookup with at() in the calculator finds
  // whichever of them is picked.
  for (const auto& word : rules::kAbilityWords) modifiers[word.value] = sheet.abilityModifier(word.value);
  const std::string currentName = current ? abilityShortName(*current) : std::string();
  spec.calculator = [workedAbility, currentModifier, modifiers, currentName, parts = attack.toHitParts,
                     workedToHit = attack.workedToHit](std::optional<Proficiency>, std::optional<Ability> picked) {
    // No pick means the ability the rules choose, which is how the editor's Auto segment works.
    const std::optional<Ability> ability = picked ? picked : workedAbility;
    const int pickedModifier = ability ? modifiers.at(*ability) : 0;
    std::vector<std::string> lines;
    if (ability) lines.push_back(abilityShortName(*ability) + " " + rules::signedText(pickedModifier));
    for (const auto& [label, amount] : parts) {
      // The current ability's part is skipped because the line pushed above stands in its place.
      // An attack without an ability has an empty name and keeps all its parts.
      if (!currentName.empty() && label == currentName) continue;
      lines.push_back(label + " " + rules::signedText(amount));
    }
    // A longsword worked out at +6 with STR +3, switched to DEX +2, gives 6 + 2 - 3 = 5.
    return std::pair{std::move(lines), workedToHit + pickedModifier - currentModifier};
  };
  return spec;
}

}  // namespace

// This text is also compared with the labels in an attack's toHitParts, so the two spellings must
// stay the same.
std::string abilityShortName(Ability ability) { return std::string(rules::jsonText(ability)); }

std::optional<ValueEditSpec> ValueEditSpec::of(const rules::CharacterSheet& sheet, const rules::AdjustmentTarget& target,
                                               const rules::CharacterSheet* unadjusted) {
  const auto& fields = sheet.fields();
  ValueEditSpec spec{.target = target, .label = target.describe(sheet).value_or(target.fallbackName())};
  switch (target.kind()) {
    case rules::TargetKind::ability: {
      // Reading the optional without a test relies on the kind: an ability or save target must
      // carry its ability, as a skill, vital or sense target must carry its own part.
      const Ability ability = *target.ability();
      const int worked = specScore(fields.baseScores, ability);
      spec.base = specScore(fields.scores, ability);
      spec.abilityName = abilityShortName(ability);
      spec.calculator = workedOut(worked, "");
      return spec;
    }
    case rules::TargetKind::save: {
      const Ability ability = *target.ability();
      spec.base = sheet.savingThrow(ability);
      spec.abilityName = abilityShortName(ability);
      spec.isSigned = true;
      // Saves offer no expertise. A non-empty list is also what makes the editor show its
      // proficiency row.
      spec.proficiencyChoices = {Proficiency::none, Proficiency::proficient};
      spec.proficiency = fields.saves.contains(ability) ? Proficiency::proficient : Proficiency::none;
      spec.calculator = checkCalculator(sheet, ability);
      return spec;
    }
    case rules::TargetKind::skill: {
      const rules::Skill skill = *target.skill();
      const Ability ability = rules::skillAbility(skill);
      spec.base = sheet.skill(skill);
      spec.abilityName = abilityShortName(ability);
      spec.isSigned = true;
      spec.proficiencyChoices = {Proficiency::none, Proficiency::proficient, Proficiency::expertise};
      const auto held = fields.skills.find(skill);
      spec.proficiency = held == fields.skills.end() ? Proficiency::none : held->second;
      spec.calculator = checkCalculator(sheet, ability);
      return spec;
    }
    case rules::TargetKind::vital:
      vitalSpec(spec, sheet, *target.vital());
      return spec;
    case rules::TargetKind::sense: {
      const auto held = fields.senses.find(*target.sense());
      // A sense the sheet lacks reads as 0 and still gets a spec, so one can be added by hand.
      const int current = held == fields.senses.end() ? 0 : held->second;
      const int worked = workedOr(sheet, target.key(), current);
      spec.base = current;
      spec.unit = " ft";
      spec.calculator = fixedLines({worked != 0 ? "Worked out " + std::to_string(worked) + " ft" : "None worked out"}, worked);
      return spec;
    }
    case rules::TargetKind::resistances:
      spec.resistances = fields.resistances;
      // Resistances have no number, but an empty std::function throws when called, so workedNow()
      // needs this stand-alone 0.
      spec.calculator = fixedLines({}, 0);
      return spec;
    case rules::TargetKind::spellDc:
    case rules::TargetKind::spellAttack: {
      const bool dc = target.kind() == rules::TargetKind::spellDc;
      for (const rules::SheetSpellcasting& caster : fields.spellcasting) {
        // A caster without a source id answers to "other". The first match is used.
        if (caster.sourceId.value_or("other") != target.id()) continue;
        spec.abilityName = abilityShortName(caster.ability);
        std::vector<std::string> lines;
        // The lines explain the formula, 8 + proficiency + ability for a save DC and the same
        // without the 8 for an attack. The total is the caster's own worked number.
        if (dc) lines.emplace_back("8");
        lines.push_back("Proficiency " + rules::signedText(fields.proficiencyBonus));
        lines.push_back(abilityShortName(caster.ability) + " " + rules::signedText(caster.modifier));
        spec.base = dc ? caster.saveDc : caster.attackBonus;
        spec.isSigned = !dc;
        spec.calculator = fixedLines(std::move(lines), dc ? caster.workedSaveDc : caster.workedAttackBonus);
        return spec;
      }
      return std::nullopt;
    }
    case rules::TargetKind::attackToHit: {
      const rules::SheetAttack* attack = attackWithId(sheet, target.id());
      if (!attack) return std::nullopt;
      return toHitSpec(std::move(spec), sheet, *attack, unadjusted);
    }
    case rules::TargetKind::attackDamage: {
      const rules::SheetAttack* attack = attackWithId(sheet, target.id());
      if (!attack || attack->damage.empty()) return std::nullopt;
      const rules::SheetDamage& shown = attack->damage.front();
      // Just the first damage entry can be changed. Without a worked entry the shown one serves as
      // both.
      const rules::SheetDamage& worked = attack->workedDamage.empty() ? shown : attack->workedDamage.front();
      spec.base = shown.bonus;
      spec.dice = shown.dice;
      spec.damageType = shown.damageType;
      spec.isSigned = true;
      std::string typeLabel(rules::label(worked.damageType));
      // tolower is undefined for negative values, which a plain char can hold, so each character
      // passes through unsigned char.
      std::transform(typeLabel.begin(), typeLabel.end(), typeLabel.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The text names the dice and type, but the number is the flat bonus alone: "Worked out
      // 1d8+3 slashing" goes with 3.
      spec.calculator =
          fixedLines({"Worked out " + rules::withModifier(worked.dice, worked.bonus) + " " + typeLabel}, worked.bonus);
      return spec;
    }
    case rules::TargetKind::resourceMax:
      for (const rules::SheetResource& resource : fields.resources) {
        if (resource.key != target.id()) continue;
        spec.base = resource.max;
        // A resource with no recharge maps to never, a short rest to shortRest, and whatever else
        // is set to longRest.
        spec.recharge = !resource.recharge                              ? rules::AdjustedRecharge::never
                        : *resource.recharge == rules::Rest::shortRest ? rules::AdjustedRecharge::shortRest
                                                                        : rules::AdjustedRecharge::longRest;
        spec.calculator = workedOut(resource.workedMax, "");
        return spec;
      }
      return std::nullopt;
  }
  // Reached only with a kind outside the cases above, since each of them returns.
  return std::nullopt;
}

std::string ValueEditSpec::format(int n) const { return (isSigned ? rules::signedText(n) : std::to_string(n)) + unit; }

// Uses the spec's own picks. For an attack that has an ability, this is the ability shown on the
// sheet, not the one the calculator would fall back to.
int ValueEditSpec::workedNow() const { return calculator(proficiency, ability).second; }

}  // namespace app::characters
