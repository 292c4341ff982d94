// The campaign's handout and roll table lists against the local service over loopback: adding and deleting
// through a reload, saving local first (the list holds the value put last, keeps its own shown flag and
// keeps the local value when the save fails), the roll for an audience, the table pictures with their
// notice to the GMs, and what a player may not do.
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/dice/session_dice.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gail's campaign "Ash" with Pat as a player; Gail watches both lists.
class HandoutListsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  HandoutListsOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite =
        await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, std::nullopt));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
  }

  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  platform::ProviderContainer& player() { return signedIn("Pat"); }
  HandoutsController& handoutList() { return gm().read(handoutsProvider(campaign).notifier()); }
  RollTablesController& tableList() { return gm().read(rollTablesProvider(campaign).notifier()); }
  const std::vector<Handout>* handoutsHeld() { return handoutList().held(); }
  const std::vector<RollTable>* tablesHeld() { return tableList().held(); }
  void watchLists() {
    keepWatching(gm(), handoutsProvider(campaign));
    keepWatching(gm(), rollTablesProvider(campaign));
    ASSERT_TRUE(waitUntil([&] { return handoutsHeld() && tablesHeld(); }));
  }

  QString campaign;
};

TEST_F(HandoutListsOnLocalService, HandoutsAreAddedSavedLocalFirstAndDeleted) {
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend", QStringLiteral("asset-letter"));
  // Before the list has loaded, a put or a mark changes nothing.
  keepWatching(gm(), handoutsProvider(campaign));
  handoutList().put(Handout({.id = letter, .title = QStringLiteral("Early")}));
  handoutList().markShown(letter, true);
  ASSERT_TRUE(waitUntil([&] { return handoutsHeld() != nullptr; }));
  ASSERT_EQ(handoutsHeld()->size(), 1u);
  EXPECT_EQ(handoutsHeld()->front().title(), QStringLiteral("Letter"));
  EXPECT_FALSE(handoutsHeld()->front().shown());

  const Handout added = await(handoutList().add());
  EXPECT_EQ(added.title(), QString());
  ASSERT_EQ(handoutsHeld()->size(), 2u);
  EXPECT_EQ(handoutsHeld()->back(), added);

  // Shown locally, then saved without its picture: the entry keeps its own shown flag, and the list shows
  // the new value before the service answers.
  handoutList().markShown(letter, true);
  Handout edited =
      handoutsHeld()->front().copyWith({.title = QStringLiteral("Letter, torn"), .clearImage = true, .shown = false});
  QCoro::Task<Handout> saving = handoutList().save(edited);
  EXPECT_EQ(handoutsHeld()->front(), edited.withShown(true));
  const Handout stored = await(std::move(saving));
  EXPECT_EQ(stored.imageAssetId(), std::nullopt);
  EXPECT_FALSE(stored.shown()) << "the service never showed it";
  EXPECT_EQ(handoutsHeld()->front(), edited.withShown(true)) << "the answer is not written into the list";

  // Two saves in flight: the list holds the one put last, and so does the service.
  QCoro::Task<Handout> first = handoutList().save(edited.copyWith({.body = QStringLiteral("one")}));
  QCoro::Task<Handout> second = handoutList().save(edited.copyWith({.body = QStringLiteral("two")}));
  EXPECT_EQ(handoutsHeld()->front().body(), QStringLiteral("two"));
  await(std::move(first));
  await(std::move(second));
  EXPECT_EQ(handoutsHeld()->front().body(), QStringLiteral("two"));
  EXPECT_EQ(await(gm().read(handoutRepositoryProvider)->handouts(campaign)).front().body(), QStringLiteral("two"));

  // A save the service refuses keeps the local value and fails to the caller.
  const Handout ghost({.id = QStringLiteral("ghost"), .title = QStringLiteral("Gone")});
  EXPECT_EQ(problemCode(handoutList().save(ghost)), QStringLiteral("NOT_FOUND"));
  EXPECT_EQ(handoutsHeld()->size(), 2u);

  await(handoutList().remove(added));
  ASSERT_EQ(handoutsHeld()->size(), 1u);
  EXPECT_EQ(handoutsHeld()->front().id(), letter);
  // A failed delete leaves the list as it was.
  EXPECT_EQ(problemCode(handoutList().remove(ghost)), QStringLiteral("NOT_FOUND"));
  EXPECT_EQ(handoutsHeld()->size(), 1u);
}

