// A check of the program's Win32 window and its window channel, built by the cross build
// (scripts/cross-windows) and run under wine and Xvfb by scripts/check-windows. It opens the window as the
// program does, drives the channel's methods and checks what each does to the window, prints every case
// that fails, then keeps the window up, showing the replies it got, until the window is closed; it then
// exits 0 when every case held. "win32_window_check.exe --close" closes the window from another process.
#include <windows.h>
// windows.h first: shellscalingapi.h needs its types.
#include <shellscalingapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "runner/windows/win32_check.h"
#include "runner/windows/win32_window.h"

namespace win32 = runner::win32;
using win32::expect;

namespace {

constexpr win32::Point origin{10, 10};
constexpr win32::Size size{1280, 720};

bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string text(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) + " x " +
         std::to_string(r.bottom - r.top);
}

RECT frameOf(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  return frame;
}

// The rectangle of the content child, in its parent's client coordinates.
RECT contentFrame(const win32::MainWindow& window) {
  RECT frame = frameOf(window.content());
  MapWindowPoints(HWND_DESKTOP, window.handle(), reinterpret_cast<POINT*>(&frame), 2);
  return frame;
}

RECT monitorOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcMonitor;
}

// The window's frame on creation: origin and size scaled by the monitor's DPI, truncated to whole pixels.
RECT expectedFrame() {
  UINT dpiX = 96;
  UINT dpiY = 96;
  if (FAILED(GetDpiForMonitor(MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST), MDT_EFFECTIVE_DPI,
                              &dpiX, &dpiY))) {
    dpiX = 96;
  }
  const double scale = dpiX / 96.0;
  const int left = static_cast<int>(origin.x * scale);
  const int top = static_cast<int>(origin.y * scale);
  return RECT{left, top, left + static_cast<int>(size.width * scale), top + static_cast<int>(size.height * scale)};
}

std::wstring widen(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                        static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(units > 0 ? units : 0));
  return wide;
}

std::string replyText(const win32::WindowReply& reply) {
  if (!reply.implemented) return "not implemented";
  if (!reply.value) return "null";
  return *reply.value ? "true" : "false";
}

class ChannelCheck {
 public:
  explicit ChannelCheck(win32::MainWindow& window) : _window(window) {}

  // Sends `method` and checks its reply; the call and its reply join the transcript that the window shows.
  void call(const char* method, win32::WindowReply expected) {
    const win32::WindowReply reply = _window.handleWindowCall(method);
    expect(reply == expected,
           std::string("\"") + method + "\" replies " + replyText(expected) + ", not " + replyText(reply));
    _transcript += std::string("\"") + method + "\"  \xe2\x86\x92  " + replyText(reply) + "\n";
  }

  const std::string& transcript() const { return _transcript; }

 private:
  win32::MainWindow& _window;
  std::string _transcript;
};

constexpr win32::WindowReply null = win32::WindowReply::success();
constexpr win32::WindowReply yes = win32::WindowReply::success(true);
constexpr win32::WindowReply no = win32::WindowReply::success(false);
constexpr win32::WindowReply notImplemented = win32::WindowReply::notImplemented();

void checkFullScreen(const win32::MainWindow& window, const RECT& placed, LONG_PTR placedStyle, const char* after) {
  const std::string when = std::string(" after ") + after;
  if (window.isFullScreen()) {
    const LONG_PTR style = GetWindowLongPtrW(window.handle(), GWL_STYLE);
    expect((style & WS_POPUP) && !(style & WS_CAPTION) && !(style & WS_THICKFRAME),
           "a full-screen window is a popup without a frame" + when);
    expect(frameOf(window.handle()) == monitorOf(window.handle()),
           "a full-screen window covers the monitor" + when + ": " + text(frameOf(window.handle())));
  } else {
    expect(GetWindowLongPtrW(window.handle(), GWL_STYLE) == placedStyle, "the window's style is back" + when);
    expect(frameOf(window.handle()) == placed,
           "the window is back at " + text(placed) + when + ", not " + text(frameOf(window.handle())));
  }
  expect(contentFrame(window) == window.clientArea(), "the content covers the client area" + when);
}

