// The characters' side of two live tables through the local service: creatures the GM gives to a player,
// the dock's panels and the floating layer's four kinds, with stand-in views for the stat block, the
// initiative panel and the dice.
#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/table_quick_bar.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_panel_frame.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The longest any wait below may take before its assertion fails; shared by all waits on the
// service and on the other table.
constexpr auto givenBound = 10s;

// A labelled box in place of a view that comes with a later part.
QWidget* standInView(const QString& key, const QString& text) {
  // Made without a parent, so whoever receives the label has to take ownership of it.
  auto* view = new QLabel(text);
  // The object name is what lets a test find the view again with findChild.
  view->setObjectName(key);
  view->setAlignment(Qt::AlignCenter);
  // Without this a label does not paint the palette's Window colour, and the box would be
  // see-through in the snapshots.
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(0x2a, 0x26, 0x22));
  palette.setColor(QPalette::WindowText, QColor(0xe8, 0xdf, 0xd0));
  view->setPalette(palette);
  return view;
}

// Overrides the one provider that supplies the table's character views, so the tables run their
// real dock and floating layer around plain labels.
std::vector<platform::Override> standInViews() {
  return {platform::override(
      tableCharacterViewsProvider,
      TableCharacterViews{
          .statBlock = [](const TableStatBlock& block) {
            QString text = QString::fromStdString(block.entry.name());
            if (block.subtitle) text += QStringLiteral("\n") + *block.subtitle;
            // Subtitle and hit points are optional and simply leave out their line; a creature at
            // 4 of 20 ends in "4 / 20 HP".
            if (block.hitPoints) text += QStringLiteral("\n%1 / %2 HP").arg(block.hitPoints->current).arg(block.hitPoints->max);
            return standInView(block.key, text);
          },
          .initiative = [](SceneTableScreen&) -> std::optional<FloatingSpec> {
            // A spec is returned on every call, never nullopt, so the initiative panel counts as
            // open at any table that asks, without a test opening it.
            return FloatingSpec{.id = QStringLiteral("initiative"),
                                .kind = tabletop::FloatingKind::initiative,
                                .title = QStringLiteral("Initiative"),
                                .body = [] { return std::unique_ptr<QWidget>(standInView(QStringLiteral("floating-initiative-body"), QStringLiteral("Initiative order"))); },
                                .onClose = [] {}};
          },
          .dice = [](SceneTableScreen&) { return standInView(QStringLiteral("dice-panel"), QStringLiteral("Dice")); }})};
}

class TableCharactersOnLocalService : public ::testing::Test {
 protected:
  // Leaves both tables on the same scene with both users online. A failed ASSERT here makes
  // GoogleTest skip the test body, so the tests need not check any of this again.
  void SetUp() override {
    ASSERT_TRUE(local.start());
    // The window is 1280 wide, and the dock widths expected below depend on that.
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 720), standInViews(), standInViews());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, givenBound));
    // Both sessions live before the GM adds tokens, so no optimistic token is lost to a late snapshot.
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }, givenBound));
  }

  // A token the GM adds and makes a "wolf" monster of the given owners.
  std::string addMonster(const std::string& name, std::vector<std::string> owners) {
    // The token is made in two commits: addToken() creates it, then a single edit sets name,
    // owners and monster together, so no state in between has the owners without the monster.
    SceneTableScreen& gm = *tables->gmTable;
    const std::optional<tabletop::TokenModel> added = gm.game().addToken();
    EXPECT_TRUE(added.has_value());
    edit(added->id(), [&](const tabletop::TokenModel& token) {
      return token.copyWith({.name = name, .ownerIds = owners, .monsterId = std::string("wolf")});
    });
    return added->id();
  }

  // Changes one token the way the table does, by committing a before and after pair. The ASSERT
  // only leaves this helper, so a caller carries on after a missing token.
  void edit(const std::string& id, const std::function<tabletop::TokenModel(const tabletop::TokenModel&)>& change) {
    SceneTableScreen& gm = *tables->gmTable;
    const tabletop::TokenModel* found = gm.game().scene().value()->tokens().find(id);
    ASSERT_NE(found, nullptr) << "the GM's table lost token " << id;
    // Copied out of the scene, because the commit may replace the scene that the found pointer
    // looks into.
    const tabletop::TokenModel held = *found;
    gm.game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, change(held))}));
  }

  // Keeps the order of the player's list, so comparisons with it check the order as well as the
  // members.
  std::vector<std::string> givenIds() const {
    std::vector<std::string> ids;
    for (const GivenCreature& creature : tables->playerTable->characters().given()->value()) ids.push_back(creature.id);
    return ids;
  }

  // Members are destroyed in reverse order: the tables go first, while the service they talk to
  // still exists, and the drain goes last.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
};

