/*
 * Builds each easing curve as a single Bézier segment from (0, 0) to (1, 1), once, on first use,
 * and evaluates it for a progress clamped to 0..1.
 */
#include "vtt_app/ui/curves.h"

#include <QPointF>
#include <algorithm>

namespace app::curves {

namespace {

QEasingCurve cubic(QPointF c1, QPointF c2) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
  return curve;
}

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

}  // namespace

const QEasingCurve& easeOutCubicCurve() {
  static const QEasingCurve curve = cubic({0.215, 0.61}, {0.355, 1.0});
  return curve;
}

const QEasingCurve& easeInCubicCurve() {
  static const QEasingCurve curve = cubic({0.55, 0.055}, {0.675, 0.19});
  return curve;
}

double easeOutCubic(double t) { return easeOutCubicCurve().valueForProgress(clamp01(t)); }

double easeInCubic(double t) { return easeInCubicCurve().valueForProgress(clamp01(t)); }

double ease(double t) {
  static const QEasingCurve curve = cubic({0.25, 0.1}, {0.25, 1.0});
  return curve.valueForProgress(clamp01(t));
}

double easeInOut(double t) {
  static const QEasingCurve curve = cubic({0.42, 0.0}, {0.58, 1.0});
  return curve.valueForProgress(clamp01(t));
}

// Testing both ends first means that begin equal to end acts as a step and does not divide by
// zero. For t = 0.4 in 0.2..0.6 the curve is given 0.2 / 0.4 = 0.5.
double interval(double t, double begin, double end, double (*curve)(double)) {
  if (t <= begin) return 0.0;
  if (t >= end) return 1.0;
  return curve((t - begin) / (end - begin));
}

}  // namespace app::curves
