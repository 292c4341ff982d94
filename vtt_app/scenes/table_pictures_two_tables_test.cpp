// A GM and a player at one campaign over the local service: the GM writes and deletes a handout and a roll
// table, rolls the table for each audience, puts a table picture on every table and takes it down from the
// command palette; what each chat and each campaign state holds follows the service's events.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/root/table_links.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_hooks.h"
#include "vtt_app/scenes/table_palette.h"
#include "vtt_app/tabletop/commands/palette_search.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Also false while the log has not loaded, so it can be polled. A false answer says something
// about one roll only when the log is known to hold another.
bool chatHoldsRoll(platform::ProviderContainer& container, const QString& campaign, const std::string& rollId) {
  const auto& log = container.read(chatLogProvider(campaign)).value();
  return log && log->entries().contains(rollId);
}

// The result points into items, so the list must outlive it. Null when no item has the id.
const PaletteItem* tablePaletteItem(const std::vector<PaletteItem>& items, const std::string& id) {
  for (const PaletteItem& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// Empty when no toast is up, so a wait can compare it with the expected words from the start.
QString tablePicturesToast(QWidget* over) {
  const BrindleToast* shown = BrindleToast::current(over);
  return shown ? shown->message() : QString();
}

// Each test starts with both tables open and the player's table already showing a scene. The GM
// and the player have separate provider containers, so a check on one side says nothing about the
// other.
class TablePicturesAtTwoTables : public ::testing::Test {
 protected:
  TablePicturesAtTwoTables() {
    // The checks in here are EXPECT_ ones because a fatal ASSERT_ returns from its function in a
    // way a constructor does not allow.
    EXPECT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(
        local.url(), QSize(1024, 640), std::vector<platform::Override>{},
        std::vector<platform::Override>{platform::override(tableHooksProvider, appTableHooks())});
    await(tables->open(QStringLiteral("Crossroads")), 20s);
    await(tables->gmTable->movePlayersTo(*tables->scene));
    // The move is awaited on the GM's side, but the player's table gets there in its own time. The
    // tests dereference playerTable without a check, so it must exist before they run.
    EXPECT_TRUE(waitUntil([&] { return tables->playerTable && tables->playerTable->shownScene().has_value(); }, 10s));
    campaign = tables->campaign->id();
  }
  platform::ProviderContainer& gm() { return tables->gm; }
  platform::ProviderContainer& player() { return tables->player; }
  // Looks the state up anew on each call, which is why the waits below call it inside their
  // conditions.
  const table_state::CampaignState& stateOf(SceneTableScreen& table) { return table.session().state().value(); }

  // Members are destroyed in reverse order: the tables go before the service they talk to, and the
  // drain goes last.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  QString campaign;
};

TEST_F(TablePicturesAtTwoTables, TheGmWritesHandoutsAndTablesAndRollsForEachAudience) {
  std::vector<platform::Subscription> holding;
  // The callbacks are empty: the point is to keep these providers listened to until the test ends,
  // the chat log on the player's side as well as on the GM's.
  holding.push_back(gm().listen(handoutsProvider(campaign), [](const auto&) {}));
  holding.push_back(gm().listen(rollTablesProvider(campaign), [](const auto&) {}));
  holding.push_back(player().listen(chatLogProvider(campaign), [](const auto&) {}));
  holding.push_back(gm().listen(chatLogProvider(campaign), [](const auto&) {}));
  HandoutsController& handouts = gm().read(handoutsProvider(campaign).notifier());
  RollTablesController& rollTables = gm().read(rollTablesProvider(campaign).notifier());
  // Both lists must have loaded before the first add, since the checks below read what the
  // controllers hold.
  ASSERT_TRUE(waitUntil([&] { return handouts.held() && rollTables.held(); }));

  const Handout added = await(handouts.add());
  await(handouts.save(added.copyWith({.title = QStringLiteral("Letter"), .body = QStringLiteral("Meet at *dusk*.")})));
  // Read back through the repository and not from the controller's held list, to see what was
  // stored.
  const std::vector<Handout> stored = await(gm().read(handoutRepositoryProvider)->handouts(campaign));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].title(), QStringLiteral("Letter"));
  await(handouts.remove(stored[0]));
  EXPECT_TRUE(handouts.held()->empty());

  const RollTable table = await(rollTables.add());
  await(rollTables.save(table.copyWith(QStringLiteral("Omens"), {{.weight = 1, .text = QStringLiteral("A raven")},
                                                                 {.weight = 1, .text = QStringLiteral("A comet")}})));
  const std::shared_ptr<HandoutRepository> repository = gm().read(handoutRepositoryProvider);
  const protocol::DiceRoll secret = await(repository->roll(campaign, table.id(), protocol::RollVisibility::gm));
  const protocol::DiceRoll open = await(repository->roll(campaign, table.id(), protocol::RollVisibility::public_));
  // Two rows of weight 1 each make a die with two sides.
  EXPECT_EQ(open.expression(), "1d2");
  ASSERT_TRUE(open.tableRoll());
  EXPECT_EQ(open.tableRoll()->tableName(), "Omens");
  // The open roll has to reach both logs, the secret one the GM's; the player's side of the secret
  // roll is checked after the wait.
  ASSERT_TRUE(waitUntil(
      [&] {
        return chatHoldsRoll(gm(), campaign, secret.id()) && chatHoldsRoll(gm(), campaign, open.id()) &&
               chatHoldsRoll(player(), campaign, open.id());
      },
      10s));
  // The secret roll was made first, and the player's log already holds the open one, so this does
  // not merely look at a log that has received nothing.
  EXPECT_FALSE(chatHoldsRoll(player(), campaign, secret.id())) << "a roll for the GM stays with the GM";

  // This is still the value add() returned, from before the save gave the table its name and rows.
  await(rollTables.remove(table));
  EXPECT_TRUE(rollTables.held()->empty());
}

