#include "vtt_app/api/web_picture.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>


namespace app {

bool isWebPictureAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

QCoro::Task<QByteArray> fetchWebPicture(std::shared_ptr<QNetworkAccessManager> http, QUrl url,
                                        WebPictureRequest request) {
  const auto failure = [&request](const QString& why) {
    return WebPictureError((request.what + QStringLiteral(": ") + why).toStdString());
  };
  if (!http) throw failure(QStringLiteral("no HTTP client"));
  if (!isWebPictureAddress(url)) throw failure(QStringLiteral("not a web address"));
  QNetworkRequest get(url);
  get.setMaximumRedirectsAllowed(5);
  get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  QNetworkReply* reply = http->get(get);
  // A redirect, too, may lead only to a web address. A refused one is aborted from the event loop: aborted
  // inside its own signal, Qt's reply reports its error twice and corrupts itself.
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply = QPointer<QNetworkReply>(reply)](const QUrl& next) {
    if (!reply) return;
    if (isWebPictureAddress(next)) {
      emit reply->redirectAllowed();
    } else {
      QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    }
  });
  // Named, not braced in the co_await: GCC destroys such a temporary twice.
  HttpTransferOptions options{.maxBytes = request.maxBytes, .idleLimit = request.idleLimit, .stop = request.stop};
  const HttpOutcome outcome = co_await runHttpTransfer(reply, std::move(options));
  switch (outcome.end) {
    case HttpEnd::finished:
      break;
    case HttpEnd::tooLarge:
      throw failure(QStringLiteral("more than %1 bytes").arg(request.maxBytes));
    case HttpEnd::idle:
      throw failure(QStringLiteral("no answer"));
    case HttpEnd::closed:
      throw failure(QStringLiteral("the HTTP client closed"));
    case HttpEnd::failed:
      if (outcome.failure) std::rethrow_exception(outcome.failure);
      throw failure(QStringLiteral("stopped"));
  }
  // An error status is told before a transport error: Qt reports both for a 404.
  if (outcome.status.isValid() && outcome.status.toInt() >= 300) {
    throw failure(QStringLiteral("HTTP %1").arg(outcome.status.toInt()));
  }
  if (outcome.error != QNetworkReply::NoError) throw failure(outcome.errorString);
  if (!outcome.status.isValid()) throw failure(QStringLiteral("no HTTP answer"));
  co_return outcome.body;
}

}  // namespace app
