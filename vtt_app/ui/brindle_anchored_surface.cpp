/*
 * Runs the life of a menu surface tied to an anchor widget: building it, putting it in the
 * overlay, animating it and removing it. open() and close() drive one value between 0 and 1
 * through runMotion(), and hideSurface() ends the close once that value is back at 0. _surface is
 * null while nothing is shown; _closing marks a surface that is still on screen but on its way
 * out, which open() can turn round.
 */
#include "vtt_app/ui/brindle_anchored_surface.h"

#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

BrindleAnchoredSurface::BrindleAnchoredSurface(QWidget* anchor, const BrindleMenuStyle& style)
    : QObject(anchor), _anchor(anchor), _style(style) {
  _moves = new BrindleClosesWhenMoved(this, [this] { close(); });
  _motion = new QVariantAnimation(this);
  connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    _value = value.toDouble();
    if (_surface) _surface->setMotion(_value, _closing);
  });
  connect(_motion, &QVariantAnimation::finished, this, [this] {
    // An opening run finishes here too, at 1, and must leave the surface in place.
    if (_closing && _value <= 0) hideSurface();
  });
}

BrindleAnchoredSurface::~BrindleAnchoredSurface() {
  // Removes the surface directly, not through hideSurface(), so hidden() and openChanged do not
  // run during destruction.
  if (!_surface) return;
  if (Overlay* overlay = Overlay::of(_surface)) {
    overlay->remove(_surface);
  } else {
    _surface->deleteLater();
  }
}

void BrindleAnchoredSurface::open() {
  if (_surface && !_closing) return;
  // A surface still closing is reversed from its current value; openChanged(true) is not repeated,
  // since false was not yet emitted.
  if (_surface) {
    _closing = false;
    runMotion(1);
    return;
  }
  Overlay* overlay = _anchor ? Overlay::of(_anchor) : nullptr;
  if (!overlay) return;
  // Read once per opening, so the same surface also closes by this choice.
  _reduced = BrindleMotion::reduced(_anchor);
  BrindleMenuSurface* surface = buildSurface(*overlay);
  if (!surface) return;
  _surface = surface;
  _value = 0;
  _closing = false;
  _surface->setMotion(0, false);
  overlay->insert(_surface, OverlayEntry{.tapRegion = {_anchor},
                                         .onOutsidePress = [this] { close(); },
                                         .onEscape =
                                             [this] {
                                               close();
                                               return true;
                                             }});
  _surface->show();
  _moves->watch(_anchor);
  emit openChanged(true);
  shown();
  runMotion(1);
}

void BrindleAnchoredSurface::close() {
  if (!_surface || _closing) return;
  _closing = true;
  closing();
  // Without a visible anchor the surface goes at once, with no closing motion.
  if (!_anchor || !_anchor->isVisible()) {
    _motion->stop();
    hideSurface();
    return;
  }
  runMotion(0);
}

void BrindleAnchoredSurface::toggle() {
  if (!_surface || _closing) {
    open();
  } else {
    close();
  }
}

void BrindleAnchoredSurface::runMotion(double target) {
  _motion->stop();
  if (_reduced) {
    _value = target;
    if (_surface) _surface->setMotion(_value, _closing);
    if (target <= 0) hideSurface();
    return;
  }
  const int full = target > _value ? _style.openDuration : _style.closeDuration;
  _motion->setStartValue(_value);
  _motion->setEndValue(target);
  // The duration shrinks with the distance left: closing from 0.25 with a full duration of 200
  // takes 50. The floor of 1 covers a distance of zero.
  _motion->setDuration(std::max(1, static_cast<int>(std::lround(full * std::abs(target - _value)))));
  _motion->start();
}

void BrindleAnchoredSurface::hideSurface() {
  if (!_surface) return;
  BrindleMenuSurface* surface = _surface;
  // The state is reset first, so code run by hidden() or openChanged already finds the menu
  // closed, and a close() from there returns early.
  _surface = nullptr;
  _closing = false;
  _value = 0;
  _moves->watch(nullptr);
  hidden(*surface);
  if (Overlay* overlay = Overlay::of(surface)) {
    overlay->remove(surface);
  } else {
    surface->deleteLater();
  }
  emit openChanged(false);
}

}  // namespace app
