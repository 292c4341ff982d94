#include "vtt_app/api/api_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <string_view>

#include "base/errors.h"
#include "base/json_parse.h"
#include "vtt_app/api/http_transfer.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_protocol/envelope.h"

namespace app {

struct ApiClient::Connection {
  QPointer<QNetworkAccessManager> http;
  QUrl address;
  std::optional<QString> clientVersion;
  AccessTokenSource accessToken;
  std::function<void(const ApiProblem&)> onOutdated;
  AppLog* log;
  std::shared_ptr<platform::Clock> clock;
  std::chrono::milliseconds deadline;
  qint64 maxJsonBytes;
  qint64 maxRawBytes;
};

namespace {

using Connection = ApiClient::Connection;

const QByteArray jsonAccept = "application/json, application/problem+json";
const QByteArray anyAccept = "*/*";
const QString apiTag = QStringLiteral("api");

struct Answer {
  int status = 0;
  QByteArray contentType;
  QByteArray body;
  QString token;  // the bearer token sent, if any
};

// What ends a call once its deadline has passed.
struct ApiCallPastDeadline {};

QUrl resolveIn(const QUrl& address, const QString& path) {
  const QUrl relative(path);
  if (!relative.isValid()) throw base::ArgumentError("path", "must be a valid relative reference");
  const QUrl result = address.resolved(relative);
  // Same origin and below the address's own path: the request, and its token, go to the service only.
  const bool inside = result.scheme() == address.scheme() && result.host() == address.host() &&
                      result.port() == address.port() && result.userInfo() == address.userInfo() &&
                      result.path(QUrl::FullyEncoded).startsWith(address.path(QUrl::FullyEncoded));
  if (!inside) throw base::ArgumentError("path", "must stay within the service address");
  return result;
}

QByteArray encodeBody(const base::Json& body) {
  try {
    return QByteArray::fromStdString(body.dump());
  } catch (const base::Json::exception&) {
    throw base::ArgumentError("body", "must hold valid UTF-8 text");
  }
}

ApiUnreachable deadlineUnreachable(const Connection& core, const QString& described) {
  core.log->add(LogLevel::warn, apiTag, described + QStringLiteral(" → unreachable"));
  const auto millis = core.deadline.count();
  const QString limit = millis % 1000 == 0 ? QString::number(millis / 1000) + QStringLiteral(" s")
                                           : QString::number(millis) + QStringLiteral(" ms");
  return ApiUnreachable(core.address, QStringLiteral("no whole answer within ") + limit);
}

QCoro::Task<Answer> attempt(std::shared_ptr<const Connection> core, QByteArray method, QUrl url, QString pathTemplate,
                            std::optional<QByteArray> body, QByteArray accept, bool renew, QString refused,
                            std::shared_ptr<HttpTransferStop> deadline, ApiProgress progress) {
  QNetworkRequest request(url);
  request.setRawHeader("Accept", accept);
  request.setRawHeader("X-VTT-Protocol", "9");
  if (core->clientVersion) request.setRawHeader("X-VTT-Client", core->clientVersion->toUtf8());
  QString token;
  if (core->accessToken) {
    token = co_await core->accessToken(renew, refused);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  }
  if (body) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // The Authorization header never follows a redirect to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

  const QString described = QString::fromLatin1(method) + QLatin1Char(' ') + pathTemplate;
  // The wait for the token counts: a call that got it too late sends nothing.
  if (deadline && deadline->failure()) throw deadlineUnreachable(*core, described);
  if (!core->http) {
    core->log->add(LogLevel::warn, apiTag, described + QStringLiteral(" → unreachable"));
    throw ApiUnreachable(core->address, QStringLiteral("the HTTP client is closed"));
  }
  const qint64 limit = accept == anyAccept ? core->maxRawBytes : core->maxJsonBytes;
  // A custom request sends exactly the headers set here: Qt adds a default Content-Type to a bodiless POST.
  QNetworkReply* reply =
      body ? core->http->sendCustomRequest(request, method, *body) : core->http->sendCustomRequest(request, method);
  // Built outside the co_await: g++ 12 miscompiles braced temporaries inside one.
  HttpTransferOptions options{.maxBytes = limit,
                              .idleLimit = ApiClient::transferTimeout,
                              .clock = core->clock,
                              .onProgress = std::move(progress),
                              .stop = deadline};
  HttpOutcome transfer = co_await runHttpTransfer(reply, std::move(options));

  const int code = transfer.status.isValid() ? transfer.status.toInt() : 0;
  if (transfer.end == HttpEnd::tooLarge && transfer.status.isValid()) {
    // An error status still counts, read without its body; a success cannot be used.
    if (code >= 400) co_return Answer{code, transfer.contentType, {}, token};
    throw base::FormatError("The answer to " + described.toStdString() + " is longer than " + std::to_string(limit) +
                            " bytes");
  }
  // An error status is an answer; any other failure (no status, a broken body, a refused redirect) is none.
  const bool answered = transfer.end == HttpEnd::finished && transfer.status.isValid() &&
                        (code >= 400 || transfer.error == QNetworkReply::NoError);
  if (!answered) {
    if (transfer.end == HttpEnd::failed) throw deadlineUnreachable(*core, described);
    core->log->add(LogLevel::warn, apiTag, described + QStringLiteral(" → unreachable"));
    if (transfer.end == HttpEnd::idle) {
      throw ApiUnreachable(core->address, QStringLiteral("no answer for %1 s").arg(ApiClient::transferTimeout.count()));
    }
    QString message = transfer.errorString;
    for (const QString& form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
      message.replace(form, pathTemplate);
    }
    throw ApiUnreachable(core->address, message.isEmpty() ? QStringLiteral("no answer") : message);
  }
  co_return Answer{code, transfer.contentType, std::move(transfer.body), std::move(token)};
}

// One call: an attempt, one retry with a renewed token after a 401, and the error model. A JSON call ends at
// its deadline whatever its answer is doing; a file keeps the transfer time-out only.
QCoro::Task<Answer> call(std::shared_ptr<const Connection> core, QByteArray method, QString path,
                         std::optional<base::Json> body, QByteArray accept, ApiProgress progress = {},
                         ApiQuietProblem quiet = {}) {
  const QUrl url = resolveIn(core->address, path);
  const QString pathTemplate = app::pathTemplate(path);
  const std::optional<QByteArray> bytes = body ? std::optional(encodeBody(*body)) : std::nullopt;

  std::shared_ptr<HttpTransferStop> deadline;
  platform::Timer deadlineTimer;
  if (accept == jsonAccept) {
    deadline = std::make_shared<HttpTransferStop>();
    deadlineTimer = core->clock->singleShot(core->deadline, [weak = std::weak_ptr(deadline)] {
      if (const auto held = weak.lock()) held->stop(std::make_exception_ptr(ApiCallPastDeadline{}));
    });
  }
  Answer answer = co_await attempt(core, method, url, pathTemplate, bytes, accept, false, {}, deadline, progress);
  if (answer.status == 401 && core->accessToken) {
    // The refused token goes along, so a source that has replaced it meanwhile sends the new one at once.
    answer = co_await attempt(core, method, url, pathTemplate, bytes, accept, true, answer.token, deadline, progress);
  }
  if (answer.status >= 400) {
    ApiProblem problem = ApiProblem::fromResponse(answer.status, answer.contentType, answer.body);
    if (!quiet || !quiet(problem)) {
      core->log->add(LogLevel::warn, apiTag,
                     QString::fromLatin1(method) + QLatin1Char(' ') + pathTemplate + QStringLiteral(" → ") +
                         QString::number(problem.status()) + QLatin1Char(' ') + problem.code());
    }
    if (problem.unsupportedVersion() && core->onOutdated) core->onOutdated(problem);
    throw problem;
  }
  co_return answer;
}

QCoro::Task<base::Json> callJson(std::shared_ptr<const Connection> core, QByteArray method, QString path,
                                 std::optional<base::Json> body) {
  const Answer answer = co_await call(core, method, path, std::move(body), jsonAccept);
  if (answer.body.isEmpty()) co_return base::Json();
  const std::string what = "The answer to " + method.toStdString() + " " + pathTemplate(path).toStdString();
  try {
    co_return base::parseJson(std::string_view(answer.body.constData(), static_cast<std::size_t>(answer.body.size())),
                              protocol::maxEnvelopeDepth, what);
  } catch (const base::FormatError& error) {
    // The parser's reason quotes the body, which may hold a token: say only where it came from.
    if (std::string_view(error.what()).starts_with(what + " is not valid JSON")) {
      throw base::FormatError(what + " is not valid JSON");
    }
    throw;
  }
}

QCoro::Task<QByteArray> callBytes(std::shared_ptr<const Connection> core, QString path, ApiProgress progress,
                                  ApiQuietProblem quiet) {
  const Answer answer = co_await call(core, "GET", path, std::nullopt, anyAccept, std::move(progress), std::move(quiet));
  co_return answer.body;
}

}  // namespace

std::optional<QString> clientVersionFor(const QString& runningVersion) {
  if (!AppVersion::tryParse(runningVersion)) return std::nullopt;
  return runningVersion;
}

ApiClient::ApiClient(QNetworkAccessManager& http, ApiClientOptions options) {
  const QUrl address = withTrailingSlash(options.serviceAddress);
  const QString scheme = address.scheme();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      address.host().isEmpty()) {
    throw base::ArgumentError("serviceAddress", "must be an http or https address with a host");
  }
  if (options.maxJsonBytes < 0 || options.maxRawBytes < 0) throw base::ArgumentError("maxBytes", "must be >= 0");
  platform::detail::checkTimerDelay("deadline", options.deadline, true);
  std::shared_ptr<platform::Clock> clock =
      options.clock ? std::move(options.clock) : std::make_shared<platform::SystemClock>();
  _connection = std::make_shared<const Connection>(Connection{
      &http, address, std::move(options.clientVersion), std::move(options.accessToken), std::move(options.onOutdated),
      options.log ? options.log : &AppLog::shared(), std::move(clock), options.deadline, options.maxJsonBytes,
      options.maxRawBytes});
}

