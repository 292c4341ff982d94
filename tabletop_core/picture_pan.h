#pragma once
// Keeps a picture shown on every player's table from being panned out of view.

namespace tabletop {

class PicturePan {
 public:
  PicturePan() = delete;

  // The allowed pan offset from the picture's resting centre along one axis. `view` is the view's extent,
  // `rest` the resting centre, `wanted` the asked-for offset, `box` the extent the unzoomed picture is
  // fitted in and `extent` the picture's extent at the current zoom. A picture larger than the view always
  // covers it; one that fits ignores the wanted offset and drifts from its rest toward the view's middle as
  // it grows from its box to the view's size.
  static double clamp(double view, double rest, double wanted, double box, double extent);
};

}  // namespace tabletop
