/*
 * Keeps what one campaign's dice panel remembers and lays out the grid of dice it offers. A grid
 * cell turns itself and the current modifier into an expression; roll() sends that through the
 * roll function, marks the state as rolling for the wait, then records the result or the worded
 * failure. Changes go through copyWith, which builds a new state, so one read earlier does not
 * shift under its reader. Cell positions serve nearestDiceColumn, which carries the focus between
 * rows of different lengths.
 */
#include "vtt_app/dice/dice_panel_state.h"

#include <algorithm>
#include <cmath>

#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/dice/dice_expression.h"
#include "vtt_app/dice/dice_providers.h"

namespace app {

DicePanelState::DicePanelState() : _fields(std::make_shared<const Fields>()) {}

DicePanelState DicePanelState::copyWith(DicePanelChange change) const {
  Fields next = *_fields;
  if (change.modifier) next.modifier = *change.modifier;
  if (change.custom) next.custom = std::move(*change.custom);
  if (change.last) next.last = std::move(*change.last);
  if (change.error) next.error = std::move(*change.error);
  // Runs after the error assignment, so a change that sets both ends up with no error.
  if (change.clearError) next.error.reset();
  if (change.rolling) next.rolling = *change.rolling;
  return DicePanelState(std::make_shared<const Fields>(std::move(next)));
}

QCoro::Task<> DicePanelNotifier::roll(QString expression) {
  auto alive = keepAlive();
  if (!mounted()) co_return;
  const DiceRoller roller = ref().read(diceRollerProvider);
  if (!roller || state().rolling()) co_return;
  // Set before the first wait, so a second press meanwhile finds rolling() true and returns above.
  setState(state().copyWith({.rolling = true, .clearError = true}));
  const protocol::RollVisibility visibility = ref().read(rollVisibilityProvider(_campaignId));
  std::optional<protocol::DiceRoll> made;
  std::optional<QString> failure;
  try {
    // Called inside the try, so a throw from the call itself is worded the same way as one from
    // the awaited answer.
    QCoro::Task<protocol::DiceRoll> sent = roller(_campaignId, std::move(expression), visibility, std::nullopt);
    made = co_await std::move(sent);
  } catch (...) {
    failure = describeError(std::current_exception());
  }
  // The notifier may have been released during the wait, after which its state must not be
  // touched.
  if (!mounted()) co_return;
  if (made) {
    ref().read(rollHistoryProvider(_campaignId).notifier()).add(*made);
    setState(state().copyWith({.last = *made, .rolling = false, .clearError = true}));
  } else {
    setState(state().copyWith({.error = failure, .rolling = false}));
  }
}

void DicePanelNotifier::setCustom(QString text) {
  if (text == state().custom()) return;
  setState(state().copyWith({.custom = std::move(text)}));
}

void DicePanelNotifier::setModifier(int value) {
  const int clamped = std::clamp(value, -modifierLimit, modifierLimit);
  // Compares the clamped value: at 20, a request for 21 becomes 20 and ends here without a state
  // change.
  if (clamped == state().modifier()) return;
  setState(state().copyWith({.modifier = clamped}));
}

QString DiceCell::label() const {
  if (mode == rules::RollMode::advantage) return QStringLiteral("Adv");
  if (mode == rules::RollMode::disadvantage) return QStringLiteral("Dis");
  return count == 1 ? QStringLiteral("d") + QString::number(sides) : QString::number(count);
}

QString DiceCell::key() const {
  if (mode == rules::RollMode::advantage) return QStringLiteral("dice-adv");
  if (mode == rules::RollMode::disadvantage) return QStringLiteral("dice-dis");
  QString key = QStringLiteral("dice-d") + QString::number(sides);
  if (count != 1) key += QLatin1Char('-') + QString::number(count);
  return key;
}

QString DiceCell::expression(int modifier) const { return diceExpression(sides, count, modifier, mode); }

QString DiceCell::words(int modifier) const { return describeDiceExpression(sides, count, mode, modifier); }

double DiceCell::position() const {
  if (mode == rules::RollMode::advantage) return 0.25;
  if (mode == rules::RollMode::disadvantage) return 0.75;
  if (count == 1) return -1;
  // Counts 2 to 6 take the middles of five equal slices of 0 to 1: count 3 gives 1.5 / 5 = 0.3.
  return (count - 1.5) / 5;
}

const std::vector<std::vector<DiceCell>>& diceGrid() {
  static const std::vector<std::vector<DiceCell>> grid = [] {
    std::vector<std::vector<DiceCell>> rows;
    for (int sides : {4, 6, 8, 10, 12}) {
      std::vector<DiceCell> row;
      for (int count = 1; count <= 6; ++count) row.push_back({.sides = sides, .count = count});
      rows.push_back(std::move(row));
    }
    rows.push_back({{.sides = 20},
                    {.sides = 20, .mode = rules::RollMode::advantage},
                    {.sides = 20, .mode = rules::RollMode::disadvantage}});
    rows.push_back({{.sides = 100}});
    return rows;
  }();
  return grid;
}

int nearestDiceColumn(int row, const DiceCell& from) {
  // at() throws for a row outside 0 to 6, including a negative one, which the cast turns into a
  // huge index.
  const std::vector<DiceCell>& cells = diceGrid().at(static_cast<std::size_t>(row));
  int best = 0;
  double bestDistance = std::abs(cells[0].position() - from.position());
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const double distance = std::abs(cells[i].position() - from.position());
    // The margin keeps rounding from deciding a tie. From d12 count 4 at 0.5, Adv and Dis are both
    // 0.25 away, so Adv, met first, stays.
    if (distance < bestDistance - 1e-9) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace app
