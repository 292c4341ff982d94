#include "vtt_app/dice/sheet_rolls.h"

#include <QGuiApplication>
#include <QStringList>

#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

std::function<Qt::KeyboardModifiers()>& modifiersSource() {
  static std::function<Qt::KeyboardModifiers()> source;
  return source;
}

}  // namespace

Qt::KeyboardModifiers heldModifiers() {
  if (modifiersSource()) return modifiersSource()();
  return QGuiApplication::queryKeyboardModifiers();
}

void setHeldModifiersSource(std::function<Qt::KeyboardModifiers()> source) { modifiersSource() = std::move(source); }

rules::RollMode rollModeNow(rules::RollMode stored, Qt::KeyboardModifiers held) {
  if (held.testFlag(Qt::ShiftModifier)) return rules::RollMode::advantage;
  if (held.testFlag(Qt::AltModifier)) return rules::RollMode::disadvantage;
  return stored;
}

rules::RollMode conditionedMode(rules::RollMode mode, const rules::ConditionRoll& roll, bool disadvantaged) {
  const bool advantage = mode == rules::RollMode::advantage || !roll.advantageSources().empty();
  const bool disadvantage = disadvantaged || mode == rules::RollMode::disadvantage || !roll.disadvantageSources().empty();
  if (advantage == disadvantage) return rules::RollMode::normal;
  return advantage ? rules::RollMode::advantage : rules::RollMode::disadvantage;
}

std::string withExtra(std::string expression, std::string_view extra) {
  const QString trimmed = QString::fromUtf8(extra.data(), static_cast<qsizetype>(extra.size())).trimmed();
  if (trimmed.isEmpty()) return expression;
  if (!trimmed.startsWith(QLatin1Char('+')) && !trimmed.startsWith(QLatin1Char('-'))) expression += '+';
  return expression + trimmed.toStdString();
}

std::string d20Roll(int bonus, const rules::ConditionRoll& roll, rules::RollMode mode) {
  std::string expression = mode == rules::RollMode::advantage      ? "2d20kh1"
                           : mode == rules::RollMode::disadvantage ? "2d20kl1"
                                                                   : "1d20";
  if (bonus > 0) expression += "+" + std::to_string(bonus);
  if (bonus < 0) expression += std::to_string(bonus);
  for (const rules::ConditionBonus& extra : roll.bonuses()) expression = withExtra(std::move(expression), extra.amount);
  return protocol::DiceNotation::canonical(expression);
}

std::string titleWithPenalty(const std::string& title, const rules::ConditionRoll& roll) {
  const std::optional<std::string> note = roll.titleNote();
  if (!note) return title;
  const QString full = QString::fromStdString(title + " (" + *note + ")");
  if (full.size() <= 100) return full.toStdString();
  return (full.left(99) + QStringLiteral("…")).toStdString();
}

QString rollBreakdown(const protocol::RollResult& result) {
  if (result.terms().size() < 2) return {};
  QStringList pieces;
  for (std::size_t i = 0; i < result.terms().size(); ++i) {
    const protocol::RollTerm& term = result.terms()[i];
    const QString value = QString::number(term.value());
    if (i == 0) {
      pieces << (term.negative() ? QStringLiteral("-") + value : value);
    } else {
      pieces << (term.negative() ? QStringLiteral("-") : QStringLiteral("+")) << value;
    }
  }
  return QStringLiteral(" (") + pieces.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace app
