#pragma once
// The end of one update transfer's QNetworkReply: our connections go, a reply still running is aborted,
// and the reply is deleted from the event loop. Held by the coroutine that runs the transfer.
#include <QMetaEnum>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <vector>

namespace app {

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
