#pragma once
// What the dice panel of one campaign keeps while a panel shows it: the modifier added to grid rolls, the
// expression line's text, the last roll made from the panel, why the last attempt failed and whether a roll
// is on its way; and the grid of dice cells with the rule that moves the focus between its rows.
//
//   auto& dice = container.read(app::dicePanelProvider(campaignId).notifier());
//   dice.setModifier(dice.state().modifier() + 1);
//   co_await dice.roll(app::diceGrid()[5][0].expression(dice.state().modifier()));   // "1d20+1"
//
// One roll at a time; a result that arrives after the last panel of the campaign closed is dropped (the
// history still learns of it from the service's announcement).
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_protocol/dice_roll.h"
#include "vtt_rules/roll_edge.h"

namespace app {

// What `DicePanelState::copyWith` changes; a field left empty keeps the value. `last` can be replaced, never
// cleared; `clearError` clears the error whatever `error` says.
struct DicePanelChange {
  std::optional<int> modifier{};
  std::optional<QString> custom{};
  std::optional<protocol::DiceRoll> last{};
  std::optional<QString> error{};
  std::optional<bool> rolling{};
  bool clearError = false;
};

// No value equality: every replacement is a change.
class DicePanelState {
 public:
  DicePanelState();

  int modifier() const { return _fields->modifier; }  // −20 to 20
  const QString& custom() const { return _fields->custom; }
  const std::optional<protocol::DiceRoll>& last() const { return _fields->last; }
  const std::optional<QString>& error() const { return _fields->error; }
  bool rolling() const { return _fields->rolling; }

  DicePanelState copyWith(DicePanelChange change) const;

  bool isSameAs(const DicePanelState& other) const { return _fields == other._fields; }
  friend bool operator==(const DicePanelState& a, const DicePanelState& b) { return a.isSameAs(b); }

 private:
  struct Fields {
    int modifier = 0;
    QString custom;
    std::optional<protocol::DiceRoll> last;
    std::optional<QString> error;
    bool rolling = false;
  };
  explicit DicePanelState(std::shared_ptr<const Fields> fields) : _fields(std::move(fields)) {}
  std::shared_ptr<const Fields> _fields;
};

class DicePanelNotifier final : public platform::Notifier<DicePanelState> {
 public:
  static constexpr int modifierLimit = 20;

  explicit DicePanelNotifier(QString campaignId) : _campaignId(std::move(campaignId)) {}

  // Sends one roll with the campaign's roll visibility and no label; nothing without a roll function or
  // while a roll is on its way. The roll joins the campaign's history and becomes `last`; a failure is
  // worded into `error` and `last` stays.
  QCoro::Task<> roll(QString expression);
  void setCustom(QString text);
  // Clamped to −20..20.
  void setModifier(int value);

 private:
  DicePanelState build(platform::Ref&) override { return {}; }

  QString _campaignId;
};

// Per campaign id; released once no panel watches or listens to it.
inline const platform::NotifierFamily<DicePanelNotifier, QString> dicePanelProvider{platform::autoDispose};

// One button of the grid.
struct DiceCell {
  int sides = 20;
  int count = 1;
  rules::RollMode mode = rules::RollMode::normal;

  // "Adv", "Dis", "d20" for the die itself, else the count ("3").
  QString label() const;
  // "dice-adv", "dice-dis", "dice-d20", "dice-d6-3".
  QString key() const;
  QString expression(int modifier) const;
  // The tooltip and spoken label: "Roll 3d6-1", "Roll 1d20+2 with advantage".
  QString words(int modifier) const;
  // Where it sits across its row, for moving between rows: the die −1, counts 2 to 6 at 0.1 to 0.9, Adv
  // 0.25, Dis 0.75.
  double position() const;
};

// Seven rows, d4 to d100: counts 1 to 6 of d4 to d12; the d20 normal, with advantage, with disadvantage;
// the d100.
const std::vector<std::vector<DiceCell>>& diceGrid();

// The column of row `row` nearest across to `from`; on a tie the leftmost.
int nearestDiceColumn(int row, const DiceCell& from);

}  // namespace app
