/*
 * Paints the marks around tokens, reading scene, selection and gesture afresh on every frame.
 * Coordinates are world units, so sizes meant as screen pixels are multiplied by 1/zoom or drawn
 * with cosmetic pens. TokenOverlay paints in a fixed order: hover, selection, landings with the
 * ruler, then handles, each over the one before. TurnMarker is separate: update advances its clock
 * and asks for repaints, and render turns that clock into the pulse. Both clear their record of
 * the last frame before they can return early.
 */
#include "vtt_app/tabletop/tokens/token_overlay.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "tabletop_core/token_geometry.h"
#include "tabletop_core/token_transforms.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/tabletop/tools/tool_context.h"

namespace app {

namespace {

// Shared by the selection outline, the move ruler and the turn marker.
const QColor tokenOverlayGold = QColor::fromRgba(0xFFC9AA71);

// Strokes the token's box grown by `grow` (world units) and gives back its corners, top-left first.
std::array<tabletop::WorldPoint, 4> strokeTokenOutline(QPainter& painter, const tabletop::TokenModel& token,
                                                       double cellSize, double grow) {
  // The corners are set in the token's own frame and then taken to world space, so the outline
  // turns with the token. The first corner is therefore top-left only before rotation.
  const tabletop::TokenGeometry geometry(token, cellSize);
  const double w = geometry.halfWidth() + grow;
  const double h = geometry.halfHeight() + grow;
  const std::array<tabletop::WorldPoint, 4> corners{geometry.toWorld({-w, -h}), geometry.toWorld({w, -h}),
                                                    geometry.toWorld({w, h}), geometry.toWorld({-w, h})};
  QPolygonF path;
  for (const tabletop::WorldPoint& corner : corners) path << QPointF(corner.x(), corner.y());
  // drawPolygon closes the shape and would also fill it, so callers must have set the pen they
  // want and no brush.
  painter.drawPolygon(path);
  return corners;
}

}  // namespace

TokenOverlay::TokenOverlay(ToolContext& context, TokenInteractionController& interaction)
    : _context(context), _interaction(interaction), _ruler(tokenOverlayGold) {
  // Cosmetic: the widths are screen pixels at every zoom, and 500 outlines a frame stroke cheaply.
  _selectionPaint = QPen(tokenOverlayGold, 2);
  // Qt's default bevel join would cut the corners; a miter join keeps them sharp.
  _selectionPaint.setJoinStyle(Qt::MiterJoin);
  _selectionPaint.setCosmetic(true);
  QColor white(Qt::white);
  white.setAlphaF(0.6F);
  _hoverPaint = QPen(white, 2);
  _hoverPaint.setCosmetic(true);
  _landingPaint = QPen(QColor::fromRgba(0xCCFFFFFF), 1.5);
  _landingPaint.setCosmetic(true);
}

// Does not ask whether the token has really been dragged yet; render checks that before it paints
// the ruler.
std::optional<tabletop::Ruler> TokenOverlay::moveRuler() const {
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  const std::optional<TokenGesture>& gesture = _interaction.gesture();
  if (!scene || !gesture || gesture->kind != TokenGestureKind::move || gesture->sceneId != scene->id()) {
    return std::nullopt;
  }
  return gesture->rulerFor();
}

void TokenOverlay::render(QPainter& painter) {
  // Cleared before the scene check, so a frame without a scene reports nothing drawn.
  _drawn = {};
  const std::optional<tabletop::SceneModel>& scene = _context.scene().value();
  if (!scene) return;
  const double zoom = _context.camera().state().zoom();
  // One screen pixel in world units. At zoom 2 it is 0.5, so an outline grown by 3 * px lies 1.5
  // world units, or 3 pixels, outside the token.
  const double px = 1 / zoom;
  const double cell = scene->grid().cellSize();
  const tabletop::Selection& selection = _context.selection.value();
  const std::optional<TokenGesture>& gesture = _interaction.gesture();
  // A gesture that belongs to another scene must not move or mark the tokens of this one.
  const bool ours = gesture && gesture->sceneId == scene->id();
  // A token being dragged, resized or turned is shown where the gesture has it.
  const auto shownPose = [&](const tabletop::TokenModel& token) {
    if (ours) {
      // The index from indexOf is checked against live, so a token without a live entry is shown
      // at its stored pose.
      if (const std::optional<std::size_t> i = gesture->indexOf(token.id()); i && *i < gesture->live.size()) {
        return tabletop::TokenTransforms::applyGesture(commitKindOf(gesture->kind), token, gesture->live[*i]);
      }
    }
    return token;
  };

  painter.save();
  painter.setBrush(Qt::NoBrush);
  // Hundreds of thin outlines a frame: aliased strokes are several times cheaper and look the same.
  painter.setRenderHint(QPainter::Antialiasing, false);
  // A token both hovered and selected gets only the selection outline.
  if (const std::optional<std::string>& hovered = _context.hovered.value(); hovered && !selection.contains(*hovered)) {
    if (const tabletop::TokenModel* token = scene->tokens().find(*hovered)) {
      painter.setPen(_hoverPaint);
      strokeTokenOutline(painter, shownPose(*token), cell, 3 * px);
      _drawn.hovered = *hovered;
    }
  }
  for (const std::string& id : selection.ids()) {
    const tabletop::TokenModel* token = scene->tokens().find(id);
    // A selected id may name a token that is gone or lies on a hidden layer; it is skipped and
    // stays out of _drawn.selected.
    if (token == nullptr || !_context.world().isLayerVisible(token->layer())) continue;
    painter.setPen(_selectionPaint);
    const std::array<tabletop::WorldPoint, 4> corners = strokeTokenOutline(painter, shownPose(*token), cell, 3 * px);
    _drawn.selected.push_back(id);
    if (token->visibility() == tabletop::TokenVisibility::gmOnly) {
      double left = corners[0].x();
      double top = corners[0].y();
      // The tag goes to the top-left of the box around the turned corners, which need not be a
      // corner itself. For a square with half side 50 turned by 45 degrees, the corners reach
      // about 70.7 left and up of the centre, so the tag sits at (-70.7, -70.7) from it.
      for (const tabletop::WorldPoint& corner : corners) {
        left = std::min(left, corner.x());
        top = std::min(top, corner.y());
      }
      _hiddenTag.paint(painter, {left, top}, zoom);
      _drawn.hiddenTags.push_back({left, top});
    }
  }
  // Needs dragging as well as the move kind, so a press that has not become a drag shows no
  // landings and keeps the handles.
  const bool moving = ours && gesture->kind == TokenGestureKind::move && gesture->dragging;
  if (moving) {
    painter.setPen(_landingPaint);
    for (const tabletop::TokenModel& landing : gesture->snapped) strokeTokenOutline(painter, landing, cell, 0);
    _drawn.landings = gesture->snapped.size();
    const std::optional<tabletop::Ruler> ruler = moveRuler();
    const std::optional<std::string> rulerTokenId = gesture->rulerTokenId();
    const std::optional<std::size_t> target = rulerTokenId ? gesture->indexOf(*rulerTokenId) : std::nullopt;
    // The arrow ends at the landing box of the ruler's token, so that token needs an entry in
    // snapped; otherwise the ruler is left out.
    if (ruler && target && *target < gesture->snapped.size()) {
      const tabletop::WorldRect view = _context.camera().state().visibleWorldBoundsIn(_context.camera().insets());
      _ruler.paint(
          painter, *ruler, scene->grid(), zoom,
          {.arrowTo = tabletop::TokenGeometry(gesture->snapped[*target], cell).bounds(), .viewRight = view.right()});
      _drawn.ruler = true;
    }
  }
  // Handles disappear during a move but stay through a resize or a turn.
  if (const std::optional<tabletop::TokenHandles> handles = _interaction.handles();
      handles && handles->usable() && !moving) {
    // Smoothing comes back on here because the handles are a few round shapes, unlike the many
    // outlines above.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(_selectionPaint);
    const tabletop::WorldPoint stem = handles->rotateStem();
    const tabletop::WorldPoint rotate = handles->rotate();
    painter.drawLine(QPointF(stem.x(), stem.y()), QPointF(rotate.x(), rotate.y()));
    for (const tabletop::WorldPoint& at : {handles->resize(), rotate}) {
      const QPointF centre(at.x(), at.y());
      // Fills the disc without a pen and then strokes the gold rim over it. Both are 6 pixels in
      // radius at any zoom: at zoom 0.5 that is 12 world units.
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
      painter.drawEllipse(centre, 6 * px, 6 * px);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(_selectionPaint);
      painter.drawEllipse(centre, 6 * px, 6 * px);
    }
    _drawn.handles = true;
  }
  painter.restore();
}

void TokenOverlay::onRemove() {
  _hiddenTag.dispose();
  _ruler.dispose();
}

TurnMarker::TurnMarker(const TabletopCamera& camera, const SceneStore& store,
                       const platform::ObservableValue<std::optional<std::string>>& turnTokenId)
    : _camera(camera), _store(store), _turnTokenId(turnTokenId) {
  setPriority(-2);
}

void TurnMarker::update(double dt) {
  _seconds += dt;
  // The clock runs regardless, but repaints are requested only while some token has the turn, so
  // an idle table is not redrawn for the pulse.
  if (_turnTokenId.value()) requestRender();
}

void TurnMarker::render(QPainter& painter) {
  _drawnRadius.reset();
  const std::optional<tabletop::SceneModel>& scene = _store.value();
  const std::optional<std::string>& id = _turnTokenId.value();
  if (!scene || !id) return;
  const tabletop::TokenModel* token = scene->tokens().find(*id);
  if (token == nullptr) return;
  const double px = 1 / _camera.state().zoom();
  // Token sizes count in cells. A 2 by 1 token with a cell size of 70 at zoom 1 gets 2 * 70 / 2 +
  // 4 = 74, so the ring follows the longer side and clears it by 4 pixels.
  const double radius = std::max(token->width(), token->height()) * scene->grid().cellSize() / 2 + 4 * px;
  const double pulse = std::sin(3 * _seconds);
  const QPointF centre(token->position().x(), token->position().y());
  QColor halo = tokenOverlayGold;
  halo.setAlphaF(0.35F);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  // The pulse runs from -1 to 1, which makes the halo 6 to 10 pixels wide. These pens are not
  // cosmetic, so px has to scale their widths.
  painter.setPen(QPen(halo, (6 + 4 * (0.5 + 0.5 * pulse)) * px));
  painter.drawEllipse(centre, radius + 2 * px, radius + 2 * px);
  // Drawn after the halo so that the steady ring stays on top of the part where they overlap.
  painter.setPen(QPen(tokenOverlayGold, 3 * px));
  painter.drawEllipse(centre, radius, radius);
  painter.restore();
  // Records the ring's radius without the halo, and only once the ring has been painted.
  _drawnRadius = radius;
}

}  // namespace app
