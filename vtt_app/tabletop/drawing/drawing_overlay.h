#pragma once
// Marks drawings in the overlay layer: the selected ones outlined in gold (a GM-only one tagged "Hidden"),
// the hovered one in white at 60 %, and the handles and live size label of the drawing the resizer can
// reshape. Outlines follow drawings being moved; handles and the size label wait for a drag to end.
// Nothing shows while the drawing layer is hidden.
#include <QPen>
#include <functional>

#include "platform/game/component.h"
#include "vtt_app/tabletop/edit/hidden_tag.h"
#include "vtt_app/tabletop/tools/ruler_painter.h"

namespace app {

class DrawingLayer;
class DrawingResizer;
class ToolContext;

class DrawingOverlay final : public platform::Component {
 public:
  // Whether a token or drawing drag of the local user has started; none: only drawings being moved (the
  // drawing layer's offsets) count.
  using Dragging = std::function<bool()>;

  DrawingOverlay(ToolContext& context, DrawingResizer& resizer, Dragging dragging = {});

  // What the last frame drew, for the tests.
  struct Drawn {
    std::vector<std::string> selected;
    std::vector<std::string> hovered;
    std::size_t hiddenTags = 0;
    std::size_t handles = 0;
    bool sizeLabel = false;
  };
  const Drawn& drawn() const { return _drawn; }

  void render(QPainter& painter) override;
  void onRemove() override;

 private:
  DrawingLayer* layer() const;

  ToolContext& _context;
  DrawingResizer& _resizer;
  Dragging _dragging;
  QPen _gold;
  QPen _white;
  HiddenTag _hiddenTag;
  RulerPainter _sizeLabel;
  Drawn _drawn;
};

}  // namespace app
