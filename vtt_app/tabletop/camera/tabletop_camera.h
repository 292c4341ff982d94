#pragma once
// The one camera of the live table over `CameraState`, and the only place where that state changes: every
// change is copied into the game's camera (so the layers draw through it) and told to the listeners. It
// adds the scene's bounds with an optional clamp to them, the insets that docked panels cover, a short
// eased glide toward a point, and, given the game, listeners told after the frame instead of in the middle
// of one.
//
//   TabletopCamera& camera = game.tabletopCamera();
//   platform::Subscription h = camera.listen([&] { toolbar.showZoom(camera.state().zoom()); });
//   camera.glideTo(token.position());  // moves over the next 0.4 s of frames
#include <functional>
#include <memory>
#include <optional>

#include "platform/game/game.h"
#include "platform/game/game_camera.h"
#include "platform/state/change_notice.h"
#include "tabletop_core/camera_state.h"

namespace app {

class TabletopCamera {
 public:
  // The factor of one zoom step of the keys, the commands and the tool bar.
  static constexpr double zoomStep = 1.25;
  static constexpr double glideSeconds = 0.4;
  // Logical pixels kept free around the scene by `fitScene`.
  static constexpr double fitPadding = 24;

  // `frames` is the game whose frames the camera must not notify in the middle of; without one listeners
  // are told at once.
  explicit TabletopCamera(platform::GameCamera& gameCamera, platform::Game* frames = nullptr);
  TabletopCamera(const TabletopCamera&) = delete;
  TabletopCamera& operator=(const TabletopCamera&) = delete;

  const tabletop::CameraState& state() const { return _state; }
  // The world point at the centre of the part of the viewport the insets leave uncovered.
  tabletop::WorldPoint viewCentre() const;

  const std::optional<tabletop::WorldRect>& sceneBounds() const { return _sceneBounds; }
  // Applies the clamp at once when it is on.
  void setSceneBounds(std::optional<tabletop::WorldRect> bounds);
  bool constrainToScene() const { return _constrainToScene; }
  // A change of the flag re-applies the state and notifies even when the camera did not move.
  void setConstrainToScene(bool constrain);
  const tabletop::ViewInsets& insets() const { return _insets; }
  // Notifies when a side differs; the camera does not move.
  void setInsets(const tabletop::ViewInsets& insets);

  // A glide in flight continues.
  void setViewportSize(const tabletop::ScreenSize& size);

  // The moves: each ends a glide in flight. The argument errors of `CameraState` pass through.
  void panBy(tabletop::ScreenOffset offset);
  void centerOn(tabletop::WorldPoint point);
  void zoomTo(double zoom, std::optional<tabletop::ScreenPoint> anchor = std::nullopt);
  void zoomAt(tabletop::ScreenPoint anchor, double factor);
  void zoomIn() { zoomTo(_state.zoom() * zoomStep); }
  void zoomOut() { zoomTo(_state.zoom() / zoomStep); }
  // The rectangle as large as fits inside the insets less `padding` logical pixels on each side.
  void fitBounds(const tabletop::WorldRect& bounds, double padding);
  // fitBounds(sceneBounds, 24); nothing without bounds.
  void fitScene();
  // Zoom 1, centred inside the insets on the scene's centre, or on world (0, 0) without bounds.
  void resetView();

  // Starts a glide toward where `centerOn(point)` would put the camera; it moves from the next frame on.
  void glideTo(tabletop::WorldPoint point);
  bool isGliding() const { return _glide.has_value(); }
  // Called once per game frame: moves a glide in flight, ease-out cubic over 0.4 s of frame time.
  void advance(double dt);

  // No listener is told anything afterwards, not even a notification deferred to after the frame.
  void dispose();
  bool isDisposed() const { return _disposed; }

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

 private:
  struct Glide {
    double elapsed;
    tabletop::WorldPoint from;
    tabletop::WorldPoint to;
  };

  void move(const tabletop::CameraState& next);
  void apply(const tabletop::CameraState& next);
  void notify();
  void notifyNow();

  platform::GameCamera& _gameCamera;
  platform::Game* _frames;
  tabletop::CameraState _state;
  std::optional<tabletop::WorldRect> _sceneBounds;
  bool _constrainToScene = false;
  tabletop::ViewInsets _insets = tabletop::ViewInsets::zero;
  std::optional<Glide> _glide;
  bool _notifyPending = false;
  bool _disposed = false;
  // Lets a deferred notification find out that the camera is gone.
  std::shared_ptr<TabletopCamera*> _self = std::make_shared<TabletopCamera*>(this);
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