TEST_F(HandoutListsOnLocalService, TablesAreAddedSavedAndRolledForTheirAudience) {
  local.addRollTable(campaign, "Weather", {{1, QStringLiteral("Rain")}, {1, QStringLiteral("Sun")}});
  watchLists();
  const RollTable added = await(tableList().add());
  EXPECT_EQ(added.name(), QString());
  EXPECT_EQ(added.rowCount(), QStringLiteral("0 rows"));
  ASSERT_EQ(tablesHeld()->size(), 2u);
  EXPECT_EQ(tablesHeld()->at(0).name(), QStringLiteral("Weather"));
  EXPECT_EQ(tablesHeld()->at(1), added) << "in the service's order";

  const RollTable weighted = added.copyWith(
      QStringLiteral("Rumours"),
      {{.weight = 3, .text = QStringLiteral("The miller lies")}, {.weight = 1, .text = QStringLiteral("Wolves")}});
  QCoro::Task<RollTable> saving = tableList().save(weighted);
  EXPECT_EQ(tablesHeld()->at(1), weighted);
  EXPECT_EQ(await(std::move(saving)), weighted);
  EXPECT_EQ(RollTable::rowsLine(tablesHeld()->at(1).rows()), QStringLiteral("2 rows \u00B7 rolls 1d4"));

  // Pat watches the table's rolls; a roll for the GM alone never reaches Pat, a public one does.
  std::vector<protocol::DiceRoll> patSees;
  keepWatching(player(), campaignSessionProvider(campaign));
  keepWatching(gm(), campaignSessionProvider(campaign));
  std::shared_ptr<CampaignSession> patSession = player().read(campaignSessionProvider(campaign));
  ASSERT_TRUE(waitUntil([&] {
    return patSession->status()->value() == RealtimeStatus::live &&
           gm().read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live;
  }));
  SessionDice patDice(patSession);
  QObject::connect(&patDice, &DiceFeed::rolls, &patDice,
                   [&patSees](const protocol::DiceRoll& roll) { patSees.push_back(roll); });
  const std::shared_ptr<HandoutRepository> repository = gm().read(handoutRepositoryProvider);
  const protocol::DiceRoll secret = await(repository->roll(campaign, added.id(), protocol::RollVisibility::gm));
  ASSERT_TRUE(secret.tableRoll());
  EXPECT_EQ(secret.expression(), "1d4");
  EXPECT_EQ(secret.tableRoll()->tableName(), "Rumours");
  EXPECT_EQ(secret.tableRoll()->rowText(), secret.result().total() <= 3 ? "The miller lies" : "Wolves");
  const protocol::DiceRoll open = await(repository->roll(campaign, added.id(), protocol::RollVisibility::public_));
  ASSERT_TRUE(waitUntil([&] { return !patSees.empty(); }));
  EXPECT_EQ(patSees.size(), 1u);
  EXPECT_EQ(patSees.front().id(), open.id());

  // Rolling a table without rows is refused in words; so is every call of a player.
  const RollTable empty = await(tableList().add());
  EXPECT_EQ(problemCode(repository->roll(campaign, empty.id(), protocol::RollVisibility::self)),
            QStringLiteral("CONFLICT"));
  const std::shared_ptr<HandoutRepository> asPlayer = player().read(handoutRepositoryProvider);
  EXPECT_EQ(problemCode(asPlayer->roll(campaign, added.id(), protocol::RollVisibility::public_)),
            QStringLiteral("FORBIDDEN"));
  EXPECT_EQ(problemCode(asPlayer->addHandout(campaign)), QStringLiteral("FORBIDDEN"));

  // Every change tells the other users' tables that the book changed, never the one who made it.
  std::vector<QString> heardByPat, heardByGail;
  QObject::connect(patSession.get(), &CampaignSession::bookChanges, patSession.get(),
                   [&heardByPat](const QString& userId) { heardByPat.push_back(userId); });
  std::shared_ptr<CampaignSession> gailSession = gm().read(campaignSessionProvider(campaign));
  QObject::connect(gailSession.get(), &CampaignSession::bookChanges, gailSession.get(),
                   [&heardByGail](const QString& userId) { heardByGail.push_back(userId); });
  await(tableList().remove(empty));
  await(tableList().remove(added));
  ASSERT_EQ(tablesHeld()->size(), 1u);
  EXPECT_EQ(tablesHeld()->front().name(), QStringLiteral("Weather"));
  ASSERT_TRUE(waitUntil([&] { return heardByPat.size() == 2; }));
  EXPECT_EQ(heardByPat.front(), QStringLiteral("dev-gail"));
  EXPECT_TRUE(heardByGail.empty());
}

TEST_F(HandoutListsOnLocalService, TablePicturesChangeWithANoticeToTheGms) {
  keepWatching(gm(), campaignSessionProvider(campaign));
  std::shared_ptr<CampaignSession> session = gm().read(campaignSessionProvider(campaign));
  ASSERT_TRUE(waitUntil([&] { return session->status()->value() == RealtimeStatus::live; }));
  int notices = 0;
  QObject::connect(session.get(), &CampaignSession::changes, session.get(), [&notices](CampaignChange change) {
    if (change == CampaignChange::tableImages) ++notices;
  });
  keepWatching(gm(), tableImagesProvider(campaign));
  ASSERT_TRUE(waitUntil([&] { return gm().read(tableImagesProvider(campaign)).value().has_value(); }));
  EXPECT_TRUE(gm().read(tableImagesProvider(campaign)).value()->empty());

  const std::shared_ptr<TableImagesRepository> images = gm().read(tableImagesRepositoryProvider);
  const TableImage added = await(images->add(campaign, QStringLiteral("asset-1"), TableImage::nameOf("old_map.png")));
  EXPECT_EQ(added.name, QStringLiteral("Old map"));
  EXPECT_EQ(added.lastShownAt, std::nullopt);
  EXPECT_EQ(await(images->rename(campaign, added.id, QStringLiteral("Older map"))).name, QStringLiteral("Older map"));
  ASSERT_TRUE(waitUntil([&] { return notices == 2; }));
  gm().invalidate(tableImagesProvider(campaign));
  ASSERT_TRUE(waitUntil([&] {
    const auto& listed = gm().read(tableImagesProvider(campaign)).value();
    return listed && listed->size() == 1 && listed->front().name == QStringLiteral("Older map");
  }));

  EXPECT_EQ(problemCode(images->rename(campaign, added.id, QStringLiteral("  "))), QStringLiteral("VALIDATION_FAILED"));
  EXPECT_EQ(problemCode(player().read(tableImagesRepositoryProvider)->images(campaign)), QStringLiteral("FORBIDDEN"));
  await(images->remove(campaign, added.id));
  EXPECT_EQ(problemCode(images->remove(campaign, added.id)), QStringLiteral("NOT_FOUND"));
  ASSERT_TRUE(waitUntil([&] { return notices == 3; }));
}

}  // namespace
}  // namespace app
