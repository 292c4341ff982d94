/*
 * Turns each request for a new view into a candidate `CameraState` and sends it down one path. The
 * moves go through `move`, which drops a glide in flight; a resize, new bounds, the clamp flag and
 * the steps of a glide call `apply` directly and so do not cancel it. `apply` clamps, compares,
 * stores and copies the state to the game's camera, in that order, and then `notify` tells the
 * listeners at once or, during a frame, once after it.
 */
#include "vtt_app/tabletop/camera/tabletop_camera.h"

#include <algorithm>
#include <cmath>

namespace app {

TabletopCamera::TabletopCamera(platform::GameCamera& gameCamera, platform::Game* frames)
    : _gameCamera(gameCamera), _frames(frames), _state(tabletop::WorldPoint::origin, 1, tabletop::ScreenSize::zero) {
  // `apply` skips a state equal to the current one, so the starting state has to be copied to the
  // game's camera here.
  _gameCamera.setPosition({_state.position().x(), _state.position().y()});
  _gameCamera.setZoom(_state.zoom());
}

tabletop::WorldPoint TabletopCamera::viewCentre() const {
  return _state.screenToWorld(_insets.centerIn(_state.viewportSize()));
}

void TabletopCamera::setSceneBounds(std::optional<tabletop::WorldRect> bounds) {
  _sceneBounds = bounds;
  apply(_state);
}

void TabletopCamera::setConstrainToScene(bool constrain) {
  if (constrain == _constrainToScene) return;
  _constrainToScene = constrain;
  const tabletop::CameraState before = _state;
  apply(_state);
  // A toolbar shows the flag, so it hears of the change even when the camera stayed.
  if (_state == before) notify();
}

void TabletopCamera::setInsets(const tabletop::ViewInsets& insets) {
  if (insets.left() == _insets.left() && insets.top() == _insets.top() && insets.right() == _insets.right() &&
      insets.bottom() == _insets.bottom()) {
    return;
  }
  _insets = insets;
  notify();
}

void TabletopCamera::setViewportSize(const tabletop::ScreenSize& size) { apply(_state.withViewportSize(size)); }

void TabletopCamera::panBy(tabletop::ScreenOffset offset) { move(_state.panBy(offset)); }

void TabletopCamera::centerOn(tabletop::WorldPoint point) { move(_state.centerOn(point, _insets)); }

void TabletopCamera::zoomTo(double zoom, std::optional<tabletop::ScreenPoint> anchor) {
  move(_state.zoomTo(zoom, anchor));
}

void TabletopCamera::zoomAt(tabletop::ScreenPoint anchor, double factor) { move(_state.zoomAt(anchor, factor)); }

void TabletopCamera::fitBounds(const tabletop::WorldRect& bounds, double padding) {
  move(_state.fitBounds(bounds, _insets, padding));
}

void TabletopCamera::fitScene() {
  if (_sceneBounds) fitBounds(*_sceneBounds, fitPadding);
}

void TabletopCamera::resetView() {
  const tabletop::WorldPoint target = _sceneBounds ? _sceneBounds->center() : tabletop::WorldPoint::origin;
  move(_state.zoomTo(1).centerOn(target, _insets));
}

// The end point is worked out once, with the insets of this moment; insets set later do not shift
// it. A second call replaces the glide and starts again from wherever the camera is.
void TabletopCamera::glideTo(tabletop::WorldPoint point) {
  _glide = Glide{0, _state.position(), _state.centerOn(point, _insets).position()};
}

void TabletopCamera::advance(double dt) {
  if (!_glide) return;
  // A copy, because the reset below empties `_glide` while `from` and `to` are still needed.
  const Glide glide = *_glide;
  const double elapsed = glide.elapsed + dt;
  const double t = std::min(elapsed / glideSeconds, 1.0);
  // After 0.1 s t is 0.25 and k = 1 - 0.75³ = 0.578, so over half of the way is covered in the
  // first quarter of the time.
  const double k = 1 - std::pow(1 - t, 3);
  if (t >= 1) {
    _glide.reset();
  } else {
    _glide->elapsed = elapsed;
  }
  // At the last step k is exactly 1, so the camera lands on `to` whatever the frame times were.
  const tabletop::WorldPoint at = t >= 1 ? glide.to
                                         : tabletop::WorldPoint(glide.from.x() + (glide.to.x() - glide.from.x()) * k,
                                                                glide.from.y() + (glide.to.y() - glide.from.y()) * k);
  // `apply` and not `move`, which would end the glide at its first step. The insets are left out
  // because `glideTo` already counted them in `to`; using them here would shift the view twice.
  apply(_state.centerOn(at));
}

void TabletopCamera::dispose() {
  _disposed = true;
  _glide.reset();
}

platform::Subscription TabletopCamera::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

void TabletopCamera::move(const tabletop::CameraState& next) {
  _glide.reset();
  apply(next);
}

void TabletopCamera::apply(const tabletop::CameraState& next) {
  const tabletop::CameraState clamped = _constrainToScene && _sceneBounds ? next.constrainedTo(*_sceneBounds) : next;
  // Compared after the clamp, so a pan against the scene's edge that ends where it began tells
  // nobody.
  if (clamped == _state) return;
  _state = clamped;
  _gameCamera.setPosition({_state.position().x(), _state.position().y()});
  _gameCamera.setZoom(_state.zoom());
  notify();
}

void TabletopCamera::notify() {
  if (_disposed) return;
  if (_frames == nullptr || !_frames->isInFrame()) {
    notifyNow();
    return;
  }
  // Listeners may lay out widgets, which must not happen while the frame updates and paints: several
  // changes within one frame give one notification after it.
  if (_notifyPending) return;
  _notifyPending = true;
  _frames->addPostFrameCallback([self = std::weak_ptr<TabletopCamera*>(_self)] {
    const std::shared_ptr<TabletopCamera*> camera = self.lock();
    if (!camera) return;
    (*camera)->_notifyPending = false;
    (*camera)->notifyNow();
  });
}

void TabletopCamera::notifyNow() {
  if (!_disposed) _listeners.notify();
}

}  // namespace app
