#pragma once
// The builder's abilities step and the functions that word its texts. The step chooses how the six base
// scores are set (standard array, point buy, or rolled or entered), sets them in the ability table, places
// the background's increases and settles the other open ability decisions. In a campaign it states the
// table's rules that bear on scores; outside one it lets the player record the house rules their GM allows.
// When the rules roll scores in the app it offers the one roll, which the wizard makes through the service.
//
// The step owns no character data: each edit goes to `onChange` as a new build, and the wizard passes the
// new build and sheet back with `rebuild`. It keeps only the swap note, the swap count and the rolling flag.
//
//   auto* step = new AbilitiesStep({.build = build, .sheet = sheet, .onChange = [this](auto b) { keep(b); },
//                                   .roll = [this]() -> QCoro::Task<> { co_await rollScores(); }});
//   step->rebuild({...});   // after the wizard derived the sheet again
#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vtt_app/characters/wizard/ability_table.h"
#include "vtt_rules/sheet/ability_rolls.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/table_rules.h"

class QLabel;

namespace app {
class BrindleButton;
class BrindleExpander;
class BrindleSegmented;
}  // namespace app

namespace app::characters {

class DecisionPicker;
class StepPage;
class TableRulesForm;

// "Standard array", "Point buy", "Rolled or entered".
QString methodLabel(rules::AbilityMethod method);
// A negative number with the minus sign U+2212, others plainly.
QString minus(long long n);
// "House rules at this table: point buy 32 points, 8 to 15 · background increases on any abilities.", or
// none when the rules hold nothing that bears on scores.
std::optional<QString> tableLine(const rules::TableRules& rules);
// "Acolyte: place 4, at most 2 on one ability · placed +2 Strength, +1 Wisdom (3 of 4)".
QString increaseStatus(const rules::Decision& decision, bool any);
// The dice of one roll high to low with the dropped one last in brackets: "6 5 3 (1)"; empty without dice.
QString diceShown(std::vector<int> dice);
// "Your rolls: " and the values in roll order.
QString rollsLineText(const std::vector<int>& values);
// The rolled values placed in roll order on the abilities in ability order. A record of fewer than six
// values leaves the rest at 10 and values past the sixth are ignored; without rolls every score is 10.
std::map<rules::Ability, int> placed(const std::optional<rules::AbilityRolls>& rolls);

using RollScores = std::function<QCoro::Task<>()>;

struct AbilitiesStepOptions {
  rules::CharacterBuild build;
  rules::CharacterSheet sheet{rules::CharacterSheet::Fields{}};
  BuildChanged onChange = nullptr;
  // The campaign's rules; none outside a campaign.
  std::optional<rules::TableRules> tableRules = std::nullopt;
  std::optional<std::string> campaignId = std::nullopt;
  // Opens the campaign's settings; given only in a campaign.
  std::function<void()> onSeeRules = nullptr;
  // Makes the one roll through the service; completes when it is over, with or without an error.
  RollScores roll = nullptr;
  // Why rolling is impossible now ("Choose a class first.").
  std::optional<QString> rollUnavailable = std::nullopt;
};

class AbilitiesStep : public QWidget {
  Q_OBJECT

 public:
  explicit AbilitiesStep(AbilitiesStepOptions options, QWidget* parent = nullptr);

  // The wizard's new build and sheet; the swap note, the swap count and the rolling flag stay.
  void rebuild(AbilitiesStepOptions options);
  const AbilitiesStepOptions& options() const { return _options; }

  // The rules in force: the campaign's, else the build's house rules, else the defaults.
  rules::TableRules effectiveRules() const;
  bool campaignMode() const { return _options.tableRules.has_value(); }
  bool rollsInApp() const;
  // The build's rolls when they were made for this campaign (or, outside one, outside any).
  std::optional<rules::AbilityRolls> rolls() const;

  // Gives a number from the table's cells to an ability; the ability that held it takes the old one.
  void take(rules::Ability ability, int value);
  // Runs the roll callback unless a roll is under way; rethrows its error after leaving the rolling state.
  QCoro::Task<> roll();
  bool isRolling() const { return _rolling; }
  const std::optional<std::pair<rules::Ability, int>>& swapNote() const { return _swapNote; }
  int swapCount() const { return _swapCount; }

  StepPage* page() const { return _page; }
  AbilityTable* table() const { return _table; }
  BrindleExpander* houseRulesFold() const { return _fold; }
  TableRulesForm* houseRulesForm() const { return _rulesForm; }
  const std::vector<DecisionPicker*>& pickers() const { return _pickers; }

 private:
  void change(const rules::CharacterBuild& build);
  void chooseMethod(rules::AbilityMethod method);
  void refresh();
  void refreshMethods();
  void refreshHint();
  void refreshRolls();
  void refreshNotes();
  void refreshHouseRules();
  void refreshPickers();
  std::optional<rules::Decision> increaseDecision() const;

  AbilitiesStepOptions _options;
  std::optional<std::pair<rules::Ability, int>> _swapNote;
  int _swapCount = 0;
  bool _rolling = false;

  StepPage* _page;
  BrindleSegmented* _methods;
  QWidget* _tableLineRow;
  QLabel* _tableLine;
  BrindleButton* _seeRules;
  QLabel* _hint;
  BrindleButton* _suggest;
  BrindleButton* _rollButton;
  QWidget* _rollsLine;
  std::vector<QLabel*> _rollValues;
  QLabel* _increaseStatus;
  QLabel* _problems;
  QLabel* _swapNoteLabel;
  AbilityTable* _table;
  BrindleExpander* _fold;
  QLabel* _foldTitle;
  TableRulesForm* _rulesForm;
  QWidget* _pickerColumn;
  std::vector<DecisionPicker*> _pickers;
  std::vector<std::string> _pickerKeys;
};

}  // namespace app::characters
