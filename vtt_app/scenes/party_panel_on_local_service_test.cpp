// The Party tab and the rail at two live tables through the local service: a player drags their character
// into a spawn area and out of one, places it by its button, sees what the GM gives them, and chooses
// whose eyes they see through.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLabel>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/my_characters_rail.h"
#include "vtt_app/scenes/party_panel.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;
using tabletop::WorldPoint;
using tabletop::WorldRect;

// Drives a game master's and a player's table against one local service, and checks the party
// panel, the drag chip and the rail's eye badges on them. The fixture brings both tables to the
// same scene with the player's character known on each, so a test starts from settled state. A
// change is made at one table and then waited for at the other, because it travels through the
// service. Those waits share the bound below. Widgets are found by object names built from
// character, companion and token ids. The last test needs no service and checks the hint text
// straight from hand-made facts.
constexpr auto partyBound = 10s;

// Each test gets its own service and pair of tables. SetUp must finish completely: a failed ASSERT
// there makes GoogleTest skip the test body, so tests can dereference the tables without checking
// them again.
class PartyOnLocalService : public ::testing::Test {
 protected:
  // The order matters: the service must run before its address is used, and the scene must be open
  // before players are moved onto it. The character is created only once the player's table shows
  // the scene and the GM's table lists "dev-player" as online.
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, partyBound));
    ASSERT_TRUE(waitUntil([&] { return tables->gmTable->session().online()->value().contains("dev-player"); }, partyBound));
    // The player's character with a wolf and a creature the campaign's content no longer has.
    auto& roster = tables->player.read(
        characters::charactersProvider(std::optional<QString>(tables->playerCampaign->id())).notifier());
    // The wolf's monster id resolves to a library entry, which SetUp waits for below. The id
    // "gone" has none, which gives the panel a companion without a name or picture.
    const rules::CharacterBuild build = rules::CharacterBuild::fromJson(base::Json::parse(
        R"({"companions":[{"id":"p-wolf","monsterId":"wolf"},{"id":"p-ghost","monsterId":"gone"}]})"));
    // The id is kept as a std::string because tokens compare their characterId with it. Object
    // names need it turned back into a QString.
    mira = await(roster.create(QStringLiteral("Mira"), build)).id().toStdString();
    // The GM's list learns of it as after the service's notice.
    await(tables->gm.read(characters::charactersProvider(std::optional<QString>(tables->campaign->id())).notifier()).refresh());
    // Both tables must know the character and the wolf's entry before a test looks for rows or
    // names. On a timeout the message tells which table lagged and whether the character or the
    // library was lacking.
    for (SceneTableScreen* table : {tables->gmTable.data(), tables->playerTable.data()}) {
      ASSERT_TRUE(waitUntil([&] { return table->link().character(mira) && table->link().monsterEntry("wolf"); }, partyBound))
          << (table == tables->gmTable.data() ? "the GM's" : "the player's") << " table: character "
          << (table->link().character(mira) != nullptr) << ", library " << table->link().library().has_value();
    }
  }

  SceneTableScreen& player() const { return *tables->playerTable; }
  SceneTableScreen& gm() const { return *tables->gmTable; }

  // Opens the tab first, then runs the event loop briefly so that pending work is done before the
  // search. The result is null when the panel isn't there, so callers assert it before use.
  static PartyPanel* partyOf(SceneTableScreen& table) {
    table.showTab(QStringLiteral("Party"), false);
    QTest::qWait(1);
    return table.findChild<PartyPanel*>(QStringLiteral("party-panel"));
  }

  // Looks the label up on every call, so a caller polling it never holds a pointer across a
  // rebuild. A missing label reads as an empty string, which simply fails the comparison and lets
  // the wait go on.
  static QString hintOf(SceneTableScreen& table) {
    auto* hint = table.findChild<QLabel*>(QStringLiteral("party-hint"));
    return hint ? hint->text() : QString();
  }

  // The GM adds the area and the call returns once the player's table has it too. The wait expects
  // exactly one area and the id is fixed, so call this once per test. A timeout here ends only
  // this helper: the test's body carries on after the recorded failure.
  void addSpawnArea(const WorldRect& rect) {
    gm().game().spawns().commit(tabletop::SpawnAreaAdd({tabletop::SpawnArea("a1", rect)}));
    ASSERT_TRUE(waitUntil([&] { return player().game().spawns().areas().value()->size() == 1; }, partyBound));
  }

  // Sends the drag to the player's table at a world position. With `drop` false it only hovers
  // there, with true it also lets go.
  void dragOver(QMimeData* mime, WorldPoint at, bool drop) { testing_support::dragOverMap(player(), mime, at, drop); }

  // Returns copies, so the result stays valid when the scene's value is replaced. Counting by
  // character id also shows a token placed twice, since the tests wait for a size of exactly one.
  std::vector<tabletop::TokenModel> miraTokens(SceneTableScreen& table) const {
    std::vector<tabletop::TokenModel> found;
    for (const tabletop::TokenModel& token : table.game().scene().value()->tokens()) {
      if (token.characterId() == mira) found.push_back(token);
    }
    return found;
  }

  // Members are destroyed from the last to the first: the tables go before the service they talk
  // to, and the drain outlives both.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  // Held by pointer because the tables need the service's address, which SetUp passes only after
  // the service has started.
  std::unique_ptr<testing_support::TwoTables> tables;
  std::string mira;
};

