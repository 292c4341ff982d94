#include "vtt_app/tabletop/camera/tabletop_camera.h"

namespace app {

TabletopCamera::TabletopCamera(platform::GameCamera& gameCamera)
    : _gameCamera(gameCamera), _state(tabletop::WorldPoint::origin, 1, tabletop::ScreenSize::zero) {
  _gameCamera.setPosition({_state.position().x(), _state.position().y()});
  _gameCamera.setZoom(_state.zoom());
}

void TabletopCamera::setSceneBounds(std::optional<tabletop::WorldRect> bounds) {
  _sceneBounds = bounds;
  apply(_state);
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

void TabletopCamera::panBy(tabletop::ScreenOffset offset) { apply(_state.panBy(offset)); }

void TabletopCamera::centerOn(tabletop::WorldPoint point) { apply(_state.centerOn(point, _insets)); }

void TabletopCamera::zoomTo(double zoom, std::optional<tabletop::ScreenPoint> anchor) {
  apply(_state.zoomTo(zoom, anchor));
}

void TabletopCamera::fitBounds(const tabletop::WorldRect& bounds, double padding) {
  apply(_state.fitBounds(bounds, _insets, padding));
}

void TabletopCamera::fitScene() {
  if (_sceneBounds) fitBounds(*_sceneBounds, 24);
}

void TabletopCamera::advance(double dt) { (void)dt; }

void TabletopCamera::dispose() { _disposed = true; }

platform::Subscription TabletopCamera::listen(std::function<void()> onChange) const {
  return _listeners.add([onChange = std::move(onChange)](const bool&) { onChange(); });
}

void TabletopCamera::apply(const tabletop::CameraState& next) {
  if (next == _state) return;
  _state = next;
  _gameCamera.setPosition({_state.position().x(), _state.position().y()});
  _gameCamera.setZoom(_state.zoom());
  notify();
}

void TabletopCamera::notify() {
  if (!_disposed) _listeners.notify(true);
}

}  // namespace app
