/*
 * Drives the connections controller and the availability check against a scripted local service,
 * comparing the list the controller shows, the PUT bodies the service received and the sets it
 * stored. Switches that must overlap are launched through start(), which keeps each outcome in a
 * Pending until the test has waited for it; other calls are awaited directly. Faults are scripted
 * before the calls that should meet them and are used up in order, and a call beyond the script is
 * answered normally.
 */
#include "vtt_app/connections/connections_controller.h"

#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/connections/connections_repository.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using testing_support::await;
using Fault = testing_support::LocalService::Fault;

class ConnectionsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  ConnectionsOnLocalService() {
    local.addSample();
    // No scopes are given here, and the tests below count on the grant starting with "scenes"
    // alone.
    grantId = local.addGrant("dev-game-master", "Claude Code", QString("127.0.0.1"));
  }

  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  ConnectionsController& grants() {
    // The provider is disposed when unwatched, so a watch stands in for the page and keeps the
    // controller and its queue between calls.
    keepWatching(gm(), connectionsProvider);
    return gm().read(connectionsProvider.notifier());
  }
  Connections shown() { return await(gm().read(connectionsProvider.future())); }
  // Needs grantId to be listed, since the pointer is not checked. It points into a temporary list,
  // which lives until the grant has been copied out.
  Connection grant() { return *shown().grant(grantId); }
  QString campaignId() { return shown().campaigns().at(0).id; }
  // The bodies of the PUTs whose path ends in "/scopes" or "/campaigns", in the order the service
  // recorded them. Refused writes count too.
  std::vector<base::Json> puts(const char* what) {
    std::vector<base::Json> bodies;
    for (const auto& request : local.service().requests()) {
      if (request.method == "PUT" && request.path.endsWith(QString("/") + what)) bodies.push_back(request.json());
    }
    return bodies;
  }
  // The first stored grant, which is the constructor's; a test that adds a second one looks at
  // back() instead.
  base::Json storedGrant() { return local.grantsOf("dev-game-master").at(0); }

  // Runs a task that is still waiting its turn, keeping its outcome for later.
  struct Pending {
    bool done = false;
    std::exception_ptr failure;
  };
  // Both parameters are taken by value, so the coroutine itself holds the task and the outcome
  // after start() has returned. start() drops the task returned here, so an exception has to be
  // stored to reach the test.
  static QCoro::Task<> runConnectionStep(QCoro::Task<> task, std::shared_ptr<Pending> pending) {
    try {
      co_await task;
    } catch (...) {
      pending->failure = std::current_exception();
    }
    // Set last, so a test that sees `done` can already read the failure.
    pending->done = true;
  }
  std::shared_ptr<Pending> start(QCoro::Task<> task) {
    auto pending = std::make_shared<Pending>();
    runConnectionStep(std::move(task), pending);
    return pending;
  }

  QString grantId;
};

TEST_F(ConnectionsOnLocalService, ListsTheGrantsWithTheUsersCampaigns) {
  const Connections all = shown();
  ASSERT_EQ(all.grants().size(), 1u);
  EXPECT_EQ(grant().clientName(), "Claude Code");
  EXPECT_EQ(grant().scopes(), std::vector<QString>{"scenes"});
  // A grant that was never used has no time at all, not a zero one.
  EXPECT_EQ(grant().lastUsedAt(), std::nullopt);
  ASSERT_EQ(all.campaigns().size(), 1u);
  EXPECT_EQ(all.campaigns()[0].name, "Sample campaign");
}

// Two switches before the first answer: the PUTs go one after the other, each with the whole set as shown
// when sent. The first is refused: only "book" turns back off, and the second carries "library" alone.
TEST_F(ConnectionsOnLocalService, WritesGoInTheOrderMadeAndAFailureUndoesOnlyItsOwnSwitch) {
  ConnectionsController& holder = grants();
  // Taken before both switches and passed to both. Only its id matters, as the change is applied
  // to the grant in the held list; otherwise the second call would lose "book". The local name
  // hides start(), hence this->start below.
  const Connection start = grant();
  local.scriptGrantWrites({Fault::refused});
  auto book = this->start(holder.toggleScope(start, "book", true));
  auto library = this->start(holder.toggleScope(start, "library", true));
  // Neither write needs to have been answered for this: both changes are applied before the calls
  // wait for their turn.
  EXPECT_EQ(grant().scopes(), (std::vector<QString>{"scenes", "book", "library"})) << "shown at once";
  ASSERT_TRUE(testing_support::waitUntil([&] { return book->done && library->done; }));

  ASSERT_NE(book->failure, nullptr);
  EXPECT_THROW(std::rethrow_exception(book->failure), ApiProblem);
  EXPECT_EQ(library->failure, nullptr);
  const std::vector<base::Json> sent = puts("scopes");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], base::Json::parse(R"({"scopes": ["scenes", "book"]})"));
  // The list showed "scenes", "book" and "library" while the first write was out. Its undo removes
  // "book" before the queue moves on, so this body is built from the two that remain.
  EXPECT_EQ(sent[1]["scopes"], base::Json::parse(R"(["scenes", "library"])"));
  EXPECT_EQ(grant().scopes(), (std::vector<QString>{"scenes", "library"}));
  EXPECT_EQ(storedGrant()["scopes"], base::Json::parse(R"(["scenes", "library"])"));
}

