#pragma once
// One HTTP exchange run to its end: the loop that the REST client, the update check and the update download
// share. The body is read as it arrives (kept, or handed chunk by chunk to a sink) and refused past its cap
// (by its Content-Length, else as it comes); the exchange is abandoned after `idleLimit` without a byte
// moving, or when a sink, the head check or the caller (`HttpTransferStop`: a deadline, a cancellation)
// ends it; and the reply is released at the end: our connections cut, a running reply aborted, the reply
// deleted from the event loop.
//
//   const HttpOutcome outcome = co_await runHttpTransfer(http.get(request), {.maxBytes = cap, .clock = clock});
//   if (outcome.end == HttpEnd::finished && outcome.status.isValid()) ...
//
// The first ending decides; what the reply says after it is ignored. What the headers said is kept as they
// came, since an aborted reply may not say it any more.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QVariant>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/clock.h"

namespace app {

enum class HttpEnd {
  finished,  // the reply finished by itself, with or without an error of its own
  idle,      // no byte moved for `idleLimit`
  tooLarge,  // the body was longer than `maxBytes`
  closed,    // the HTTP client was destroyed with the reply in flight
  failed,    // a sink, the head check or the caller ended it with `failure`
};

struct HttpOutcome {
  HttpEnd end = HttpEnd::finished;
  QVariant status;  // the HTTP status, once the headers gave one
  QByteArray contentType;
  QNetworkReply::NetworkError error = QNetworkReply::NoError;
  QString errorString;
  QByteArray body;     // empty when a sink took the chunks
  qint64 received = 0;  // body bytes read
  std::exception_ptr failure;
};

// Ends transfers from outside with a failure of the caller's own: the one in flight at once, and any
// started later as soon as it starts. Shared by the caller and the transfers it runs.
class HttpTransferStop {
 public:
  void stop(std::exception_ptr failure);
  const std::exception_ptr& failure() const { return _failure; }

  // For `runHttpTransfer`: how to end the transfer in flight, and that none is.
  void attach(std::function<void(std::exception_ptr)> end) { _end = std::move(end); }
  void detach() { _end = nullptr; }

 private:
  std::exception_ptr _failure;
  std::function<void(std::exception_ptr)> _end;
};

struct HttpTransferOptions {
  qint64 maxBytes = -1;                                // below 0: no cap
  std::optional<std::chrono::milliseconds> idleLimit{};  // none: no inactivity limit
  std::shared_ptr<platform::Clock> clock{};              // runs the inactivity limit; null: the system's
  // Called once, with the status, when the headers arrive; throwing ends the transfer with that failure.
  std::function<void(int status)> onHead{};
  // Takes each chunk instead of the body; throwing ends the transfer with that failure.
  std::function<void(const QByteArray& chunk)> sink{};
  std::function<void(qint64 received, qint64 total)> onProgress{};  // total -1 when the answer does not say
  std::shared_ptr<HttpTransferStop> stop{};
};

QCoro::Task<HttpOutcome> runHttpTransfer(QNetworkReply* started, HttpTransferOptions options);

}  // namespace app
