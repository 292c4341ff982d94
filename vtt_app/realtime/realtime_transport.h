#pragma once
// The seam between the realtime client and the platform's WebSocket client. The client never touches a
// socket: it asks a RealtimeTransport for a connected RealtimeSocket and talks to that. The default,
// IoRealtimeTransport, opens a real WebSocket; a test player's container replaces it.
//
//   auto socket = co_await transport->connect(address);   // fails with RealtimeConnectFailed or a time-out
//   socket->listen({.onMessage = ..., .onError = ..., .onClosed = ...});
//   socket->send(envelopeText);
//   co_await socket->close();
//
// Socket addresses carry the one-time ticket in their query: nothing here logs or shows them.
#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "platform/state/clock.h"

namespace app {

class AppLog;

// What an open socket delivers. Each handler may be empty. After `onError` or `onClosed` nothing more comes.
struct RealtimeSocketHandlers {
  std::function<void(const QString& text)> onMessage{};
  std::function<void(std::exception_ptr error)> onError{};
  std::function<void()> onClosed{};
};

// One open connection.
class RealtimeSocket {
 public:
  virtual ~RealtimeSocket() = default;

  // Starts delivering incoming text frames (and the socket's error or end) to `handlers`, replacing earlier
  // ones; frames that arrived before are delivered first, from the event loop. Binary frames are dropped.
  virtual void listen(RealtimeSocketHandlers handlers) = 0;
  // Delivers nothing more.
  virtual void stopListening() = 0;
  // Sends one text frame at once; throws RealtimeSocketError when the socket is not open.
  virtual void send(const QString& text) = 0;
  // Closes the connection; completes once it is closed. Never fails.
  virtual QCoro::Task<> close() = 0;
};

class RealtimeTransport {
 public:
  virtual ~RealtimeTransport() = default;
  // A connected socket for the complete address (scheme "ws" or "wss"), or a failure.
  virtual QCoro::Task<std::shared_ptr<RealtimeSocket>> connect(QUrl address) = 0;
};

// A WebSocket that could not be opened, or broke: the platform's own message, which never holds the address.
class RealtimeSocketError : public std::exception {
 public:
  explicit RealtimeSocketError(QString message);
  const QString& message() const { return _message; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  QString _message;
  std::string _text;
};

// An operation that did not finish in its time ("Timed out after 10000 ms").
class RealtimeTimeout : public std::exception {
 public:
  explicit RealtimeTimeout(std::chrono::milliseconds limit);
  std::chrono::milliseconds limit() const { return _limit; }
  const char* what() const noexcept override { return _text.c_str(); }

 private:
  std::chrono::milliseconds _limit;
  std::string _text;
};

struct IoRealtimeTransportOptions {
  std::chrono::milliseconds connectTimeout{std::chrono::seconds(10)};
  // Incoming text frames longer than this (in UTF-8 bytes) are logged and dropped; the platform refuses
  // messages over four times this before they are held in memory, which ends the connection.
  std::size_t maxFrameBytes = 32 * 1024 * 1024;
  AppLog* log = nullptr;  // null: AppLog::shared()
};

// Opens a real WebSocket to the address as given (no extra headers, no subprotocol) and waits for it on
// `clock` at most `connectTimeout`; a failure of the WebSocket client comes back as RealtimeSocketError.
class IoRealtimeTransport final : public RealtimeTransport {
 public:
  explicit IoRealtimeTransport(std::shared_ptr<platform::Clock> clock, IoRealtimeTransportOptions options = {});

  QCoro::Task<std::shared_ptr<RealtimeSocket>> connect(QUrl address) override;

  const IoRealtimeTransportOptions& options() const { return _options; }

 private:
  std::shared_ptr<platform::Clock> _clock;
  IoRealtimeTransportOptions _options;
};

}  // namespace app
