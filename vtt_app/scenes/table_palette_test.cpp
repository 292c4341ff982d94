/*
 * Checks which items the palette lists for a GM and for a player, with their labels, details and
 * suggestions, and what picking them does. The fixture puts four tokens on scene A, one for each
 * way a name, hit points or ownership can turn out. Items are found by id; some are picked by
 * keyboard through the open palette, others by calling their action directly. The last test uses
 * two real clients, because its suggestions depend on a player being online.
 */
#include "vtt_app/scenes/table_palette.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "testing/two_tables.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/scripted_table_testing.h"
#include "vtt_app/tabletop/commands/command_palette.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_protocol/adapters/token_wire.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Gives null when no item has the id. The pointer leads into `items`, so that list must stay alive
// and unchanged while it is used.
const PaletteItem* paletteItemById(const std::vector<PaletteItem>& items, const std::string& id) {
  for (const PaletteItem& item : items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

// `tokensOnA` must be called before the table is opened, because it sets the snapshot that the
// connection sends.
class TablePaletteTest : public ScriptedTableTest {
 protected:
  std::string myId() const { return (*container->read(authProvider).value())->user().id().toStdString(); }

  // Scene A's tokens: an unnamed one with 7 hit points and no maximum, one named with spaces, a hidden goblin
  // at 3 of 7, and the user's own hero.
  void tokensOnA() {
    const std::vector<tabletop::TokenModel> tokens{
        tabletop::TokenModel("t-blank", "", {100, 100}, {.currentHp = 7}),
        tabletop::TokenModel("t-spaces", "   ", {200, 100}),
        tabletop::TokenModel("t-goblin", "Goblin", {300, 100},
                             {.currentHp = 3, .maxHp = 7, .visibility = tabletop::TokenVisibility::gmOnly, .monsterId = "goblin"}),
        tabletop::TokenModel("t-hero", "Hero", {400, 300}, {.ownerIds = {myId()}})};
    base::Json listed = base::Json::array();
    // The tokens are sent in their wire form, so the table reads them as it would from the
    // service.
    for (const tabletop::TokenModel& token : tokens) listed.push_back(protocol::TokenWire::toDto(token).toJson());
    snapshotPayload = {{"tokens", {{scene[0].id().toStdString(), listed}}}};
  }
};

TEST_F(TablePaletteTest, TheGmListsCommandsScenesAndEveryTokenWithItsDetails) {
  tokensOnA();
  // Does nothing, but its presence is what makes the goblin's "stat block" detail appear.
  hooks.showMonsterStatBlock = [](SceneTableScreen&) {};
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  // Makes scene A the players' scene; the "Players are here" detail and the disabled move command
  // both follow from this.
  await(gm.movePlayersTo(scene[0]));
  // The palette lists the scenes only while the list is loaded.
  ASSERT_TRUE(waitUntil([&] { return container->read(scenesProvider(gmCampaign->id())).value().has_value(); }));
  const std::vector<PaletteItem> items = tablePaletteItems(gm);

  EXPECT_EQ(paletteItemById(items, "palette"), nullptr);
  EXPECT_EQ(paletteItemById(items, "table.show"), nullptr);  // its part is not here yet
  ASSERT_NE(paletteItemById(items, "shortcuts"), nullptr);
  EXPECT_EQ(paletteItemById(items, "tab.scene")->caps, (QStringList{"Ctrl", "6"}));
  // Disabled, not missing: the players are already at the scene shown.
  EXPECT_FALSE(paletteItemById(items, "scene.movePlayers")->enabled);

  const PaletteItem* here = paletteItemById(items, "scene:" + scene[0].id().toStdString());
  const PaletteItem* other = paletteItemById(items, "scene:" + scene[1].id().toStdString());
  ASSERT_TRUE(here && other);
  EXPECT_EQ(here->detail, QStringLiteral("Players are here"));
  // Moving the players to where they are would change nothing, so this scene has no second action.
  EXPECT_FALSE(here->secondAction);
  EXPECT_EQ(other->detail, QStringLiteral("Ctrl+Enter moves the players too"));
  EXPECT_TRUE(other->secondAction);

  struct Case {
    const char* id;
    QString label;
    std::optional<QString> detail;
  };
  // The blank token has 7 hit points but no maximum, so it shows none. The hero is visible and has
  // neither hit points nor a character, which leaves no part to show.
  for (const Case& c : std::vector<Case>{
           {"token:t-blank", QStringLiteral("Unnamed token"), std::nullopt},
           {"token:t-spaces", QStringLiteral("   "), std::nullopt},
           {"token:t-goblin", QStringLiteral("Goblin"), QStringLiteral("Hidden \u00B7 3 of 7 HP \u00B7 Ctrl+Enter stat block")},
           {"token:t-hero", QStringLiteral("Hero"), std::nullopt}}) {
    const PaletteItem* item = paletteItemById(items, c.id);
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->group, PaletteGroup::tokens);
    EXPECT_EQ(item->label, c.label) << c.id;
    EXPECT_EQ(item->detail, c.detail) << c.id;
  }
  // Alone at the players' scene the GM is offered the build tools; elsewhere also moving the players.
  EXPECT_EQ(tableSuggested(gm), (std::vector<std::string>{"tool.wall", "tool.light", "tool.fog", "tool.spawn"}));
  await(gm.switchTo(scene[1]));
  // The GM now looks at scene B while the players remain at A, so the move is added after the four
  // building tools.
  EXPECT_EQ(tableSuggested(gm).back(), "scene.movePlayers");
}

TEST_F(TablePaletteTest, APlayerSeesOnlyTheirOwnTokensAndThePlayersSuggestions) {
  tokensOnA();
  sessionOnConnect = sessionOf("PLAYER", scene[0].id());
  SceneTableScreen& player = open(playerCampaign(scene[0].id()), scene[0]);
  // The scene can be there before its tokens are, so the test waits for the first one to arrive.
  ASSERT_TRUE(waitUntil([&] { return player.game().scene().value()->tokens().size() >= 1; }));
  std::vector<std::string> things;
  for (const PaletteItem& item : tablePaletteThings(player)) things.push_back(item.id);
  // An exact comparison: it also rules out scenes and "See as" items, and the three tokens that
  // the user does not own.
  EXPECT_EQ(things, std::vector<std::string>{"token:t-hero"});
  EXPECT_EQ(tableSuggested(player), (std::vector<std::string>{"ping", "tool.measure", "shortcuts"}));
}

TEST_F(TablePaletteTest, PickingATokenSelectsItAndCtrlEnterOnAnotherSceneMovesTheTableAndThePlayers) {
  tokensOnA();
  SceneTableScreen& gm = open(*gmCampaign, scene[0]);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
  CommandPalette* palette = nullptr;
  // The palette opens asynchronously after the shortcut, so its widget has to be waited for.
  ASSERT_TRUE(waitUntil([&] { return (palette = kit->window().findChild<CommandPalette*>()) != nullptr; }));
  // The token's name is empty; the search finds it by the label that stands in for the name.
  QTest::keyClicks(&palette->field(), QStringLiteral("Unnamed"));
  QTest::keyClick(&palette->field(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return gm.game().toolContext().selection.value() == tabletop::Selection::only("t-blank"); }));

  const std::vector<PaletteItem> items = tablePaletteItems(gm);
  paletteItemById(items, "scene:" + scene[1].id().toStdString())->secondAction();
  // Moving the players is the second of the two steps, so once it shows, the table itself has
  // switched as well and the next line needs no wait.
  ASSERT_TRUE(waitUntil([&] { return gm.activeSceneId() == scene[1].id(); }));
  EXPECT_EQ(gm.shownScene()->id(), scene[1].id());
}

