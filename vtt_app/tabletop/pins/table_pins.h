#pragma once
// The adventure book's area pins on the table: the pins shown, and the GM's placement of a new one, armed
// from the book and placed by the next click of the select tool.
//
//   pins.onPlace = [&](const std::string& nodeId, WorldPoint at) { book.placePin(nodeId, at); };
//   pins.arm("node-7", "B3");
//   if (pins.drop(event.worldPoint)) return;   // the select tool's press
//
// Everything runs on the UI thread.
#include <Qt>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/state/observable_value.h"
#include "tabletop_core/map_pin.h"
#include "tabletop_core/world_point.h"

namespace app {

class TabletopCamera;

// The placement waiting for its click.
struct ArmedPin {
  std::string areaKey;
  std::string nodeId;

  friend bool operator==(const ArmedPin&, const ArmedPin&) = default;
};

class TablePins {
 public:
  TablePins(TabletopCamera& camera, bool gm) : _camera(camera), _gm(gm) {}
  TablePins(const TablePins&) = delete;
  TablePins& operator=(const TablePins&) = delete;

  TabletopCamera& camera() const { return _camera; }
  bool gm() const { return _gm; }

  // Set by the host.
  platform::ObservableValue<std::vector<tabletop::MapPin>> pins{{}};
  platform::ObservableValue<std::optional<ArmedPin>> armed{std::nullopt};
  platform::ObservableValue<std::optional<std::string>> hovered{std::nullopt};
  std::function<void(const std::string& nodeId, tabletop::WorldPoint point)> onPlace;

  // `areaKey` "" for a node without one.
  void arm(const std::string& nodeId, const std::string& areaKey) { armed.set(ArmedPin{areaKey, nodeId}); }
  void disarm() { armed.set(std::nullopt); }
  // The cursor the pins want at the point, none to leave it to the tool: the crosshair while armed.
  std::optional<Qt::CursorShape> hover(tabletop::WorldPoint point, bool overToken);
  // A primary press: places the armed pin there (true), else false.
  bool drop(tabletop::WorldPoint point);
  // The select tool's Esc: true when it cancelled a placement.
  bool escape();
  // The select tool was switched off.
  void stop() { disarm(); }
  void dispose() {}

 private:
  TabletopCamera& _camera;
  bool _gm;
};

}  // namespace app
