#pragma once
// The kinds of panel that float over the live table, in their fixed order: character sheets, the GM's
// monster stat block, the initiative tracker and the dice. Each has a name (its settings key word), a
// minimum size, whether it has a compact form, whether its size is fixed, and the rectangle it opens at
// when nothing is remembered.
#include <array>
#include <string>

#include "tabletop_core/floating_rect.h"
#include "tabletop_core/screen_point.h"

namespace tabletop {

enum class FloatingKind { sheet, statBlock, initiative, dice };

inline constexpr std::array<FloatingKind, 4> floatingKinds = {FloatingKind::sheet, FloatingKind::statBlock,
                                                              FloatingKind::initiative, FloatingKind::dice};

// "sheet", "statBlock", "initiative", "dice"
std::string floatingKindName(FloatingKind kind);
// "floating." followed by the name.
std::string floatingSettingsKey(FloatingKind kind);
ScreenSize floatingMinimumSize(FloatingKind kind);
// Only sheets narrow to a compact form.
bool floatingCanCompact(FloatingKind kind);
// A fixed-size panel (the dice) has no resize grips.
bool floatingFixedSize(FloatingKind kind);
// Where a kind opens in a view of `screen` when nothing is remembered; `right` is what other parts of the
// table screen take at the view's right edge, which the initiative tracker sits against. Not clamped.
FloatingRect floatingFallback(FloatingKind kind, const ScreenSize& screen, double right = 0);

}  // namespace tabletop
