/*
 * Gives each test player a provider container layered over the GM's and controls the order in
 * which those containers go away. A lookup by user id finds an entry or opens one, and the entry
 * owns the container plus a listener on its campaign session. Forgetting an entry cancels the
 * listener but only parks the container in a retired list, since widgets may still refer to it.
 * Disposal forgets all entries, runs the take-down callbacks of the registered views, then
 * destroys the parked containers. The sign-in notifier holds a weak link to the GM's controller
 * and asks it for a token on each call.
 */
#include "vtt_app/scenes/test_player_tables.h"

#include <algorithm>

#include "base/errors.h"
#include "base/timestamp.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {

// ---- ActingAs

ActingAs::ActingAs(UserProfile profile, platform::ProviderContainer& parent)
    : _profile(std::move(profile)), _gm(parent.read(authProvider.notifier()).weak_from_this()) {}

AuthSession ActingAs::sessionOf(const UserProfile& profile) {
  return AuthSession(QString(), base::Timestamp::parse("9999-01-01T00:00:00Z"), QString(), profile);
}

QCoro::Task<std::optional<AuthSession>> ActingAs::build(platform::Ref&) { co_return sessionOf(_profile); }

QCoro::Task<QString> ActingAs::accessToken(bool renew, QString refused) {
  auto gm = std::static_pointer_cast<AuthController>(_gm.lock());
  // The locked pointer lives in the coroutine frame, so the GM's controller outlasts the wait
  // below even if its container goes meanwhile.
  if (!gm || !gm->mounted()) throw base::StateError("Not signed in");
  co_return co_await gm->accessToken(renew, std::move(refused));
}

QCoro::Task<> ActingAs::signInDiscord() {
  throw base::StateError("A test player does not sign in");
  // Never reached, but it makes the function a coroutine, so the error surfaces when the task is
  // awaited and not at the call.
  co_return;
}

QCoro::Task<> ActingAs::signInDev(QString, std::optional<QString>) {
  throw base::StateError("A test player does not sign in");
  co_return;
}

QCoro::Task<> ActingAs::signOut() {
  if (mounted()) setSession(std::nullopt);
  co_return;
}

// ---- TestPlayerTables

TestPlayerTables::TestPlayerTables(Campaign campaign, platform::ProviderContainer& parent)
    : _campaign(std::move(campaign)), _parent(parent) {}

TestPlayerTables::~TestPlayerTables() { dispose(); }

platform::ProviderContainer& TestPlayerTables::containerFor(const CampaignMember& member) {
  for (Entry& entry : _tables) {
    if (entry.userId == member.userId()) return *entry.container;
  }
  _tables.push_back(open(member));
  // The reference stays valid when `_tables` grows or is reordered by an erase: entries move, the
  // containers behind their pointers do not.
  return *_tables.back().container;
}

TestPlayerTables::Entry TestPlayerTables::open(const CampaignMember& member) {
  // Read once: a later change in the GM's container does not reach the test player's.
  const QUrl address = _parent.read(serverUrlProvider);
  std::shared_ptr<QNetworkAccessManager> http = _parent.read(httpClientProvider);
  std::shared_ptr<RealtimeTransport> transport = _parent.read(realtimeTransportProvider);
  const UserProfile profile(member.userId(), member.displayName());
  // The GM's sign-in is made now, in the GM's container, not while the test player's builds its own.
  auto acting = std::make_shared<ActingAs>(profile, _parent);
  auto container = std::make_unique<platform::ProviderContainer>(
      _parent, std::vector<platform::Override>{
                   platform::override(serverUrlProvider, address),
                   platform::override(httpClientProvider, http),
                   platform::override(realtimeTransportProvider, transport),
                   platform::override(actingAsProvider, std::optional<QString>(member.userId())),
                   platform::override(authProvider, [acting] { return acting; })});
  // The callback does nothing; holding the subscription is what keeps the session in use.
  platform::Subscription session =
      container->listen(campaignSessionProvider(_campaign.id()), [](const std::shared_ptr<CampaignSession>&) {});
  return Entry{member.userId(), std::move(container), std::move(session)};
}

void TestPlayerTables::forget(const QString& userId) {
  const auto found =
      std::find_if(_tables.begin(), _tables.end(), [&](const Entry& entry) { return entry.userId == userId; });
  if (found == _tables.end()) return;
  // Cancelled while the container is still in its entry, before ownership moves to `_retired`.
  found->session.cancel();
  _retired.push_back(std::move(found->container));
  _tables.erase(found);
}

std::vector<QString> TestPlayerTables::userIds() const {
  std::vector<QString> ids;
  for (const Entry& entry : _tables) ids.push_back(entry.userId);
  return ids;
}

void TestPlayerTables::shownBy(QWidget* view, std::function<void()> takeDown) {
  std::erase_if(_views, [](const auto& shown) { return shown.first.isNull(); });
  _views.emplace_back(view, std::move(takeDown));
}

void TestPlayerTables::dispose() {
  // `userIds` returns a copy, so `forget` may erase from `_tables` during the loop.
  for (const QString& id : userIds()) forget(id);
  // A test player's table still on screen (a route not yet gone) lets go of its container first.
  std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> views = std::move(_views);
  _views.clear();
  for (auto& [view, takeDown] : views) {
    // An earlier callback may have deleted this view too; its `QPointer` is then null and the
    // callback is skipped.
    if (view && takeDown) takeDown();
  }
  // The newest first: nothing of one container uses another, but the order stays the reverse of making.
  while (!_retired.empty()) _retired.pop_back();
}

}  // namespace app
