#pragma once
// The GM's grid align tool: a box dragged over `count` × `count` squares printed on the map shows the grid
// it implies while dragging, and on release the fitted cell size and origin go to `onFit`, which writes
// them into the scene. The grid panel activates the tool and sets `count` (1 to 10).
//
//   GridAlignTool align(context, [&](GridConfiguration grid) { store.update(scene.copyWith({.grid = grid})); });
#include <QPen>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/game/component.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class GridAlignPreview final : public platform::Component {
 public:
  GridAlignPreview(const TabletopCamera& camera, tabletop::WorldPoint start, int count,
                   tabletop::GridConfiguration grid);

  void setEnd(tabletop::WorldPoint end) { _end = end; }
  tabletop::WorldRect box() const { return tabletop::WorldRect::fromPoints(_start, _end); }
  // The grid the box implies; none when it is too small or too far from square for the count.
  std::optional<tabletop::GridConfiguration> fitted() const;
  // The grid lines the last frame drew, none while no grid fits.
  int linesDrawn() const { return _linesDrawn; }

  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  tabletop::WorldPoint _start;
  tabletop::WorldPoint _end;
  int _count;
  tabletop::GridConfiguration _grid;
  QPen _boxPaint;
  QPen _linePaint;
  int _linesDrawn = 0;
};

class GridAlignTool final : public TabletopTool {
 public:
  GridAlignTool(ToolContext& context, std::function<void(tabletop::GridConfiguration)> onFit);
  ~GridAlignTool() override;

  std::string id() const override { return "align"; }
  std::string label() const override { return "Grid"; }
  char32_t icon() const override { return icons::grid; }
  int shortcut() const override { return Qt::Key_G; }
  bool gmTool() const override { return true; }
  StatusHint statusHint() const override;

  // Printed squares per side of the box; shared with the grid panel, which may outlive the table.
  const std::shared_ptr<platform::ObservableValue<int>> count = std::make_shared<platform::ObservableValue<int>>(1);

  const GridAlignPreview* preview() const { return _preview; }

  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void dispose() override;

 private:
  std::function<void(tabletop::GridConfiguration)> _onFit;
  GridAlignPreview* _preview = nullptr;
  std::optional<std::string> _sceneId;
  platform::Subscription _countListening;
};

}  // namespace app
