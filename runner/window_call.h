#pragma once
// What a call on the window channel "vtt/window" does and answers, read from its method name alone (exact
// bytes, case-sensitive). Plain C++, so the Qt window and the Win32 window of the cross build answer alike.
//
//   switch (windowCallNamed(method)) {
//     case WindowCall::isFullScreen: return success(fullScreen);
//     ...
//   }
#include <string_view>

namespace runner {

enum class WindowCall { enterFullScreen, exitFullScreen, toggleFullScreen, isFullScreen, notImplemented };

WindowCall windowCallNamed(std::string_view method);

}  // namespace runner