// A scope the app does not know is no grant: the switches and the sets sent leave it out, and the service
// refuses to store one.
TEST_F(ConnectionsOnLocalService, AnUnknownScopeIsShownApartNeverSentAndRefusedByTheService) {
  // Points the helpers at the new grant, which is seeded with a scope that a PUT could not store.
  grantId = local.addGrant("dev-game-master", "Claude Code", std::nullopt, {QString("admin"), QString("scenes")});
  const Connection odd = grant();
  EXPECT_EQ(odd.scopes(), std::vector<QString>{"scenes"});
  EXPECT_EQ(odd.unknownScopes(), std::vector<QString>{"admin"});
  EXPECT_FALSE(odd.hasScope("admin"));
  // Turning an unknown scope on gives back an equal grant, so it cannot slip into a set through a
  // switch either.
  EXPECT_EQ(odd.withScope("admin", true), odd);

  await(grants().toggleScope(odd, "book", true));
  ASSERT_EQ(puts("scopes").size(), 1u);
  EXPECT_EQ(puts("scopes")[0], base::Json::parse(R"({"scopes": ["scenes", "book"]})"));

  const std::shared_ptr<ConnectionsRepository> repository = gm().read(connectionsRepositoryProvider);
  // An unknown name beside a good one, a known name in the wrong case and an empty name: one bad
  // member refuses the whole set.
  for (const std::vector<QString>& scopes : {std::vector<QString>{"scenes", "admin"}, std::vector<QString>{"Scenes"},
                                             std::vector<QString>{""}}) {
    try {
      await(repository->setScopes(grantId, scopes));
      ADD_FAILURE() << "stored " << scopes.back().toStdString();
    } catch (const ApiProblem& problem) {
      EXPECT_EQ(problem.status(), 400);
    }
  }
  // "admin" is gone because the PUT for "book" replaced the whole set, and the three refused sets
  // left no trace.
  EXPECT_EQ(local.grantsOf("dev-game-master").back()["scopes"], base::Json::parse(R"(["scenes", "book"])"));
}

// On, off and on again with the first write refused: the user left it on, and on it stays. A refused
// latest change is still undone.
TEST_F(ConnectionsOnLocalService, AFailedChangeIsUndoneOnlyWhileItIsTheLatestOfItsSwitch) {
  ConnectionsController& holder = grants();
  const QString campaign = campaignId();
  // The three calls share one switch and take tickets 1, 2 and 3, so the refused first finds a
  // newer ticket when it fails.
  local.scriptGrantWrites({Fault::refused, Fault::none, Fault::none});
  auto on = start(holder.toggleCampaign(grant(), campaign, true));
  auto off = start(holder.toggleCampaign(grant(), campaign, false));
  auto again = start(holder.toggleCampaign(grant(), campaign, true));
  ASSERT_TRUE(testing_support::waitUntil([&] { return on->done && off->done && again->done; }));
  EXPECT_NE(on->failure, nullptr);
  EXPECT_TRUE(grant().coversCampaign(campaign));
  // The first write stored nothing, so this set comes from the later ones.
  EXPECT_EQ(storedGrant()["campaignIds"], base::Json::array({campaign.toStdString()}));

  local.scriptGrantWrites({Fault::refused});
  // No newer ticket exists this time, so the failed "off" is flipped back to on.
  EXPECT_THROW(await(holder.toggleCampaign(grant(), campaign, false)), ApiProblem);
  EXPECT_TRUE(grant().coversCampaign(campaign)) << "the refused latest change is undone";
}

