/*
 * Turns the select tool's pointer events into observable pin state and calls to the host. A press
 * stores the pin, the grab offset and the screen point; move sets dragTo once the slop is
 * exceeded; release then reads dragTo to choose between opening and moving. During a drag the pin
 * list stays as it is, and only shown puts the pin elsewhere.
 */
#include "vtt_app/tabletop/pins/table_pins.h"

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/pins/pin_placement.h"

namespace app {

double TablePins::zoom() const { return _camera.state().zoom(); }

std::optional<Qt::CursorShape> TablePins::hover(tabletop::WorldPoint point, bool overToken) {
  if (armed.value()) {
    hovered.set(std::nullopt);
    return Qt::CrossCursor;
  }
  const std::optional<tabletop::MapPin> pin =
      overToken ? std::nullopt : PinPlacement::pinAt(pins.value(), point, zoom());
  hovered.set(pin ? std::optional<std::string>(pin->id()) : std::nullopt);
  if (pin && _gm) return Qt::PointingHandCursor;
  return std::nullopt;
}

bool TablePins::drop(tabletop::WorldPoint point) {
  const std::optional<ArmedPin> pin = armed.value();
  if (!pin) return false;
  // Disarmed before the callback, so that a host arming the next placement from onPlace does not
  // have it cleared again.
  disarm();
  if (onPlace) onPlace(pin->nodeId, point);
  return true;
}

bool TablePins::press(tabletop::WorldPoint point, tabletop::ScreenPoint screen) {
  if (!_gm) return false;
  const std::optional<tabletop::MapPin> pin = PinPlacement::pinAt(pins.value(), point, zoom());
  if (!pin) return false;
  // Pressing at (103, 102) on a pin at (100, 100) stores a grab of (-3, -2), which keeps the pin
  // from jumping to the pointer.
  _press = Press{*pin, pin->position() - point, screen};
  return true;
}

bool TablePins::secondary(tabletop::WorldPoint point, tabletop::ScreenPoint screen) {
  if (!_gm) return false;
  const std::optional<tabletop::MapPin> pin = PinPlacement::pinAt(pins.value(), point, zoom());
  if (!pin) return false;
  menu.set(PinMenuRequest{screen, *pin});
  return true;
}

bool TablePins::move(tabletop::WorldPoint point, tabletop::ScreenPoint screen) {
  if (!_press) return false;
  // Once started, the drag follows the pointer even back inside the slop.
  if (!dragTo.value() && screen.distanceTo(_press->at) <= dragSlop) return true;
  dragTo.set(point + _press->grab);
  return true;
}

bool TablePins::release(tabletop::WorldPoint point) {
  if (!_press) return false;
  const Press press = *_press;
  const bool dragged = dragTo.value().has_value();
  // The press and the dragged flag are copied first because this clears both. The callbacks below
  // then find no press in progress.
  reset();
  if (!dragged) {
    if (onOpen) onOpen(press.pin.id());
    return true;
  }
  const tabletop::WorldPoint to = point + press.grab;
  // It stays where it was dropped while the service answers.
  std::vector<tabletop::MapPin> moved = pins.value();
  for (tabletop::MapPin& pin : moved) {
    // Matched by id in the current list, which may have been replaced since the press; key, title
    // and revealed state come from there, not from the pressed copy.
    if (pin.id() == press.pin.id()) pin = tabletop::MapPin(pin.id(), to, pin.areaKey(), pin.title(), pin.revealed());
  }
  pins.set(std::move(moved));
  if (onMove) onMove(press.pin.id(), to);
  return true;
}

bool TablePins::escape() {
  // One call cancels one thing: with both a placement and a press pending, the press needs a
  // second Esc.
  if (armed.value()) {
    disarm();
    return true;
  }
  if (!_press) return false;
  reset();
  return true;
}

void TablePins::dispose() {
  reset();
  onPlace = {};
  onMove = {};
  onOpen = {};
}

void TablePins::reset() {
  _press.reset();
  dragTo.set(std::nullopt);
}

std::vector<tabletop::MapPin> TablePins::shown() const {
  std::vector<tabletop::MapPin> list = pins.value();
  if (!_press || !dragTo.value()) return list;
  for (tabletop::MapPin& pin : list) {
    if (pin.id() == _press->pin.id())
      pin = tabletop::MapPin(pin.id(), *dragTo.value(), pin.areaKey(), pin.title(), pin.revealed());
  }
  return list;
}

}  // namespace app
