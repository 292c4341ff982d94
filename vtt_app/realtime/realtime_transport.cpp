/*
 * Turns Qt's WebSocket signals into a task for opening and handler calls for what follows. Until
 * `_opened` is settled, an error or disconnect fails the waiting `open`; after that it is recorded
 * in `_end`. Frames that come while nobody listens wait in `_backlog`, and `_end` is held back
 * until they are gone, so handlers hear the frames first and the end last.
 */
#include "vtt_app/realtime/realtime_transport.h"

#include <QObject>
#include <QPointer>
#include <QWebSocket>
#include <deque>
#include <optional>
#include <utility>

#include "platform/state/completion.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

RealtimeSocketError::RealtimeSocketError(QString message)
    : _message(std::move(message)), _text(_message.toStdString()) {}

RealtimeTimeout::RealtimeTimeout(std::chrono::milliseconds limit)
    : _limit(limit), _text("Timed out after " + std::to_string(limit.count()) + " ms") {}

namespace {

// Owns exactly one QWebSocket, made before it is opened so that no frame can arrive unheard.
class IoSocket final : public QObject, public RealtimeSocket, public std::enable_shared_from_this<IoSocket> {
 public:
  IoSocket(std::shared_ptr<platform::Clock> clock, IoRealtimeTransportOptions options)
      : _clock(std::move(clock)), _options(options), _web(new QWebSocket()) {
    // Widened before the multiplication, so a 32-bit size cannot wrap: 1 GiB times 4 would come
    // out as 0.
    const auto platformLimit = static_cast<quint64>(_options.maxFrameBytes) * 4;
    _web->setMaxAllowedIncomingFrameSize(platformLimit);
    _web->setMaxAllowedIncomingMessageSize(platformLimit);
    QObject::connect(_web, &QWebSocket::connected, this, [this] { _opened->settle(); });
    QObject::connect(_web, &QWebSocket::textMessageReceived, this, [this](const QString& text) { received(text); });
    QObject::connect(_web, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) {
                       failed(std::make_exception_ptr(RealtimeSocketError(_web->errorString())));
                     });
    QObject::connect(_web, &QWebSocket::disconnected, this, [this] { ended(); });
  }

  ~IoSocket() override {
    // Must come before `abort`, which can emit `disconnected` and would then run `ended` on an
    // object that is being destroyed.
    QObject::disconnect(_web, nullptr, this, nullptr);
    if (_web->state() != QAbstractSocket::UnconnectedState) _web->abort();
    _web->deleteLater();  // never inside one of its own signals
  }

  QCoro::Task<> open(QUrl address) {
    // Keeps the socket alive while the task is suspended; it needs an owning shared_ptr, so this
    // cannot run from the constructor.
    auto self = shared_from_this();
    auto opened = _opened;
    // The callback holds the completion and not the socket, so it touches nothing that the socket
    // owns alone.
    platform::Timer limit = _clock->singleShot(_options.connectTimeout, [opened, timeout = _options.connectTimeout] {
      opened->fail(std::make_exception_ptr(RealtimeTimeout(timeout)));
    });
    _web->open(address);
    try {
      co_await opened->wait();
    } catch (...) {
      // After a time-out the handshake is still pending, so it is dropped before the caller sees
      // the failure.
      _web->abort();
      throw;
    }
  }

  void listen(RealtimeSocketHandlers handlers) override {
    _handlers = std::move(handlers);
    _listening = true;
    if (_backlog.empty() && !_end) return;
    // Queued, so `listen` returns before a handler runs. Frames arriving in between join the
    // non-empty backlog and keep their order.
    QMetaObject::invokeMethod(
        this, [this] { drain(); }, Qt::QueuedConnection);
  }

  // Later frames go to the backlog again and reach the next `listen`.
  void stopListening() override {
    _listening = false;
    _handlers = {};
  }

  void send(const QString& text) override {
    if (_web->state() != QAbstractSocket::ConnectedState) throw RealtimeSocketError("The socket is not open");
    _web->sendTextMessage(text);
  }

