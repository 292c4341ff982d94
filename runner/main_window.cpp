#include "runner/main_window.h"

#include <QIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/windows/windows_shell.h"
#include "runner/window_call.h"

namespace runner {

MainWindow::MainWindow(platform::Messenger& messenger, QWidget* parent)
    : QWidget(parent), _channel(messenger.channel(windowChannelName)) {
  setWindowTitle(QStringLiteral("Brindlemoor"));
  setWindowIcon(QIcon(QStringLiteral(":/runner/brindlemoor.ico")));
  move(initialOrigin);
  resize(initialSize);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setContent(new QWidget());
  _channel->setHandler([this](const platform::MethodCall& call) { return handleWindowCall(call); });
}

MainWindow::~MainWindow() { _channel->setHandler({}); }

void MainWindow::setContent(QWidget* content) {
  if (_content == content) return;
  delete _content;
  _content = content;
  if (content) layout()->addWidget(content);
}

void MainWindow::showAfterFirstFrame() {
  QTimer::singleShot(0, this, [this] {
    if (_content) _content->ensurePolished();
    layout()->activate();
    show();
    applyTitleBarTheme();
    if (_content) _content->setFocus(Qt::ActiveWindowFocusReason);
  });
}

void MainWindow::setFullScreen(bool on) {
  if (on == _fullScreen) return;
  if (on) {
    _savedState = windowState();
    _savedGeometry = geometry();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
  } else {
    setWindowState(_savedState);
    if (!(_savedState & (Qt::WindowMaximized | Qt::WindowFullScreen))) setGeometry(_savedGeometry);
  }
  _fullScreen = on;
}

platform::MethodReply MainWindow::handleWindowCall(const platform::MethodCall& call) {
  switch (windowCallNamed(call.method.toStdString())) {
    case WindowCall::enterFullScreen:
      setFullScreen(true);
      return platform::MethodReply::success();
    case WindowCall::exitFullScreen:
      setFullScreen(false);
      return platform::MethodReply::success();
    case WindowCall::toggleFullScreen:
      setFullScreen(!_fullScreen);
      return platform::MethodReply::success();
    case WindowCall::isFullScreen:
      return platform::MethodReply::success(_fullScreen);
    case WindowCall::notImplemented:
      break;
  }
  return platform::MethodReply::notImplemented();
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  if (platform::windows::isThemeChangeMessage(message)) applyTitleBarTheme();
  return QWidget::nativeEvent(eventType, message, result);
}

void MainWindow::applyTitleBarTheme() { platform::windows::applyTitleBarTheme(static_cast<std::uintptr_t>(winId())); }

}  // namespace runner
