#pragma once
// The builder's skills step: the sheet's skill choices, then all eighteen skills with the mark of their
// proficiency (" · expertise" after the name) and the bonus as the sheet works it out, hand adjustments
// included. It keeps no state: picks go to `onChoose`, and the owner passes the new sheet back with
// `rebuild`, which keeps the pickers in place.
//
//   auto* skills = new SkillsStep({.sheet = sheet, .decisions = skillDecisions, .onChoose = choose});
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/decision.h"
#include "vtt_rules/skill.h"

class QVBoxLayout;

namespace app::characters {

class StepPickers;

// "+3" for 0 and above, "-1" below: the sheet's signed bonuses take the plain hyphen-minus.
QString skillBonusText(int bonus);
// The sheet's worked-out bonus of the skill with the hand adjustments applied.
int shownSkillBonus(const rules::CharacterSheet& sheet, rules::Skill skill);

struct SkillsStepOptions {
  rules::CharacterSheet sheet;
  std::vector<rules::Decision> decisions = {};
  std::function<void(const std::string& key, std::vector<std::string> picks)> onChoose = nullptr;
};

class SkillsStep : public QWidget {
  Q_OBJECT

 public:
  static constexpr int cellWidth = 220;

  explicit SkillsStep(SkillsStepOptions options, QWidget* parent = nullptr);

  void rebuild(SkillsStepOptions options);

 private:
  void refresh();

  SkillsStepOptions _options;
  StepPickers* _pickers;
  QWidget* _grid;
};

}  // namespace app::characters
