#pragma once
// How the dice panel words its dice: the expression a cell sends (ASCII minus, "3d6-1", "1d20+2 adv"), its
// tooltip and spoken label ("Roll 1d20+2 with advantage") and the modifier as shown ("+0", "+2", "−3" with
// the typographic minus) and as spoken ("minus 3").
//
//   QString sent = app::diceExpression(6, 3, -1);               // "3d6-1"
//   QString shown = app::modifierLabel(-3);                     // "−3"
#include <QString>

#include "vtt_rules/roll_edge.h"

namespace app {

// The typographic minus sign U+2212.
inline const QString typographicMinus = QString(QChar(0x2212));

// "" for 0, `minus` and |n| below 0, "+" and n above.
QString signedModifier(int n, const QString& minus = typographicMinus);
// "<count>d<sides><signed modifier with '-'>", then " adv" or " dis" for those modes.
QString diceExpression(int sides, int count, int modifier, rules::RollMode mode = rules::RollMode::normal);
// "Roll " and the expression without its mode, then " with advantage" or " with disadvantage".
QString describeDiceExpression(int sides, int count, rules::RollMode mode, int modifier);
// "+0" for 0, else `signedModifier` with the typographic minus.
QString modifierLabel(int n);
// "0", "minus <n>" or "plus <n>".
QString modifierWords(int n);

}  // namespace app