// Runs two drags from one handle. The first hovers and drops at (1500, 1500), outside the area,
// and must place nothing. The second drops at the area's centre, (400, 400), and must place one
// token.
TEST_F(PartyOnLocalService, APlayerDragsTheirCharacterIntoASpawnAreaGreenAndOutOfOneRed) {
  const WorldRect area = WorldRect::fromLTRB(200, 200, 600, 600);
  addSpawnArea(area);
  PartyPanel* party = partyOf(player());
  ASSERT_TRUE(party);
  // The hint changes only after the panel has taken in the new area, so this also makes sure the
  // panel is up to date before its drag handle is fetched.
  ASSERT_TRUE(waitUntil([&] { return hintOf(player()) == QStringLiteral("Drag your character into a green spawn area to put your token there."); },
                        partyBound));
  auto* drag = party->findChild<PlaceDrag*>(QStringLiteral("drag-") + QString::fromStdString(mira));
  ASSERT_TRUE(drag);
  // The drag and the map share these flags: `placing` tells the table to draw the areas, and
  // `dropAllowed` holds the answer for the current position, or nothing when there is none.
  TableSpawns& spawns = player().game().spawns();
  // The test owns the data and uses it for both drags, so it must outlive the events sent with it.
  std::unique_ptr<QMimeData> mime(drag->mime());
  {
    // The drag lasts as long as this object. Leaving the block destroys it, which is why the flags
    // are checked again right after the closing brace.
    std::unique_ptr<PlaceDragRun> run = drag->start(QPoint(10, 10));
    ASSERT_TRUE(run);
    EXPECT_TRUE(spawns.placing().value()) << "the player's table draws the areas while the drag lasts";
    // The hint has three states: nothing while off the table, false where a drop is refused, true
    // where it is allowed.
    EXPECT_EQ(run->chip()->hint(), std::nullopt);
    EXPECT_EQ(run->chip()->fill(), palette::canvas) << "off the table: the panel colour";
    dragOver(mime.get(), WorldPoint(1500, 1500), false);
    EXPECT_EQ(run->chip()->hint(), std::optional<bool>(false));
    EXPECT_EQ(run->chip()->text(), QStringLiteral("Mira: can't go here"));
    EXPECT_EQ(run->chip()->fill(), QColor::fromRgba(0xFFB3382Fu));
    testing_support::saveSnapshot(*run->chip(), QStringLiteral("party-chip-red"));
    dragOver(mime.get(), WorldPoint(1500, 1500), true);
  }
  EXPECT_FALSE(spawns.placing().value()) << "the end of the drag clears the flag";
  EXPECT_EQ(spawns.dropAllowed().value(), std::nullopt);
  // That nothing arrives can't be waited for as a condition, so this gives a token sent by mistake
  // time to reach the GM's table before the count.
  QTest::qWait(300);
  EXPECT_TRUE(miraTokens(gm()).empty()) << "nothing placed outside the areas";

  std::unique_ptr<PlaceDragRun> run = drag->start(QPoint(10, 10));
  testing_support::saveSnapshot(*run->chip(), QStringLiteral("party-chip-neutral"));
  dragOver(mime.get(), area.center(), false);
  EXPECT_EQ(run->chip()->hint(), std::optional<bool>(true));
  EXPECT_EQ(run->chip()->fill(), QColor::fromRgba(0xFF5BB974u));
  EXPECT_EQ(run->chip()->text(), QStringLiteral("Mira"));
  testing_support::saveSnapshot(*run->chip(), QStringLiteral("party-chip-green"));
  dragOver(mime.get(), area.center(), true);
  // Ends the drag before the outcome is checked, as the block did for the first one.
  run.reset();
  // Checked at the GM's table, so the token must have passed through the service and not just
  // appear on the player's own.
  ASSERT_TRUE(waitUntil([&] { return miraTokens(gm()).size() == 1; }, partyBound));
  EXPECT_TRUE(area.contains(miraTokens(gm()).front().position()));
  // Placing the token changes the row's facts and so rebuilds the rows. The character's row has to
  // be there afterwards.
  ASSERT_TRUE(waitUntil([&] { return party->findChild<QWidget*>(QStringLiteral("party-character-") + QString::fromStdString(mira)); },
                        partyBound));
}

