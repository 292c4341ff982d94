// The local service's feedback: reports sent by anyone signed in (at most five an hour each, the message
// 10 to 4000 characters once trimmed), and the administrators' inbox over them, newest first, in pages of
// `feedbackPageSize` with the id of a page's last report as the cursor of the next. "open" lists new and
// seen reports, "all" every report.
#include <QUrlQuery>

#include "base/timestamp.h"
#include "server/local_service.h"

namespace server {

namespace {

constexpr int kFeedbackPerHour = 5;
constexpr qsizetype kFeedbackExcerpt = 140;

bool feedbackKindKnown(const QString& kind) {
  return kind == QLatin1String("BUG") || kind == QLatin1String("IDEA") || kind == QLatin1String("OTHER");
}

bool feedbackStatusKnown(const QString& status) {
  return status == QLatin1String("NEW") || status == QLatin1String("SEEN") || status == QLatin1String("DONE");
}

QString feedbackTextOf(const base::Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
  return QString::fromStdString(body[key].get<std::string>());
}

base::Json feedbackItemJson(const base::Json& report) {
  const QString message = QString::fromStdString(report["message"].get<std::string>());
  base::Json item = {{"id", report["id"]},
                     {"kind", report["kind"]},
                     {"status", report["status"]},
                     {"createdAt", report["createdAt"]},
                     {"excerpt", message.left(kFeedbackExcerpt).toStdString()}};
  if (report["reporter"].is_object()) item["reporterName"] = report["reporter"]["displayName"];
  return item;
}

bool feedbackMatches(const base::Json& report, const QString& kind, const QString& status) {
  const QString reportStatus = QString::fromStdString(report["status"].get<std::string>());
  if (!kind.isEmpty() && report["kind"] != kind.toStdString()) return false;
  if (status == QLatin1String("all")) return true;
  if (status == QLatin1String("open")) return reportStatus != QLatin1String("DONE");
  return reportStatus == status;
}

}  // namespace

void LocalService::setAdministrator(const QString& userId, bool admin) {
  if (admin) {
    _administrators.insert(userId);
  } else {
    _administrators.erase(userId);
  }
}

QString LocalService::addFeedback(const QString& kind, const QString& message, std::optional<QString> reporter,
                                  std::optional<QString> details, const QString& status) {
  const QString id = QStringLiteral("fb-%1").arg(++_feedbackIssued, 4, 10, QLatin1Char('0'));
  base::Json report = {{"id", id.toStdString()},
                       {"kind", kind.toStdString()},
                       {"status", status.toStdString()},
                       {"message", message.toStdString()},
                       {"details", details ? base::Json(details->toStdString()) : base::Json(nullptr)},
                       {"detailsTrimmed", false},
                       {"clientVersion", nullptr},
                       {"createdAt", base::Timestamp::now().toIso8601()},
                       {"reporter", nullptr}};
  if (reporter) report["reporter"] = {{"displayName", reporter->toStdString()}, {"providerName", nullptr}};
  _feedback.push_back(std::move(report));
  return id;
}

std::optional<Reply> LocalService::answerFeedback(const RecordedRequest& request, const User& user,
                                                  const QStringList& segments) {
  if (segments.size() == 2 && segments[1] == "feedback") {
    if (request.method != "POST") return Reply::problem(405, QStringLiteral("METHOD_NOT_ALLOWED"));
    if (_feedbackRefusal) return Reply::problem(*_feedbackRefusal, QStringLiteral("REFUSED"), QStringLiteral("Refused."));
    base::Json body;
    try {
      body = request.json();
    } catch (...) {
      return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
    }
    const QString kind = feedbackTextOf(body, "kind");
    const QString message = feedbackTextOf(body, "message").trimmed();
    if (!feedbackKindKnown(kind)) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("kind must be BUG, IDEA or OTHER."));
    }
    if (message.size() < 10 || message.size() > 4000) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"),
                            QStringLiteral("A report needs 10 to 4000 characters."));
    }
    std::optional<QString> details;
    if (body.contains("details") && body["details"].is_string()) details = feedbackTextOf(body, "details");
    std::vector<base::Timestamp>& sent = _feedbackSent[user.id];
    const base::Timestamp now = base::Timestamp::now();
    const std::int64_t hour = 3600LL * 1000 * 1000;
    std::erase_if(sent, [&](const base::Timestamp& at) { return at.micros() <= now.micros() - hour; });
    if (static_cast<int>(sent.size()) >= kFeedbackPerHour) {
      return Reply::problem(429, QStringLiteral("RATE_LIMITED"), QStringLiteral("Five reports an hour."));
    }
    sent.push_back(now);
    const QString id = addFeedback(kind, message, user.displayName, details);
    base::Json& report = _feedback.back();
    if (const std::optional<QByteArray> version = request.header("X-VTT-Client")) {
      report["clientVersion"] = version->toStdString();
    }
    return Reply::json({{"id", id.toStdString()}}, 201);
  }

  if (segments[1] != "feedback" && segments[1] != "admin") return std::nullopt;
  if (segments.size() < 3 || segments[1] != "admin" || segments[2] != "feedback") {
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
  }
  if (!_administrators.contains(user.id)) {
    return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Administrators only."));
  }
  if (_inboxRefusal) return Reply::problem(*_inboxRefusal, QStringLiteral("REFUSED"), QStringLiteral("Refused."));
  const QStringList rest = segments.mid(3);
  if (rest.isEmpty() && request.method == "GET") {
    const QUrlQuery query(request.query);
    const QString kind = query.queryItemValue(QStringLiteral("kind"), QUrl::FullyDecoded);
    const QString status = query.queryItemValue(QStringLiteral("status"), QUrl::FullyDecoded);
    const QString before = query.queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded);
    if (!kind.isEmpty() && !feedbackKindKnown(kind)) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Unknown kind."));
    }
    if (status != QLatin1String("open") && status != QLatin1String("all") && !feedbackStatusKnown(status)) {
      return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("Unknown status."));
    }
    base::Json items = base::Json::array();
    bool passed = before.isEmpty();
    base::Json next = nullptr;
    for (auto report = _feedback.rbegin(); report != _feedback.rend(); ++report) {
      if (!passed) {
        passed = (*report)["id"] == before.toStdString();
        continue;
      }
      if (!feedbackMatches(*report, kind, status)) continue;
      if (static_cast<int>(items.size()) == feedbackPageSize) {
        next = items.back()["id"];
        break;
      }
      items.push_back(feedbackItemJson(*report));
    }
    return Reply::json({{"items", items}, {"nextBefore", next}});
  }
  if (rest == QStringList{QStringLiteral("summary")} && request.method == "GET") {
    int fresh = 0;
    for (const base::Json& report : _feedback) fresh += report["status"] == "NEW" ? 1 : 0;
    return Reply::json({{"new", fresh}});
  }
  if (rest.size() == 1) {
    const auto found = std::find_if(_feedback.begin(), _feedback.end(),
                                    [&](const base::Json& report) { return report["id"] == rest[0].toStdString(); });
    if (found == _feedback.end()) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such report."));
    if (request.method == "GET") return Reply::json(*found);
    if (request.method == "PATCH") {
      base::Json body;
      try {
        body = request.json();
      } catch (...) {
        return Reply::problem(400, QStringLiteral("BAD_REQUEST"), QStringLiteral("The body is not JSON."));
      }
      const QString status = feedbackTextOf(body, "status");
      if (!feedbackStatusKnown(status)) {
        return Reply::problem(400, QStringLiteral("VALIDATION_FAILED"), QStringLiteral("status must be NEW, SEEN or DONE."));
      }
      (*found)["status"] = status.toStdString();
      return Reply::json(*found);
    }
  }
  return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such resource."));
}

}  // namespace server
