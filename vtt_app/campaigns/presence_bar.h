#pragma once
// Who of a campaign is connected now, for the live table's top bar: one round avatar per online member, in
// the member list's order, with the name (and " (GM)") as tooltip. The session decides who is online; the
// bar only joins that set with `membersProvider`, and is empty while the list is not loaded.
//
//   auto* bar = new PresenceBar(container, campaign.id(), session->online(), topBar);
#include <QString>
#include <QWidget>
#include <memory>
#include <set>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/membership.h"

class QHBoxLayout;

namespace app {

class MemberAvatar;

class PresenceBar final : public QWidget {
 public:
  static constexpr int avatarRadius = 13;
  static constexpr int avatarGap = 2;

  using OnlineIds = platform::ObservableValue<std::set<QString>>;

  PresenceBar(platform::ProviderContainer& container, QString campaignId, std::shared_ptr<const OnlineIds> online,
              QWidget* parent = nullptr);

  // The avatars shown, in order.
  std::vector<MemberAvatar*> avatars() const;

 private:
  void refresh();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::shared_ptr<const OnlineIds> _online;
  QHBoxLayout* _row;
  std::vector<MemberAvatar*> _avatars;
  platform::Subscription _members;
  platform::Subscription _onlineChanges;
};

}  // namespace app
