/*
 * Keeps the shared campaign list in step with the service, by loading it whole or by patching in
 * single answers. An operation takes a mark with begin() before it waits, and hands it to patch()
 * or stillCurrent() afterwards, so an answer for a holder that has since been released or rebuilt
 * is dropped. Loads work the other way round: they note changes() before the call and ask again if
 * the list was changed meanwhile. Table-rules saves are also remembered while they are out, which
 * tableRulesChanged uses to recognise their echo.
 */
#include "vtt_app/campaigns/campaign_providers.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace app {

QCoro::Task<CampaignsController::List> CampaignsController::build(platform::Ref& ref) {
  built();
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<CampaignRepository> repository = ref.watch(campaignRepositoryProvider);
  // An answer may have been put together before a change that was patched in while it was under
  // way. If a campaign is created during the load, the answer can lack it, so the list is asked
  // for again.
  for (;;) {
    const auto seen = changes();
    List campaigns = co_await repository->list();
    if (unchanged(seen)) co_return campaigns;
  }
}

void CampaignsController::put(std::uint64_t started, const Campaign& answer) {
  patch(started, [&](const List& campaigns) {
    List next = campaigns;
    for (Campaign& campaign : next) {
      // The listed summary wins over one in the answer, so counts and cover address stay as last
      // loaded until a refresh. An id that is not listed leaves the copy equal to the old list.
      if (campaign.id() == answer.id()) campaign = answer.withSummary(campaign.summary());
    }
    return next;
  });
}

QCoro::Task<> CampaignsController::refresh() {
  // Held in the coroutine until it ends, since the members are used again after the wait.
  auto alive = keepAlive();
  const auto started = begin();
  try {
    auto repository = ref().read(campaignRepositoryProvider);
    for (;;) {
      const auto seen = changes();
      List campaigns = co_await repository->list();
      if (!unchanged(seen)) continue;
      if (stillCurrent(started)) setData(std::move(campaigns));
      co_return;
    }
  } catch (...) {
    // The hall refreshes whenever the user comes back to it; a failure keeps what it shows.
  }
}

QCoro::Task<Campaign> CampaignsController::create(QString name) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  Campaign created = co_await repository->create(std::move(name));
  patch(started, [&](const List& campaigns) {
    List next = campaigns;
    next.push_back(created);
    return next;
  });
  co_return created;
}

// The request also carries the active scene of the campaign passed in, so callers should hand over
// the current one.
QCoro::Task<> CampaignsController::rename(Campaign campaign, QString name) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  put(started, co_await repository->update(std::move(campaign), std::move(name)));
}

QCoro::Task<> CampaignsController::remove(Campaign campaign) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  const QString id = campaign.id();
  co_await repository->remove(id);
  patch(started, [&](const List& campaigns) {
    List next = campaigns;
    std::erase_if(next, [&](const Campaign& c) { return c.id() == id; });
    return next;
  });
}

void CampaignsController::forget(const QString& id) {
  // Nothing is awaited, so the mark can be taken right at the patch.
  patch(begin(), [&](const List& campaigns) {
    List next = campaigns;
    std::erase_if(next, [&](const Campaign& c) { return c.id() == id; });
    return next;
  });
}

QCoro::Task<> CampaignsController::setCover(Campaign campaign, std::optional<QString> coverAssetId) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  const Campaign answer = co_await repository->setCover(campaign.id(), std::move(coverAssetId));
  patch(started, [&](const List& campaigns) {
    List next = campaigns;
    for (Campaign& listed : next) {
      if (listed.id() != answer.id()) continue;
      std::optional<CampaignSummary> summary = listed.summary();
      // `put` would keep the old cover's address next to the new cover's id, so this patch is
      // written out.
      if (summary) summary = summary->withoutCoverUrl();
      listed = answer.withSummary(std::move(summary));
    }
    return next;
  });
  // A failed refresh is swallowed there, so the cover change still counts as done, with the
  // address missing until a later load.
  if (stillCurrent(started)) co_await refresh();
}

QCoro::Task<> CampaignsController::setNextSession(Campaign campaign, std::optional<RecordTime> at) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  put(started, co_await repository->setNextSession(campaign.id(), at));
}

QCoro::Task<> CampaignsController::setActiveScene(Campaign campaign, QString sceneId) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  put(started, co_await repository->update(std::move(campaign), std::nullopt, std::move(sceneId)));
}

QCoro::Task<> CampaignsController::setTableRules(Campaign campaign, rules::TableRules rules) {
  auto alive = keepAlive();
  const auto started = begin();
  auto repository = ref().read(campaignRepositoryProvider);
  const QString id = campaign.id();
  const std::uint64_t save = ++_saves;
  // Stored before the call, as the echo can arrive ahead of the answer, and copied before `rules`
  // is moved from. Multimap iterators stay valid while other saves come and go, so `entry` can be
  // kept across the wait.
  const auto entry = _savingRules.emplace(id, std::pair{save, rules});
  try {
    const Campaign answer = co_await repository->saveTableRules(id, std::move(rules));
    // The list takes the rules before the entry is erased, so an echo finds them in one place or
    // the other.
    put(started, answer);
  } catch (...) {
    _savingRules.erase(entry);
    throw;
  }
  _savingRules.erase(entry);
}

void CampaignsController::joined(Campaign campaign) {
  patch(begin(), [&](const List& campaigns) {
    List next = campaigns;
    std::erase_if(next, [&](const Campaign& c) { return c.id() == campaign.id(); });
    next.push_back(campaign);
    return next;
  });
}

// The question of news is settled before the patch; afterwards the list would hold the rules and
// nothing would look new. `listed` points into the held list and is not used once that is
// replaced.
bool CampaignsController::tableRulesChanged(const QString& id, const rules::TableRules& rules) {
  bool news = true;
  const List* campaigns = held();
  const Campaign* listed = nullptr;
  if (campaigns) {
    const auto found = std::find_if(campaigns->begin(), campaigns->end(), [&](const Campaign& c) { return c.id() == id; });
    if (found != campaigns->end()) listed = &*found;
  }
  if (listed && listed->tableRules() == rules) {
    news = false;
  } else {
    const auto [from, to] = _savingRules.equal_range(id);
    // With no saves out for this campaign the range is empty and the rules are news. With two out,
    // matching either one is enough to make them no news.
    news = std::none_of(from, to, [&](const auto& saving) { return saving.second.second == rules; });
  }
  patch(begin(), [&](const List& held) {
    List next = held;
    for (Campaign& campaign : next) {
      if (campaign.id() == id) campaign = campaign.withTableRules(rules);
    }
    return next;
  });
  return news;
}

std::optional<Campaign> listedCampaign(const platform::AsyncValue<std::vector<Campaign>>& campaigns, const QString& id) {
  if (!campaigns.value()) return std::nullopt;
  for (const Campaign& campaign : *campaigns.value()) {
    if (campaign.id() == id) return campaign;
  }
  return std::nullopt;
}

}  // namespace app
