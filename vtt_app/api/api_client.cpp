#include "vtt_app/api/api_client.h"

#include <qcoro/qcoronetworkreply.h>

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "base/errors.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

struct ApiClient::Core {
  QPointer<QNetworkAccessManager> http;
  QUrl address;
  std::optional<QString> clientVersion;
  AccessTokenSource accessToken;
  std::function<void(const ApiProblem&)> onOutdated;
  AppLog* log;
};

namespace {

using Core = ApiClient::Core;

const QByteArray jsonAccept = "application/json, application/problem+json";
const QByteArray anyAccept = "*/*";
const QString apiTag = QStringLiteral("api");

struct Answer {
  int status = 0;
  QByteArray contentType;
  QByteArray body;
};

struct ReplyDeleter {
  void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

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

// A transport failure's message with the request address taken out: it may carry ids and a query.
QString failureMessage(const QNetworkReply& reply, const QUrl& url, const QString& pathTemplate) {
  QString message = reply.errorString();
  for (const QString& form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()}) {
    message.replace(form, pathTemplate);
  }
  return message.isEmpty() ? QStringLiteral("no answer") : message;
}

QCoro::Task<Answer> attempt(std::shared_ptr<const Core> core, QByteArray method, QUrl url, QString pathTemplate,
                            std::optional<QByteArray> body, QByteArray accept, bool renew) {
  QNetworkRequest request(url);
  request.setRawHeader("Accept", accept);
  request.setRawHeader("X-VTT-Protocol", "9");
  if (core->clientVersion) request.setRawHeader("X-VTT-Client", core->clientVersion->toUtf8());
  if (core->accessToken) {
    const QString token = co_await core->accessToken(renew);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  }
  if (body) request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  // The Authorization header never follows a redirect to another host.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

  const QString described = QString::fromLatin1(method) + QLatin1Char(' ') + pathTemplate;
  if (!core->http) {
    core->log->add(LogLevel::warn, apiTag, described + QStringLiteral(" → unreachable"));
    throw ApiUnreachable(core->address, QStringLiteral("the HTTP client is closed"));
  }
  // A custom request sends exactly the headers set here: Qt adds a default Content-Type to a bodiless POST.
  std::unique_ptr<QNetworkReply, ReplyDeleter> reply(body ? core->http->sendCustomRequest(request, method, *body)
                                                          : core->http->sendCustomRequest(request, method));
  co_await reply.get();

  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int code = status.isValid() ? status.toInt() : 0;
  // An error status is an answer; any other failure (no status, a broken body, a refused redirect) is none.
  const bool answered = status.isValid() && (code >= 400 || reply->error() == QNetworkReply::NoError);
  if (!answered) {
    core->log->add(LogLevel::warn, apiTag, described + QStringLiteral(" → unreachable"));
    throw ApiUnreachable(core->address, failureMessage(*reply, url, pathTemplate));
  }
  co_return Answer{code, reply->rawHeader("Content-Type"), reply->readAll()};
}

// One call: an attempt, one retry with a renewed token after a 401, and the error model.
QCoro::Task<Answer> call(std::shared_ptr<const Core> core, QByteArray method, QString path,
                         std::optional<base::Json> body, QByteArray accept) {
  const QUrl url = resolveIn(core->address, path);
  const QString pathTemplate = app::pathTemplate(path);
  const std::optional<QByteArray> bytes = body ? std::optional(encodeBody(*body)) : std::nullopt;

  Answer answer = co_await attempt(core, method, url, pathTemplate, bytes, accept, false);
  if (answer.status == 401 && core->accessToken) {
    answer = co_await attempt(core, method, url, pathTemplate, bytes, accept, true);
  }
  if (answer.status >= 400) {
    ApiProblem problem = ApiProblem::fromResponse(answer.status, answer.contentType, answer.body);
    core->log->add(LogLevel::warn, apiTag,
                   QString::fromLatin1(method) + QLatin1Char(' ') + pathTemplate + QStringLiteral(" → ") +
                       QString::number(problem.status()) + QLatin1Char(' ') + problem.code());
    if (problem.unsupportedVersion() && core->onOutdated) core->onOutdated(problem);
    throw problem;
  }
  co_return answer;
}

QCoro::Task<base::Json> callJson(std::shared_ptr<const Core> core, QByteArray method, QString path,
                                 std::optional<base::Json> body) {
  const Answer answer = co_await call(core, method, path, std::move(body), jsonAccept);
  if (answer.body.isEmpty()) co_return base::Json();
  try {
    co_return base::Json::parse(answer.body.begin(), answer.body.end());
  } catch (const base::Json::exception&) {
    // The parser's message quotes the body, which may hold a token: say only where it came from.
    throw base::FormatError("The answer to " + method.toStdString() + " " + pathTemplate(path).toStdString() +
                            " is not valid JSON");
  }
}

QCoro::Task<QByteArray> callBytes(std::shared_ptr<const Core> core, QString path) {
  const Answer answer = co_await call(core, "GET", path, std::nullopt, anyAccept);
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
  _core = std::make_shared<const Core>(Core{&http, address, std::move(options.clientVersion),
                                            std::move(options.accessToken), std::move(options.onOutdated),
                                            options.log ? options.log : &AppLog::shared()});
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
  return callJson(_core, method, path, std::move(body));
}

QCoro::Task<QByteArray> ApiClient::getBytes(const QString& path) const { return callBytes(_core, path); }

QUrl ApiClient::resolve(const QString& path) const { return resolveIn(_core->address, path); }

const QUrl& ApiClient::serviceAddress() const { return _core->address; }

const std::optional<QString>& ApiClient::clientVersion() const { return _core->clientVersion; }

bool ApiClient::signsIn() const { return static_cast<bool>(_core->accessToken); }

}  // namespace app
