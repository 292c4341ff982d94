#include "vtt_app/tabletop/activity/activity_layer.h"

#include <QFontMetricsF>
#include <QPolygonF>
#include <cmath>
#include <set>

#include "tabletop_core/token_geometry.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tokens/token_component.h"

namespace app {

namespace {

tabletop::TokenModel ghostModel(const tabletop::TokenModel& token, const DragPose& pose) {
  return token.copyWith(
      {.position = pose.position, .width = pose.width, .height = pose.height, .rotation = pose.rotation});
}

// Only a change of place is measured: a turn or a resize has no distance to tell.
bool isPureMove(const tabletop::TokenModel& token, const DragPose& pose) {
  return pose.position != token.position() && pose.width == token.width() && pose.height == token.height() &&
         pose.rotation == token.rotation();
}

QColor withAlpha(QColor colour, double opacity) {
  colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
  return colour;
}

}  // namespace

ActivityLayer::ActivityLayer(TableActivity& activity, AssetTextures& assetTextures, const TokenImages& tokenImages,
                             const TabletopCamera& camera, const SceneStore& store)
    : _activity(activity), _assetTextures(assetTextures), _tokenImages(tokenImages), _camera(camera), _store(store) {
  setPriority(-1);
  _outlinePen.setJoinStyle(Qt::RoundJoin);
  _outlinePen.setCosmetic(true);
  _linePen.setCosmetic(true);
  _linePen.setCapStyle(Qt::RoundCap);
  _labelFont.setPixelSize(12);
}

const TokenComponent* ActivityLayer::ghost(const std::string& userId, const std::string& tokenId) const {
  const auto found = _ghosts.find({userId, tokenId});
  return found != _ghosts.end() ? found->second : nullptr;
}

const RulerOverlay* ActivityLayer::rulerOverlay(const std::string& userId) const {
  const auto found = _rulerOverlays.find(userId);
  return found != _rulerOverlays.end() ? found->second : nullptr;
}

void ActivityLayer::update(double dt) {
  _activity.tick(dt);
  syncGhosts();
  syncRulers();
  if (!_activity.isEmpty()) requestRender();  // the pings animate
}

void ActivityLayer::syncGhosts() {
  const std::optional<tabletop::SceneModel>& scene = _store.value();
  // Drop the ghosts no longer wanted first, so the map below only holds kept ones.
  for (auto it = _ghosts.begin(); it != _ghosts.end();) {
    const auto& [user, tokenId] = it->first;
    const auto drags = _activity.drags().find(user);
    const bool wanted = scene && drags != _activity.drags().end() && drags->second.contains(tokenId) &&
                        scene->tokens().contains(tokenId);
    if (wanted) {
      ++it;
      continue;
    }
    remove(it->second);
    it = _ghosts.erase(it);
  }
  if (!scene) return;
  const double cellSize = scene->grid().cellSize();
  for (const auto& [user, poses] : _activity.drags()) {
    for (const auto& [tokenId, pose] : poses) {
      const tabletop::TokenModel* token = scene->tokens().find(tokenId);
      if (token == nullptr) continue;
      tabletop::TokenModel model = ghostModel(*token, pose);
      TokenComponent*& shown = _ghosts[{user, tokenId}];
      if (shown == nullptr) {
        shown = add(std::make_unique<TokenComponent>(_assetTextures, _tokenImages, std::move(model), cellSize,
                                                     TokenLook{.ghost = true}));
      } else if (shown->token() != model || shown->cellSize() != cellSize) {
        shown->apply(std::move(model), cellSize);
      }
    }
  }
}

void ActivityLayer::syncRulers() {
  for (auto it = _rulerOverlays.begin(); it != _rulerOverlays.end();) {
    if (_activity.rulers().contains(it->first)) {
      ++it;
      continue;
    }
    remove(it->second);
    it = _rulerOverlays.erase(it);
  }
  for (const auto& [user, ruler] : _activity.rulers()) {
    RulerOverlay*& overlay = _rulerOverlays[user];
    if (overlay == nullptr) {
      overlay = add(std::make_unique<RulerOverlay>(_camera, ruler, _store, _activity.colourOf(user), _activity.nameOf(user)));
    } else {
      overlay->setRuler(ruler);
      overlay->setOwner(_activity.nameOf(user));
    }
  }
}

void ActivityLayer::render(QPainter& painter) {
  _drawn = {};
  const std::optional<tabletop::SceneModel>& scene = _store.value();
  if (!scene) return;
  const double zoom = _camera.state().zoom();
  const double viewRight = _camera.state().visibleWorldBoundsIn(_camera.insets()).right();
  const tabletop::GridConfiguration& grid = scene->grid();
  const double cellSize = grid.cellSize();

  std::erase_if(_moveRulerStarts, [&](const auto& entry) {
    const auto moveRuler = _activity.moveRulers().find(entry.first);
    return moveRuler == _activity.moveRulers().end() || moveRuler->second.tokenId != entry.second.second ||
           !_activity.drags().contains(entry.first);
  });

  painter.save();
  painter.setBrush(Qt::NoBrush);
  for (const auto& [user, poses] : _activity.drags()) {
    const QColor colour = _activity.colourOf(user);
    // Cosmetic pens are given in screen pixels (2 and 1.5) and take the raster engine's fast stroker.
    _outlinePen.setColor(colour);
    _outlinePen.setWidthF(2);
    _linePen.setColor(withAlpha(colour, 0.6));
    _linePen.setWidthF(1.5);
    const auto moveRulerEntry = _activity.moveRulers().find(user);
    const MoveRulerPose* moveRuler =
        moveRulerEntry != _activity.moveRulers().end() ? &moveRulerEntry->second : nullptr;
    bool labelled = _activity.sendsMoveRulers(user);
    std::optional<tabletop::WorldPoint> nameAnchor;
    for (const auto& [tokenId, pose] : poses) {
      const tabletop::TokenModel* token = scene->tokens().find(tokenId);
      if (token == nullptr) continue;
      const tabletop::TokenGeometry ghostShape(ghostModel(*token, pose), cellSize);
      if (moveRuler == nullptr || moveRuler->tokenId != tokenId) {
        const bool groundLayer =
            token->layer() == tabletop::SceneLayer::map || token->layer() == tabletop::SceneLayer::overhead;
        if (!labelled && !groundLayer && isPureMove(*token, pose)) {
          const tabletop::Ruler leg = tabletop::Ruler::through({token->position()}, pose.position, false);
          const std::string text = leg.labels(grid).back();
          _rulerPainter.setColour(Qt::white);
          _rulerPainter.paintEndLabel(painter, text, ghostShape.bounds(), viewRight, zoom);
          _drawn.distanceLabels.push_back(text);
          labelled = true;
        }
        painter.setPen(_linePen);
        painter.drawLine(QPointF(token->position().x(), token->position().y()),
                         QPointF(pose.position.x(), pose.position.y()));
        ++_drawn.lines;
      } else {
        auto start = _moveRulerStarts.find(user);
        if (start == _moveRulerStarts.end()) start = _moveRulerStarts.emplace(user, std::pair(token->position(), tokenId)).first;
        std::vector<tabletop::WorldPoint> waypoints{start->second.first};
        waypoints.insert(waypoints.end(), moveRuler->turns.begin(), moveRuler->turns.end());
        const tabletop::WorldPoint end = moveRuler->end.value_or(pose.position);
        const tabletop::Ruler ruler = tabletop::Ruler::through(std::move(waypoints), end, moveRuler->snapped);
        tabletop::TokenModel atEnd = ghostModel(*token, pose).copyWith({.position = end});
        _rulerPainter.setColour(colour);
        _rulerPainter.paint(painter, ruler, grid, zoom, tabletop::TokenGeometry(atEnd, cellSize).bounds(), viewRight);
        ++_drawn.moveRulers;
      }
      const std::array<tabletop::WorldPoint, 4> corners = ghostShape.corners();
      QPolygonF outline;
      for (const tabletop::WorldPoint& corner : corners) outline << QPointF(corner.x(), corner.y());
      painter.setPen(_outlinePen);
      painter.drawPolygon(outline);
      const auto top = std::ranges::min_element(corners, {}, [](const tabletop::WorldPoint& p) { return p.y(); });
      if (!nameAnchor || top->y() < nameAnchor->y()) nameAnchor = tabletop::WorldPoint(pose.position.x(), top->y());
    }
    if (nameAnchor) {
      const std::string name = _activity.nameOf(user);
      paintLabel(painter, *nameAnchor, name);
      _drawn.nameLabels.emplace_back(name, *nameAnchor);
    }
  }
  for (const Ping& ping : _activity.pings()) paintPing(painter, ping, zoom);
  painter.restore();
}

const QImage& ActivityLayer::ringSprite(QRgb colour, int radius) {
  auto found = _ringSprites.find({colour, radius});
  if (found == _ringSprites.end()) {
    const int side = 2 * (radius + 3);
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter ring(&sprite);
    ring.setRenderHint(QPainter::Antialiasing);
    ring.setPen(QPen(QColor::fromRgb(colour), 3));
    ring.drawEllipse(QPointF(side / 2.0, side / 2.0), radius, radius);
    ring.end();
    found = _ringSprites.emplace(std::pair(colour, radius), std::move(sprite)).first;
  }
  return found->second;
}

void ActivityLayer::paintPing(QPainter& painter, const Ping& ping, double zoom) {
  const double t = (_activity.clock() - ping.born) / ping.lifetime;
  if (t < 0 || t >= 1) return;
  const QColor colour = _activity.colourOf(ping.userId);
  // At screen scale, from ring pictures drawn once per colour and whole pixel radius: stroking sixteen
  // pings' translucent rings every frame costs several milliseconds.
  // Whole screen pixels with no scale left in the transform, so the pictures are copied, not resampled.
  const QPointF screen = painter.transform().map(QPointF(ping.point.x(), ping.point.y()));
  painter.save();
  painter.setTransform(QTransform::fromTranslate(std::round(screen.x()), std::round(screen.y())));
  const double opacity = painter.opacity();
  for (int i = 0; i < 3; ++i) {
    const double m = std::fmod(i / 3.0 + 2 * t, 1.0);
    const QImage& ring = ringSprite(colour.rgb(), static_cast<int>(std::lround(8 + 40 * m)));
    painter.setOpacity(opacity * colour.alphaF() * (1 - m) * (1 - t));
    painter.drawImage(QPoint(-ring.width() / 2, -ring.height() / 2), ring);
  }
  painter.setOpacity(opacity);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(colour, 1 - t));
  painter.drawEllipse(QPointF(), 5.0, 5.0);
  painter.restore();
  if (ping.userId != _activity.localUserId()) {
    const tabletop::WorldPoint above(ping.point.x(), ping.point.y() - 48 / zoom);
    const std::string name = _activity.nameOf(ping.userId);
    paintLabel(painter, above, name);
    _drawn.nameLabels.emplace_back(name, above);
  }
}

