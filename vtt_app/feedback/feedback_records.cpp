/*
 * Turns the JSON of the feedback service into records and the choices of the inbox back into a
 * request path. A page reads its items one by one through FeedbackItem, and both record types
 * share the small text and time readers at the top. The words for kinds and statuses start from
 * one label function each: the lower-case name and the upper-case wire form are derived from that
 * label, and the status filters reuse the status labels. Changing or translating a label therefore
 * also changes what is sent to the service, what parseFeedbackKind accepts and the widget keys
 * built from status names.
 */
#include "vtt_app/feedback/feedback_records.h"

#include <QStringList>
#include <QUrl>

#include "base/errors.h"
#include "base/json_read.h"

namespace app {

namespace {

std::optional<QString> feedbackOptionalText(const base::Json& json, std::string_view key) {
  const std::optional<std::string> text = base::readOptionalString(json, key);
  return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

// The timestamp is read as milliseconds since the epoch, which is UTC, and converted here once, so
// the records hold local time throughout.
QDateTime feedbackLocalTime(const base::Json& json, std::string_view key) {
  return QDateTime::fromMSecsSinceEpoch(base::readTimestamp(json, key).millis()).toLocalTime();
}

QString feedbackText(const base::Json& json, std::string_view key) {
  return QString::fromStdString(base::readString(json, key));
}

}  // namespace

QString feedbackKindLabel(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::bug:
      return QStringLiteral("Bug");
    case FeedbackKind::idea:
      return QStringLiteral("Idea");
    case FeedbackKind::other:
      // Leaving the switch instead of returning gives the function a result on each path, even for
      // a value outside the enum.
      break;
  }
  return QStringLiteral("Other");
}

QString feedbackKindName(FeedbackKind kind) { return feedbackKindLabel(kind).toLower(); }
QString feedbackKindWire(FeedbackKind kind) { return feedbackKindLabel(kind).toUpper(); }

// Both sides are compared in lower case, so "BUG" and "Bug" both match the name "bug".
FeedbackKind parseFeedbackKind(const QString& text) {
  for (const FeedbackKind kind : feedbackKinds) {
    if (text.toLower() == feedbackKindName(kind)) return kind;
  }
  // The message quotes at most 40 characters, so a long bad value cannot swell the error text.
  throw base::FormatError("Unknown feedback kind: " + text.left(40).toStdString());
}

QString feedbackStatusLabel(FeedbackStatus status) {
  switch (status) {
    case FeedbackStatus::newReport:
      return QStringLiteral("New");
    case FeedbackStatus::seen:
      return QStringLiteral("Seen");
    case FeedbackStatus::done:
      break;
  }
  return QStringLiteral("Done");
}

QString feedbackStatusName(FeedbackStatus status) { return feedbackStatusLabel(status).toLower(); }
QString feedbackStatusWire(FeedbackStatus status) { return feedbackStatusLabel(status).toUpper(); }

// Unlike the kind, an unknown word is no error: "ARCHIVED", for example, reads as done, and the
// report still loads.
FeedbackStatus parseFeedbackStatus(const QString& text) {
  const QString upper = text.toUpper();
  if (upper == QLatin1String("NEW")) return FeedbackStatus::newReport;
  if (upper == QLatin1String("SEEN")) return FeedbackStatus::seen;
  return FeedbackStatus::done;
}

QString inboxFilterLabel(InboxStatusFilter filter) {
  switch (filter) {
    case InboxStatusFilter::open:
      return QStringLiteral("Open");
    case InboxStatusFilter::newReport:
      return feedbackStatusLabel(FeedbackStatus::newReport);
    case InboxStatusFilter::seen:
      return feedbackStatusLabel(FeedbackStatus::seen);
    case InboxStatusFilter::done:
      return feedbackStatusLabel(FeedbackStatus::done);
    case InboxStatusFilter::all:
      break;
  }
  return QStringLiteral("All");
}

// The two filters that are not statuses go out in lower case, the real statuses in their
// upper-case wire form: all gives "all", newReport gives "NEW".
QString inboxFilterQuery(InboxStatusFilter filter) {
  switch (filter) {
    case InboxStatusFilter::open:
    case InboxStatusFilter::all:
      return inboxFilterLabel(filter).toLower();
    case InboxStatusFilter::newReport:
    case InboxStatusFilter::seen:
    case InboxStatusFilter::done:
      break;
  }
  return inboxFilterLabel(filter).toUpper();
}

// Required fields are read directly, so a missing one ends the whole read with an exception and no
// half-filled report gets out.
FeedbackReport FeedbackReport::fromJson(const base::Json& json) {
  base::requireObject(json, "feedback report");
  FeedbackReport report;
  report.id = feedbackText(json, "id");
  report.kind = parseFeedbackKind(feedbackText(json, "kind"));
  report.status = parseFeedbackStatus(feedbackText(json, "status"));
  report.message = feedbackText(json, "message");
  report.details = feedbackOptionalText(json, "details");
  report.detailsTrimmed = base::readOptionalBool(json, "detailsTrimmed").value_or(false);
  report.clientVersion = feedbackOptionalText(json, "clientVersion");
  report.createdAt = feedbackLocalTime(json, "createdAt");
  // Without a reporter object both names stay empty, which the views show as a deleted account.
  if (const base::Json* reporter = base::readOptionalObject(json, "reporter")) {
    report.reporterName = feedbackOptionalText(*reporter, "displayName");
    report.reporterProviderName = feedbackOptionalText(*reporter, "providerName");
  }
  return report;
}

// Returns a changed copy and leaves this record as it was, so a caller can keep the old one to
// compare or go back to.
FeedbackReport FeedbackReport::withStatus(FeedbackStatus next) const {
  FeedbackReport copy = *this;
  copy.status = next;
  return copy;
}

FeedbackItem FeedbackItem::fromJson(const base::Json& json) {
  base::requireObject(json, "feedback item");
  FeedbackItem item;
  item.id = feedbackText(json, "id");
  item.kind = parseFeedbackKind(feedbackText(json, "kind"));
  item.status = parseFeedbackStatus(feedbackText(json, "status"));
  item.createdAt = feedbackLocalTime(json, "createdAt");
  // The reporter's name is a flat field in a list item, while a full report nests it in an object.
  item.reporterName = feedbackOptionalText(json, "reporterName");
  // A missing excerpt becomes an empty string, so the row paints an empty second line.
  item.excerpt = feedbackOptionalText(json, "excerpt").value_or(QString());
  return item;
}

FeedbackItem FeedbackItem::withStatus(FeedbackStatus next) const {
  FeedbackItem copy = *this;
  copy.status = next;
  return copy;
}

FeedbackPage FeedbackPage::fromJson(const base::Json& json) {
  base::requireObject(json, "feedback page");
  FeedbackPage page;
  page.items = base::readList(json, "items", [](const base::Json& item, std::string_view) {
    return FeedbackItem::fromJson(item);
  });
  // When present, this goes back as the before argument of feedbackListPath.
  page.nextBefore = feedbackOptionalText(json, "nextBefore");
  return page;
}

// For a bug kind, the open filter and a cursor "a&b" the result is
// "api/admin/feedback?kind=BUG&status=open&before=a%26b". Without a kind the parameter is left
// out, which asks for every kind.
QString feedbackListPath(std::optional<FeedbackKind> kind, InboxStatusFilter status,
                         const std::optional<QString>& before) {
  // Every reserved character of a value is percent-encoded, so a cursor can never add a parameter.
  QStringList query;
  const auto add = [&query](const char* key, const QString& value) {
    // Percent-encoding yields plain ASCII from the UTF-8 bytes of the value, so fromLatin1 loses
    // nothing. The keys are not encoded and must be plain literals.
    query << QString::fromLatin1(key) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
  };
  if (kind) add("kind", feedbackKindWire(*kind));
  add("status", inboxFilterQuery(status));
  if (before) add("before", *before);
  return QStringLiteral("api/admin/feedback?") + query.join(QLatin1Char('&'));
}

}  // namespace app
