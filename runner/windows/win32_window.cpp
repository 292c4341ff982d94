#include "runner/windows/win32_window.h"

// windows.h (through win32_window.h) first: shellscalingapi.h needs its types.
#include <shellscalingapi.h>

#include "platform/windows/windows_shell.h"
#include "runner/window_call.h"

namespace runner::win32 {

namespace {

int liveWindows = 0;
bool classRegistered = false;

// The icon group of the executable's resources.
constexpr int iconResource = 101;

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

bool registerWindowClass(WNDPROC procedure) {
  if (classRegistered) return true;
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance();
  windowClass.hIcon = LoadIconW(instance(), MAKEINTRESOURCEW(iconResource));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = windowClassName;
  classRegistered = RegisterClassW(&windowClass) != 0;
  return classRegistered;
}

void unregisterWindowClass() {
  if (!classRegistered) return;
  UnregisterClassW(windowClassName, instance());
  classRegistered = false;
}

double scaleAt(Point origin) {
  const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  UINT dpiX = 0;
  UINT dpiY = 0;
  if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0) return 1.0;
  return dpiX / 96.0;
}

// Looked up at run time: older systems have no such call.
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryW(L"User32.dll");
  if (!user32) return;
  using Enable = BOOL(WINAPI*)(HWND);
  if (auto enable =
          reinterpret_cast<Enable>(reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")))) {
    enable(window);
  }
  FreeLibrary(user32);
}

void applyTitleBarTheme(HWND window) {
  platform::windows::applyTitleBarTheme(reinterpret_cast<std::uintptr_t>(window));
}

}  // namespace

Win32Window::Win32Window() { ++liveWindows; }

Win32Window::~Win32Window() {
  --liveWindows;
  destroy();
}

bool Win32Window::create(const std::wstring& title, Point origin, Size size) {
  destroy();
  if (!registerWindowClass(windowProcedure)) return false;
  const double scale = scaleAt(origin);
  const HWND window =
      CreateWindowExW(0, windowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, static_cast<int>(origin.x * scale),
                      static_cast<int>(origin.y * scale), static_cast<int>(size.width * scale),
                      static_cast<int>(size.height * scale), nullptr, nullptr, instance(), this);
  if (!window) return false;
  applyTitleBarTheme(window);
  return onCreate();
}

bool Win32Window::show() { return ShowWindow(_window, SW_SHOWNORMAL) != 0; }

void Win32Window::destroy() {
  onDestroy();
  if (_window) {
    // Forgotten first: the WM_DESTROY this sends must not destroy it again.
    const HWND window = _window;
    _window = nullptr;
    DestroyWindow(window);
  }
  if (liveWindows == 0) unregisterWindowClass();
}

void Win32Window::setChildContent(HWND child) {
  _child = child;
  SetParent(child, _window);
  const RECT frame = clientArea();
  MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  SetFocus(child);
}

RECT Win32Window::clientArea() const {
  RECT frame{};
  GetClientRect(_window, &frame);
  return frame;
}

LRESULT CALLBACK Win32Window::windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    self->_window = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    return self->handleMessage(window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_DESTROY:
      // The native window is going already; the object lets go of it and of the class, and the messages
      // still to come (WM_NCDESTROY) no longer reach an object that may be gone by then.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      _window = nullptr;
      destroy();
      if (_quitOnClose) PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (_child) {
        const RECT frame = clientArea();
        MoveWindow(_child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    case WM_ACTIVATE:
      if (_child) SetFocus(_child);
      return 0;
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DWMCOLORIZATIONCOLORCHANGED:
      applyTitleBarTheme(window);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

MainWindow::~MainWindow() {
  // The base destructor's destroy() would no longer reach this class's onDestroy.
  destroy();
}

bool MainWindow::onCreate() {
  if (!Win32Window::onCreate()) return false;
  const RECT frame = clientArea();
  _content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_CENTER, 0, 0, frame.right - frame.left,
                             frame.bottom - frame.top, handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!_content) return false;
  setChildContent(_content);
  return true;
}

void MainWindow::onDestroy() { _content = nullptr; }

void MainWindow::setContentText(const std::wstring& text) {
  if (_content) SetWindowTextW(_content, text.c_str());
}

void MainWindow::setFullScreen(bool on) {
  const HWND window = handle();
  if (!window || on == _fullScreen) return;
  if (on) {
    _savedStyle = GetWindowLongPtrW(window, GWL_STYLE);
    GetWindowPlacement(window, &_savedPlacement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    SetWindowLongPtrW(window, GWL_STYLE, (_savedStyle & ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW)) | WS_POPUP);
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(window, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  } else {
    SetWindowLongPtrW(window, GWL_STYLE, _savedStyle);
    SetWindowPlacement(window, &_savedPlacement);
    // Only makes the restored frame take effect.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
  }
  _fullScreen = on;
}

WindowReply MainWindow::handleWindowCall(std::string_view method) {
  switch (windowCallNamed(method)) {
    case WindowCall::enterFullScreen:
      setFullScreen(true);
      return WindowReply::success();
    case WindowCall::exitFullScreen:
      setFullScreen(false);
      return WindowReply::success();
    case WindowCall::toggleFullScreen:
      setFullScreen(!_fullScreen);
      return WindowReply::success();
    case WindowCall::isFullScreen:
      return WindowReply::success(_fullScreen);
    case WindowCall::notImplemented:
      break;
  }
  return WindowReply::notImplemented();
}

}  // namespace runner::win32
