#pragma once
// The program's one top-level window: "Brindlemoor" at (10, 10), 1280 × 720 logical pixels (Qt scales them
// by the monitor's DPI and follows it when the window moves), hidden until the app has laid out its first
// frame. It holds the app's content in its one slot, gives its title bar the user's app theme, answers the
// window channel "vtt/window" and goes in and out of full screen, restoring the earlier placement
// (maximised included) when it leaves.
//
//   runner::MainWindow window(platform::Messenger::shared());
//   window.setContent(std::move(root));   // the start-up's root view
//   window.showAfterFirstFrame();
#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

#include "platform/channel/method_channel.h"

namespace runner {

inline const QString windowChannelName = QStringLiteral("vtt/window");

class MainWindow final : public QWidget {
 public:
  static constexpr QPoint initialOrigin{10, 10};
  static constexpr QSize initialSize{1280, 720};

  explicit MainWindow(platform::Messenger& messenger, QWidget* parent = nullptr);
  // Drops the window channel's handler: calls after the window has gone are not implemented.
  ~MainWindow() override;

  // The app's content, filling the window; replaces (and deletes) the earlier content.
  void setContent(QWidget* content);
  QWidget* content() const { return _content; }

  // Shows the window once the event loop has run the content's first layout and polish.
  void showAfterFirstFrame();

  // Full screen on or off; asking for the state the window is in changes nothing.
  void setFullScreen(bool on);
  bool isFullScreenMode() const { return _fullScreen; }

  // The window channel's handler: the four methods by exact name, "not implemented" for any other.
  platform::MethodReply handleWindowCall(const platform::MethodCall& call);

 protected:
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void applyTitleBarTheme();

  std::shared_ptr<platform::MethodChannel> _channel;
  QPointer<QWidget> _content;
  bool _fullScreen = false;
  QRect _savedGeometry;
  Qt::WindowStates _savedState;
};

}  // namespace runner
