#pragma once
// The app's side of the window channel "vtt/window": enter full screen at start, toggle it on F11, bring
// the window forward when a desktop notice is activated. The app keeps no full-screen state of its own
// and never asks for it. A runner that does not answer, or answers with an error or "not implemented",
// changes nothing and is not an error; none of the callers waits.
//
//   platform::detach(container.read(windowModeProvider).toggle(), "Toggling full screen", sink);
#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <memory>

#include "platform/channel/method_channel.h"
#include "platform/state/provider.h"

namespace app {

class WindowMode {
 public:
  explicit WindowMode(std::shared_ptr<platform::MethodChannel> channel) : _channel(std::move(channel)) {}

  // The process's window channel.
  static WindowMode shared();

  QCoro::Task<void> enterFullScreen() const;
  QCoro::Task<void> toggle() const;
  // The runner does not implement it, so it changes nothing; it is sent all the same.
  QCoro::Task<void> present() const;

 private:
  // The success value; null for "not implemented", an error reply or no handler.
  QCoro::Task<QVariant> call(QString method) const;

  std::shared_ptr<platform::MethodChannel> _channel;
};

inline const platform::Provider<WindowMode> windowModeProvider{[](platform::Ref&) { return WindowMode::shared(); }};

}  // namespace app
