#pragma once
// Paints every ruler-like thing of the table: measuring rulers (the points or cell centres, a dot on each,
// the running totals beside them), move rulers ending in an arrow at a target with the end label beside
// it, lone end labels and the size labels of drawings. Sizes are screen pixels, divided by the zoom.
//
//   RulerPainter painter(QColor::fromRgba(0xFFC9AA71));
//   painter.paint(canvas, ruler, grid, zoom, {.kept = true});
//   painter.paint(canvas, moveRuler, grid, zoom, {.arrowTo = tokenBounds, .viewRight = view.right()});
//
// Label texts are laid out once and kept, the most recently used few hundred of them: the painters of
// the table's overlays live as long as the table, and every distance shown would otherwise stay.
#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <QStaticText>
#include <cstddef>
#include <limits>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/ruler.h"
#include "tabletop_core/world_rect.h"

class QPainter;

namespace app {

struct RulerPaintOptions {
  // The move ruler's target: the path ends in an arrow at its edge and the end label goes beside it.
  std::optional<tabletop::WorldRect> arrowTo = std::nullopt;
  // A kept ruler is dashed.
  bool kept = false;
  // The end label level with the target's top rather than above it.
  bool labelBeside = false;
  // Written with ": " before the end label.
  std::optional<std::string> owner = std::nullopt;
  // The right edge of the readable view; only with `arrowTo`.
  double viewRight = std::numeric_limits<double>::infinity();
};

// One label of a ruler: where it belongs and whether it is the last.
struct RulerLabel {
  tabletop::WorldPoint at;
  bool end = false;
  std::string text;
  friend bool operator==(const RulerLabel&, const RulerLabel&) = default;
};

class RulerPainter {
 public:
  // Laid-out label texts kept at most, the least recently used going first.
  static constexpr std::size_t labelCapacity = 256;

  explicit RulerPainter(QColor colour = Qt::white);
  RulerPainter(const RulerPainter&) = delete;
  RulerPainter& operator=(const RulerPainter&) = delete;

  // The line (round caps and joins, 3 screen pixels) and the dots and arrow heads; callers may recolour
  // them between paints.
  QPen linePaint;
  QBrush fillPaint;
  // Both at once.
  void setColour(QColor colour);

  // The running total of each leg at the point it reaches; a point the ruler visits again later shows only
  // its last total. The last label is the end label.
  static std::vector<RulerLabel> drawnLabels(const tabletop::Ruler& ruler, const tabletop::GridConfiguration& grid);

  // With `arrowTo` and no arrow (the path never leaves the target), nothing at all is drawn.
  void paint(QPainter& painter, const tabletop::Ruler& ruler, const tabletop::GridConfiguration& grid, double zoom,
             const RulerPaintOptions& options = {});
  // One end label beside a target, on its left when it would pass `viewRight`.
  void paintEndLabel(QPainter& painter, const std::string& text, const tabletop::WorldRect& target, double viewRight,
                     double zoom);
  // A drawing's size label: beyond a line's end, else below the shape, kept inside `readableView`.
  void paintShapeLabel(QPainter& painter, const tabletop::Drawing& drawing, const std::string& text,
                       const tabletop::WorldRect& readableView, double zoom);

  // Where the last end label beside a target went, for the caller to keep other labels clear of it; none
  // after a paint without one.
  const std::optional<tabletop::WorldRect>& lastLabelRect() const { return _lastLabelRect; }
  std::size_t cachedLabels() const { return _labels.size(); }

  void dispose();

 private:
  using LabelKey = std::pair<bool, std::string>;
  struct LabelKeyHash {
    std::size_t operator()(const LabelKey& key) const noexcept {
      return std::hash<std::string>()(key.second) ^ static_cast<std::size_t>(key.first);
    }
  };
  struct Laid {
    LabelKey key;
    QStaticText text;
  };

  const QStaticText& laidOut(bool end, std::string text);
  static QStaticText layOut(const std::string& text, bool end);
  void box(QPainter& painter, tabletop::WorldPoint at, QPointF offset, const QStaticText& label) const;
  // Places an end label at `target` and draws it there.
  void endLabelBeside(QPainter& painter, const QStaticText& label, const tabletop::WorldRect& target, bool beside,
                      double viewRight, double zoom);

  QBrush _boxPaint;
  QPolygonF _polyline;
  std::list<Laid> _recent;  // most recently used first
  std::unordered_map<LabelKey, std::list<Laid>::iterator, LabelKeyHash> _labels;
  std::optional<std::pair<std::string, QStaticText>> _shapeLabel;
  std::optional<tabletop::WorldRect> _lastLabelRect;
};

}  // namespace app