QCoro::Task<base::Json> ApiClient::get(const QString& path) const { return send("GET", path); }

QCoro::Task<base::Json> ApiClient::post(const QString& path, std::optional<base::Json> body) const {
  return send("POST", path, std::move(body));
}

QCoro::Task<base::Json> ApiClient::put(const QString& path, std::optional<base::Json> body) const {
  return send("PUT", path, std::move(body));
}

QCoro::Task<base::Json> ApiClient::patch(const QString& path, base::Json body) const {
  return send("PATCH", path, std::move(body));
}

QCoro::Task<base::Json> ApiClient::remove(const QString& path) const { return send("DELETE", path); }

QCoro::Task<base::Json> ApiClient::send(const QByteArray& method, const QString& path,
                                        std::optional<base::Json> body) const {
  return callJson(_connection, method, path, std::move(body));
}

QCoro::Task<QByteArray> ApiClient::getBytes(const QString& path, ApiProgress onProgress, ApiQuietProblem quiet) const {
  return callBytes(_connection, path, std::move(onProgress), std::move(quiet));
}

QUrl ApiClient::resolve(const QString& path) const { return resolveIn(_connection->address, path); }

const QUrl& ApiClient::serviceAddress() const { return _connection->address; }

const std::optional<QString>& ApiClient::clientVersion() const { return _connection->clientVersion; }

bool ApiClient::signsIn() const { return static_cast<bool>(_connection->accessToken); }

}  // namespace app
