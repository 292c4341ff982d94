#include "vtt_app/content/content_controller.h"

#include <algorithm>
#include <memory>

#include "base/json_read.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/content/content_providers.h"

namespace app {

namespace {

QString contentBase(const ContentScope& scope) {
  if (const std::optional<QString> campaignId = scope.campaignId()) {
    return QStringLiteral("api/campaigns/") + pathSegment(*campaignId) + QStringLiteral("/content");
  }
  return QStringLiteral("api/homebrew/content");
}

QString copyPath(const ContentScope& scope, const rules::ContentSummary& summary) {
  return contentBase(scope) + QLatin1Char('/') + pathSegment(QString::fromStdString(summary.id())) +
         QStringLiteral("/copy");
}

QCoro::Task<ContentController::List> listSummaries(std::shared_ptr<const ApiClient> api, QString path) {
  const base::Json answer = co_await api->get(path);
  base::requireArray(answer, "The content list answer");
  ContentController::List list;
  list.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    list.push_back(rules::ContentSummary::fromJson(
        base::requireObject(answer[index], "The content list answer element " + std::to_string(index))));
  }
  co_return list;
}

QCoro::Task<rules::ContentEntry> copyEntry(std::shared_ptr<const ApiClient> api, QString path, base::Json body) {
  const base::Json answer = co_await api->post(path, std::move(body));
  co_return rules::ContentEntry::fromJson(base::requireObject(answer, "The copied entry"));
}

// The libraries that read the user's homebrew: its own, and every campaign's, which holds linked homebrew.
void homebrewChanged(const platform::Ref& ref) {
  ref.invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  ref.invalidate(campaignEntriesProvider);
}

}  // namespace

void ContentController::sortSummaries(List& list) {
  std::sort(list.begin(), list.end(), [](const rules::ContentSummary& a, const rules::ContentSummary& b) {
    const QString left = QString::fromStdString(a.name()).toLower();
    const QString right = QString::fromStdString(b.name()).toLower();
    if (left != right) return left < right;
    return a.source() < b.source();
  });
}

QCoro::Task<ContentController::List> ContentController::build(platform::Ref& ref) {
  std::shared_ptr<const ApiClient> api = ref.watch(apiClientProvider);
  QCoro::Task<List> listing = listSummaries(std::move(api), contentBase(_scope));
  List list = co_await std::move(listing);
  sortSummaries(list);
  co_return list;
}

void ContentController::put(const rules::ContentEntry& entry) {
  if (!mounted()) return;
  if (const auto& held = state().value()) {
    List next;
    for (const rules::ContentSummary& summary : *held) {
      if (summary.id() != entry.id()) next.push_back(summary);
    }
    next.push_back(entry);
    sortSummaries(next);
    setData(std::move(next));
  }
  const platform::Ref own = ref();
  if (const std::optional<QString> campaignId = _scope.campaignId()) own.invalidate(campaignEntriesProvider(*campaignId));
  if (_scope.isHomebrew() || entry.ownerId()) homebrewChanged(own);
  if (!_scope.isHomebrew() && entry.ownerId()) own.invalidate(contentProvider(ContentScope::homebrew()));
}

QCoro::Task<rules::ContentEntry> ContentController::copy(rules::ContentSummary summary) {
  auto alive = keepAlive();
  std::shared_ptr<const ApiClient> api = ref().read(apiClientProvider);
  QCoro::Task<rules::ContentEntry> copying = copyEntry(std::move(api), copyPath(_scope, summary), base::Json::object());
  rules::ContentEntry made = co_await std::move(copying);
  put(made);
  co_return made;
}

QCoro::Task<rules::ContentEntry> ContentController::copyToHomebrew(rules::ContentSummary summary) {
  auto alive = keepAlive();
  std::shared_ptr<const ApiClient> api = ref().read(apiClientProvider);
  base::Json body = base::Json::object();
  if (!_scope.isHomebrew()) body["homebrew"] = true;
  QCoro::Task<rules::ContentEntry> copying = copyEntry(std::move(api), copyPath(_scope, summary), std::move(body));
  rules::ContentEntry made = co_await std::move(copying);
  if (mounted()) {
    const platform::Ref own = ref();
    own.invalidate(contentProvider(ContentScope::homebrew()));
    homebrewChanged(own);
  }
  co_return made;
}

}  // namespace app
