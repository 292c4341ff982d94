#include "vtt_rules/sheet/character_sheet.h"

#include <algorithm>

namespace rules {

namespace {

// In a wild shape a form's bonus wins when it is higher.
constexpr int kNoFormBonus = -1000;

void addSheetEdgeSource(std::vector<std::string>& sources, const std::string& source) {
  if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

}  // namespace

bool isIn(D20Test test, const std::vector<ConditionRolls>& rolls) {
  const auto holds = [&rolls](ConditionRolls kind) {
    return std::find(rolls.begin(), rolls.end(), kind) != rolls.end();
  };
  if (holds(ConditionRolls::d20)) return true;
  switch (test) {
    case D20Test::attack:
      return holds(ConditionRolls::attack);
    case D20Test::check:
      return holds(ConditionRolls::check);
    case D20Test::save:
      return holds(ConditionRolls::save);
  }
  return false;
}

std::string SheetClass::label() const {
  std::string text = entry.name() + " " + std::to_string(level);
  if (subclass) text += " (" + subclass->name() + ")";
  return text;
}

int CharacterSheet::abilityModifier(Ability ability) const {
  const auto it = _fields->scores.find(ability);
  return rules::abilityModifier(it == _fields->scores.end() ? 10 : it->second);
}

int CharacterSheet::workedSavingThrow(Ability ability) const {
  const int own = abilityModifier(ability) + (_fields->saves.contains(ability) ? _fields->proficiencyBonus : 0);
  if (!_fields->form) return own;
  const auto it = _fields->form->saves.find(ability);
  return std::max(own, it == _fields->form->saves.end() ? kNoFormBonus : it->second);
}

int CharacterSheet::savingThrow(Ability ability) const {
  return adjust(AdjustmentTarget::ofSave(ability), workedSavingThrow(ability));
}

int CharacterSheet::workedSkill(Skill skill) const {
  const auto level = _fields->skills.find(skill);
  const Proficiency proficiency = level == _fields->skills.end() ? Proficiency::none : level->second;
  const int times = proficiency == Proficiency::expertise ? 2 : proficiency == Proficiency::proficient ? 1 : 0;
  const int own = abilityModifier(skillAbility(skill)) + times * _fields->proficiencyBonus;
  if (!_fields->form) return own;
  const auto it = _fields->form->skills.find(skill);
  return std::max(own, it == _fields->form->skills.end() ? kNoFormBonus : it->second);
}

int CharacterSheet::skill(Skill skill) const { return adjust(AdjustmentTarget::ofSkill(skill), workedSkill(skill)); }

int CharacterSheet::workedPassivePerception() const { return skill(Skill::perception) + 10; }

int CharacterSheet::passivePerception() const {
  return adjust(AdjustmentTarget::ofVital(Vital::passivePerception), workedPassivePerception());
}

int CharacterSheet::adjust(const AdjustmentTarget& target, int value) const {
  return adjustedValue(_fields->adjustments, target, value);
}

SheetEdges CharacterSheet::edgesFor(D20Test test, std::optional<Ability> ability) const {
  SheetEdges edges;
  for (const SheetRollEdge& edge : _fields->rollEdges) {
    if (!isIn(test, edge.effect.rolls())) continue;
    const auto& abilities = edge.effect.abilities();
    const bool applies =
        abilities.empty() || (test != D20Test::attack && ability &&
                              std::find(abilities.begin(), abilities.end(), *ability) != abilities.end());
    if (!applies) continue;
    addSheetEdgeSource(edge.effect.edge() == RollEdge::advantage ? edges.advantages : edges.disadvantages, edge.source);
  }
  return edges;
}

std::string CharacterSheet::classSummary() const {
  std::string text;
  for (const SheetClass& sheetClass : _fields->classes) {
    if (!text.empty()) text += " / ";
    text += sheetClass.label();
  }
  return text;
}

}  // namespace rules
