#pragma once
// The easing curves every animation of the app uses. `interval` maps the part a..b of an animation's
// progress onto a curve: 0 before a, 1 after b.
#include <QEasingCurve>

namespace app::curves {

// Cubic Bézier (0.215, 0.61), (0.355, 1.0).
double easeOutCubic(double t);
// Cubic Bézier (0.55, 0.055), (0.675, 0.19).
double easeInCubic(double t);
// Cubic Bézier (0.25, 0.1), (0.25, 1.0): the barrier fade of dialog routes.
double ease(double t);
// Cubic Bézier (0.42, 0), (0.58, 1.0): slow at both ends.
double easeInOut(double t);

const QEasingCurve& easeOutCubicCurve();
const QEasingCurve& easeInCubicCurve();

double interval(double t, double begin, double end, double (*curve)(double));

}  // namespace app::curves
