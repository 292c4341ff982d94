#pragma once
// The entry list of one content scope, which the pages that change content go through. So far it lists the
// scope's summaries and copies entries; each copy patches this list or drops the caches it reaches only
// after the service answered, and a failure changes nothing.
//
//   auto& mine = container.read(app::contentProvider(app::ContentScope::homebrew()).notifier());
//   rules::ContentEntry copy = co_await mine.copy(wolf);          // POST api/homebrew/content/{id}/copy
//   rules::ContentEntry own = co_await table.copyToHomebrew(wolf);  // {"homebrew": true}
#include <qcoro/qcorotask.h>

#include <vector>

#include "platform/state/state.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_summary.h"

namespace app {

class ContentController final : public platform::AsyncNotifier<std::vector<rules::ContentSummary>> {
 public:
  using List = std::vector<rules::ContentSummary>;

  explicit ContentController(ContentScope scope) : _scope(std::move(scope)) {}

  const ContentScope& scope() const { return _scope; }

  // A copy inside this scope, listed here.
  QCoro::Task<rules::ContentEntry> copy(rules::ContentSummary summary);
  // A copy in the user's homebrew (from the homebrew scope, a plain copy); this list stays as it is.
  QCoro::Task<rules::ContentEntry> copyToHomebrew(rules::ContentSummary summary);

  // By name lower-cased (UTF-16 code units), reference content before custom on a tie.
  static void sortSummaries(List& list);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  // The entry replaces the listed one of its id, or joins the list; then the libraries it reaches reload.
  void put(const rules::ContentEntry& entry);

  ContentScope _scope;
};

inline const platform::NotifierFamily<ContentController, ContentScope> contentProvider{platform::autoDispose};

}  // namespace app