// The picture reaches both tables by the service's event; the palette's take-down clears it everywhere.
TEST_F(TablePicturesAtTwoTables, APictureShownGoesOnEveryTableAndThePaletteTakesItDown) {
  SceneTableScreen& gmTable = *tables->gmTable;
  SceneTableScreen& playerTable = *tables->playerTable;
  // The table fetches the pictures again when the service says they changed.
  const platform::Subscription watching = gm().listen(tableImagesProvider(campaign), [](const auto&) {});
  // The first list is in before the picture is added, so the single entry awaited below has to
  // come from a later fetch.
  ASSERT_TRUE(waitUntil([&] { return gm().read(tableImagesProvider(campaign)).value().has_value(); }));
  // Added through the repository, past the watched provider, which has to learn of it by itself.
  const TableImage picture =
      await(gm().read(tableImagesRepositoryProvider)
                ->add(campaign, QStringLiteral("asset-harbour"), QStringLiteral("Harbour at night")));
  ASSERT_TRUE(waitUntil(
      [&] {
        const auto& listed = gm().read(tableImagesProvider(campaign)).value();
        return listed && listed->size() == 1;
      },
      10s));
  // The item stays in the palette while it is disabled, so the lookup finds it. The temporary list
  // lives to the end of this expression, long enough for the pointer into it.
  EXPECT_EQ(tablePaletteItem(tablePaletteItems(gmTable), "table.takeDown")->enabled, false) << "nothing is up yet";

  // Gives no value on success and the refusal's text otherwise, as the last step of this test
  // shows.
  const std::optional<QString> problem = await(gmTable.book().tableShower().show(
      &gmTable, protocol::TableSourceDto(protocol::TableSourceKind::image, picture.id.toStdString()), picture.name));
  EXPECT_EQ(problem, std::nullopt);
  EXPECT_EQ(tablePicturesToast(&gmTable), QStringLiteral("On the table: Harbour at night"));
  // The GM's state holds the record as soon as show() is done, so it is checked without a wait;
  // the player's needs one.
  ASSERT_TRUE(stateOf(gmTable).onTable());
  EXPECT_EQ(stateOf(gmTable).onTable()->assetId(), "asset-harbour");
  ASSERT_TRUE(waitUntil([&] { return stateOf(playerTable).onTable().has_value(); }, 10s));
  EXPECT_EQ(stateOf(playerTable).onTable()->title(), "Harbour at night");
  QTest::qWait(800);  // the table's and the toast's entrances
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("table-shown-toast"));

  // Another show of the same picture replaces nothing; the service's list marks it shown.
  const std::vector<TableImage> listed = await(gm().read(tableImagesRepositoryProvider)->images(campaign));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_TRUE(listed[0].lastShownAt.has_value());

  // Kept in a local because takeDown points into it and its action runs further down.
  const std::vector<PaletteItem> items = tablePaletteItems(gmTable);
  const PaletteItem* takeDown = tablePaletteItem(items, "table.takeDown");
  // A fatal check, since the lines below dereference the pointer and call the action.
  ASSERT_TRUE(takeDown && takeDown->action);
  EXPECT_EQ(takeDown->label, QStringLiteral("Take down from the table"));
  EXPECT_TRUE(takeDown->enabled);
  takeDown->action();
  EXPECT_FALSE(stateOf(gmTable).onTable().has_value()) << "the GM's own views drop it at once";
  // The action is not awaited, so the toast and the player's state each get a wait of their own.
  ASSERT_TRUE(
      waitUntil([&] { return tablePicturesToast(&gmTable) == QStringLiteral("Taken down from the table"); }, 10s));
  ASSERT_TRUE(waitUntil([&] { return !stateOf(playerTable).onTable().has_value(); }, 10s));
  // Checked again after the player's table has cleared: the record the GM dropped at once must not
  // have come back.
  EXPECT_FALSE(stateOf(gmTable).onTable().has_value());
  QTest::qWait(300);
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("table-taken-down-toast"));

  // Deleting the picture that is up takes it down on every table.
  await(gmTable.book().tableShower().show(
      &gmTable, protocol::TableSourceDto(protocol::TableSourceKind::image, picture.id.toStdString()), picture.name));
  // The picture has to be up at the player's table first, or the wait after the deletion could
  // pass on the earlier, empty state.
  ASSERT_TRUE(waitUntil([&] { return stateOf(playerTable).onTable().has_value(); }, 10s));
  await(gm().read(tableImagesRepositoryProvider)->remove(campaign, picture.id));
  // Nobody calls the take-down here, so the GM's table needs the wait as much as the player's.
  ASSERT_TRUE(waitUntil([&] { return !stateOf(playerTable).onTable() && !stateOf(gmTable).onTable(); }, 10s));

  // A picture the service does not know is refused in its words.
  const std::optional<QString> refused = await(gmTable.book().tableShower().show(
      &gmTable, protocol::TableSourceDto(protocol::TableSourceKind::image, "gone"), QStringLiteral("Gone")));
  EXPECT_EQ(refused, QStringLiteral("No such picture."));
}

}  // namespace
}  // namespace app