// The area lies away from the one in the drag test, at 1200 to 1400 on both axes, so a token
// inside it shows that the button used the area.
TEST_F(PartyOnLocalService, ThePlaceButtonPutsTheTokenAtTheFirstSpawnAreasCentre) {
  const WorldRect area = WorldRect::fromLTRB(1200, 1200, 1400, 1400);
  addSpawnArea(area);
  PartyPanel* party = partyOf(player());
  ASSERT_TRUE(party);
  auto* place = party->findChild<BrindleIconButton*>(QStringLiteral("place-") + QString::fromStdString(mira));
  ASSERT_TRUE(place);
  EXPECT_EQ(place->toolTip(), QStringLiteral("Place it in the middle of the view"));
  place->press();
  ASSERT_TRUE(waitUntil([&] { return miraTokens(gm()).size() == 1; }, partyBound));
  EXPECT_TRUE(area.contains(miraTokens(gm()).front().position()));
  // The button is searched for anew on each try: being on the table is part of the facts, so the
  // rows are rebuilt and the `place` pointer from before the press may no longer be valid.
  ASSERT_TRUE(waitUntil([&] {
    auto* now = party->findChild<BrindleIconButton*>(QStringLiteral("place-") + QString::fromStdString(mira));
    return now && now->toolTip() == QStringLiteral("Move it to the middle of the view");
  }, partyBound));
}

