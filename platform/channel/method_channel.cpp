#include "platform/channel/method_channel.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace platform {

MethodReply MethodReply::success(QVariant value) { return MethodReply(Kind::success, std::move(value), {}, {}); }

MethodReply MethodReply::error(QString code, QString message, QVariant details) {
  return MethodReply(Kind::error, std::move(details), std::move(code), std::move(message));
}

MethodReply MethodReply::notImplemented() { return MethodReply(Kind::notImplemented, {}, {}, {}); }

void MethodChannel::setHandler(Handler handler) { *_handler = std::move(handler); }

QCoro::Task<MethodReply> MethodChannel::invoke(QString method, QVariant arguments) const {
  const std::shared_ptr<Handler> handler = _handler;
  // The call goes out on a later turn, as a message to another side would.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  if (!*handler) co_return MethodReply::notImplemented();
  // A copy: the handler may replace itself while it runs.
  const Handler current = *handler;
  co_return current(MethodCall{std::move(method), std::move(arguments)});
}

std::shared_ptr<MethodChannel> Messenger::channel(const QString& name) {
  auto& slot = _channels[name];
  if (!slot) slot = std::make_shared<MethodChannel>(name);
  return slot;
}

Messenger& Messenger::shared() {
  static Messenger* messenger = new Messenger();  // never destroyed: channels outlive every window
  return *messenger;
}

}  // namespace platform
