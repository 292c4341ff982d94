#pragma once
// The records of feedback reports as the service writes them, and the choices the feedback pages share: what
// a report is about (`FeedbackKind`), where it stands in triage (`FeedbackStatus`) and the inbox's status
// filter (`InboxStatusFilter`). Readers throw base::TypeError for a missing or mistyped required field and
// base::FormatError for an unknown kind; an unknown status reads as done.
//
//   FeedbackPage page = FeedbackPage::fromJson(co_await api.get(feedbackListPath(std::nullopt, InboxStatusFilter::open)));
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "base/json.h"

namespace app {

enum class FeedbackKind { bug, idea, other };
inline constexpr FeedbackKind feedbackKinds[] = {FeedbackKind::bug, FeedbackKind::idea, FeedbackKind::other};

QString feedbackKindLabel(FeedbackKind kind);  // "Bug", "Idea", "Other"
QString feedbackKindName(FeedbackKind kind);   // "bug", "idea", "other"
QString feedbackKindWire(FeedbackKind kind);   // "BUG", "IDEA", "OTHER"
// Any case of a value's name; another text throws base::FormatError.
FeedbackKind parseFeedbackKind(const QString& text);

enum class FeedbackStatus { newReport, seen, done };
inline constexpr FeedbackStatus feedbackStatuses[] = {FeedbackStatus::newReport, FeedbackStatus::seen,
                                                      FeedbackStatus::done};

QString feedbackStatusLabel(FeedbackStatus status);  // "New", "Seen", "Done"
QString feedbackStatusName(FeedbackStatus status);   // "new", "seen", "done"
QString feedbackStatusWire(FeedbackStatus status);   // "NEW", "SEEN", "DONE"
// "NEW" and "SEEN" in any case; every other text is done.
FeedbackStatus parseFeedbackStatus(const QString& text);

enum class InboxStatusFilter { open, newReport, seen, done, all };
inline constexpr InboxStatusFilter inboxStatusFilters[] = {InboxStatusFilter::open, InboxStatusFilter::newReport,
                                                           InboxStatusFilter::seen, InboxStatusFilter::done,
                                                           InboxStatusFilter::all};

QString inboxFilterLabel(InboxStatusFilter filter);  // "Open", "New", "Seen", "Done", "All"
QString inboxFilterQuery(InboxStatusFilter filter);  // "open", "NEW", "SEEN", "DONE", "all"

// One report as an administrator reads it.
struct FeedbackReport {
  QString id;
  FeedbackKind kind = FeedbackKind::bug;
  FeedbackStatus status = FeedbackStatus::newReport;
  QString message;
  std::optional<QString> details;
  bool detailsTrimmed = false;
  std::optional<QString> clientVersion;
  QDateTime createdAt;  // local time
  std::optional<QString> reporterName;
  std::optional<QString> reporterProviderName;  // the reporter's name on Discord

  static FeedbackReport fromJson(const base::Json& json);
  FeedbackReport withStatus(FeedbackStatus next) const;
  bool operator==(const FeedbackReport&) const = default;
};

// One row of the inbox list.
struct FeedbackItem {
  QString id;
  FeedbackKind kind = FeedbackKind::bug;
  FeedbackStatus status = FeedbackStatus::newReport;
  QDateTime createdAt;  // local time
  std::optional<QString> reporterName;
  QString excerpt;  // the message's beginning as the service cuts it

  static FeedbackItem fromJson(const base::Json& json);
  FeedbackItem withStatus(FeedbackStatus next) const;
  bool operator==(const FeedbackItem&) const = default;
};

// One page of the inbox list, in the service's order; `nextBefore` asks for the page after it.
struct FeedbackPage {
  std::vector<FeedbackItem> items;
  std::optional<QString> nextBefore;

  static FeedbackPage fromJson(const base::Json& json);
};

// "api/admin/feedback?" and the query: "kind" (when given), "status", "before" (when given), in that order.
QString feedbackListPath(std::optional<FeedbackKind> kind, InboxStatusFilter status,
                         const std::optional<QString>& before = std::nullopt);

}  // namespace app
