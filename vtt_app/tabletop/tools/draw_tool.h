#pragma once
// The draw tool's settings and its note placement: the kind, colour, pen width (in cells), line-area
// width, fill and visibility of new drawings, and the note mode in which the GM's note command places
// GM-only text notes. With the text kind a press opens the note editor there; Esc in note mode ends it.
// Who sees new drawings is remembered per kind for the GM ("drawing.visibility.<kind>").
//
// Every other kind is dragged out with a live preview (polygons are clicked corner to corner); each
// finished drawing leaves as one commit. Freehand strokes are thinned while drawn and split every 500
// points, each piece starting where the one before ended.
//
//   DrawTool draw(context, gm, [&](std::vector<Drawing> d) { game.commitDrawing(DrawingAdd(d)); }, settings);
//   draw.onOpenNote = [&](WorldPoint p) { game.openNote(p); };
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

class DrawingPreview;
class PolygonPreview;

class DrawTool final : public TabletopTool {
 public:
  // Freehand points per drawing; longer strokes go on as new drawings.
  static constexpr std::size_t maxStrokePoints = 500;
  static constexpr std::size_t maxPolygonCorners = 200;
  // Screen pixels and microseconds within which a second press closes a polygon.
  static constexpr double doubleClickDistance = 12;
  static constexpr std::int64_t doubleClickMicros = 400'000;

  static constexpr std::array<std::uint32_t, 8> palette{0xFFD32F2F, 0xFF212121, 0xFFFAFAFA, 0xFF1976D2,
                                                        0xFF388E3C, 0xFFFBC02D, 0xFF7B1FA2, 0xFFF57C00};

  DrawTool(ToolContext& context, bool gm, std::function<void(std::vector<tabletop::Drawing>)> onCommit,
           TableSettings& settings);
  ~DrawTool() override;

  std::string id() const override { return "draw"; }
  std::string label() const override { return noteMode.value() ? "Note" : "Draw"; }
  char32_t icon() const override { return icons::draw; }
  int shortcut() const override { return Qt::Key_D; }

  platform::ObservableValue<tabletop::DrawingKind> kind{tabletop::DrawingKind::freehand};
  platform::ObservableValue<std::uint32_t> color{palette[0]};
  platform::ObservableValue<double> penWidth{1.0 / 12};  // in cells
  platform::ObservableValue<double> areaWidth{5};        // in distance units
  platform::ObservableValue<bool> noteMode{false};
  platform::ObservableValue<bool> fill{false};
  platform::ObservableValue<tabletop::DrawingVisibility> visibility{tabletop::DrawingVisibility::everyone};

  std::optional<std::string> authorId;
  // New ids; none: the scene's next local drawing id.
  std::function<std::string()> idSource;
  std::function<void(tabletop::WorldPoint)> onOpenNote;
  std::function<void(bool restoreTool)> onEndNote;
  // The wall-clock time in microseconds, which polygon double clicks are timed by.
  std::function<std::int64_t()> clock;

  static bool fills(tabletop::DrawingKind kind) { return tabletop::fills(kind); }
  // GM only: remembers the visibility for the current kind and takes it.
  void setVisibility(tabletop::DrawingVisibility next);
  // Commits the polygon being clicked when it has three corners, else refuses and keeps it.
  void finishPolygon();

  // The running previews, none between gestures.
  const DrawingPreview* preview() const { return _preview; }
  const PolygonPreview* polygon() const { return _polygon; }

  StatusHint statusHint() const override;
  void deactivate() override;
  void onPointerDown(const ToolPointerEvent& event) override;
  void onPointerMove(const ToolPointerEvent& event) override;
  void onPointerUp(const ToolPointerEvent& event) override;
  void onPointerCancel() override;
  void onHover(const ToolPointerEvent& event) override;
  KeyResult onKeyEvent(const platform::KeyEvent& event) override;
  void onModifiersChanged() override;
  void dispose() override;

 private:
  // The visibility the current kind and mode give.
  void recall();
  void startPreview(tabletop::WorldPoint point, double width);
  void removePreview();
  void commit(const DrawingPreview& preview);
  std::string newId(const tabletop::SceneModel& scene) const;
  double minStep() const;
  void pressPolygon(const ToolPointerEvent& event);
  bool nearFirst(tabletop::WorldPoint point) const;
  void dropPolygon();
  void sceneChanged();

  DrawingPreview* _preview = nullptr;
  PolygonPreview* _polygon = nullptr;
  struct Press {
    tabletop::ScreenPoint point;
    std::int64_t micros;
  };
  std::optional<Press> _lastPress;
  std::optional<std::string> _sceneId;
  bool _continued = false;

  bool _gm;
  std::function<void(std::vector<tabletop::Drawing>)> _onCommit;
  TableSettings& _settings;
  platform::Subscription _kindListening;
  platform::Subscription _noteListening;
  platform::Subscription _settingsListening;
  platform::Subscription _fillListening;
  platform::Subscription _snapListening;
  platform::Subscription _sceneListening;
};

}  // namespace app
