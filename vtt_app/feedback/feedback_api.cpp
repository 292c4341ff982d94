/*
 * Turns feedback actions into REST requests and reads the answers into records or a number. The
 * providers at the end share one API object and derive the inbox count, which passes through
 * sign-in, profile and summary in that order and stops with nullopt as soon as one of the first
 * two rules the user out.
 */
#include "vtt_app/feedback/feedback_api.h"

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/profile/profile_repository.h"

namespace app {

QCoro::Task<> FeedbackApi::send(FeedbackKind kind, QString message, std::optional<QString> details) const {
  // The copy lives in the coroutine frame, so the client survives the wait even if this
  // FeedbackApi is destroyed meanwhile.
  std::shared_ptr<ApiClient> api = _api;
  base::Json body = {{"kind", feedbackKindWire(kind).toStdString()}, {"message", message.toStdString()}};
  // Tests for presence, not content: an empty string still goes out as "details".
  if (details) body["details"] = details->toStdString();
  co_await api->post(QStringLiteral("api/feedback"), std::move(body));
}

QCoro::Task<FeedbackPage> FeedbackApi::list(std::optional<FeedbackKind> kind, InboxStatusFilter status,
                                            std::optional<QString> before) const {
  std::shared_ptr<ApiClient> api = _api;
  co_return FeedbackPage::fromJson(co_await api->get(feedbackListPath(kind, status, before)));
}

QCoro::Task<FeedbackReport> FeedbackApi::get(QString id) const {
  std::shared_ptr<ApiClient> api = _api;
  co_return FeedbackReport::fromJson(co_await api->get(QStringLiteral("api/admin/feedback/") + pathSegment(id)));
}

QCoro::Task<FeedbackReport> FeedbackApi::setStatus(QString id, FeedbackStatus status) const {
  std::shared_ptr<ApiClient> api = _api;
  const base::Json body = {{"status", feedbackStatusWire(status).toStdString()}};
  co_return FeedbackReport::fromJson(co_await api->patch(QStringLiteral("api/admin/feedback/") + pathSegment(id), body));
}

QCoro::Task<int> FeedbackApi::summary() const {
  std::shared_ptr<ApiClient> api = _api;
  const base::Json answer = co_await api->get(QStringLiteral("api/admin/feedback/summary"));
  base::requireObject(answer, "feedback summary");
  co_return base::asTruncatedInt(base::readField(answer, "new"), "new");
}

const platform::Provider<std::shared_ptr<FeedbackApi>> feedbackApiProvider{
    [](platform::Ref& ref) { return std::make_shared<FeedbackApi>(ref.watch(apiClientProvider)); }};

const platform::Provider<bool> signedInFlagProvider{platform::autoDispose, [](platform::Ref& ref) {
  const auto& auth = ref.watch(authProvider);
  // The outer check is false while no sign-in state is known; the inner one is false when that
  // state holds no session.
  return auth.value() && auth.value()->has_value();
}};

const platform::AsyncProvider<std::optional<int>> feedbackInboxCountProvider{
    platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<std::optional<int>> {
      // Everything watched is taken before the first wait.
      if (!ref.watch(signedInFlagProvider)) co_return std::nullopt;
      std::shared_ptr<ProfileRepository> profiles = ref.watch(profileRepositoryProvider);
      std::shared_ptr<FeedbackApi> feedback = ref.watch(feedbackApiProvider);
      const MyProfile me = co_await profiles->load();
      if (!me.admin) co_return std::nullopt;
      // The profile load stays outside the try, so a refusal there fails the provider instead of
      // reading as 0.
      try {
        co_return co_await feedback->summary();
      } catch (const ApiProblem&) {
        // Refused, as when the rights were withdrawn a moment ago: nothing new to show.
        co_return 0;
      }
    }};

}  // namespace app
