#pragma once
// Named method channels between the program and the app, in one process: a call is a method name and an
// argument value, a reply a success with one value, an error, or "not implemented". The program installs a
// handler on a channel; the app invokes methods on it and awaits the reply.
//
//   // the program
//   messenger.channel("vtt/window")->setHandler([&](const MethodCall& call) {
//     if (call.method == "isFullScreen") return MethodReply::success(window.isFullScreen());
//     return MethodReply::notImplemented();
//   });
//   // the app
//   MethodReply reply = co_await messenger.channel("vtt/window")->invoke("isFullScreen");
//
// A call reaches its handler on a later turn of the event loop, never inside `invoke`, as it would across
// a process; a channel without a handler answers "not implemented". Values are those of a standard method
// codec: null (an invalid QVariant), booleans, integers, doubles, strings, lists and string-keyed maps.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace platform {

struct MethodCall {
  QString method;
  QVariant arguments;
};

class MethodReply {
 public:
  enum class Kind { success, error, notImplemented };

  static MethodReply success(QVariant value = {});
  static MethodReply error(QString code, QString message = {}, QVariant details = {});
  static MethodReply notImplemented();

  Kind kind() const { return _kind; }
  // The success value (null for none) or the error's details.
  const QVariant& value() const { return _value; }
  const QString& errorCode() const { return _code; }
  const QString& errorMessage() const { return _message; }

  friend bool operator==(const MethodReply&, const MethodReply&) = default;

 private:
  MethodReply(Kind kind, QVariant value, QString code, QString message)
      : _kind(kind), _value(std::move(value)), _code(std::move(code)), _message(std::move(message)) {}

  Kind _kind;
  QVariant _value;
  QString _code;
  QString _message;
};

class MethodChannel {
 public:
  using Handler = std::function<MethodReply(const MethodCall&)>;

  explicit MethodChannel(QString name) : _name(std::move(name)) {}

  const QString& name() const { return _name; }
  // Replaces the handler; an empty one removes it.
  void setHandler(Handler handler);
  bool hasHandler() const { return static_cast<bool>(*_handler); }

  // Sends the call and gives the handler's reply; "not implemented" when there is no handler. What the
  // handler throws reaches the caller.
  QCoro::Task<MethodReply> invoke(QString method, QVariant arguments = {}) const;

 private:
  QString _name;
  std::shared_ptr<Handler> _handler = std::make_shared<Handler>();
};

// The channels of one process, by name: the same name gives the same channel.
class Messenger {
 public:
  std::shared_ptr<MethodChannel> channel(const QString& name);

  // The process's messenger, through which the program and the app meet.
  static Messenger& shared();

 private:
  std::map<QString, std::shared_ptr<MethodChannel>> _channels;
};

}  // namespace platform
