#pragma once
// The kit's page route: every full page of the app is pushed as one. It changes pages with the dip (every
// page) or the descend (entering the live table), or a plain 120 ms fade when motion is reduced.
#include <memory>

#include "vtt_app/ui/route.h"

namespace app {

class BrindleRoute : public Route {
  Q_OBJECT

 public:
  explicit BrindleRoute(std::unique_ptr<QWidget> page, RouteSettings settings = {},
                        BrindleTransition transition = BrindleTransition::dip);

  BrindleTransition transition() const { return _transition; }

  // Forward and backward alike.
  static int durationOf(BrindleTransition transition, bool reduced);

 protected:
  int transitionDuration(bool reduced) const override { return durationOf(_transition, reduced); }
  TransitionFrame frame(const TransitionState& state) const override;

 private:
  BrindleTransition _transition;
};

}  // namespace app