// Compares the two roles' panels on the same scene, then hands a token to the player and follows
// it through the panel, the rail and the stat block. It ends by checking that a move leaves the
// rows alone.
TEST_F(PartyOnLocalService, TheGmListsEveryCharacterAndThePlayerSeesWhatIsGivenToThem) {
  PartyPanel* gmParty = partyOf(gm());
  ASSERT_TRUE(gmParty);
  EXPECT_EQ(hintOf(gm()), QStringLiteral("Drag a character onto the table to put its token there."));
  ASSERT_TRUE(gmParty->findChild<QWidget*>(QStringLiteral("drag-") + QString::fromStdString(mira)));
  EXPECT_TRUE(gmParty->findChild<QWidget*>(QStringLiteral("drag-companion-p-wolf")));
  // The creature that left the content: named "Companion", not placeable, not draggable.
  auto* ghost = gmParty->findChild<BrindlePress*>(QStringLiteral("party-companion-p-ghost"));
  ASSERT_TRUE(ghost);
  ASSERT_TRUE(ghost->semantics());
  EXPECT_EQ(ghost->semantics()->label, QStringLiteral("Companion, Mira's companion, not placed"));
  EXPECT_FALSE(gmParty->findChild<QWidget*>(QStringLiteral("place-companion-p-ghost")));
  EXPECT_FALSE(gmParty->findChild<QWidget*>(QStringLiteral("drag-companion-p-ghost")));

  PartyPanel* playerParty = partyOf(player());
  ASSERT_TRUE(playerParty);
  // No spawn area exists yet, so the player's hint offers the whole visible table. It changes
  // further down, once an area is added.
  EXPECT_EQ(hintOf(player()), QStringLiteral("Drag your character onto the table to put your token there, anywhere you can see."));
  EXPECT_FALSE(playerParty->findChild<QWidget*>(QStringLiteral("party-given-label")));

  // The GM gives the player a wolf with no name of its own.
  const std::optional<tabletop::TokenModel> added = gm().game().addToken();
  ASSERT_TRUE(added);
  // Takes a copy of the token as the scene holds it, because a change is committed as a pair of
  // the state before and the state after.
  const tabletop::TokenModel held = *gm().game().scene().value()->tokens().find(added->id());
  // The owner id is what makes the token count as given to the player. The name is emptied so that
  // the row has to fall back on the monster's name, "Wolf".
  gm().game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(held, held.copyWith({.name = std::string(), .ownerIds = std::vector<std::string>{"dev-player"},
                                                  .monsterId = std::string("wolf")}))}));
  const QString given = QString::fromStdString(added->id());
  ASSERT_TRUE(waitUntil([&] { return playerParty->findChild<QWidget*>(QStringLiteral("party-given-") + given); }, partyBound));
  EXPECT_TRUE(playerParty->findChild<QWidget*>(QStringLiteral("party-given-label")));
  auto* row = playerParty->findChild<BrindlePress*>(QStringLiteral("party-given-") + given);
  EXPECT_EQ(row->semantics()->label, QStringLiteral("Wolf, given to you by the GM")) << "named by its monster";
  ASSERT_TRUE(waitUntil([&] { return player().findChild<QWidget*>(QStringLiteral("rail-given-") + given); }, partyBound));
  // Pressing the row opens the creature's stat block at the player's table, which is tracked by
  // token id.
  row->press();
  EXPECT_TRUE(player().characters().givenOpen(added->id()));
  EXPECT_FALSE(gmParty->findChild<QWidget*>(QStringLiteral("party-given-label"))) << "a GM has none given";
  // Added while the panel is open, so the hint must change by itself, without the tab being shown
  // again.
  addSpawnArea(WorldRect::fromLTRB(200, 200, 600, 600));
  ASSERT_TRUE(waitUntil([&] { return hintOf(player()).contains(QStringLiteral("green spawn area")); }, partyBound));
  QTest::qWait(50);
  testing_support::saveSnapshot(*playerParty, QStringLiteral("party-player-given"));

  // Moving the token rebuilds no row.
  const int builds = playerParty->builds();
  // The token is read again because the edit above changed it: `held` no longer matches the scene.
  const tabletop::TokenModel now = *gm().game().scene().value()->tokens().find(added->id());
  gm().game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::move, {tabletop::TokenChange(now, now.copyWith({.position = WorldPoint(900, 900)}))}));
  // The comparison of build counts means something only after the player's scene has the new
  // position. Before that, the count would be unchanged simply because nothing had happened.
  ASSERT_TRUE(waitUntil([&] {
    const tabletop::TokenModel* there = player().game().scene().value()->tokens().find(added->id());
    return there && there->position() == WorldPoint(900, 900);
  }, partyBound));
  EXPECT_EQ(playerParty->builds(), builds);
}

