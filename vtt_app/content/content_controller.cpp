/*
 * Keeps one scope's list of content sorted, and after a change on the service updates that list
 * and the other caches that show the entry. Changes that stay in this list end in replace(),
 * directly or through put() and stored(); copies to another place only refresh the caches of that
 * place. The methods that await take a keepAlive and the caches' Ref before the call, because the
 * controller may be disposed by the time the answer comes. A failed call throws before a list or
 * cache is touched.
 */
#include "vtt_app/content/content_controller.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/errors.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"

namespace app {

namespace {

// A Ref that outlives any one controller: kept, and built again only with a new repository, so a
// controller disposed mid-call still reaches the caches through it; once the container goes, it is unmounted.
const platform::Provider<platform::Ref> contentCachesProvider{[](platform::Ref& ref) {
  ref.watch(contentRepositoryProvider);
  return ref;
}};

ContentController::List withoutId(const ContentController::List& list, const std::string& id) {
  ContentController::List next;
  next.reserve(list.size());
  for (const rules::ContentSummary& summary : list) {
    if (summary.id() != id) next.push_back(summary);
  }
  return next;
}

QString idOf(const rules::ContentSummary& summary) { return QString::fromStdString(summary.id()); }

QString sortName(const rules::ContentSummary& summary) { return QString::fromStdString(summary.name()).toLower(); }

// The list's order: the lower-cased name, then the source.
bool sortsBefore(const QString& name, rules::ContentSource source, const QString& otherName,
                 rules::ContentSource otherSource) {
  if (name != otherName) return name < otherName;
  return source < otherSource;
}

}  // namespace

void ContentController::sortSummaries(List& list) {
  // Each name is lower-cased once, not in every comparison.
  std::vector<std::pair<QString, std::size_t>> keys;
  keys.reserve(list.size());
  for (std::size_t index = 0; index < list.size(); ++index) keys.emplace_back(sortName(list[index]), index);
  // The comparison looks up sources in `list` by index, so the summaries must stay in place until
  // the sort is done.
  std::sort(keys.begin(), keys.end(), [&list](const auto& a, const auto& b) {
    return sortsBefore(a.first, list[a.second].source(), b.first, list[b.second].source());
  });
  List sorted;
  sorted.reserve(list.size());
  // Each index occurs once among the keys, so no summary is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(list[key.second]));
  list = std::move(sorted);
}

// Takes out the entry with the same id first, so a renamed one moves to its new place and is not
// listed twice.
ContentController::List ContentController::withEntry(const List& list, const rules::ContentSummary& entry) {
  // The rest of a sorted list stays sorted: the entry goes in where the sort would put it.
  List next = withoutId(list, entry.id());
  const QString name = sortName(entry);
  // Needs a list already in this order, which build() provides. "Bane" added to "Aid" and "Bless"
  // goes between them; next to an entry with the same name and source it goes after it.
  const auto at = std::upper_bound(next.begin(), next.end(), entry,
                                   [&name](const rules::ContentSummary& added, const rules::ContentSummary& listed) {
                                     return sortsBefore(name, added.source(), sortName(listed), listed.source());
                                   });
  next.insert(at, entry);
  return next;
}

QCoro::Task<ContentController::List> ContentController::build(platform::Ref& ref) {
  // A campaign's list also holds the homebrew linked into it.
  if (!_scope.isHomebrew()) ref.watch(homebrewRevisionProvider);
  QCoro::Task<List> listing = ref.watch(contentRepositoryProvider)->list(_scope);
  List list = co_await std::move(listing);
  sortSummaries(list);
  co_return list;
}

std::shared_ptr<ContentRepository> ContentController::repository() const { return ref().read(contentRepositoryProvider); }

platform::Ref ContentController::caches() const { return ref().read(contentCachesProvider); }

bool ContentController::put(const platform::Ref& caches, const rules::ContentEntry& entry) {
  return replace(caches, [&entry](const List& list) { return withEntry(list, entry); }, entry);
}

// Returns whether the homebrew revision was bumped, so save() knows if the single entry still has
// to be reloaded. An entry without an owner in a campaign refreshes only that campaign's entries
// and gives false; one with an owner bumps the revision, refreshes the homebrew list and gives
// true.
bool ContentController::replace(const platform::Ref& caches, const std::function<List(const List&)>& update,
                                const rules::ContentSummary& summary) {
  if (mounted()) {
    // Before the first load has finished there is no list to update, but the caches below are
    // still refreshed.
    if (const auto& held = state().value()) setData(update(*held));
  }
  if (!caches.mounted()) return false;
  // The campaign's entries follow the revision: a bump reloads them once, an invalidation as well would twice.
  const bool homebrewChanged = _scope.isHomebrew() || summary.ownerId();
  if (homebrewChanged) {
    caches.read(homebrewRevisionProvider.notifier()).bump();
  } else if (const std::optional<QString> campaignId = _scope.campaignId()) {
    caches.invalidate(campaignEntriesProvider(*campaignId));
  }
  // Needed beside the bump, because the homebrew list does not watch the revision.
  if (!_scope.isHomebrew() && summary.ownerId()) caches.invalidate(contentProvider(ContentScope::homebrew()));
  return homebrewChanged;
}

// Awaits a call that makes or moves an entry and puts the result into this controller's own list.
QCoro::Task<rules::ContentEntry> ContentController::stored(QCoro::Task<rules::ContentEntry> call) {
  auto alive = keepAlive();
  const platform::Ref reach = caches();
  rules::ContentEntry made = co_await std::move(call);
  put(reach, made);
  co_return made;
}

QCoro::Task<rules::ContentEntry> ContentController::create(base::Json data, rules::ContentKind kind, QString name,
                                                           std::optional<QString> parentId) {
  return stored(repository()->create(_scope, std::move(data), kind, std::move(name), std::move(parentId)));
}

QCoro::Task<rules::ContentEntry> ContentController::save(rules::ContentSummary entry, base::Json data, QString name,
                                                         std::optional<QString> parentId) {
  auto alive = keepAlive();
  const platform::Ref reach = caches();
  QCoro::Task<rules::ContentEntry> saving =
      repository()->update(_scope, idOf(entry), std::move(data), std::move(name), std::move(parentId));
  rules::ContentEntry saved = co_await std::move(saving);
  // Every entry follows the revision; without a bump this one reloads on its own.
  const bool bumped = put(reach, saved);
  const ContentEntryId own{_scope, idOf(entry)};
  // After a bump this would load the entry a second time.
  if (!bumped && reach.mounted()) reach.invalidate(contentEntryProvider(own));
  co_return saved;
}

QCoro::Task<> ContentController::remove(rules::ContentSummary summary) {
  auto alive = keepAlive();
  const platform::Ref reach = caches();
  QCoro::Task<> removing = repository()->remove(_scope, idOf(summary));
  co_await std::move(removing);
  const std::string id = summary.id();
  // The summary from before the removal tells whether homebrew was affected, as the service
  // returns no entry here.
  replace(reach, [&id](const List& list) { return withoutId(list, id); }, summary);
}

QCoro::Task<rules::ContentEntry> ContentController::copy(rules::ContentSummary summary) {
  // With no target campaign the copy belongs to this scope, so it joins this list.
  return stored(repository()->copy(_scope, idOf(summary), std::nullopt));
}

QCoro::Task<rules::ContentEntry> ContentController::copyTo(rules::ContentSummary summary, Campaign campaign) {
  auto alive = keepAlive();
  const platform::Ref reach = caches();
  QCoro::Task<rules::ContentEntry> copying = repository()->copy(_scope, idOf(summary), campaign.id());
  rules::ContentEntry made = co_await std::move(copying);
  if (reach.mounted()) {
    // Taken before the campaign is moved into the scope on the next line.
    const QString campaignId = campaign.id();
    reach.invalidate(contentProvider(ContentScope::ofCampaign(std::move(campaign))));
    reach.invalidate(campaignEntriesProvider(campaignId));
  }
  co_return made;
}

QCoro::Task<rules::ContentEntry> ContentController::copyToHomebrew(rules::ContentSummary summary) {
  auto alive = keepAlive();
  const platform::Ref reach = caches();
  QCoro::Task<rules::ContentEntry> copying = repository()->copy(_scope, idOf(summary), std::nullopt, true);
  rules::ContentEntry made = co_await std::move(copying);
  // This list is not edited here. From a campaign, the bump reloads it; from the homebrew, the
  // invalidation does.
  if (reach.mounted()) {
    reach.invalidate(contentProvider(ContentScope::homebrew()));
    reach.read(homebrewRevisionProvider.notifier()).bump();
  }
  co_return made;
}

QCoro::Task<rules::ContentEntry> ContentController::moveToHomebrew(rules::ContentSummary summary) {
  const std::optional<QString> campaignId = _scope.campaignId();
  // Thrown inside a coroutine, so the caller meets the error when awaiting the task, and no
  // request has been sent.
  if (!campaignId) throw base::TypeError("Only a campaign's entry moves to the homebrew");
  co_return co_await stored(repository()->moveToHomebrew(*campaignId, idOf(summary)));
}

}  // namespace app