TEST(TablePaletteOnLocalService, TheGmAtThePlayersSceneWithAPlayerOnlineIsOfferedPlayAndSeesAsThatPlayer) {
  // Declared first so that it is destroyed last, after the service and both tables.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  testing_support::TwoTables tables(local.url());
  await(tables.open(QStringLiteral("Crossroads")));
  SceneTableScreen& gm = *tables.gmTable;
  await(gm.movePlayersTo(*tables.scene));
  ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }));
  // The suggestions need the member list as well as the online set. With either one missing, no
  // player would count as online and the building tools would be offered.
  ASSERT_TRUE(waitUntil([&] { return tables.gm.read(membersProvider(tables.campaign->id())).value().has_value(); }));
  // "encounter.next" is absent because the scene has no encounter.
  EXPECT_EQ(tableSuggested(gm), (std::vector<std::string>{"ping", "seeAs:dev-player", "initiative.add"}));

  const std::vector<PaletteItem> items = tablePaletteItems(gm);
  const PaletteItem* seeAs = paletteItemById(items, "seeAs:dev-player");
  ASSERT_NE(seeAs, nullptr);
  EXPECT_EQ(seeAs->label, QStringLiteral("See as Pat"));
  EXPECT_EQ(seeAs->group, PaletteGroup::players);
  // The action sets the value directly, so the result can be checked without waiting.
  seeAs->action();
  EXPECT_EQ(gm.game().vision().viewingAs.value(), std::optional<std::string>("dev-player"));
}

}  // namespace
}  // namespace app
