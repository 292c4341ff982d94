/*
 * Draws a scene's darkness, light tints and shrouds over the map, and rings round felt tokens. A
 * frame gathers the eyes' sight and the lights in it, then lays darkness with holes erased for
 * lights and darkvision, takes the colour out of what only darkvision shows, tints coloured lights
 * and lays shrouds last. Masks that do not depend on time are kept between frames under keys of
 * their inputs, while swaying lights are redrawn over them. The darkness and the shrouds share one
 * drifting smoke picture a frame.
 */
#include "vtt_app/tabletop/vision/lighting_layer.h"

#include <QColor>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tabletop_core/fog_smoke.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/smoke_blend.h"
#include "vtt_app/tabletop/vision/drift_detail.h"

namespace app {

namespace {

// Stops closer than this are moved apart.
constexpr double lightingStopHair = 1e-4;

QRectF lightingRectF(const tabletop::WorldRect& r) { return {r.left(), r.top(), r.width(), r.height()}; }

QPainterPath lightingDisc(tabletop::WorldPoint centre, double radius) {
  QPainterPath path;
  path.addEllipse(QPointF(centre.x(), centre.y()), radius, radius);
  return path;
}

QColor lightingDarkness(double alpha) {
  QColor colour = QColor::fromRgba(LightingLayer::darknessColor);
  colour.setAlphaF(static_cast<float>(alpha));
  return colour;
}

// A stable hash of a light's id, so lights flicker out of step.
std::uint32_t lightingPhaseHash(const std::string& id) {
  // The unsigned arithmetic wraps by design, and the cast gives the same hash whether char is
  // signed or not.
  std::uint32_t h = 2166136261u;
  for (const char c : id) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Rects that only touch do not overlap, but one of zero size strictly inside the other does. An
// empty sight can therefore let a light through here, which is why withSight and the darkness pass
// test for it again.
bool lightingOverlaps(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Runs `draw` clipped to the sight: no sight, no clip; an empty sight draws nothing.
template <class Draw>
void withSight(QPainter& painter, const std::optional<QPainterPath>& sight, Draw draw) {
  if (!sight) {
    draw();
    return;
  }
  const QRectF bounds = sight->boundingRect();
  if (!(bounds.width() > 0) || !(bounds.height() > 0)) return;
  painter.save();
  // Intersecting keeps whatever clip the painter already has; the save and restore round it stop
  // this clip from reaching later drawing.
  painter.setClipPath(*sight, Qt::IntersectClip);
  draw();
  painter.restore();
}

}  // namespace

LightingLayer::LightingLayer(const TabletopCamera& camera, LightingInputs inputs)
    : _camera(camera), _inputs(std::move(inputs)) {}

// The share to erase so that exactly dimAlpha remains: were darkness 0.8 and dimAlpha 0.4, the cut
// is 0.5 and 0.8 * 0.5 leaves 0.4. In a dim scene the two are equal and the cut is 0, so dim light
// and darkvision open nothing there.
double LightingLayer::dimCut(double darkness) { return darkness > dimAlpha ? 1 - dimAlpha / darkness : 0; }

// Each stop's alpha is the share of darkness a light erases at that part of its outer radius: all
// of it in the bright part, `cut` in the dim part, none at the edge. A ratio of 0 has no bright
// part and a ratio of 1 no dim one.
QGradientStops LightingLayer::falloffStops(double ratio, double cut) {
  ratio = std::clamp(ratio, 0.0, 1.0);
  QGradientStops stops;
  const QColor white(255, 255, 255);
  const auto at = [&white](double alpha) {
    QColor c = white;
    c.setAlphaF(static_cast<float>(alpha));
    return c;
  };
  if (ratio >= 1) {
    stops = {{0, at(1)}, {fadeStart, at(1)}, {1, at(0)}};
  } else if (ratio > 0) {
    // The step from bright to dim is spread 0.06 to either side of the bright edge. With a ratio
    // of 0.5 and a fadeStart of 0.9 the stops fall at 0, 0.44, 0.56, 0.9 and 1. The max calls keep
    // them in order when the bright edge lies near the centre or past fadeStart.
    const double lo = std::max(ratio - 0.06, 0.0);
    const double hi = std::max(lo, std::min(ratio + 0.06, fadeStart));
    const double hold = std::max(hi, fadeStart);
    stops = {{0, at(1)}, {lo, at(1)}, {hi, at(cut)}, {hold, at(cut)}, {1, at(0)}};
  } else {
    stops = {{0, at(cut)}, {fadeStart, at(cut)}, {1, at(0)}};
  }
  // Qt keeps one colour for a position, so equal stops would lose one. A ratio of 0.03 puts `lo`
  // at 0, on top of the first stop, and this moves it to 0.0001.
  for (qsizetype i = 1; i < stops.size(); ++i) {
    if (stops[i].first < stops[i - 1].first + lightingStopHair) stops[i].first = stops[i - 1].first + lightingStopHair;
  }
  // The last stop stays at the edge; the ones pushed past it come back below it in order.
  stops.back().first = 1;
  for (qsizetype i = stops.size() - 2; i >= 0; --i) {
    if (stops[i].first > stops[i + 1].first - lightingStopHair) stops[i].first = stops[i + 1].first - lightingStopHair;
  }
  return stops;
}

// The factor on a light's radius at time t. It never passes 1, so a light does not outgrow its
// outer radius: the torch's three waves add up to at most 0.035 round 0.955, giving 0.92 to 0.99,
// and the pulse runs from 0.91 to 1 once every 2.6 units of t.
double LightingLayer::sway(const tabletop::Glow& glow, double t) {
  const double phase = (lightingPhaseHash(glow.id()) & 0xFFFF) / 65535.0 * 2 * std::numbers::pi;
  switch (glow.animation()) {
    case tabletop::LightAnimation::none:
      return 1;
    case tabletop::LightAnimation::torch:
      return std::sin(7.3 * t + phase) * 0.015 + 0.955 + std::sin(13.1 * t + 1.7 * phase) * 0.012 +
             std::sin(23.9 * t + 0.6 * phase) * 0.008;
    case tabletop::LightAnimation::pulse:
      return (std::sin(t * 2 * std::numbers::pi / 2.6 + phase) * 0.5 + 0.5) * 0.09 + 0.91;
  }
  return 1;
}

double LightingLayer::swayOf(const tabletop::Glow& glow) const {
  return _inputs.reducedMotion() ? 1 : sway(glow, _time);
}

// Joins what the eyes that are not blinded see, and keeps the result until their paths change.
// With no such eye the path is empty, which callers treat as seeing nothing, unlike an absent
// sight, which means no limit.
QPainterPath LightingLayer::sightOf(const std::vector<VisionEye>& eyes) {
  std::vector<QPainterPath> paths;
  bool plain = true;
  for (const VisionEye& eye : eyes) {
    if (eye.blinded) continue;
    paths.push_back(eye.rangedPath);
    plain = plain && eye.plain;
  }
  if (paths == _sightPaths && !paths.empty()) return _sight;
  QPainterPath sight;
  if (paths.size() == 1) {
    sight = paths.front();
  } else if (!paths.empty()) {
    QPainterPath combined;
    // Under the odd-even rule the ground two eyes share would become a hole. Simply adding the
    // paths is used when every eye is plain; otherwise they are united one by one, with this sum
    // as the fallback should the union come out empty.
    combined.setFillRule(Qt::WindingFill);
    for (const QPainterPath& path : paths) combined.addPath(path);
    if (plain) {
      sight = combined;
    } else {
      sight = paths.front();
      for (std::size_t i = 1; i < paths.size(); ++i) sight = sight.united(paths[i]);
      if (sight.isEmpty() && !combined.isEmpty()) sight = combined;
    }
  }
  _sightPaths = std::move(paths);
  _sight = sight;
  return _sight;
}

void LightingLayer::onLoad() { FogSmoke::load(); }

// Time runs on even when nothing moves. Whether another frame is asked for rests on `_animates` as
// the last render left it.
void LightingLayer::update(double dt) {
  _time += dt;
  if (_animates && !_inputs.reducedMotion()) requestRender();
}

// Renders the smoke on the first call in a frame and hands the same brush to later calls. Null
// means no smoke program this frame, and callers then use a flat colour. The pointer holds until
// the next render resets the brush.
const QBrush* LightingLayer::drift(const tabletop::WorldRect& rect, QSizeF viewport) {
  if (!_frameProgram) return nullptr;
  if (!_driftAsked) {
    _driftAsked = true;
    if (!_driftSmoke) _driftSmoke.emplace(_frameProgram);
    const std::optional<double> cell = _inputs.cellSize();
    const QImage image =
        _driftSmoke->render(rect, cell, driftViewport(viewport, rect, cell), _inputs.reducedMotion() ? stillTime : _time,
                            driftLook);
    // The matrix is 4 by 4 by columns, with the translation in elements 12 and 13. The six values
    // taken are its flat part, so the brush maps picture pixels to the world units the painter
    // draws in.
    const std::array<double, 16> m =
        tabletop::SmokeParams::pictureToWorld(rect, double(image.width()), double(image.height()));
    QBrush brush(image);
    brush.setTransform(QTransform(m[0], m[1], m[4], m[5], m[12], m[13]));
    _driftBrush = brush;
  }
  return &*_driftBrush;
}

void LightingLayer::render(QPainter& painter) {
  // Whatever this frame draws, or if it draws nothing, the picture below is on the frame when it is done.
  struct LaysBelow {
    const LightingLayer& layer;
    ~LaysBelow() { layer.layBelow(); }
  } laysBelow{*this};
  // Last frame's drift is let go, so the smoke picture can paint into its pixels again.
  _driftAsked = false;
  _driftBrush.reset();
  _animates = false;
  // Cleared before the early returns, so shades() answers no and shadeAbove() leaves pieces alone
  // in a frame that lays no darkness.
  _laid = {};
  if (!_inputs.darknessShown()) return;
  const std::optional<SceneLighting> lighting = _inputs.visionLighting();
  if (!lighting) return;
  const tabletop::CameraState& camera = _camera.state();
  const QSizeF viewport(camera.viewportSize().width(), camera.viewportSize().height());
  if (viewport.width() <= 0 || viewport.height() <= 0) return;
  const tabletop::WorldRect view = camera.visibleWorldBounds();
  // One screen pixel in world units, added on every side of the view: at zoom 2 the rect grows by
  // 0.5.
  const double pixel = 1 / camera.zoom();
  const tabletop::WorldRect rect = tabletop::WorldRect::fromLTRB(view.left() - pixel, view.top() - pixel,
                                                                 view.right() + pixel, view.bottom() + pixel);

  std::vector<VisionEye> eyes;
  std::optional<QPainterPath> sight;
  // A game master who sees all gets no sight and no eyes: lights show whole, and there is no
  // darkvision or piercing. Anyone else without eyes gets an empty sight, in which no light opens
  // the darkness.
  if (!_inputs.gmSeesAll()) {
    eyes = _inputs.visionEyes().value_or(std::vector<VisionEye>());
    sight = sightOf(eyes);
  }
  // These point into `lighting`, which lives until the end of this call, so they must not be kept
  // beyond the frame.
  std::vector<const LightArea*> inSight;
  const QRectF sightBounds = sight ? sight->boundingRect() : QRectF();
  for (const LightArea& area : lighting->areas) {
    if (!sight || lightingOverlaps(area.path.boundingRect(), sightBounds)) inSight.push_back(&area);
  }
  _frameProgram = _inputs.animatedFog() ? FogSmoke::program() : nullptr;

  if (lighting->light != tabletop::SceneLight::bright) {
    darknessPass(painter, rect, *lighting, inSight, eyes, sight, viewport);
    if (lighting->light == tabletop::SceneLight::dark) greyPass(painter, *lighting, eyes);
    tintPass(painter, inSight, sight);
    _animates = _frameProgram != nullptr;
  }
  if (!lighting->shrouds.empty()) {
    shroudPass(painter, rect, *lighting, eyes, viewport);
    _animates = _animates || _frameProgram != nullptr;
  }
  for (const LightArea* area : inSight)
    _animates = _animates || area->glow.animation() != tabletop::LightAnimation::none;
}

// Builds a mask of how much darkness stays at each device pixel, 255 being all of it, then lays
// the darkness colour or the smoke through it. Failing to get a mask leaves `_laid` empty.
void LightingLayer::darknessPass(QPainter& painter, const tabletop::WorldRect& rect, const SceneLighting& lighting,
                                 const std::vector<const LightArea*>& inSight, const std::vector<VisionEye>& eyes,
                                 const std::optional<QPainterPath>& sight, QSizeF viewport) {
  const QPaintDevice* device = painter.device();
  if (device == nullptr) return;
  const QSize pixels = ViewPass::pixelSize(*device);
  if (pixels.isEmpty()) return;
  const QTransform toDevice = painter.deviceTransform();
  const double darkness = lighting.light == tabletop::SceneLight::dark ? darkAlpha : dimAlpha;
  const double cut = dimCut(darkness);
  const bool reduced = _inputs.reducedMotion();
  // Lights that sway are drawn every frame; the rest, the sight and the darkvision cuts only when they change.
  const bool sighted = !sight || (sight->boundingRect().width() > 0 && sight->boundingRect().height() > 0);
  const QRectF drawing = lightingRectF(rect);
  std::vector<const LightArea*> still, swaying;
  if (sighted) {
    for (const LightArea* area : inSight) {
      const tabletop::Glow& glow = area->glow;
      const double outer = glow.outer();
      if (!(outer > 0)) continue;
      const QRectF square(glow.centre().x() - outer, glow.centre().y() - outer, 2 * outer, 2 * outer);
      if (!lightingOverlaps(square, drawing)) continue;
      (!reduced && glow.animation() != tabletop::LightAnimation::none ? swaying : still).push_back(area);
    }
  }
  // The gradient's radius sways while the filled path stays put; past the radius the last stop's
  // alpha of 0 erases nothing. Lights with an outer radius of 0 or less were dropped above, so the
  // division is sound.
  const auto hole = [this, cut](QPainter& mask, const LightArea& area) {
    const tabletop::Glow& glow = area.glow;
    QRadialGradient falloff(QPointF(glow.centre().x(), glow.centre().y()), glow.outer() * swayOf(glow));
    falloff.setStops(falloffStops(glow.bright() / glow.outer(), cut));
    mask.fillPath(area.path, falloff);
  };

  // The key must hold everything the still mask is drawn from, or a change would leave the old
  // mask in place. Time is not in it, which works because still lights have a sway of 1.
  SoftMaskKey key;
  key.numbers = {darkness, sighted ? 1.0 : 0.0};
  if (sight) key.paths.push_back(*sight);
  for (const LightArea* area : still) {
    key.paths.push_back(area->path);
    const tabletop::Glow& glow = area->glow;
    key.numbers.insert(key.numbers.end(), {glow.centre().x(), glow.centre().y(), glow.bright(), glow.outer()});
  }
  for (const VisionEye& eye : eyes) {
    if (eye.blinded || !(eye.darkSight > 0) || !(cut > 0)) continue;
    key.paths.push_back(eye.path);
    key.numbers.insert(key.numbers.end(), {eye.position.x(), eye.position.y(), eye.darkSight});
  }
  const bool stillChanged = !_stillDarkness.holds(key, toDevice, pixels);
  if (stillChanged) {
    // A pan by whole mask pixels moves the kept darkness and draws only what came into view.
    QPainter* mask = _stillDarkness.beginMoved(toDevice, pixels, key);
    if (mask == nullptr) mask = _stillDarkness.begin(toDevice, pixels, 255, key);
    if (mask == nullptr) return;
    // Erasing multiplies what is there by one minus the source alpha, so overlaps add up: two dim
    // parts with a cut of 0.5 take 255 to about 128 and then 64.
    mask->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    if (!still.empty()) {
      withSight(*mask, sight, [&] {
        for (const LightArea* area : still) hole(*mask, *area);
      });
    }
    // Darkvision lifts full darkness only as far as dim. It is clipped to each eye's own path, not
    // to the joint sight. The conditions match those that fed the key above and must change
    // together with them.
    if (cut > 0) {
      QColor eraser(255, 255, 255);
      eraser.setAlphaF(static_cast<float>(cut));
      for (const VisionEye& eye : eyes) {
        if (eye.blinded || !(eye.darkSight > 0)) continue;
        mask->save();
        mask->setClipPath(eye.path, Qt::IntersectClip);
        mask->fillPath(lightingDisc(eye.position, eye.darkSight), eraser);
        mask->restore();
      }
    }
    _stillDarkness.close();
  }
  const SoftMask* cover = &_stillDarkness;
  if (swaying.empty()) {
    _frameDarkness.forget();
  } else {
    // The swaying holes, within the sight by its kept mask rather than a clip path each frame; only the
    // part of the view they touch is redrawn, over a copy of the still darkness.
    const SoftMaskKey sightKey{.paths = sight ? std::vector<QPainterPath>{*sight} : std::vector<QPainterPath>{},
                               .numbers = {}};
    if (!_sightMask.holds(sightKey, toDevice, pixels)) {
      // Without a sight the mask starts full and limits nothing; with one it starts empty and only
      // the sight is filled in.
      if (QPainter* mask = _sightMask.begin(toDevice, pixels, sight ? 0 : 255, sightKey)) {
        if (sight) mask->fillPath(*sight, Qt::white);
        _sightMask.close();
      }
    }
    // Away from the last frame's swaying holes the frame's mask still equals the still one, so
    // putting back that region is enough unless the still mask changed. The region is read before
    // the redraw below replaces it with this frame's.
    if (stillChanged || !_frameDarkness.drawn()) {
      _frameDarkness.assign(_stillDarkness);
    } else {
      _frameDarkness.restore(_stillDarkness, _swayingHoles.coveredRegion());
    }
    if (QPainter* mask = _swayingHoles.redraw(toDevice, pixels)) {
      for (const LightArea* area : swaying) {
        hole(*mask, *area);
        _swayingHoles.setCoveredWorld(area->path.boundingRect());
      }
      _swayingHoles.close();
    }
    _frameDarkness.eraseWhere(_swayingHoles, _sightMask);
    cover = &_frameDarkness;
  }

  LayerColour colour{.flat = darknessColor};
  // `colour` keeps pointers to the lookup and the image, so both must outlive the layOver calls
  // below. Without a lookup the flat colour stays.
  std::optional<SmokeLookup> lookup;
  QImage driftImage;
  if (const QBrush* brush = drift(rect, viewport)) {
    driftImage = brush->textureImage();
    lookup = SmokeLookup::of(toDevice, rect, driftImage.size(), pixels);
    if (lookup) {
      colour.smoke = &driftImage;
      colour.lookup = &*lookup;
    }
  }
  const double opacity = darkness * (_inputs.gmSeesAll() ? gmPassAlpha : 1);
  // Kept for shades() and shadeAbove(), which darken pieces drawn later in the frame with the same
  // mask and opacity.
  _laid = {.darkness = cover, .opacity = opacity, .grey = nullptr, .toDevice = toDevice, .pixels = pixels};
  if (QImage* frame = ViewPass::directTarget(painter)) {
    // The picture below is read as the darkness is laid, when it is this frame's.
    const bool merged = below != nullptr && !below->laid && below->frame == frame;
    if (!merged) layBelow();
    layOver(*frame, *cover, opacity, colour, _inputs.fogHides(toDevice, pixels), merged ? below->picture : nullptr);
    // Marked as laid because the blend has just taken it in; laying it again would cover the
    // darkness.
    if (merged) below->laid = below->merged = true;
  } else if (layBelow(); _darkness.begin(painter)) {
    // The game master's share is left out here and applied when the layer is put on the frame, so
    // both branches end at the same opacity.
    layOver(_darkness.pixels(), *cover, darkness, colour);
    _darkness.end(painter, _inputs.gmSeesAll() ? gmPassAlpha : 1);
  }
}

// Takes the colour out of ground seen by darkvision and reached by no light area. It works on the
// frame's own pixels, so the picture below must be laid first.
void LightingLayer::greyPass(QPainter& painter, const SceneLighting& lighting, const std::vector<VisionEye>& eyes) {
  layBelow();
  SoftMaskKey key;
  for (const VisionEye& eye : eyes) {
    if (eye.blinded || !(eye.darkSight > 0)) continue;
    key.paths.push_back(eye.path);
    key.numbers.insert(key.numbers.end(), {eye.position.x(), eye.position.y(), eye.darkSight});
  }
  QImage* frame = ViewPass::frameImage(painter);
  if (key.paths.empty() || frame == nullptr) return;
  // Added after the empty test: lights alone grey nothing, but when they move the mask must be
  // redrawn.
  for (const LightArea& area : lighting.areas) key.paths.push_back(area.path);
  const QTransform toDevice = painter.deviceTransform();
  const QSize pixels = frame->size();
  if (!_grey.holds(key, toDevice, pixels)) {
    QPainter* mask = _grey.begin(toDevice, pixels, 0, key);
    if (mask == nullptr) return;
    for (const VisionEye& eye : eyes) {
      if (eye.blinded || !(eye.darkSight > 0)) continue;
      mask->save();
      mask->setClipPath(eye.path, Qt::IntersectClip);
      const QPainterPath disc = lightingDisc(eye.position, eye.darkSight);
      mask->fillPath(disc, Qt::white);
      mask->restore();
      _grey.setCoveredWorld(disc.boundingRect());
    }
    // Lit ground keeps its colour, in the dim part of a light as much as in the bright.
    mask->setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (const LightArea& area : lighting.areas) mask->fillPath(area.path, Qt::white);
    _grey.close();
  }
  desaturateUnder(*frame, _grey);
  if (_laid.darkness != nullptr && _laid.pixels == pixels) _laid.grey = &_grey;
}

// The masks are in device pixels, so they fit only a piece drawn with the same transform and frame
// size.
bool LightingLayer::shades(const QTransform& toDevice, QSize pixels) const {
  return _laid.darkness != nullptr && _laid.toDevice == toDevice && _laid.pixels == pixels;
}

// Gives a piece the grey and the darkness the frame got, but in the flat darkness colour, without
// the smoke.
void LightingLayer::shadeAbove(QImage& piece, QPoint at) const {
  if (_laid.darkness == nullptr) return;
  if (_laid.grey != nullptr) desaturateUnder(piece, *_laid.grey, at);
  shadeAtop(piece, at, *_laid.darkness, _laid.opacity, darknessColor);
}

void LightingLayer::tintPass(QPainter& painter, const std::vector<const LightArea*>& inSight,
                             const std::optional<QPainterPath>& sight) {
  layBelow();
  const double alpha = tintAlpha * (_inputs.gmSeesAll() ? gmTintShare : 1);
  // The sight clip costs as much as the tints: none without a coloured light.
  if (std::none_of(inSight.begin(), inSight.end(),
                   [](const LightArea* area) { return area->glow.color().has_value(); })) {
    return;
  }
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setCompositionMode(QPainter::CompositionMode_SoftLight);
  withSight(painter, sight, [&] {
    for (const LightArea* area : inSight) {
      const tabletop::Glow& glow = area->glow;
      if (!glow.color() || !(glow.outer() > 0)) continue;
      // The mask drops the top byte, so the tint's strength comes only from the alphas below: were
      // `alpha` 0.5, it would be 0.5 at the centre, 0.3 halfway and 0 at the edge.
      QColor colour = QColor::fromRgb(*glow.color() & 0xFFFFFF);
      QRadialGradient tint(QPointF(glow.centre().x(), glow.centre().y()), glow.outer() * swayOf(glow));
      for (const auto& [stop, share] : {std::pair{0.0, 1.0}, {0.5, 0.6}, {1.0, 0.0}}) {
        colour.setAlphaF(static_cast<float>(alpha * share));
        tint.setColorAt(stop, colour);
      }
      painter.fillPath(area->path, tint);
    }
  });
  painter.restore();
}

// Shrouds are painted on a layer of their own because piercing sight erases from them; done on the
// frame, that would erase the map as well.
void LightingLayer::shroudPass(QPainter& painter, const tabletop::WorldRect& rect, const SceneLighting& lighting,
                               const std::vector<VisionEye>& eyes, QSizeF viewport) {
  layBelow();
  QPainter* layer = _shroud.begin(painter);
  if (layer == nullptr) return;
  layer->setPen(Qt::NoPen);
  const QBrush* brush = drift(rect, viewport);
  // The flat colour carries shroudAlpha itself while the smoke brush needs it as painter opacity.
  // It goes back to 1 before the erasing, which would otherwise leave part of the shroud.
  if (brush != nullptr) layer->setOpacity(shroudAlpha);
  for (const tabletop::Shroud& shroud : lighting.shrouds) {
    const QPainterPath disc = lightingDisc(shroud.centre(), shroud.radius());
    layer->fillPath(disc, brush != nullptr ? *brush : QBrush(lightingDarkness(shroudAlpha)));
  }
  layer->setOpacity(1);
  layer->setCompositionMode(QPainter::CompositionMode_DestinationOut);
  for (const VisionEye& eye : eyes) {
    // Only `pierce` decides here; blinded eyes are not left out as they are in the other passes.
    if (!(eye.pierce > 0)) continue;
    layer->save();
    layer->setClipPath(eye.path, Qt::IntersectClip);
    layer->fillPath(lightingDisc(eye.position, eye.pierce), Qt::white);
    layer->restore();
  }
  _shroud.end(painter, _inputs.gmSeesAll() ? gmPassAlpha : 1);
}

void LightingLayer::onRemove() {
  // The brush goes first because it shares the smoke picture's pixels.
  _driftBrush.reset();
  if (_driftSmoke) _driftSmoke->dispose();
  _driftSmoke.reset();
  _frameProgram.reset();
  _darkness.dispose();
  _stillDarkness.dispose();
  _sightMask.dispose();
  _swayingHoles.dispose();
  _frameDarkness.dispose();
  _grey.dispose();
  _shroud.dispose();
}

FeltLayer::FeltLayer(const TabletopCamera& camera, std::function<std::vector<tabletop::TokenModel>()> feltTokens,
                     std::function<double()> cellSize)
    : _camera(camera), _feltTokens(std::move(feltTokens)), _cellSize(std::move(cellSize)) {
  setPriority(priorityInFog);
}

void FeltLayer::render(QPainter& painter) {
  const std::vector<tabletop::TokenModel> felt = _feltTokens();
  if (felt.empty()) return;
  const double zoom = _camera.state().zoom();
  const double cell = _cellSize();
  QColor faint = QColor::fromRgba(ringColor);
  faint.setAlphaF(0.45f);
  // Widths are divided by the zoom because the painter draws in world units; the rings keep their
  // thickness and their gap of 5 on screen at any zoom.
  QPen solid(QColor::fromRgba(ringColor), 1.5 / zoom);
  QPen light(faint, 1 / zoom);
  painter.save();
  painter.setBrush(Qt::NoBrush);
  for (const tabletop::TokenModel& token : felt) {
    // Four fifths of half the longer side: a token 2 by 1 with cells of 70 gets a radius of 56.
    const double r = std::max(token.width(), token.height()) * cell / 2 * 0.8;
    const QPointF centre(token.position().x(), token.position().y());
    painter.setPen(solid);
    painter.drawEllipse(centre, r, r);
    painter.setPen(light);
    painter.drawEllipse(centre, r + 5 / zoom, r + 5 / zoom);
  }
  painter.restore();
}

}  // namespace app
