#pragma once
// The spawn areas over the table, in the overlay layer under the tools' previews: each area filled in
// green with a dashed border while areas are shown, and, while the GM's spawn tool is active, the area the
// panel highlights, the selected one with its corner handles and its name chip. A move or resize shows
// live through the tool's `editing` area. It reads everything at every frame.
//
//   overlay.insert(std::make_unique<SpawnLayer>(camera, game.spawns(),
//                                               SpawnLayerInputs{.shown = ..., .activeTool = ...}));
#include <QColor>
#include <QPainter>
#include <QStaticText>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/game/component.h"
#include "platform/state/subscription.h"
#include "tabletop_core/camera_state.h"
#include "tabletop_core/world_rect.h"

namespace app {

class SpawnTool;
class TableSpawns;
class TabletopCamera;

struct SpawnLayerInputs {
  // Whether the areas are drawn at all (`TabletopGame::spawnAreasShown`).
  std::function<bool()> shown = [] { return false; };
  // The spawn tool while it is the active tool of a GM's table; none otherwise (always on a player's).
  std::function<SpawnTool*()> activeTool = [] { return nullptr; };
};

class SpawnLayer final : public platform::Component {
 public:
  static constexpr std::uint32_t areaColor = 0xFF5BB974;
  static constexpr std::uint32_t highlightColor = 0xFFEED9AE;
  static constexpr std::uint32_t selectedColor = 0xFFC9AA71;

  SpawnLayer(const TabletopCamera& camera, TableSpawns& spawns, SpawnLayerInputs inputs);
  ~SpawnLayer() override;

  // Fills the rectangle at 16 % and draws its 2-pixel border dashed 8 on, 8 off along each edge clockwise
  // from the top-left, each edge starting with a dash; only the dashes the view shows are drawn.
  static void paintArea(QPainter& painter, const tabletop::WorldRect& rect, const tabletop::CameraState& camera);

  // What the last frame drew, for the tests.
  struct Drawn {
    std::vector<std::string> areas;
    std::optional<std::string> highlighted;
    std::optional<std::string> selected;
    std::vector<tabletop::WorldRect> handles;
    std::optional<QString> chip;
  };
  const Drawn& drawn() const { return _drawn; }

  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  // The selected area's label, laid out again only when its text changes.
  struct NameChip {
    QString text;
    std::optional<QStaticText> layout;
  };

  // `paintArea` on a painter already without antialiasing.
  static void paintAreaSharp(QPainter& painter, const tabletop::WorldRect& rect, const tabletop::CameraState& camera);
  // A 1.5-pixel line in the colour on a dark 3.5-pixel halo.
  void outline(QPainter& painter, const tabletop::WorldRect& rect, QColor color);
  void paintChip(QPainter& painter, const QString& text, tabletop::WorldPoint corner, double zoom);

  const TabletopCamera& _camera;
  TableSpawns& _spawns;
  SpawnLayerInputs _inputs;
  QPen _stroke;
  NameChip _chip;
  Drawn _drawn;
  // A change of the areas, the selection or the highlight asks for the next frame.
  platform::Subscription _areasListening;
  platform::Subscription _selectionListening;
  platform::Subscription _highlightListening;
};

}  // namespace app
