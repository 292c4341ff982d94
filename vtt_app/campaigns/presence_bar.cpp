/*
 * Shows the members found both in the campaign's list and in the online set. The constructor
 * subscribes to the two sources and then calls refresh() itself for the first display. A change in
 * either source runs the same refresh(), which ignores the value passed to the callback and reads
 * both current values.
 */
#include "vtt_app/campaigns/presence_bar.h"

#include <QHBoxLayout>
#include <algorithm>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/campaigns/member_avatar.h"
#include "vtt_app/campaigns/membership_providers.h"

namespace app {

PresenceBar::PresenceBar(platform::ProviderContainer& container, QString campaignId,
                         std::shared_ptr<const OnlineIds> online, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _campaignId(std::move(campaignId)),
      _online(std::move(online)),
      _row(new QHBoxLayout(this)) {
  _row->setContentsMargins(0, 0, 0, 0);
  _row->setSpacing(avatarGap);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // Also keeps the auto-disposed member list watched for as long as the bar holds the
  // subscription.
  _members = _container.listen(membersProvider(_campaignId),
                               [this](const platform::AsyncValue<std::vector<CampaignMember>>&) { refresh(); });
  // Without an online set there is nothing to follow, and the bar stays empty.
  if (_online) _onlineChanges = _online->listen([this](const std::set<QString>&) { refresh(); });
  refresh();
}

std::vector<MemberAvatar*> PresenceBar::avatars() const { return _avatars; }

void PresenceBar::refresh() {
  std::vector<CampaignMember> shown;
  const auto& members = _container.read(membersProvider(_campaignId));
  if (_online && members.value()) {
    for (const CampaignMember& member : *members.value()) {
      if (_online->value().contains(member.userId())) shown.push_back(member);
    }
  }
  // Keep the avatars of members that did not change (and their loaded pictures); rebuild the rest.
  std::vector<MemberAvatar*> next;
  for (const CampaignMember& member : shown) {
    // Compares the whole member, so a new name or role gets a new avatar and tooltip. Slots
    // already taken are null and skipped.
    const auto kept = std::find_if(_avatars.begin(), _avatars.end(),
                                   [&](MemberAvatar* avatar) { return avatar && avatar->member() == member; });
    if (kept != _avatars.end()) {
      next.push_back(*kept);
      *kept = nullptr;
      continue;
    }
    auto* avatar =
        new MemberAvatar(_container.read(httpClientProvider), member, avatarRadius, AvatarShape::round, this);
    avatar->setToolTip(member.role() == CampaignRole::gm ? member.displayName() + QStringLiteral(" (GM)")
                                                         : member.displayName());
    next.push_back(avatar);
  }
  // Reused avatars were nulled above, so this deletes just those no longer shown.
  for (MemberAvatar* gone : _avatars) delete gone;
  _avatars = std::move(next);
  for (MemberAvatar* avatar : _avatars) {
    // Adding only appends, so each avatar is taken out and put back: when B comes online between A
    // and C, the row becomes A, B, C.
    _row->removeWidget(avatar);
    _row->addWidget(avatar);
  }
  setAccessibleName(QString::number(_avatars.size()) + QStringLiteral(" online"));
  // The size policy is fixed, so the bar must be resized to its new content here.
  adjustSize();
}

}  // namespace app
