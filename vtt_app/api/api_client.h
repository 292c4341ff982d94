#pragma once
// The one REST client of the service. Paths begin with "api/" and resolve below the service address; every
// call sends "X-VTT-Protocol: 9", the app's version in "X-VTT-Client" and, for a signed-in client, a bearer
// token; a 401 is retried once with a renewed token. An answer of 400 or more fails with `ApiProblem`, no
// answer at all with `ApiUnreachable`; a problem with code "UNSUPPORTED_VERSION" is also handed to
// `onOutdated`.
//
//   app::ApiClient api(http, {.serviceAddress = address, .clientVersion = app::clientVersionFor(version),
//                             .accessToken = [&auth](bool renew, QString refused) {
//                               return auth.accessToken(renew, refused); }});
//   base::Json scenes = co_await api.get("api/campaigns/" + app::pathSegment(campaignId) + "/scenes");
//
// Build paths from ids with `pathSegment`; a path that would resolve outside the service address (another
// host, "..", an absolute path) throws base::ArgumentError before anything is sent, so the bearer token only
// ever goes to the service. Redirects are followed only within the service's origin. Log lines name the
// method, the path template, the status and the code; never bodies, queries or tokens.
//
// No call can hang: a transfer that moves no bytes for `transferTimeout` (on the given clock), or whose
// HTTP client is destroyed, fails with ApiUnreachable, and so does a JSON call still unanswered at its
// `deadline` (its retry and the wait for its tokens included), however slowly bytes keep coming. A file
// (`getBytes`) may take as long as it keeps moving, and reports its progress. Answers are outside input: a body longer than its
// cap is refused before it is read whole (by its Content-Length, else as it arrives), and JSON is parsed
// with the depth cap of realtime frames.
//
// Calls may overlap; the client holds no per-call state, and a call in flight keeps what it needs alive, so
// the client may go before its calls end.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/clock.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_unreachable.h"

namespace app {

class AppLog;

// Gives the bearer token; `renew` asks for a fresh one. After a 401, `refused` is the token the service
// refused (else empty): a source that has replaced it meanwhile gives the new one without renewing again.
// Its failures reach the caller of the REST call.
using AccessTokenSource = std::function<QCoro::Task<QString>(bool renew, QString refused)>;

// Bytes received so far, and the whole length, or -1 when the answer does not say.
using ApiProgress = std::function<void(qint64 received, qint64 total)>;
// Says whether a problem answer is left out of the log: a caller that asks again on purpose logs the first.
using ApiQuietProblem = std::function<bool(const ApiProblem& problem)>;

struct ApiClientOptions {
  QUrl serviceAddress{};                   // http or https with a host; a trailing "/" is added when missing
  std::optional<QString> clientVersion{};  // sent as "X-VTT-Client"
  AccessTokenSource accessToken{};         // empty: calls are sent without signing in, and never retried
  std::function<void(const ApiProblem&)> onOutdated{};  // a problem with code "UNSUPPORTED_VERSION"
  AppLog* log = nullptr;                                // null: AppLog::shared()
  std::shared_ptr<platform::Clock> clock{};             // runs the transfer time-outs; null: the system's
  std::chrono::milliseconds deadline = std::chrono::seconds(30);  // the longest a JSON call takes, > 0
  qint64 maxJsonBytes = 32 * 1024 * 1024;               // the longest JSON answer (success or problem)
  qint64 maxRawBytes = 256 * 1024 * 1024;               // the longest `getBytes` answer
};

// The version to send in "X-VTT-Client": the running version when it parses as an app version, else none.
std::optional<QString> clientVersionFor(const QString& runningVersion);

class ApiClient {
 public:
  // How long a transfer may go without moving a byte.
  static constexpr std::chrono::seconds transferTimeout{30};

  // `http` is shared and owned elsewhere (the HTTP client provider); a call made after it is gone fails with
  // ApiUnreachable. Throws base::ArgumentError for a service address that is not http or https with a host.
  ApiClient(QNetworkAccessManager& http, ApiClientOptions options);

  // The decoded JSON answer, or null for an empty body. A success answer that is not JSON, nests deeper than
  // a realtime frame may, or is longer than `maxJsonBytes` fails with base::FormatError; a problem answer
  // that long is read as a problem without its body.
  QCoro::Task<base::Json> get(const QString& path) const;
  QCoro::Task<base::Json> post(const QString& path, std::optional<base::Json> body = std::nullopt) const;
  QCoro::Task<base::Json> put(const QString& path, std::optional<base::Json> body = std::nullopt) const;
  QCoro::Task<base::Json> patch(const QString& path, base::Json body) const;
  // Sends DELETE.
  QCoro::Task<base::Json> remove(const QString& path) const;
  // `method` in upper case; no body sends neither a body nor "Content-Type".
  QCoro::Task<base::Json> send(const QByteArray& method, const QString& path,
                               std::optional<base::Json> body = std::nullopt) const;
  // GET with "Accept: */*": the raw body (pictures, tiles, files), with `onProgress` told as it arrives;
  // a problem for which `quiet` holds is thrown without a log line.
  QCoro::Task<QByteArray> getBytes(const QString& path, ApiProgress onProgress = {}, ApiQuietProblem quiet = {}) const;

  // The service address resolved with `path` by the rules for relative references. Throws
  // base::ArgumentError when the result would leave the service address.
  QUrl resolve(const QString& path) const;

  const QUrl& serviceAddress() const;
  const std::optional<QString>& clientVersion() const;
  bool signsIn() const;

  struct Connection;

 private:
  std::shared_ptr<const Connection> _connection;
};

}  // namespace app
