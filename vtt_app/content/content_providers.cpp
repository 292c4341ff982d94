/*
 * Joins two sources into the content values the app watches: entries asked of the repository and
 * table rules taken from the campaign list. A campaign's library starts as the plain entries of
 * `campaignEntriesProvider`, and `contentLibraryProvider` then lays the rules over them;
 * `scopeLibraryProvider` forwards a campaign scope to that result and asks the repository itself
 * for the homebrew. With entries and rules in separate providers, new rules can be applied without
 * asking for the entries again.
 */
#include "vtt_app/content/content_providers.h"

#include <memory>
#include <optional>
#include <vector>

#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/content/content_repository.h"

namespace app {

namespace {

// The critical-hit rule is set to one fixed value, so a campaign record that changes only in it
// still gives equal rules. An id the list does not hold gives the default rules.
rules::TableRules libraryRulesOf(const std::vector<Campaign>& campaigns, const QString& id) {
  for (const Campaign& campaign : campaigns) {
    if (campaign.id() == id) return campaign.tableRules().withCriticalHits(rules::CriticalHitRule::rollTwice);
  }
  return rules::TableRules();
}

// None while the campaign list has no value yet.
const platform::Family<std::optional<rules::TableRules>, QString> listedLibraryRulesProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& id) -> std::optional<rules::TableRules> {
      const auto& campaigns = ref.watch(campaignsProvider).value();
      if (!campaigns) return std::nullopt;
      return libraryRulesOf(*campaigns, id);
    }};

// `campaigns` must hold a task whenever `rules` is empty, since it is dereferenced then.
// Everything comes in by value because the coroutine can outlive the provider callback that
// started it.
QCoro::Task<rules::ContentLibrary> campaignLibrary(QCoro::Task<rules::ContentLibrary> entries,
                                                  std::optional<rules::TableRules> rules,
                                                  std::optional<QCoro::Task<std::vector<Campaign>>> campaigns,
                                                  QString id) {
  if (!rules) rules = libraryRulesOf(co_await std::move(*campaigns), id);
  const rules::ContentLibrary library = co_await std::move(entries);
  co_return library.withTableRules(std::move(rules));
}

}  // namespace

const platform::AsyncFamily<rules::ContentLibrary, QString> campaignEntriesProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& id) -> QCoro::Task<rules::ContentLibrary> {
      // The number itself is not used; watching it makes a homebrew change ask for the entries
      // again.
      ref.watch(homebrewRevisionProvider);
      return ref.watch(contentRepositoryProvider)->library(id);
    }};

const platform::AsyncFamily<rules::ContentLibrary, QString> contentLibraryProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& id) -> QCoro::Task<rules::ContentLibrary> {
      auto entries = ref.watch(campaignEntriesProvider(id).future());
      std::optional<rules::TableRules> rules = ref.watch(listedLibraryRulesProvider(id));
      std::optional<QCoro::Task<std::vector<Campaign>>> campaigns;
      // Read, not watched: the rules watched above already bring a rebuild once the list has
      // loaded, and watching the list here would add one for changes that leave the rules equal.
      if (!rules) campaigns.emplace(ref.read(campaignsProvider.future()));
      return campaignLibrary(std::move(entries), std::move(rules), std::move(campaigns), id);
    }};

const platform::AsyncFamily<rules::ContentLibrary, ContentScope> scopeLibraryProvider{
    platform::autoDispose, [](platform::Ref& ref, const ContentScope& scope) -> QCoro::Task<rules::ContentLibrary> {
      ref.watch(homebrewRevisionProvider);
      if (const std::optional<QString> campaignId = scope.campaignId()) {
        return ref.watch(contentLibraryProvider(*campaignId).future());
      }
      return ref.watch(contentRepositoryProvider)->entries();
    }};

const platform::AsyncFamily<rules::ContentEntry, ContentEntryId> contentEntryProvider{
    platform::autoDispose, [](platform::Ref& ref, const ContentEntryId& entry) -> QCoro::Task<rules::ContentEntry> {
      ref.watch(homebrewRevisionProvider);
      return ref.watch(contentRepositoryProvider)->get(entry.scope, entry.id);
    }};

const platform::AsyncFamily<std::vector<HomebrewLink>, QString> homebrewLinksProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) -> QCoro::Task<std::vector<HomebrewLink>> {
      return ref.watch(contentRepositoryProvider)->links(campaignId);
    }};

}  // namespace app