int closeRunningWindow() {
  const HWND window = FindWindowW(win32::windowClassName, L"Brindlemoor");
  if (!window) {
    std::printf("win32 window: no window to close\n");
    return 1;
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--close") == 0) return closeRunningWindow();

  win32::MainWindow window;
  if (!window.create(L"Brindlemoor", origin, size)) {
    std::printf("FAILED: the window is created\nwin32 window: checks failed\n");
    return 1;
  }
  const HWND handle = window.handle();
  expect(!IsWindowVisible(handle), "the window is hidden until it is shown");
  const RECT placed = frameOf(handle);
  expect(placed == expectedFrame(), "the window is created at " + text(expectedFrame()) + ", not " + text(placed));
  std::printf("win32 window: created at %s\n", text(placed).c_str());
  wchar_t title[64] = {};
  GetWindowTextW(handle, title, 64);
  expect(std::wstring(title) == L"Brindlemoor", "the window's title is Brindlemoor");
  expect(GetClassLongPtrW(handle, GCLP_HICON) != 0, "the window class has the program's icon");
  expect(!window.show(), "showing reports a window that was hidden");
  expect(IsWindowVisible(handle) != 0, "the window is visible once shown");
  const LONG_PTR placedStyle = GetWindowLongPtrW(handle, GWL_STYLE);
  checkFullScreen(window, placed, placedStyle, "showing");

  ChannelCheck channel(window);
  channel.call("isFullScreen", no);
  channel.call("exitFullScreen", null);
  checkFullScreen(window, placed, placedStyle, "leaving full screen while not in it");
  channel.call("enterFullScreen", null);
  checkFullScreen(window, placed, placedStyle, "entering full screen");
  channel.call("enterFullScreen", null);
  checkFullScreen(window, placed, placedStyle, "entering full screen twice");
  channel.call("isFullScreen", yes);
  channel.call("exitFullScreen", null);
  checkFullScreen(window, placed, placedStyle, "leaving full screen");
  channel.call("toggleFullScreen", null);
  expect(window.isFullScreen(), "toggling enters full screen");
  checkFullScreen(window, placed, placedStyle, "toggling once");
  channel.call("toggleFullScreen", null);
  checkFullScreen(window, placed, placedStyle, "toggling twice");

  ShowWindow(handle, SW_MAXIMIZE);
  channel.call("enterFullScreen", null);
  channel.call("exitFullScreen", null);
  expect(IsZoomed(handle) != 0, "a maximised window is maximised again after full screen");
  ShowWindow(handle, SW_RESTORE);
  checkFullScreen(window, placed, placedStyle, "restoring the maximised window");

  for (const char* other : {"present", "ToggleFullScreen", "isfullscreen", ""}) channel.call(other, notImplemented);
  checkFullScreen(window, placed, placedStyle, "methods that are not implemented");

  const HFONT font = CreateFontW(-MulDiv(22, static_cast<int>(GetDpiForWindow(handle)), 96), 0, 0, 0, FW_NORMAL, FALSE,
                                 FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
  SendMessageW(window.content(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  window.setContentText(
      widen("\n\nBrindlemoor: the Win32 window and its channel \"vtt/window\"\n\n" + channel.transcript()));

  std::printf("%s\n", win32::checkFailures == 0 ? "win32 window: all checks hold" : "win32 window: checks failed");
  std::printf("win32 window: shown until closed\n");
  std::fflush(stdout);

  window.setQuitOnClose(true);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  expect(window.handle() == nullptr, "closing the window destroys it");
  DeleteObject(font);
  const int code = win32::checkFailures == 0 ? static_cast<int>(message.wParam) : 1;
  std::printf("win32 window: closed, exit code %d\n", code);
  return code;
}
