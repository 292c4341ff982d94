#include "tabletop_core/floating_kind.h"

#include <algorithm>

namespace tabletop {

std::string floatingKindName(FloatingKind kind) {
  switch (kind) {
    case FloatingKind::sheet:
      return "sheet";
    case FloatingKind::statBlock:
      return "statBlock";
    case FloatingKind::initiative:
      return "initiative";
    case FloatingKind::dice:
      break;
  }
  return "dice";
}

std::string floatingSettingsKey(FloatingKind kind) { return "floating." + floatingKindName(kind); }

ScreenSize floatingMinimumSize(FloatingKind kind) {
  switch (kind) {
    case FloatingKind::sheet:
      return {340, 320};
    case FloatingKind::statBlock:
      return {300, 240};
    case FloatingKind::initiative:
      return {240, 160};
    case FloatingKind::dice:
      break;
  }
  return {320, 470};
}

bool floatingCanCompact(FloatingKind kind) { return kind == FloatingKind::sheet; }

bool floatingFixedSize(FloatingKind kind) { return kind == FloatingKind::dice; }

FloatingRect floatingFallback(FloatingKind kind, const ScreenSize& screen, double right) {
  const ScreenSize minimum = floatingMinimumSize(kind);
  const double tall = std::max(minimum.height(), screen.height() - 96);
  switch (kind) {
    case FloatingKind::sheet:
      return {72, 48, 480, std::min(tall, 720.0)};
    case FloatingKind::statBlock:
      return {72, 48, 340, std::min(tall, 560.0)};
    case FloatingKind::initiative:
      return {std::max(0.0, screen.width() - right - 320 - 16), 48, 320, std::min(tall, 420.0)};
    case FloatingKind::dice:
      break;
  }
  return {16, 48, minimum.width(), minimum.height()};
}

}  // namespace tabletop
