#pragma once
// The end of one update transfer's QNetworkReply: our connections go, a reply still running is aborted,
// and the reply is deleted from the event loop. Held by the coroutine that runs the transfer.
#include <QMetaEnum>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <vector>

namespace app {

// The state every transfer shares. The first ending decides; later ones are ignored.
struct UpdateTransferEnd {
  std::shared_ptr<Completion<bool>> done = std::make_shared<Completion<bool>>();
  platform::Timer timer;  // the transfer's time limit
  bool ended = false;
  std::exception_ptr failure;  // none: the answer or body ended
};

// Ends the transfer, unless it has ended: a failure aborts the reply, from the event loop rather than from
// inside one of the reply's own signals (Qt's reply would report its end twice).
inline void endUpdateTransfer(const std::weak_ptr<UpdateTransferEnd>& weak, const QPointer<QNetworkReply>& reply,
                              std::exception_ptr failure) {
  const std::shared_ptr<UpdateTransferEnd> held = weak.lock();
  if (!held || held->ended) return;
  held->ended = true;
  held->failure = std::move(failure);
  held->timer.cancel();
  if (held->failure && reply) QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
  held->done->settle(true);
}

// Our connections go, a reply still running is aborted, and the reply is deleted from the event loop.
// Held by the coroutine that runs the transfer.
struct UpdateReplyRelease {
  QPointer<QNetworkReply> reply;
  std::vector<QMetaObject::Connection> connections;  // ours only: Qt's own stay

  explicit UpdateReplyRelease(QNetworkReply* started) : reply(started) {}
  UpdateReplyRelease(const UpdateReplyRelease&) = delete;
  UpdateReplyRelease& operator=(const UpdateReplyRelease&) = delete;
  ~UpdateReplyRelease() {
    for (const QMetaObject::Connection& connection : connections) QObject::disconnect(connection);
    if (reply) {
      if (!reply->isFinished()) reply->abort();
      reply->deleteLater();
    }
  }
};

// Qt's name of a network error ("ConnectionRefusedError"), for the debug console.
inline QString updateNetworkErrorName(QNetworkReply::NetworkError error) {
  const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return name ? QString::fromLatin1(name) : QString::number(static_cast<int>(error));
}

}  // namespace app
