#pragma once
// Whether the camera's zoom and pixel phase held since the previous frame's update. Cached pictures stand in
// only then: a zoom or a glide by fractions of a pixel would make every picture again each frame. Kept between
// updates, so every paint of one frame draws the same way.
#include <cstdint>
#include <optional>
#include <tuple>

#include "tabletop_core/camera_state.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

namespace app {

class CameraHold {
 public:
  void update(const tabletop::CameraState& camera) {
    const std::tuple view{camera.zoom(), TokenStampCache::pixelPhase(camera.position().x() * camera.zoom()).phase,
                          TokenStampCache::pixelPhase(camera.position().y() * camera.zoom()).phase};
    _held = _last == view;
    _last = view;
  }
  bool held() const { return _held; }

 private:
  std::optional<std::tuple<double, std::uint8_t, std::uint8_t>> _last;
  bool _held = false;
};

}  // namespace app
