/*
 * Turns a dialog's options into the route's durations, page frames and barrier fade. The page
 * follows the options' builder or else the fade below, while the barrier keeps its own curve
 * either way.
 */
#include "vtt_app/ui/dialog_route.h"

#include <QWidget>

#include "vtt_app/ui/curves.h"

namespace app {

DialogRoute::DialogRoute(std::unique_ptr<QWidget> page, DialogRouteOptions options, RouteSettings settings)
    : Route(std::move(page), std::move(settings)), _options(std::move(options)) {}

int DialogRoute::reverseTransitionDuration(bool) const {
  // Zero counts as a real duration; the default of -1 with a duration of 180 gives 180.
  return _options.reverseDuration < 0 ? _options.duration : _options.reverseDuration;
}

TransitionFrame DialogRoute::frame(const TransitionState& state) const {
  return _options.transition ? _options.transition(state) : dialogFadeFrame(state);
}

double DialogRoute::barrierOpacity(const TransitionState& state) const { return curves::ease(state.t); }

TransitionFrame dialogFadeFrame(const TransitionState& state) {
  TransitionFrame frame;
  frame.opacity = state.reverse ? curves::easeInCubic(state.t) : curves::easeOutCubic(state.t);
  return frame;
}

}  // namespace app