// Gives the player two tokens that see, one through their character and one through ownership, and
// checks how closing one eye affects the other's badge.
TEST_F(PartyOnLocalService, TwoOwnSightedTokensOnADynamicVisionSceneGiveTheRailsEyeBadges) {
  gm().game().setVision(gm().game().scene().value()->vision().copyWith({.mode = tabletop::VisionMode::dynamic}));
  const tabletop::TokenVision sighted({.enabled = true});
  const std::optional<tabletop::TokenModel> hero = gm().game().addToken();
  const std::optional<tabletop::TokenModel> wolf = gm().game().addToken();
  ASSERT_TRUE(hero && wolf);
  const tabletop::TokenModel heroHeld = *gm().game().scene().value()->tokens().find(hero->id());
  const tabletop::TokenModel wolfHeld = *gm().game().scene().value()->tokens().find(wolf->id());
  // Both tokens change in one commit. The hero becomes the player's by its character id, the wolf
  // by its owner id, and each gets vision of its own.
  gm().game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(heroHeld, heroHeld.copyWith({.name = std::string("Mira"), .characterId = mira, .vision = sighted})),
       tabletop::TokenChange(wolfHeld, wolfHeld.copyWith({.name = std::string(), .ownerIds = std::vector<std::string>{"dev-player"},
                                                          .monsterId = std::string("wolf"), .vision = sighted}))}));

  // The hero's badge is named after the character's id, but the wolf has no character, so its
  // badge is named after the token's id.
  const QString miraEye = QStringLiteral("rail-eye-") + QString::fromStdString(mira);
  const QString wolfEye = QStringLiteral("rail-eye-") + QString::fromStdString(wolf->id());
  ASSERT_TRUE(waitUntil([&] { return player().findChild<RailEyeBadge*>(miraEye) && player().findChild<RailEyeBadge*>(wolfEye); },
                        partyBound))
      << "the table's own eyes reach the rail";
  // These pointers are used until the end of the test, so it relies on the badges being updated in
  // place when an eye opens or closes.
  auto* miraBadge = player().findChild<RailEyeBadge*>(miraEye);
  auto* wolfBadge = player().findChild<RailEyeBadge*>(wolfEye);
  EXPECT_EQ(miraBadge->text(), QStringLiteral("Stop seeing through Mira"));
  EXPECT_EQ(wolfBadge->text(), QStringLiteral("Stop seeing through Wolf"));
  EXPECT_FALSE(gm().findChild<QWidget*>(miraEye) || gm().findChild<QWidget*>(wolfEye)) << "the GM has no eyes";

  // Closing the wolf's eye leaves Mira's the only one open and greys the wolf's portrait.
  wolfBadge->press();
  // The set holds token ids and is read straight after the press, without a wait. The badges
  // follow it, and are waited for next.
  EXPECT_EQ(player().closedEyes().value().value(), ClosedEyes::Ids{wolf->id()});
  // With two eyes and one closed, the remaining one turns from `open` to `last`, which also
  // disables its badge, so the player can't close them all.
  ASSERT_TRUE(waitUntil([&] { return miraBadge->eye() == RailEye::last && wolfBadge->eye() == RailEye::closed; }, partyBound));
  EXPECT_EQ(miraBadge->toolTip(), QStringLiteral("Only Mira's eyes are open\nOpen another character's eye first"));
  EXPECT_FALSE(miraBadge->isEnabledPress()) << "the last open eye stays open";
  EXPECT_EQ(wolfBadge->text(), QStringLiteral("See through Wolf"));
  auto* wolfButton = player().findChild<QWidget*>(QStringLiteral("rail-given-") + QString::fromStdString(wolf->id()));
  auto* miraButton = player().findChild<QWidget*>(QStringLiteral("rail-character-") + QString::fromStdString(mira));
  ASSERT_TRUE(wolfButton && miraButton);
  // Both portraits carry the greying widget whether or not it is active, so its presence is
  // asserted first and its state checked after.
  ASSERT_TRUE(wolfButton->findChild<RailGreyed*>() && miraButton->findChild<RailGreyed*>());
  EXPECT_TRUE(wolfButton->findChild<RailGreyed*>()->greyed());
  EXPECT_FALSE(miraButton->findChild<RailGreyed*>()->greyed());

  // Seeing through the wolf again opens both.
  wolfBadge->press();
  EXPECT_TRUE(player().closedEyes().value().value().empty());
  // Mira's badge must leave `last` as well, although only the wolf's was pressed: its state
  // depends on how many eyes are open.
  ASSERT_TRUE(waitUntil([&] { return miraBadge->eye() == RailEye::open && wolfBadge->eye() == RailEye::open; }, partyBound));
  EXPECT_FALSE(wolfButton->findChild<RailGreyed*>()->greyed());
}

// Without a scene both roles get the same text, whatever else the facts say. With a scene and
// areas, only the player's hint mentions the areas. The player's text for a scene without areas is
// checked in the test with the given wolf.
TEST(PartyPanelTest, TheHintFollowsTheSceneTheRoleAndTheSpawnAreas) {
  PartyFacts facts;
  EXPECT_EQ(PartyPanel::hintOf(facts, false), QStringLiteral("Tokens go on the scene the GM puts you on."));
  EXPECT_EQ(PartyPanel::hintOf(facts, true), QStringLiteral("Tokens go on the scene the GM puts you on."));
  facts.scene = true;
  facts.spawnAreas = true;
  EXPECT_EQ(PartyPanel::hintOf(facts, true), QStringLiteral("Drag a character onto the table to put its token there."));
  EXPECT_EQ(PartyPanel::hintOf(facts, false), QStringLiteral("Drag your character into a green spawn area to put your token there."));
}

}  // namespace
}  // namespace app
