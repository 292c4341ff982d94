#pragma once
// The entry list of one content scope, through which every change of content goes. Each change goes to
// the service first; only once it answered does the list take the change and do the caches it reaches
// reload: the campaign's entries for a campaign's change, and for a homebrew change the homebrew revision
// (which every homebrew cache follows) and the homebrew list. A failure changes nothing and reaches the
// caller unchanged. A controller disposed while its call is in flight still hands the caller the service's
// answer and still reloads the other caches; only its own list, which is gone, takes no patch.
//
//   auto& mine = container.read(app::contentProvider(app::ContentScope::homebrew()).notifier());
//   rules::ContentEntry made = co_await mine.create(data, rules::ContentKind::spell, "Frost Lance", std::nullopt);
//   rules::ContentEntry own = co_await table.copyToHomebrew(wolf);  // {"homebrew": true}
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_summary.h"

namespace app {

class ContentRepository;

class ContentController final : public platform::AsyncNotifier<std::vector<rules::ContentSummary>> {
 public:
  using List = std::vector<rules::ContentSummary>;

  explicit ContentController(ContentScope scope) : _scope(std::move(scope)) {}

  const ContentScope& scope() const { return _scope; }

  QCoro::Task<rules::ContentEntry> create(base::Json data, rules::ContentKind kind, QString name,
                                          std::optional<QString> parentId);
  // The entry's new name, parent and data; its own cache reloads too.
  QCoro::Task<rules::ContentEntry> save(rules::ContentSummary entry, base::Json data, QString name,
                                        std::optional<QString> parentId);
  // Every listed summary of its id leaves the list.
  QCoro::Task<> remove(rules::ContentSummary summary);
  // A copy inside this scope, listed here.
  QCoro::Task<rules::ContentEntry> copy(rules::ContentSummary summary);
  // A copy in the campaign; this list stays as it is, and the campaign's reload.
  QCoro::Task<rules::ContentEntry> copyTo(rules::ContentSummary summary, Campaign campaign);
  // A copy in the user's homebrew (from the homebrew scope, a plain copy); this list stays as it is.
  QCoro::Task<rules::ContentEntry> copyToHomebrew(rules::ContentSummary summary);
  // A campaign's entry moved into the user's homebrew, which the campaign then uses. Only in a campaign
  // scope: in the homebrew scope it fails with a TypeError before anything is sent.
  QCoro::Task<rules::ContentEntry> moveToHomebrew(rules::ContentSummary summary);

  // By name lower-cased (UTF-16 code units), reference content before custom on a tie.
  static void sortSummaries(List& list);
  // The sorted list with the entry in place of every listed summary of its id (or added), still sorted.
  static List withEntry(const List& list, const rules::ContentSummary& entry);

 private:
  QCoro::Task<List> build(platform::Ref& ref) override;
  std::shared_ptr<ContentRepository> repository() const;
  // The service's answer to `call`, put into the list once it came.
  QCoro::Task<rules::ContentEntry> stored(QCoro::Task<rules::ContentEntry> call);
  // The container's caches, reachable after this controller is disposed (and not after the container).
  platform::Ref caches() const;
  // The entry replaces the listed one of its id, or joins the list; then `replace`'s caches reload.
  bool put(const platform::Ref& caches, const rules::ContentEntry& entry);
  // The list (while this controller is mounted and has one) becomes `update` of it; then a homebrew change
  // (this scope's, or of an entry with an owner) bumps the revision, and a campaign's own entry reloads the
  // campaign's entries; a linked homebrew entry also reloads the homebrew list. True when it bumped.
  bool replace(const platform::Ref& caches, const std::function<List(const List&)>& update,
               const rules::ContentSummary& summary);

  ContentScope _scope;
};

inline const platform::NotifierFamily<ContentController, ContentScope> contentProvider{platform::autoDispose};

}  // namespace app