TEST_F(TableCharactersOnLocalService, TheGmGivesAndTakesBackACreatureAndThePlayersPanelFollows) {
  SceneTableScreen& player = *tables->playerTable;
  const std::string wolf = addMonster("Wolf", {"dev-player"});
  const std::string rat = addMonster("Rat", {"dev-player"});
  const std::string theirs = addMonster("Goblin", {});
  // Exact equality also proves that the goblin, which has no owners, is not listed for the player.
  ASSERT_TRUE(waitUntil([&] { return givenIds() == std::vector<std::string>{wolf, rat}; }, givenBound));
  ASSERT_TRUE(waitUntil([&] { return player.findChild<QWidget*>(QStringLiteral("rail-given-") + QString::fromStdString(wolf)); },
                        givenBound))
      << "the rail lists the given wolf";

  player.characters().toggleGiven(wolf);
  ASSERT_TRUE(player.characters().givenOpen(wolf));
  TableDockPanel& dock = *player.dockPanel();
  ASSERT_TRUE(waitUntil([&] { return dock.findChild<QWidget*>(QStringLiteral("given-") + QString::fromStdString(wolf) ) != nullptr &&
                                     dock.room() == 480; }, givenBound))
      << "the given creature's panel is as wide as a docked sheet";
  // Lets pending layout and paint events run, so that the snapshot shows the panel in its final
  // place.
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("table-dock-given"));

  // Emptying the owners leaves the token in the scene. That is what makes this a taking back,
  // which is told to the player, and not a deletion.
  edit(wolf, [](const tabletop::TokenModel& token) { return token.copyWith({.ownerIds = std::vector<std::string>{}}); });
  ASSERT_TRUE(waitUntil([&] { return !player.characters().givenOpen(wolf); }, givenBound));
  const BrindleToast* toast = BrindleToast::current(&player);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("The GM took back Wolf."));
  EXPECT_EQ(givenIds(), std::vector<std::string>{rat});

  player.characters().toggleGiven(rat);
  ASSERT_TRUE(player.characters().givenOpen(rat));
  const tabletop::TokenModel held = *tables->gmTable->game().scene().value()->tokens().find(rat);
  // A change with no after value deletes the token. The toast checked next still names the wolf,
  // which shows that the rat's panel closed without a message about the rat.
  tables->gmTable->game().commitTokens(
      tabletop::TokenCommit(tabletop::TokenCommitKind::delete_, {tabletop::TokenChange(held, std::nullopt)}));
  ASSERT_TRUE(waitUntil([&] { return !player.characters().givenOpen(rat); }, givenBound));
  EXPECT_EQ(BrindleToast::current(&player)->message(), QStringLiteral("The GM took back Wolf."))
      << "a deleted token closes its panel without a toast of its own";
  EXPECT_TRUE(givenIds().empty());

  // The GM runs the goblin's stat block; the player, not one of its owners, gets no bar.
  SceneTableScreen& gm = *tables->gmTable;
  // The library arrives in its own time, so the test waits for the wolf's entry before it asks for
  // the goblin's bar.
  ASSERT_TRUE(waitUntil([&] { return gm.link().monsterEntry("wolf") != nullptr; }, givenBound));
  const tabletop::TokenModel goblin = *player.game().scene().value()->tokens().find(theirs);
  // Both tables are asked about the same token value, so the different answers come from who is
  // asking and not from the state of the token.
  EXPECT_EQ(tableQuickBars(player.link(), player.game())(&player, goblin, false), nullptr);
  // The unique_ptr deletes the bar at the end of the test body, before the tables go; a deleted
  // QWidget also takes itself off its parent, so it is not deleted twice.
  std::unique_ptr<QWidget> bar(tableQuickBars(gm.link(), gm.game())(&gm, goblin, false));
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->objectName(), QStringLiteral("quick-bar-") + QString::fromStdString(theirs));
}

