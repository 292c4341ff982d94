/*
 * Gives a page change its length and frames from the kind fixed at construction; under reduced
 * motion the kind no longer affects the length, so descend's 560 ms becomes 120.
 */
#include "vtt_app/ui/brindle_route.h"

#include <QWidget>

namespace app {

BrindleRoute::BrindleRoute(std::unique_ptr<QWidget> page, RouteSettings settings, BrindleTransition transition)
    : Route(std::move(page), std::move(settings)), _transition(transition) {}

int BrindleRoute::durationOf(BrindleTransition transition, bool reduced) {
  if (reduced) return 120;
  return transition == BrindleTransition::descend ? 560 : 340;
}

TransitionFrame BrindleRoute::frame(const TransitionState& state) const {
  return brindleTransitionFrame(_transition, state.reduced, state.t);
}

}  // namespace app
