#pragma once
// Where homebrew content lives on the service: the signed-in user's own homebrew, or one campaign's
// content. A scope keys every content cache; two campaign scopes are one when their campaign ids are.
//
//   const ContentScope mine = ContentScope::homebrew();
//   const ContentScope table = ContentScope::ofCampaign(campaign);
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "vtt_app/campaigns/campaign.h"
#include "vtt_rules/content_summary.h"

namespace app {

class ContentScope {
 public:
  static ContentScope homebrew() { return ContentScope(std::nullopt); }
  static ContentScope ofCampaign(Campaign campaign) { return ContentScope(std::move(campaign)); }

  bool isHomebrew() const { return !_campaign; }
  const std::optional<Campaign>& campaign() const { return _campaign; }
  std::optional<QString> campaignId() const {
    return _campaign ? std::optional<QString>(_campaign->id()) : std::nullopt;
  }

  // Whether the pages offer to edit (save over, delete, move) the entry; the service decides. Homebrew: its
  // owner alone. A campaign: an entry of someone's homebrew by that owner alone (not even the GM), never an
  // entry of another campaign or of none, any other entry by the GM, and a player's by its author.
  bool canEdit(const rules::ContentSummary& summary, const QString& userId) const {
    const std::string user = userId.toStdString();
    if (summary.ownerId()) return *summary.ownerId() == user;
    if (!_campaign || summary.campaignId() != _campaign->id().toStdString()) return false;
    if (_campaign->role() == CampaignRole::gm) return true;
    return summary.authorId() == user;
  }

  friend bool operator==(const ContentScope& a, const ContentScope& b) { return a.campaignId() == b.campaignId(); }

 private:
  explicit ContentScope(std::optional<Campaign> campaign) : _campaign(std::move(campaign)) {}

  std::optional<Campaign> _campaign;
};

}  // namespace app

template <>
struct std::hash<app::ContentScope> {
  std::size_t operator()(const app::ContentScope& scope) const noexcept {
    return scope.campaign() ? std::hash<QString>()(scope.campaign()->id()) : 0x9e3779b9u;
  }
};
