#pragma once
// The REST client of content entries and of the homebrew a campaign links, over the signed-in API client:
// a scope's summaries, whole entries (a library, or one), their writes and copies, and the links. Stateless;
// no cache (the providers keep the values).
//
//   auto content = container.read(app::contentRepositoryProvider);
//   rules::ContentLibrary library = co_await content->library(campaignId);   // GET api/campaigns/{id}/content/entries
//   rules::ContentEntry saved = co_await content->update(scope, id, data, "Wolf", std::nullopt);
//
// Ids go into paths as one percent-encoded segment, so no id reaches another resource. Failures of the REST
// client pass unchanged; an answer of the wrong shape (not a list, one element that is not an object, an
// entry answer that is not an object, a bad link) fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

// One user's homebrew that a campaign uses. Read from {"ownerId", "ownerName", "linkedAt", "entries"}, all
// required; "linkedAt" must be a valid time but is not kept, and "entries" is any number, truncated.
struct HomebrewLink {
  QString ownerId;
  QString ownerName;
  int entries = 0;

  static HomebrewLink fromJson(const base::Json& object);
  friend bool operator==(const HomebrewLink&, const HomebrewLink&) = default;
};

class ContentRepository {
 public:
  using Summaries = std::vector<rules::ContentSummary>;

  explicit ContentRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // The scope's summaries, in the order the service sends them.
  QCoro::Task<Summaries> list(ContentScope scope) const;
  // "api/homebrew/content/entries": no viewer, table rules or campaign.
  QCoro::Task<rules::ContentLibrary> entries() const;
  // "api/campaigns/<id>/content/entries": the default table rules and the campaign's id.
  QCoro::Task<rules::ContentLibrary> library(QString campaignId) const;
  QCoro::Task<rules::ContentEntry> get(ContentScope scope, QString id) const;
  // {"kind", "name", "parentId" (only when given), "data"}: the new entry with the service's id.
  QCoro::Task<rules::ContentEntry> create(ContentScope scope, base::Json data, rules::ContentKind kind, QString name,
                                          std::optional<QString> parentId) const;
  // {"name", "parentId" (only when given), "data"}: the saved entry.
  QCoro::Task<rules::ContentEntry> update(ContentScope scope, QString id, base::Json data, QString name,
                                          std::optional<QString> parentId) const;
  QCoro::Task<> remove(ContentScope scope, QString id) const;
  // {"campaignId"} with a target campaign, {"homebrew": true} into the user's homebrew from a campaign
  // scope (in the homebrew scope a plain copy); {} for a copy in the same scope.
  QCoro::Task<rules::ContentEntry> copy(ContentScope scope, QString id, std::optional<QString> toCampaignId,
                                        bool toHomebrew = false) const;
  // The campaign's entry moved into the caller's homebrew, which the campaign then uses.
  QCoro::Task<rules::ContentEntry> moveToHomebrew(QString campaignId, QString id) const;
  QCoro::Task<std::vector<HomebrewLink>> links(QString campaignId) const;
  // The owner's whole homebrew made available in the campaign, or no longer.
  QCoro::Task<> link(QString campaignId, QString ownerId) const;
  QCoro::Task<> unlink(QString campaignId, QString ownerId) const;

  // Every element of an entries answer read as an entry.
  static std::vector<rules::ContentEntry> readEntries(const base::Json& answer);
  // Every element of a list answer read as a summary.
  static Summaries readSummaries(const base::Json& answer);
  static std::vector<HomebrewLink> readLinks(const base::Json& answer);
  // "api/homebrew/content" or "api/campaigns/<id>/content".
  static QString basePath(const ContentScope& scope);

 private:
  std::shared_ptr<const ApiClient> _api;
};

inline const platform::Provider<std::shared_ptr<ContentRepository>> contentRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<ContentRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
