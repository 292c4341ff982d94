#pragma once
// The GM's test players as the live table plays them: one provider container per test player, made the
// first time its table is built and kept while the GM's table is open, with exactly five overrides: the
// service address, the HTTP client and the realtime transport (the GM's own, read once), the acting-as
// user (the test player) and the sign-in state (`ActingAs`). Everything else that depends on those is the
// container's own (its REST client, campaign list, members, campaign session); what depends on none of
// them (the app settings, the clock, the table hooks) it shares with the GM's container. Each entry also
// holds a subscription to the test player's campaign session, so the test player stays connected while
// its table is off screen.
//
//   TestPlayerTables tables(campaign, gmContainer);
//   platform::ProviderContainer& ada = tables.containerFor(member);   // made on first use
//   tables.forget(member.userId());    // disconnects; the container is disposed with the set
//   tables.dispose();                  // the GM's table closes
//
// Everything runs on the UI thread.
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"

namespace app {

// The sign-in state of a test player's container: a session that never expires and never renews, carries
// the test player's profile and no tokens of its own; every service request takes the GM's access token
// from the GM's container. Nothing of it is stored, sent or logged: signing out here drops this session
// only, and leaves the GM's session and stored refresh token alone.
class ActingAs final : public AuthController {
 public:
  // `parent`: the GM's container, whose sign-in answers for the token.
  ActingAs(UserProfile profile, platform::ProviderContainer& parent);

  const UserProfile& profile() const { return _profile; }

  // The GM's token: the GM's own controller answers with the same flags, renewing when due.
  QCoro::Task<QString> accessToken(bool renew, QString refused = {}) override;
  // A test player never signs in anew.
  QCoro::Task<> signInDiscord() override;
  QCoro::Task<> signInDev(QString displayName, std::optional<QString> user = std::nullopt) override;
  // Only this session ends.
  QCoro::Task<> signOut() override;

  // The session `build` gives: empty tokens, expiring at the start of the year 9999 (UTC).
  static AuthSession sessionOf(const UserProfile& profile);

 private:
  QCoro::Task<std::optional<AuthSession>> build(platform::Ref& ref) override;

  UserProfile _profile;
  std::weak_ptr<platform::detail::NotifierBase> _gm;
};

class TestPlayerTables {
 public:
  TestPlayerTables(Campaign campaign, platform::ProviderContainer& parent);
  TestPlayerTables(const TestPlayerTables&) = delete;
  TestPlayerTables& operator=(const TestPlayerTables&) = delete;
  ~TestPlayerTables();

  const Campaign& campaign() const { return _campaign; }
  platform::ProviderContainer& parent() const { return _parent; }

  // The member's container, opened on first use and kept under the member's user id.
  platform::ProviderContainer& containerFor(const CampaignMember& member);
  // Drops the entry, if any: its session subscription ends at once (the test player disconnects once
  // nothing else in the container uses the session) and its container waits for `dispose`.
  void forget(const QString& userId);
  // The user ids that have an entry, in the order they were made.
  std::vector<QString> userIds() const;
  // Forgets every entry, takes down what still shows a test player's table, then disposes every container.
  void dispose();

  // What shows one of the containers; taken down before the containers go. `takeDown` deletes the views
  // that use the container.
  void shownBy(QWidget* view, std::function<void()> takeDown);

 private:
  struct Entry {
    QString userId;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::Subscription session;
  };
  Entry open(const CampaignMember& member);

  Campaign _campaign;
  platform::ProviderContainer& _parent;
  std::vector<Entry> _tables;  // in the order they were made
  std::vector<std::unique_ptr<platform::ProviderContainer>> _retired;
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> _views;
};

}  // namespace app
