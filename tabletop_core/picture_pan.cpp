#include "tabletop_core/picture_pan.h"

#include <algorithm>

namespace tabletop {

double PicturePan::clamp(double view, double rest, double wanted, double box, double extent) {
  // Half a pixel of slack, so a picture that is as large as the view up to rounding counts as fitting.
  if (extent > view + 0.5) return std::clamp(rest + wanted, view - extent / 2, extent / 2) - rest;
  const double t = view - box > 0 ? std::clamp((extent - box) / (view - box), 0.0, 1.0) : 1.0;
  const double centre = rest + (view / 2 - rest) * t;
  const double a = extent / 2;
  const double b = view - extent / 2;
  return std::clamp(centre, std::min(a, b), std::max(a, b)) - rest;
}

}  // namespace tabletop
