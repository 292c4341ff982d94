#pragma once
// The reads of whole content entries over the signed-in REST client: the user's homebrew and a campaign's
// entries, each made into a `rules::ContentLibrary`. Stateless; no cache (the providers keep the values).
//
//   auto content = container.read(app::contentRepositoryProvider);
//   rules::ContentLibrary library = co_await content->library(campaignId);   // GET api/campaigns/{id}/content/entries
//
// Ids go into paths as one percent-encoded segment. Failures of the REST client pass unchanged; an answer
// that is not a list of entry objects (one bad element too) fails the whole call.
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>

#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_rules/sheet/content_library.h"

namespace app {

class ContentRepository {
 public:
  explicit ContentRepository(std::shared_ptr<const ApiClient> api) : _api(std::move(api)) {}

  // "api/homebrew/content/entries": no viewer, table rules or campaign.
  QCoro::Task<rules::ContentLibrary> entries() const;
  // "api/campaigns/<id>/content/entries": the default table rules and the campaign's id.
  QCoro::Task<rules::ContentLibrary> library(QString campaignId) const;

  // Every element of an entries answer read as an entry.
  static std::vector<rules::ContentEntry> readEntries(const base::Json& answer);

 private:
  std::shared_ptr<const ApiClient> _api;
};

inline const platform::Provider<std::shared_ptr<ContentRepository>> contentRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<ContentRepository>(ref.watch(apiClientProvider)); }};

}  // namespace app
