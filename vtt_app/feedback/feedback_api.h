#pragma once
// The feedback feature's REST calls: anyone signed in sends a report; administrators list, read and triage
// them and learn how many are new. Each call fails with the client's ApiProblem or ApiUnreachable, or with
// a reading error for an answer that is not the record it should be.
//
//   co_await container.read(feedbackApiProvider)->send(FeedbackKind::idea, message, std::nullopt);
//   std::optional<int> count = container.read(feedbackInboxCountProvider).value().value_or(std::nullopt);
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/feedback/feedback_records.h"

namespace app {

class FeedbackApi {
 public:
  explicit FeedbackApi(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

  // POST "api/feedback" with "kind", "message" (as given) and "details" only when there are some.
  QCoro::Task<> send(FeedbackKind kind, QString message, std::optional<QString> details) const;
  QCoro::Task<FeedbackPage> list(std::optional<FeedbackKind> kind, InboxStatusFilter status,
                                 std::optional<QString> before = std::nullopt) const;
  QCoro::Task<FeedbackReport> get(QString id) const;
  // The service's record after the change.
  QCoro::Task<FeedbackReport> setStatus(QString id, FeedbackStatus status) const;
  // The number of new reports.
  QCoro::Task<int> summary() const;

 private:
  std::shared_ptr<ApiClient> _api;
};

// One FeedbackApi over the signed-in client, kept; a new client makes a new one.
extern const platform::Provider<std::shared_ptr<FeedbackApi>> feedbackApiProvider;

// Whether the sign-in state holds a session (the last known one while it reloads or after a failure).
extern const platform::Provider<bool> signedInFlagProvider;

// The number of new reports for a signed-in administrator; none for everyone else. A summary the service
// refuses reads as 0; no answer at all fails. Fetched afresh whenever it is watched again.
extern const platform::AsyncProvider<std::optional<int>> feedbackInboxCountProvider;

}  // namespace app
