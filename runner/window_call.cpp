#include "runner/window_call.h"

namespace runner {

WindowCall windowCallNamed(std::string_view method) {
  if (method == "enterFullScreen") return WindowCall::enterFullScreen;
  if (method == "exitFullScreen") return WindowCall::exitFullScreen;
  if (method == "toggleFullScreen") return WindowCall::toggleFullScreen;
  if (method == "isFullScreen") return WindowCall::isFullScreen;
  return WindowCall::notImplemented;
}

}  // namespace runner
