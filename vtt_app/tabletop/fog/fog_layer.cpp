#include "vtt_app/tabletop/fog/fog_layer.h"

#include <QColor>
#include <QPainterPathStroker>
#include <QSemaphore>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/row_bands.h"
#include "vtt_app/tabletop/fog/smoke_blend.h"
#include "vtt_app/tabletop/layers/layer_component.h"

namespace app {

namespace {

QRectF fogRectF(const tabletop::WorldRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

QPainterPath fogDisc(tabletop::WorldPoint centre, double radius) {
  QPainterPath path;
  path.addEllipse(QPointF(centre.x(), centre.y()), radius, radius);
  return path;
}

// Paints what follows as an eraser: its alpha is taken off what is already there.
void fogEraser(QPainter& painter) {
  painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
}

}  // namespace

FogLayer::FogLayer(const TabletopCamera& camera, FogLayerInputs inputs, tabletop::ExploredMap explored,
                   tabletop::FogModel fog, bool explores)
    : _camera(camera),
      _inputs(std::move(inputs)),
      _explored(std::move(explored)),
      _fog(std::move(fog)),
      _explores(explores) {
  _textures.onArrived = [this] { requestRender(); };
}

void FogLayer::setFog(tabletop::FogModel fog) {
  _fog = std::move(fog);
  ++_fogRevision;
  // Paths of strokes that left the fog go with them.
  std::erase_if(_strokes, [this](const auto& entry) {
    for (const tabletop::FogRegion& region : _fog.regions()) {
      const auto* stroke = region.shape().as<tabletop::FogStroke>();
      if (stroke != nullptr && &stroke->points() == entry.first) return false;
    }
    return true;
  });
  requestRender();
}

void FogLayer::setExplored(tabletop::ExploredMap explored, bool explores) {
  _explored = std::move(explored);
  _explores = explores;
  ++_fogRevision;
  requestRender();
}

QPainterPath FogLayer::strokePath(const tabletop::FogStroke& stroke) {
  const std::vector<tabletop::WorldPoint>& points = stroke.points();
  QPainterPath path;
  path.moveTo(points.front().x(), points.front().y());
  // The path drops a line to its own start point, so the one-point line is a hair long.
  if (points.size() == 1) path.lineTo(points.front().x() + 1e-6, points.front().y());
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x(), points[i].y());
  return path;
}

const QPainterPath& FogLayer::cachedStroke(const tabletop::FogStroke& stroke) {
  const void* key = &stroke.points();
  auto at = _strokes.find(key);
  if (at == _strokes.end()) {
    // The area a round brush of the stroke's width sweeps, outlined once: stroking the path every frame
    // would outline it again each time.
    QPainterPathStroker brush;
    brush.setWidth(2 * stroke.radius());
    brush.setCapStyle(Qt::RoundCap);
    brush.setJoinStyle(Qt::RoundJoin);
    QPainterPath area = brush.createStroke(strokePath(stroke));
    area.setFillRule(Qt::WindingFill);
    at = _strokes.emplace(key, CachedStroke{stroke, area}).first;
  }
  return at->second.path;
}

struct FogLayer::SmokeAhead {
  explicit SmokeAhead(SmokeInputs made) : inputs(std::move(made)) {}
  SmokeInputs inputs;
  QImage picture;  // null when making it failed
  QSemaphore done;
};

FogLayer::~FogLayer() { finishSmoke(); }

void FogLayer::onLoad() { FogSmoke::load(); }

std::optional<FogLayer::SmokeInputs> FogLayer::smokeInputs() const {
  SmokeProgramPtr program = _inputs.animatedFog() ? FogSmoke::program() : nullptr;
  if (!program) return std::nullopt;
  const tabletop::CameraState& camera = _camera.state();
  const QSizeF viewport(camera.viewportSize().width(), camera.viewportSize().height());
  if (viewport.width() <= 0 || viewport.height() <= 0) return std::nullopt;
  const tabletop::WorldRect view = camera.visibleWorldBounds();
  const double pixel = 1 / camera.zoom();
  return SmokeInputs{.program = std::move(program),
                     .rect = tabletop::WorldRect::fromLTRB(view.left() - pixel, view.top() - pixel,
                                                           view.right() + pixel, view.bottom() + pixel),
                     .cellSize = _inputs.cellSize(),
                     .viewport = viewport,
                     .time = _inputs.reducedMotion() ? stillTime : _time};
}

void FogLayer::startSmoke() {
  finishSmoke();
  if (!isVisible()) return;
  std::optional<SmokeInputs> inputs = smokeInputs();
  if (!inputs || (!_fog.enabled() && !_inputs.visionEyes())) return;
  if (!_smoke) _smoke.emplace(inputs->program);
  auto ahead = std::make_unique<SmokeAhead>(std::move(*inputs));
  SmokeAhead* job = ahead.get();
  SteppedSmoke* picture = &*_smoke;
  const bool started = startOnFreePoolThread([job, picture] {
    try {
      const SmokeInputs& in = job->inputs;
      job->picture = picture->render(in.rect, in.cellSize, in.viewport, in.time);
    } catch (...) {
      job->picture = QImage();  // made again on the frame's own thread, where a failure is reported
    }
    job->done.release();
  });
  if (started) _smokeAhead = std::move(ahead);
}

std::unique_ptr<FogLayer::SmokeAhead> FogLayer::finishSmoke() {
  if (_smokeAhead) _smokeAhead->done.acquire();
  return std::move(_smokeAhead);
}

QImage FogLayer::smokeFor(const SmokeInputs& inputs) {
  if (const std::unique_ptr<SmokeAhead> ahead = finishSmoke();
      ahead && !ahead->picture.isNull() && ahead->inputs == inputs) {
    return ahead->picture;
  }
  if (!_smoke) _smoke.emplace(inputs.program);
  return _smoke->render(inputs.rect, inputs.cellSize, inputs.viewport, inputs.time);
}

void FogLayer::update(double dt) {
  _time += dt;
  if (_drewSmoke && !_inputs.reducedMotion()) requestRender();
}

const SoftMask* FogLayer::coverOf(const QTransform& toDevice, QSize pixels,
                                  const std::optional<std::vector<VisionEye>>& eyes,
                                  const std::optional<SceneLighting>& lighting, const ExploredInView& chunks) {
  const tabletop::WorldRect view = _camera.state().visibleWorldBounds();
  // The fog's coverage changes only with the fog, the explored images, the eyes, the lights and the view;
  // a frame in which only the smoke moves reuses it. The regions keep their hard edges at full
  // resolution; the eyes' soft cuts are drawn at half.
  SoftMaskKey regionKey;
  regionKey.numbers = {double(_fogRevision)};
  for (const auto& [area, image] : chunks) regionKey.numbers.push_back(double(image->cacheKey()));
  bool changed = false;
  if (!_regionMask.holds(regionKey, toDevice, pixels)) {
    changed = true;
    // A pan by whole pixels moves the kept coverage and draws only what came into view.
    QPainter* mask = _regionMask.beginMoved(toDevice, pixels, regionKey);
    if (mask == nullptr) mask = _regionMask.begin(toDevice, pixels, 255, regionKey);
    if (mask != nullptr) {
      mask->setRenderHint(QPainter::Antialiasing, false);
      if (!chunks.empty()) {
        // Explored ground keeps 62 % of the fog.
        mask->save();
        mask->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        mask->setOpacity(exploredCut);
        drawExplored(*mask, chunks);
        mask->restore();
      }
      cutRegions(*mask, view);
      _regionMask.close();
    }
    if (!chunks.empty()) {
      QPainter* explored = _exploredMask.beginMoved(toDevice, pixels, regionKey);
      if (explored == nullptr) explored = _exploredMask.begin(toDevice, pixels, 0, regionKey);
      if (QPainter* mask = explored) {
        drawExplored(*mask, chunks);
        for (const auto& [area, image] : chunks) _exploredMask.setCoveredWorld(area);
        _exploredMask.close();
      }
    }
  }
  if (!eyes) {
    // The product no longer matches the regions it was made from.
    if (changed) _mask.forget();
    return &_regionMask;
  }
  const SoftMaskKey eyeKey = eyesKey(*eyes, lighting);
  bool eyesMoved = false;
  if (!_eyeMask.holds(eyeKey, toDevice, pixels)) {
    eyesMoved = true;
    // Every cut lies within its eye's ranged path: only where the eyes that changed were and are is drawn
    // again, by the eyes that reach there.
    std::vector<DrawnEye> drawn;
    drawn.reserve(eyes->size());
    for (const VisionEye& eye : *eyes) {
      drawn.push_back({.tokenId = eye.tokenId,
                       .path = eye.rangedPath,
                       .numbers = {eye.position.x(), eye.position.y(), eye.pierce, eye.darkSight,
                                   eye.blinded ? 1.0 : 0.0},
                       .reach = eye.rangedPath.boundingRect()});
    }
    SoftMaskKey lights;
    lights.numbers.assign(eyeKey.numbers.begin(), eyeKey.numbers.begin() + 1);
    lights.paths.assign(eyeKey.paths.begin() + std::ptrdiff_t(eyes->size()), eyeKey.paths.end());
    // A pan moves the eyes' cuts with the view; else only where eyes changed is drawn again.
    QPainter* moved = _eyeMask.beginMoved(toDevice, pixels, eyeKey);
    QPainter* within =
        moved != nullptr ? moved : _eyeMask.beginWithin(toDevice, pixels, 255, eyeKey, changedReach(drawn, lights));
    if (QPainter* mask = within) {
      std::vector<const VisionEye*> reaching;
      for (const VisionEye& eye : *eyes) {
        if (_eyeMask.redraws(eye.rangedPath.boundingRect())) reaching.push_back(&eye);
      }
      onOnePoolThread([&] { cutEyes(*mask, reaching, lighting); });
      _eyeMask.close();
    }
    _drawnEyes = std::move(drawn);
    _drawnLights = std::move(lights);
  }
  if (changed || !_mask.drawn()) {
    _mask.assignProduct(_regionMask, _eyeMask);
  } else if (eyesMoved) {
    _mask.updateProduct(_regionMask, _eyeMask, _eyeMask.changedRegion());
  }
  return &_mask;
}

FogLayer::ExploredInView FogLayer::exploredShown(const std::optional<std::vector<VisionEye>>& eyes) {
  if (!eyes || !_explores || _explored.isEmpty()) return {};
  _textures.keepOnly(_explored);
  return exploredIn(_camera.state().visibleWorldBounds());
}

const SoftMask* FogLayer::hidingCover(const QTransform& toDevice, QSize pixels) {
  if (!isMounted() || _inputs.fogView() == protocol::FogView::gm) return nullptr;
  // Drawn at all, and straight onto the frame rather than through a layer's own translucent picture.
  for (const platform::Component* at = this; at != nullptr; at = at->parent()) {
    if (!at->isVisible()) return nullptr;
    const auto* layer = dynamic_cast<const LayerComponent*>(at);
    if (layer != nullptr && !(layer->opacity() >= 1)) return nullptr;
  }
  const std::optional<std::vector<VisionEye>> eyes = _inputs.visionEyes();
  if (!_fog.enabled() && !eyes) return nullptr;
  const auto& viewport = _camera.state().viewportSize();
  if (!(viewport.width() > 0) || !(viewport.height() > 0) || pixels.isEmpty()) return nullptr;
  const std::optional<SceneLighting> lighting = eyes ? _inputs.visionLighting() : std::nullopt;
  return coverOf(toDevice, pixels, eyes, lighting, exploredShown(eyes));
}

std::optional<QRect> FogLayer::shownBelow(const QTransform& toDevice, QSize pixels) {
  const SoftMask* cover = hidingCover(toDevice, pixels);
  if (cover == nullptr) return std::nullopt;
  return cover->openPixels();
}

void FogLayer::render(QPainter& painter) {
  _drewSmoke = false;
  const std::optional<std::vector<VisionEye>> eyes = _inputs.visionEyes();
  if (!_fog.enabled() && !eyes) return;
  const tabletop::CameraState& camera = _camera.state();
  const QSizeF viewport(camera.viewportSize().width(), camera.viewportSize().height());
  if (viewport.width() <= 0 || viewport.height() <= 0) return;
  const QPaintDevice* device = painter.device();
  if (device == nullptr) return;
  const QSize pixels = ViewPass::pixelSize(*device);
  if (pixels.isEmpty()) return;
  const std::optional<SceneLighting> lighting = eyes ? _inputs.visionLighting() : std::nullopt;
  const std::optional<SmokeInputs> smokeMade = smokeInputs();
  const QTransform toDevice = painter.deviceTransform();

  const ExploredInView chunks = exploredShown(eyes);
  const SoftMask* cover = coverOf(toDevice, pixels, eyes, lighting, chunks);

  LayerColour colour{.flat = fogColor};
  std::optional<SmokeLookup> lookup;
  QImage smoke, slow;
  if (smokeMade) {
    _drewSmoke = true;
    smoke = smokeFor(*smokeMade);
    const tabletop::WorldRect& rect = smokeMade->rect;
    lookup = SmokeLookup::of(toDevice, rect, smoke.size(), pixels);
    if (lookup) {
      colour.smoke = &smoke;
      colour.lookup = &*lookup;
      if (!chunks.empty()) {
        if (!_rememberedSmoke) _rememberedSmoke.emplace(smokeMade->program);
        slow = _rememberedSmoke->render(rect, smokeMade->cellSize, smokeMade->viewport, smokeMade->time,
                                        {.speed = 0.5});
        colour.slow = &slow;
        colour.mix = &_exploredMask;
      }
    }
  }
  const double opacity = _inputs.fogView() == protocol::FogView::gm ? gmOpacity : 1;
  if (QImage* frame = ViewPass::directTarget(painter)) {
    layOver(*frame, *cover, opacity, colour);
  } else if (_pass.begin(painter)) {
    layOver(_pass.pixels(), *cover, 1, colour);
    _pass.end(painter, opacity);
  }
}

SoftMaskKey FogLayer::eyesKey(const std::vector<VisionEye>& eyes, const std::optional<SceneLighting>& lighting) {
  SoftMaskKey key;
  const bool dark = lighting && lighting->light == tabletop::SceneLight::dark;
  key.numbers.push_back(dark ? 1 : 0);
  for (const VisionEye& eye : eyes) {
    key.paths.push_back(eye.rangedPath);
    key.numbers.insert(key.numbers.end(),
                       {eye.position.x(), eye.position.y(), eye.pierce, eye.darkSight, eye.blinded ? 1.0 : 0.0});
  }
  if (dark) {
    for (const LightArea& area : lighting->areas) key.paths.push_back(area.path);
  }
  return key;
}

void FogLayer::cutRegions(QPainter& painter, const tabletop::WorldRect& view) {
  if (_fog.enabled()) {
    painter.save();
    painter.setPen(Qt::NoPen);
    for (const tabletop::FogRegion& region : _fog.regionsIn(view)) {
      const bool reveal = region.operation() == tabletop::FogOperation::reveal;
      const QColor colour = reveal ? QColor(Qt::white) : QColor::fromRgba(fogColor);
      painter.setCompositionMode(reveal ? QPainter::CompositionMode_DestinationOut
                                        : QPainter::CompositionMode_SourceOver);
      painter.setBrush(colour);
      const tabletop::FogShape& shape = region.shape();
      if (const auto* circle = shape.as<tabletop::FogCircle>()) {
        painter.drawEllipse(QPointF(circle->center().x(), circle->center().y()), circle->radius(), circle->radius());
      } else if (const auto* box = shape.as<tabletop::FogRect>()) {
        painter.fillRect(fogRectF(box->rect()), colour);
      } else if (const auto* stroke = shape.as<tabletop::FogStroke>()) {
        if (stroke->points().size() == 1) {
          const tabletop::WorldPoint at = stroke->points().front();
          painter.drawEllipse(QPointF(at.x(), at.y()), stroke->radius(), stroke->radius());
        } else {
          painter.drawPath(cachedStroke(*stroke));
        }
      }
    }
    painter.restore();
  }
}

std::vector<QRectF> FogLayer::changedReach(const std::vector<DrawnEye>& now, const SoftMaskKey& lights) const {
  std::vector<QRectF> reach;
  const auto everyEye = [&] {
    reach.clear();
    for (const DrawnEye& eye : _drawnEyes) reach.push_back(eye.reach);
    for (const DrawnEye& eye : now) reach.push_back(eye.reach);
    return reach;
  };
  if (lights != _drawnLights) return everyEye();
  // Eyes are told apart by their tokens; should two share one, every eye counts as changed.
  std::unordered_map<std::string_view, const DrawnEye*> before;
  for (const DrawnEye& eye : _drawnEyes) {
    if (!before.emplace(eye.tokenId, &eye).second) return everyEye();
  }
  for (const DrawnEye& eye : now) {
    const auto at = before.find(eye.tokenId);
    if (at != before.end() && *at->second == eye) {
      before.erase(at);
      continue;
    }
    reach.push_back(eye.reach);
    if (at != before.end()) {
      reach.push_back(at->second->reach);
      before.erase(at);
    }
  }
  for (const auto& [id, gone] : before) reach.push_back(gone->reach);
  return reach;
}

void FogLayer::cutEyes(QPainter& painter, const std::vector<const VisionEye*>& eyes,
                       const std::optional<SceneLighting>& lighting) {
  const bool dark = lighting && lighting->light == tabletop::SceneLight::dark;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  fogEraser(painter);
  // An eye's ranged path is its path within its range: one clip (or none) instead of two.
  for (const VisionEye* seeing : eyes) {
    const VisionEye& eye = *seeing;
    painter.save();
    if (dark || eye.blinded) {
      painter.setClipPath(eye.rangedPath, Qt::IntersectClip);
      if (eye.pierce > 0) painter.drawPath(fogDisc(eye.position, eye.pierce));
      if (!eye.blinded) {
        if (eye.darkSight > 0) painter.drawPath(fogDisc(eye.position, eye.darkSight));
        if (lighting) {
          // Lights beyond the eye's sight are clipped away whole: they are not drawn at all.
          const QRectF reach = eye.rangedPath.boundingRect();
          for (const LightArea& area : lighting->areas) {
            if (area.path.boundingRect().intersects(reach)) painter.drawPath(area.path);
          }
        }
      }
    } else {
      painter.drawPath(eye.rangedPath);
    }
    painter.restore();
  }
  painter.restore();
}

FogLayer::ExploredInView FogLayer::exploredIn(const tabletop::WorldRect& view) {
  ExploredInView shown;
  const double chunk = _explored.texelSize() * tabletop::ExploredChunk::side;
  const auto first = [chunk](double at) { return static_cast<std::int64_t>(std::floor(at / chunk)); };
  const std::int64_t left = first(view.left()), right = first(view.right());
  const std::int64_t top = first(view.top()), bottom = first(view.bottom());
  const tabletop::ExploredMap::Chunks& all = _explored.chunks();
  for (auto at = all.lower_bound({left, top}); at != all.end() && at->first.cx <= right; ++at) {
    const tabletop::ExploredChunkKey& key = at->first;
    if (key.cy < top || key.cy > bottom) continue;
    const QImage* image = _textures.image(_explored, key);
    if (image == nullptr) continue;
    shown.emplace_back(fogRectF(_explored.chunkBounds(key.cx, key.cy)), image);
  }
  return shown;
}

void FogLayer::drawExplored(QPainter& painter, const ExploredInView& chunks) {
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (const auto& [area, image] : chunks) painter.drawImage(area, *image);
  painter.restore();
}

void FogLayer::onRemove() {
  finishSmoke();
  _textures.dispose();
  if (_smoke) _smoke->dispose();
  if (_rememberedSmoke) _rememberedSmoke->dispose();
  _smoke.reset();
  _rememberedSmoke.reset();
  _pass.dispose();
  _regionMask.dispose();
  _eyeMask.dispose();
  _drawnEyes.clear();
  _drawnLights = {};
  _mask.dispose();
  _exploredMask.dispose();
}

}  // namespace app