TEST_F(ConnectionsOnLocalService, ASwitchForAGrantDisconnectedBeforeItsTurnSendsNothingAndSucceeds) {
  ConnectionsController& holder = grants();
  const Connection start = grant();
  const QString campaign = campaignId();
  // Holds back the first answer, which keeps the campaign switch waiting in the queue.
  local.scriptGrantWrites({Fault::slow});
  auto book = this->start(holder.toggleScope(start, "book", true));
  auto covered = this->start(holder.toggleCampaign(start, campaign, true));
  // The first write has reached the service and waits for its answer while the grant goes.
  ASSERT_TRUE(testing_support::waitUntil([&] { return puts("scopes").size() == 1; }));
  // Does not join the queue, so it can finish while the first write is still unanswered.
  await(holder.disconnect(start));
  EXPECT_TRUE(shown().grants().empty());
  ASSERT_TRUE(testing_support::waitUntil([&] { return book->done && covered->done; }));
  // At its turn the switch finds no grant with its id, skips the send and ends without an error.
  EXPECT_EQ(covered->failure, nullptr);
  EXPECT_TRUE(puts("campaigns").empty());
  EXPECT_TRUE(local.grantsOf("dev-game-master").empty());
}

TEST_F(ConnectionsOnLocalService, ARefusedDisconnectKeepsTheGrantListed) {
  ConnectionsController& holder = grants();
  // The script covers the DELETE as well as the PUTs.
  local.scriptGrantWrites({Fault::refused});
  EXPECT_THROW(await(holder.disconnect(grant())), ApiProblem);
  ASSERT_EQ(shown().grants().size(), 1u);
  EXPECT_EQ(shown().grants()[0].id(), grantId);
  // The script is used up, so the same call now goes through: a refusal leaves the controller
  // usable.
  await(holder.disconnect(grant()));
  EXPECT_TRUE(shown().grants().empty());
}

// Grant ids reach the log only as "{id}", and no token ever does.
TEST_F(ConnectionsOnLocalService, TheLogNamesNoGrantIdAndNoToken) {
  ConnectionsController& holder = grants();
  // Meets the calls in order: the scope is refused, the campaign stored, the first disconnect
  // refused. The second disconnect has no entry left and succeeds.
  local.scriptGrantWrites({Fault::refused, Fault::none, Fault::refused});
  EXPECT_THROW(await(holder.toggleScope(grant(), "book", true)), ApiProblem);
  await(holder.toggleCampaign(grant(), campaignId(), true));
  EXPECT_THROW(await(holder.disconnect(grant())), ApiProblem);
  await(holder.disconnect(grant()));

  const QString tail = AppLog::shared().tail().join('\n');
  // Shows that the refused request is in the log, so the absences checked below do not pass just
  // because the tail is empty.
  EXPECT_TRUE(tail.contains("/api/mcp/grants/{id}/scopes")) << "the refusal is logged, as a placeholder";
  EXPECT_FALSE(tail.contains(grantId));
  const auto& session = *gm().read(authProvider).value();
  EXPECT_FALSE(tail.contains(session->accessToken()));
  EXPECT_FALSE(tail.contains(session->refreshToken()));
  EXPECT_FALSE(tail.contains("local-access-"));
}

TEST_F(ConnectionsOnLocalService, AssistantConnectionsAreOfferedUnlessTheServiceAnswers404) {
  keepWatching(gm(), mcpAvailableProvider);
  EXPECT_TRUE(await(gm().read(mcpAvailableProvider.future())));

  local.setMcpOffered(false);
  // Without this the read would give the answer already held and not ask the service again.
  gm().invalidate(mcpAvailableProvider);
  EXPECT_FALSE(await(gm().read(mcpAvailableProvider.future())));

  local.setMcpOffered(true);
  local.service().on("GET", QStringLiteral("/api/mcp/grants"), testing_support::Reply::problem(403, "FORBIDDEN"));
  gm().invalidate(mcpAvailableProvider);
  EXPECT_TRUE(await(gm().read(mcpAvailableProvider.future()))) << "another refusal: offered, and the page shows it";

  // No answer arrives, so there is no status to judge and the error passes through the provider.
  local.service().on("GET", QStringLiteral("/api/mcp/grants"), testing_support::Reply::drop());
  gm().invalidate(mcpAvailableProvider);
  EXPECT_THROW(await(gm().read(mcpAvailableProvider.future())), ApiUnreachable);
}

}  // namespace
}  // namespace app