void ActivityLayer::paintLabel(QPainter& painter, tabletop::WorldPoint at, const std::string& text) {
  auto found = _labels.find(text);
  if (found == _labels.end()) {
    const QString elided =
        QFontMetricsF(_labelFont).elidedText(QString::fromStdString(text), Qt::ElideRight, 200);
    QStaticText laid(elided);
    laid.setTextFormat(Qt::PlainText);
    laid.prepare(QTransform(), _labelFont);
    found = _labels.emplace(text, std::move(laid)).first;
  }
  const QSizeF size = found->second.size();
  const double w = size.width();
  const double h = size.height();
  // At screen scale with nothing but a move left in the transform, so the laid-out text is reused.
  const QPointF screen = painter.transform().map(QPointF(at.x(), at.y()));
  painter.save();
  painter.setTransform(QTransform::fromTranslate(std::round(screen.x()), std::round(screen.y())));
  painter.setPen(Qt::NoPen);
  painter.setBrush(_labelFill);
  painter.drawRoundedRect(QRectF(QPointF(-w / 2 - 6, -h - 12), QPointF(w / 2 + 6, -6)), 4, 4);
  painter.setPen(Qt::white);
  painter.setFont(_labelFont);
  painter.drawStaticText(QPointF(-w / 2, -h - 9), found->second);
  painter.restore();
}

void ActivityLayer::onRemove() {
  _labels.clear();
  _ringSprites.clear();
  _rulerPainter.dispose();
  _ghosts.clear();
  _rulerOverlays.clear();
}

}  // namespace app