TEST_F(TableCharactersOnLocalService, AnItemGivenAtTheTableReachesTheCharacterAndIsToldAndAMonsterIsRefused) {
  SceneTableScreen& gm = *tables->gmTable;
  // The list is keyed by campaign, so it must be read with the scene's campaign id to be the same
  // list that the gift below changes.
  auto& roster = gm.container().read(characters::charactersProvider(std::optional<QString>(tables->scene->campaignId())).notifier());
  const characters::Character sage = await(roster.create(QStringLiteral("Sage"), rules::CharacterBuild()));
  // Three things arrive independently: the new character in the list, the library, and the wolf's
  // entry. The steps below dereference each of them without another check.
  ASSERT_TRUE(waitUntil([&] { return roster.listed(sage.id()) && gm.link().library() && gm.link().monsterEntry("wolf"); }, givenBound))
      << "listed " << roster.listed(sage.id()).has_value() << ", library " << gm.link().library().has_value();
  // Looks the character up afresh on each call, so it sees the build after a gift. It counts
  // carried entries with the dagger's id, not their quantities.
  const auto daggers = [&] {
    return std::ranges::count_if(roster.listed(sage.id())->build().items(),
                                 [](const rules::CarriedItem& item) { return item.itemId() == "dagger"; });
  };
  ASSERT_NE(gm.link().library()->byId("dagger"), nullptr);
  const rules::ContentEntry dagger = *gm.link().library()->byId("dagger");

  // Awaiting the gift is enough: the count is checked straight away, without a further wait for
  // the list to catch up.
  await(gm.drops().giveItem(sage.id().toStdString(), dagger));
  EXPECT_EQ(daggers(), 1) << "the service's answer is in the campaign's list";
  ASSERT_NE(BrindleToast::current(&gm), nullptr);
  EXPECT_EQ(BrindleToast::current(&gm)->message(), QStringLiteral("Sage has Dagger now"));

  const rules::ContentEntry wolf = *gm.link().monsterEntry("wolf");
  // A refused gift still completes the await; the refusal shows only in the toast and in the
  // unchanged dagger count.
  await(gm.drops().giveItem(sage.id().toStdString(), wolf));
  EXPECT_EQ(BrindleToast::current(&gm)->message(), QStringLiteral("Only items, spells and feats are given"))
      << "the failure is the error toast";
  EXPECT_EQ(daggers(), 1);
}

TEST_F(TableCharactersOnLocalService, TheGmsFloatingLayerShowsSheetsTheStatBlockInitiativeAndDiceInOrder) {
  SceneTableScreen& gm = *tables->gmTable;
  const std::string goblin = addMonster("Goblin", {});
  ASSERT_TRUE(waitUntil([&] { return gm.link().monsterEntry("wolf") != nullptr; }, givenBound))
      << "the sample library knows the wolf";
  gm.game().toolContext().selection.set(tabletop::Selection::only(goblin));
  // The label is named after the block's key, so finding a child with the token's id proves that
  // the dock shows this goblin's block and not just some block.
  ASSERT_TRUE(waitUntil([&] { return gm.dockPanel()->findChild<QWidget*>(QString::fromStdString(goblin)) != nullptr; },
                        givenBound));
  EXPECT_EQ(gm.dockPanel()->room(), 340) << "the selected monster's docked stat block";

  // Must come before openSheet(), which would otherwise open the sheet in the dock.
  gm.floating().setFloats(tabletop::FloatingKind::sheet, true);
  // No character has this id, so the sheet's frame falls back to the title "Character" checked
  // below.
  gm.characters().openSheet("c-nobody");
  gm.floating().setFloats(tabletop::FloatingKind::statBlock, true);
  gm.toggleDice();
  QCoreApplication::processEvents();
  std::vector<QString> ids;
  // The expected order is fixed by kind: sheets, stat block, initiative, dice. Initiative is in
  // the list although nothing here opened it, because its view hands out a spec whenever asked.
  for (const FloatingSpec& spec : tableFloatingSpecs(gm)) ids.push_back(spec.id);
  EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("sheet-c-nobody"), QStringLiteral("statBlock"),
                                       QStringLiteral("initiative"), QStringLiteral("dice")}));
  ASSERT_NE(gm.floatingLayer().frameOf(QStringLiteral("sheet-c-nobody")), nullptr);
  EXPECT_EQ(gm.floatingLayer().frameOf(QStringLiteral("sheet-c-nobody"))->title(), QStringLiteral("Character"));
  EXPECT_EQ(gm.floatingLayer().frameOf(QStringLiteral("statBlock"))->title(), QStringLiteral("Goblin"));
  EXPECT_EQ(gm.dockPanel()->room(), 0) << "the floating stat block leaves the dock";
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(gm.tableView(), QStringLiteral("table-floating-four"));

  // Docking moves the sheet: its floating frame is gone by the time the call returns, and the dock
  // grows from 0 to 480. The stat block keeps floating, so it does not compete for the dock.
  gm.characters().dockSheet("c-nobody");
  EXPECT_EQ(gm.characters().dockedSheet(), "c-nobody");
  EXPECT_EQ(gm.floatingLayer().frameOf(QStringLiteral("sheet-c-nobody")), nullptr);
  EXPECT_EQ(gm.dockPanel()->room(), 480) << "the docked sheet at a window under 1500 wide";
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(gm.tableView(), QStringLiteral("table-dock-sheet"));
}

}  // namespace
}  // namespace app
