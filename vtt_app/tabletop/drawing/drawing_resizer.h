#pragma once
// Reshapes the one selected drawing the user may edit: a corner of its resize box drags that corner (a
// rectangle or an ellipse snaps to grid corners unless Alt is held, Shift keeps its proportions, a note
// scales its text), and a spell-area template is aimed and sized by its far end. While the drag runs the
// drawing layer paints the reshaped drawing in the stored one's place; the release commits one update of
// the scene's current drawing with the new points (and a note's width), so other changes made meanwhile
// survive. The select tool feeds it; the drawing overlay shows its handles and the size label.
//
//   DrawingResizer resizer(context, [&](const DrawingEdit& edit) { game.commitDrawing(edit); });
//   if (resizer.press(event)) return;   // a handle was hit
#include <Qt>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tabletop_core/drawing.h"
#include "tabletop_core/drawing_edit.h"
#include "tabletop_core/rect_edit.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"

namespace app {

class DrawingLayer;

class DrawingResizer {
 public:
  // Screen pixels: how near a handle a press must be, how far it must move before it reshapes, and the
  // smallest side a drawing is resized to.
  static constexpr double reach = 9;
  static constexpr double moveThreshold = 3;
  static constexpr double minimumSide = 8;

  DrawingResizer(ToolContext& context, std::function<void(const tabletop::DrawingEdit&)> onCommit);
  DrawingResizer(const DrawingResizer&) = delete;
  DrawingResizer& operator=(const DrawingResizer&) = delete;

  // The one selected drawing, while the drawing layer is shown and the user may edit it; never a
  // freehand dot.
  std::optional<tabletop::Drawing> target() const;
  // The reshaped drawing being shown, or none.
  std::optional<tabletop::Drawing> preview() const;
  // The preview's, else the target's: a template's far end, or the four corners of the resize box from
  // the top-left clockwise.
  std::vector<tabletop::WorldPoint> handles() const;
  // The resize box of the preview or the target; none for a template.
  std::optional<tabletop::WorldRect> box() const;
  bool farEndAt(tabletop::WorldPoint point) const;
  std::optional<tabletop::RectCorner> cornerAt(tabletop::WorldPoint point) const;
  // The cursor over a handle (none elsewhere); remembers whether the point is over a far end.
  std::optional<Qt::CursorShape> cursorAt(tabletop::WorldPoint point);
  bool overFarEnd() const { return _overFarEnd; }
  bool isResizing() const { return _resize.has_value(); }

  // Starts a gesture on a handle; false (and nothing changes) when none is under the press.
  bool press(const ToolPointerEvent& event);
  void update(const ToolPointerEvent& event);
  // Alt or Shift changed: the preview follows at once.
  void modifiersChanged();
  // Commits the reshaped drawing; false when no gesture was running.
  bool end(const ToolPointerEvent& event);
  // Ends a gesture without committing.
  void cancel();

 private:
  struct Resize {
    std::string sceneId;
    tabletop::Drawing drawing;
    std::optional<tabletop::RectCorner> corner;  // none: aiming a template
    tabletop::WorldOffset grab;
    tabletop::WorldPoint pointer;
    tabletop::ScreenPoint pressPoint;
    bool moved = false;
    std::optional<tabletop::Drawing> preview;
  };

  double zoom() const;
  std::optional<tabletop::Drawing> shown() const;
  DrawingLayer* layer() const;
  void show(bool alt, bool shift);
  void finish();

  ToolContext& _context;
  std::function<void(const tabletop::DrawingEdit&)> _onCommit;
  std::optional<Resize> _resize;
  bool _overFarEnd = false;
};

}  // namespace app
