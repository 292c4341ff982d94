#pragma once
// Pictures whose addresses come from the service and from other users (covers, avatars): only http and
// https addresses with a host are fetched, every redirect must lead to one too, the body is refused past a
// cap, and an answer of 300 or more fails. The caller decodes the bytes under an allocation limit.
//
//   const QByteArray bytes = co_await fetchWebPicture(http, url, {.what = "Cover", .maxBytes = cap});
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <stdexcept>

#include "vtt_app/api/http_transfer.h"

namespace app {

// A picture that could not be fetched; `what()` is "<what>: HTTP 404", "<what>: not a web address", ...
class WebPictureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WebPictureRequest {
  QString what = QStringLiteral("Picture");  // starts every failure's message
  qint64 maxBytes = 4 * 1024 * 1024;
  std::chrono::milliseconds idleLimit{30'000};
  std::shared_ptr<HttpTransferStop> stop = nullptr;  // its owner ends the fetch early through it
};

// http or https, valid, with a host.
bool isWebPictureAddress(const QUrl& url);

// The body of a plain GET of `url`; throws `WebPictureError` for any failure, also for a closed client.
QCoro::Task<QByteArray> fetchWebPicture(std::shared_ptr<QNetworkAccessManager> http, QUrl url,
                                        WebPictureRequest request = {});

}  // namespace app
