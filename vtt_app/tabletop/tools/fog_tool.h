#pragma once
// The GM's fog tool: each gesture reveals or hides one region of the scene's fog. A rectangle is dragged
// corner to corner, a circle from its centre, a brush stroke freehand; a click places one cell, a circle
// of one cell's radius or one dab. Rectangles and circles snap to the grid unless Alt is held; X swaps
// reveal and hide. The fog panel and strip read and set `brush`, `size` and `operation`.
//
//   FogTool fog(context, [&](FogRegion region) { game.commitFog(FogAdd({region})); });
#include <QPen>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/grid_configuration.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

// Positions are compared: keep the order.
enum class FogBrush { rectangle, circle, brush };

// The shape a release would commit, outlined for a box or circle and swept for a stroke.
class FogShapePreview final : public platform::Component {
 public:
  FogShapePreview(const TabletopCamera& camera, tabletop::WorldPoint start, FogBrush brush,
                  tabletop::FogOperation operation, double radius, double cell);

  tabletop::WorldPoint start() const { return _start; }
  tabletop::WorldPoint end() const { return _end; }
  FogBrush brush() const { return _brush; }
  tabletop::FogOperation operation() const { return _operation; }
  double radius() const { return _radius; }
  double cell() const { return _cell; }
  const std::vector<tabletop::WorldPoint>& points() const { return _points; }
  // None: the raw points are used.
  void setGrid(std::optional<tabletop::GridConfiguration> grid) { _grid = std::move(grid); }

  void moveTo(tabletop::WorldPoint point, double minStep);
  // What a release commits, with `x` the world size under which a drag counts as a click.
  std::optional<tabletop::FogShape> committed(double x) const;
  std::optional<tabletop::FogShape> shape(double x) const;
  std::optional<tabletop::FogShape> clickShape() const;

  void render(QPainter& painter) override;

 private:
  const TabletopCamera& _camera;
  tabletop::WorldPoint _start;
  tabletop::WorldPoint _end;
  FogBrush _brush;
  tabletop::FogOperation _operation;
  double _radius;
  double _cell;
  std::vector<tabletop::WorldPoint> _points;
  std::optional<tabletop::GridConfiguration> _grid;

  const tabletop::GridGeometry* geometry() const { return _grid ? &_grid->geometry() : nullptr; }
  QPen _stroke;
};

class FogTool final : public TabletopTool {
 public:
  static constexpr std::uint32_t revealColor = 0xFFC9AA71;
  static constexpr std::uint32_t hideColor = 0xFF8FB3D9;
  // Brush points per region; longer strokes go on as new regions.
  static constexpr std::size_t maxStrokePoints = 500;

  FogTool(ToolContext& context, std::function<void(tabletop::FogRegion)> onRegion);
  ~FogTool() override;

  std::string id() const override { return "fog"; }
  std::string label() const override { return "Fog"; }
  char32_t icon() const override { return icons::fog; }
  int shortcut() const override { return Qt::Key_F; }
  bool gmTool() const override { return true; }
  StatusHint statusHint() const override;

  // New region ids; none: the scene's next local fog id.
  std::function<std::string()> idSource;
  platform::ObservableValue<FogBrush> brush{FogBrush::rectangle};
  platform::ObservableValue<double> size{1.0};  // brush diameter in cells
  platform::ObservableValue<tabletop::FogOperation> operation{tabletop::FogOperation::reveal};

  // The running gesture, none between gestures.
  const FogShapePreview* preview() const { return _preview; }

  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onModifiersChanged() override;
  void dispose() override;

 private:
  void startPreview(tabletop::WorldPoint point, tabletop::FogOperation op, double radius, double cell);
  void snapPreview(bool alt);
  void commit(const FogShapePreview& preview);
  double unit() const;

  std::function<void(tabletop::FogRegion)> _onRegion;
  FogShapePreview* _preview = nullptr;
  std::optional<std::string> _sceneId;
  bool _continued = false;
  platform::Subscription _brushListening;
  platform::Subscription _operationListening;
};

}  // namespace app