  QCoro::Task<> close() override {
    auto self = shared_from_this();
    if (_web->state() == QAbstractSocket::UnconnectedState) co_return;
    auto closed = std::make_shared<platform::Completion<>>();
    // Becomes null when the QWebSocket is deleted, so a late timer does not touch it.
    QPointer<QWebSocket> web = _web;
    // Connected before `close` is called, so a disconnect that happens within that call is heard
    // too.
    auto connection = QObject::connect(_web, &QWebSocket::disconnected, this, [closed] { closed->settle(); });
    // The opening limit also bounds the closing handshake; when it runs out the connection is
    // aborted and `close` still completes without an error.
    platform::Timer limit = _clock->singleShot(_options.connectTimeout, [closed, web] {
      if (web) web->abort();
      closed->settle();
    });
    _web->close();
    if (_web->state() != QAbstractSocket::UnconnectedState) co_await closed->wait();
    QObject::disconnect(connection);
  }

 private:
  struct End {
    std::exception_ptr error;  // none: closed
  };

  // With a limit of 1024, 1025 units are dropped by length alone, 341 units pass unmeasured (341 *
  // 3 = 1023), and 400 units are encoded to learn their true size.
  void received(const QString& text) {
    // The UTF-8 size is at least the UTF-16 length and at most three times it.
    if (static_cast<std::size_t>(text.size()) > _options.maxFrameBytes ||
        (static_cast<std::size_t>(text.size()) * 3 > _options.maxFrameBytes &&
         static_cast<std::size_t>(text.toUtf8().size()) > _options.maxFrameBytes)) {
      log().add(LogLevel::warn, QStringLiteral("ws"),
                QStringLiteral("dropped a frame over %1 bytes").arg(_options.maxFrameBytes));
      return;
    }
    // Delivered directly only when nothing older waits, or it would overtake the backlog.
    if (_listening && _backlog.empty()) {
      if (_handlers.onMessage) _handlers.onMessage(text);
      return;
    }
    _backlog.push_back(text);
  }

  void failed(std::exception_ptr error) {
    if (!_opened->isSettled()) {
      _opened->fail(error);
      return;
    }
    finish(End{std::move(error)});
  }

  void ended() {
    if (!_opened->isSettled()) {
      _opened->fail(std::make_exception_ptr(RealtimeSocketError(
          _web->errorString().isEmpty() ? QStringLiteral("The connection closed") : _web->errorString())));
      return;
    }
    finish(End{});
  }

  void finish(End end) {
    // The first end wins: a `disconnected` that follows an error does not turn it into a plain
    // close.
    if (_end) return;
    _end = std::move(end);
    if (_listening && _backlog.empty()) deliverEnd();
  }

  void drain() {
    // Checked anew for each frame, since a handler may call `stopListening`; the rest then stays
    // queued.
    while (_listening && !_backlog.empty()) {
      QString text = std::move(_backlog.front());
      _backlog.pop_front();
      if (_handlers.onMessage) _handlers.onMessage(text);
    }
    if (_listening && _end) deliverEnd();
  }

  void deliverEnd() {
    // Two `listen` calls can queue two drains. The flag is set even when the matching handler is
    // empty, so the end is not offered again.
    if (_endDelivered) return;
    _endDelivered = true;
    if (_end->error) {
      if (_handlers.onError) _handlers.onError(_end->error);
    } else if (_handlers.onClosed) {
      _handlers.onClosed();
    }
  }

  AppLog& log() const { return _options.log ? *_options.log : AppLog::shared(); }

  std::shared_ptr<platform::Clock> _clock;
  IoRealtimeTransportOptions _options;
  QWebSocket* _web;
  // Shared, so the timer's callback and the waiting `open` each hold it.
  std::shared_ptr<platform::Completion<>> _opened = std::make_shared<platform::Completion<>>();
  RealtimeSocketHandlers _handlers;
  bool _listening = false;
  std::deque<QString> _backlog;
  std::optional<End> _end;
  bool _endDelivered = false;
};

}  // namespace

IoRealtimeTransport::IoRealtimeTransport(std::shared_ptr<platform::Clock> clock, IoRealtimeTransportOptions options)
    : _clock(std::move(clock)), _options(options) {}

QCoro::Task<std::shared_ptr<RealtimeSocket>> IoRealtimeTransport::connect(QUrl address) {
  auto socket = std::make_shared<IoSocket>(_clock, _options);
  // If this throws, the last reference to the socket goes with it and the destructor cleans up the
  // QWebSocket.
  co_await socket->open(std::move(address));
  co_return std::shared_ptr<RealtimeSocket>(socket);
}

}  // namespace app
