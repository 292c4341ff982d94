/*
 * Words dice and modifiers as text. The sent expression and the shown label both take their sign
 * from signedModifier and differ in the minus character passed to it.
 */
#include "vtt_app/dice/dice_expression.h"

#include <cstdlib>

namespace app {

QString signedModifier(int n, const QString& minus) {
  if (n == 0) return {};
  // Widened before negating, because the positive of the smallest int does not fit an int.
  if (n < 0) return minus + QString::number(-static_cast<long long>(n));
  return QStringLiteral("+") + QString::number(n);
}

QString diceExpression(int sides, int count, int modifier, rules::RollMode mode) {
  QString text = QString::number(count) + QLatin1Char('d') + QString::number(sides) +
                 signedModifier(modifier, QStringLiteral("-"));
  if (mode == rules::RollMode::advantage) text += QStringLiteral(" adv");
  if (mode == rules::RollMode::disadvantage) text += QStringLiteral(" dis");
  return text;
}

QString describeDiceExpression(int sides, int count, rules::RollMode mode, int modifier) {
  // The mode is left at its default here, or the text would carry " adv" as well as " with
  // advantage".
  QString text = QStringLiteral("Roll ") + diceExpression(sides, count, modifier);
  if (mode == rules::RollMode::advantage) text += QStringLiteral(" with advantage");
  if (mode == rules::RollMode::disadvantage) text += QStringLiteral(" with disadvantage");
  return text;
}

QString modifierLabel(int n) { return n == 0 ? QStringLiteral("+0") : signedModifier(n); }

QString modifierWords(int n) {
  if (n == 0) return QStringLiteral("0");
  return (n < 0 ? QStringLiteral("minus ") : QStringLiteral("plus ")) + QString::number(std::abs(static_cast<long long>(n)));
}

}  // namespace app
