#pragma once
// The one camera of the live table over `CameraState`: every change is copied into the game's camera (so
// the layers draw through it) and told to the listeners. It also keeps the scene's bounds and the insets
// that docked panels cover. This is what the table's world and scene bridge need of it; the glide and the
// deferral of notifications to after a frame come with the camera controls.
#include <functional>
#include <optional>

#include "platform/game/game_camera.h"
#include "platform/state/listener_list.h"
#include "tabletop_core/camera_state.h"

namespace app {

class TabletopCamera {
 public:
  explicit TabletopCamera(platform::GameCamera& gameCamera);
  TabletopCamera(const TabletopCamera&) = delete;
  TabletopCamera& operator=(const TabletopCamera&) = delete;

  const tabletop::CameraState& state() const { return _state; }
  const std::optional<tabletop::WorldRect>& sceneBounds() const { return _sceneBounds; }
  void setSceneBounds(std::optional<tabletop::WorldRect> bounds);
  const tabletop::ViewInsets& insets() const { return _insets; }
  // Notifies when a side differs; the camera does not move.
  void setInsets(const tabletop::ViewInsets& insets);

  void setViewportSize(const tabletop::ScreenSize& size);
  void panBy(tabletop::ScreenOffset offset);
  void centerOn(tabletop::WorldPoint point);
  void zoomTo(double zoom, std::optional<tabletop::ScreenPoint> anchor = std::nullopt);
  // The rectangle as large as fits inside the insets less `padding` logical pixels on each side.
  void fitBounds(const tabletop::WorldRect& bounds, double padding);
  // fitBounds(sceneBounds, 24); nothing without bounds.
  void fitScene();
  // Called once per frame.
  void advance(double dt);
  void dispose();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

 private:
  void apply(const tabletop::CameraState& next);
  void notify();

  platform::GameCamera& _gameCamera;
  tabletop::CameraState _state;
  std::optional<tabletop::WorldRect> _sceneBounds;
  tabletop::ViewInsets _insets = tabletop::ViewInsets::zero;
  bool _disposed = false;
  mutable platform::ListenerList<bool> _listeners;
};

}  // namespace app
