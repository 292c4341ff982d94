#pragma once
// The program's window on Win32 alone, for the cross build: a top-level window that registers its class
// once, is created hidden at the monitor's DPI, sizes and focuses one child over its client area, keeps
// the title bar in the user's app theme and follows DPI changes; and the main window over it, which holds
// a plain child in place of the app and answers the window channel "vtt/window" as the Qt window does
// (runner/window_call.h), going in and out of full screen on the Win32 calls themselves.
//
//   runner::win32::MainWindow window;
//   if (!window.create(L"Brindlemoor", {10, 10}, {1280, 720})) return 1;
//   window.setQuitOnClose(true);
//   window.show();
//   window.handleWindowCall("toggleFullScreen");
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace runner::win32 {

// The class name under which the program's window is registered.
inline constexpr const wchar_t* windowClassName = L"BrindlemoorWindow";

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, at `origin` and `size` in logical units scaled by the DPI of the monitor
  // nearest to `origin`; false when the window or what `onCreate` needs could not be made.
  bool create(const std::wstring& title, Point origin, Size size);
  // Shows the window normally; true when it was visible already.
  bool show();
  // Destroys the native window and, when no window object is left, unregisters the class.
  void destroy();

  // Makes `child` the one child filling the client area, with the keyboard focus.
  void setChildContent(HWND child);
  RECT clientArea() const;
  HWND handle() const { return _window; }
  // Whether destroying the window ends the message loop (the quit message with exit code 0).
  void setQuitOnClose(bool quit) { _quitOnClose = quit; }

 protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool onCreate() { return true; }
  virtual void onDestroy() {}

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  bool _quitOnClose = false;
  HWND _window = nullptr;
  HWND _child = nullptr;
};

// A window channel's reply: "not implemented", or a success with null or a boolean.
struct WindowReply {
  static constexpr WindowReply success(std::optional<bool> value = std::nullopt) { return {true, value}; }
  static constexpr WindowReply notImplemented() { return {false, std::nullopt}; }

  bool implemented = false;
  std::optional<bool> value;

  friend bool operator==(const WindowReply&, const WindowReply&) = default;
};

class MainWindow final : public Win32Window {
 public:
  ~MainWindow() override;

  // Full screen on or off: a borderless popup over the whole monitor, or the earlier style and placement
  // (maximised included). Asking for the state the window is in, or having no window, changes nothing.
  void setFullScreen(bool on);
  bool isFullScreen() const { return _fullScreen; }

  WindowReply handleWindowCall(std::string_view method);

  // The child that stands in for the app's view; it shows `text`.
  HWND content() const { return _content; }
  void setContentText(const std::wstring& text);

 protected:
  bool onCreate() override;
  void onDestroy() override;

 private:
  HWND _content = nullptr;
  bool _fullScreen = false;
  WINDOWPLACEMENT _savedPlacement{sizeof(WINDOWPLACEMENT), 0, 0, {}, {}, {}};
  LONG_PTR _savedStyle = 0;
};

}  // namespace runner::win32
