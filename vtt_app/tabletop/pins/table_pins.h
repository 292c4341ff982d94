#pragma once
// The adventure book's area pins on the table: the pins shown, the GM's placement of a new one (armed
// from the book and placed by the next click of the select tool), and the GM's press on a pin, which
// opens its section on a click and moves it on a drag, and right click, which asks for the pin menu.
//
//   pins.onPlace = [&](const std::string& nodeId, WorldPoint at) { book.placePin(nodeId, at); };
//   pins.arm("node-7", "B3");
//   if (pins.drop(event.worldPoint)) return;   // the select tool's press
//
// The pointer operations are the select tool's; each tells whether it took the event. Everything runs on
// the UI thread.
#include <Qt>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/observable_value.h"
#include "tabletop_core/map_pin.h"
#include "tabletop_core/screen_point.h"
#include "tabletop_core/world_point.h"

namespace app {

class TabletopCamera;

// The placement waiting for its click.
struct ArmedPin {
  std::string areaKey;
  std::string nodeId;

  friend bool operator==(const ArmedPin&, const ArmedPin&) = default;
};

// The GM's right click on a pin: where the menu opens and for which pin.
struct PinMenuRequest {
  tabletop::ScreenPoint at;
  tabletop::MapPin pin;

  friend bool operator==(const PinMenuRequest&, const PinMenuRequest&) = default;
};

class TablePins {
 public:
  // A press that moves no more than this (screen pixels) is a click.
  static constexpr double dragSlop = 4;

  TablePins(TabletopCamera& camera, bool gm) : _camera(camera), _gm(gm) {}
  TablePins(const TablePins&) = delete;
  TablePins& operator=(const TablePins&) = delete;

  TabletopCamera& camera() const { return _camera; }
  bool gm() const { return _gm; }

  // Set by the host.
  platform::ObservableValue<std::vector<tabletop::MapPin>> pins{{}};
  platform::ObservableValue<std::optional<ArmedPin>> armed{std::nullopt};
  platform::ObservableValue<std::optional<std::string>> hovered{std::nullopt};
  platform::ObservableValue<std::optional<PinMenuRequest>> menu{std::nullopt};
  // Where the pressed pin is while it is dragged.
  platform::ObservableValue<std::optional<tabletop::WorldPoint>> dragTo{std::nullopt};
  std::function<void(const std::string& nodeId, tabletop::WorldPoint point)> onPlace;
  std::function<void(const std::string& id, tabletop::WorldPoint point)> onMove;
  std::function<void(const std::string& id)> onOpen;

  // `areaKey` "" for a node without one.
  void arm(const std::string& nodeId, const std::string& areaKey) { armed.set(ArmedPin{areaKey, nodeId}); }
  void disarm() { armed.set(std::nullopt); }
  // The cursor the pins want at the point, none to leave it to the tool: the crosshair while armed, the
  // pointing hand over a pin for the GM. Records the pin under the point unless a token claims the pointer.
  std::optional<Qt::CursorShape> hover(tabletop::WorldPoint point, bool overToken);
  // A primary press: places the armed pin there (true), else false.
  bool drop(tabletop::WorldPoint point);
  // The GM's primary press on a pin.
  bool press(tabletop::WorldPoint point, tabletop::ScreenPoint screen);
  // The GM's secondary press on a pin: asks for its menu.
  bool secondary(tabletop::WorldPoint point, tabletop::ScreenPoint screen);
  // While a pin is pressed: a drag once the pointer left the click slop.
  bool move(tabletop::WorldPoint point, tabletop::ScreenPoint screen);
  // Ends a press: a click opens the pin's section, a drag moves the pin.
  bool release(tabletop::WorldPoint point);
  // The select tool's Esc: true when it cancelled a placement, else a press or drag.
  bool escape();
  // The pointer left the table.
  void exit() { hovered.set(std::nullopt); }
  // Forgets a press and drag.
  void reset();
  // The select tool was switched off.
  void stop() {
    reset();
    disarm();
  }
  // What to draw: the pins, with the pressed one where it is being dragged.
  std::vector<tabletop::MapPin> shown() const;
  // With the game: forgets the press and the host's callbacks, so that nothing reaches a host that is
  // going away.
  void dispose();

 private:
  struct Press {
    tabletop::MapPin pin;
    tabletop::WorldOffset grab;  // the pin's position less the pointer's
    tabletop::ScreenPoint at;
  };
  double zoom() const;

  TabletopCamera& _camera;
  bool _gm;
  std::optional<Press> _press;
};

}  // namespace app
