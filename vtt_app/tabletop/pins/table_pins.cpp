#include "vtt_app/tabletop/pins/table_pins.h"

namespace app {

std::optional<Qt::CursorShape> TablePins::hover(tabletop::WorldPoint, bool) {
  if (armed.value()) {
    hovered.set(std::nullopt);
    return Qt::CrossCursor;
  }
  return std::nullopt;
}

bool TablePins::drop(tabletop::WorldPoint point) {
  const std::optional<ArmedPin> pin = armed.value();
  if (!pin) return false;
  disarm();
  if (onPlace) onPlace(pin->nodeId, point);
  return true;
}

bool TablePins::escape() {
  if (!armed.value()) return false;
  disarm();
  return true;
}

}  // namespace app
