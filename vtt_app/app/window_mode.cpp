/*
 * Sends each window request as a bare method name over one shared channel. The public requests all
 * go through `call`, which turns any reply but success into a null value, and they drop the
 * result.
 */
#include "vtt_app/app/window_mode.h"

namespace app {

WindowMode WindowMode::shared() {
  return WindowMode(platform::Messenger::shared().channel(QStringLiteral("vtt/window")));
}

QCoro::Task<void> WindowMode::enterFullScreen() const {
  const QString method = QStringLiteral("enterFullScreen");
  co_await call(method);
}

QCoro::Task<void> WindowMode::toggle() const {
  const QString method = QStringLiteral("toggleFullScreen");
  co_await call(method);
}

QCoro::Task<void> WindowMode::present() const {
  const QString method = QStringLiteral("present");
  co_await call(method);
}

QCoro::Task<QVariant> WindowMode::call(QString method) const {
  // The coroutine's own copy keeps the channel alive through the wait, even if this object is gone
  // by then.
  const std::shared_ptr<platform::MethodChannel> channel = _channel;
  const platform::MethodReply reply = co_await channel->invoke(std::move(method));
  if (reply.kind() != platform::MethodReply::Kind::success) co_return QVariant();
  co_return reply.value();
}

}  // namespace app
