#pragma once
// The scene's drawings, in the world's drawing layer, painted in scene order: strokes and shapes, fills,
// GM-only drawings at 0.55, notes as outlined text, and spell-area templates with the grid squares they
// cover and their size label. What lies outside the view is skipped before any painting work (a template
// within 2 cells of it still paints, for its label). Drawings being moved are painted at their offsets, a
// drawing being resized as its replacement. The scene bridge replaces the list and the grid.
//
// `paintDrawing` is the one painter of a single drawing; the draw tool's preview and the eraser's highlight
// use it too. Paths, note texts, squares and labels are worked out once per drawing (labels and squares
// also per grid) and kept while that drawing exists, so painting unchanged drawings makes nothing new.
// Once the camera's zoom and sub-pixel phase hold from one frame's update to the next, each drawing in view is drawn from its
// picture at that scale (`DrawingPictures`), made once; while the view zooms or glides by fractions of a
// pixel, and for drawings being moved or resized, the vector drawing is painted as before.
#include <QColor>
#include <QPen>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/game/component.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/world_rect.h"
#include "vtt_app/tabletop/drawing/drawing_pictures.h"
#include "vtt_app/tabletop/drawing/outlined_text.h"
#include "vtt_app/tabletop/layers/camera_hold.h"

namespace app {

class TabletopCamera;

struct DrawingPaintOptions {
  // A highlight colour painted in place of the drawing's own (a note becomes its filled box).
  std::optional<QColor> color = std::nullopt;
  // Added to the stroke width.
  double extraWidth = 0;
  // The scene's grid; without it a spell area gets no squares and no label.
  const tabletop::GridConfiguration* grid = nullptr;
};

// A note's two texts: the dark outline and the glyphs in the note's colour.
struct NoteText {
  OutlinedText text;
  QColor fill;
  double fontSize = 0;
};

class DrawingLayer final : public platform::Component {
 public:
  // GM-only drawings are painted at this opacity for the GM.
  static constexpr double hiddenOpacity = 0.55;
  static constexpr double fillAlpha = 0.25;
  static constexpr double spellAreaFillAlpha = 0.2;
  static constexpr double squareAlpha = 0.25;
  // A note's font size per unit of its width, and a spell-area label's per world unit of cell size.
  static constexpr double noteFontPerWidth = 6;
  static constexpr double labelFontPerCell = 0.3;

  DrawingLayer(const TabletopCamera& camera, tabletop::DrawingList drawings, tabletop::GridConfiguration grid);

  const tabletop::DrawingList& drawings() const { return _drawings; }
  void setDrawings(tabletop::DrawingList drawings);
  const tabletop::GridConfiguration& grid() const { return _grid; }
  void setGrid(tabletop::GridConfiguration grid);
  // By drawing id: the drawings being moved, painted at their offset and never culled.
  const std::unordered_map<std::string, tabletop::WorldOffset>& offsets() const { return _offsets; }
  void setOffsets(std::unordered_map<std::string, tabletop::WorldOffset> offsets);
  // By drawing id: what is painted in the drawing's place (a resize's preview).
  const std::unordered_map<std::string, tabletop::Drawing>& replacements() const { return _replacements; }
  void setReplacements(std::unordered_map<std::string, tabletop::Drawing> replacements);
  // How many drawings the last frame painted.
  int painted() const { return _painted; }

  void update(double dt) override;
  void render(QPainter& painter) override;

  // One drawing with the caller's pen, whose colour, width and style are overwritten.
  static void paintDrawing(QPainter& painter, const tabletop::Drawing& drawing, QPen& paint,
                           const DrawingPaintOptions& options = {});
  // The world rectangles of the square grid's cells a spell area covers; none for other drawings and
  // off a square grid.
  static const std::vector<tabletop::WorldRect>& coveredSquares(const tabletop::Drawing& drawing,
                                                                const tabletop::GridConfiguration& grid);
  // A note's texts, laid out once per note.
  static const NoteText& noteText(const tabletop::Drawing& drawing);
  // The top-left of a spell area's label of this size: centred beyond its far end, along its direction.
  static tabletop::WorldPoint labelAnchor(const tabletop::Drawing& drawing, QSizeF size);
  // The number of entries each cache holds now: paths, notes, labels, squares.
  static std::vector<std::size_t> cacheSizes();
  // Everything `paintDrawing` may cover of `drawing` in the layer, in world units.
  static QRectF paintedExtent(const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid);
  const DrawingPictures& pictures() const { return _pictures; }

 private:
  static void paintLabel(QPainter& painter, const tabletop::Drawing& drawing, const tabletop::GridConfiguration& grid,
                         double opacity);

  const TabletopCamera& _camera;
  tabletop::DrawingList _drawings;
  tabletop::GridConfiguration _grid;
  std::unordered_map<std::string, tabletop::WorldOffset> _offsets;
  std::unordered_map<std::string, tabletop::Drawing> _replacements;
  QPen _paint;
  int _painted = 0;
  DrawingPictures _pictures;
  // The camera's zoom and quarter-pixel phase at the last update: pictures are drawn only while they hold.
  CameraHold _view;
};

}  // namespace app
