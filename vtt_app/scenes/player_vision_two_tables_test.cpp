// What a player's table shows in dynamic vision, looked at in its pixels: the sample's village with a walled
// room of two closed doors and two lights around the player's token, the GM's changes sent through the
// local service. The player's own token, the ground it sees and the fog outside; an opened door shows what
// lies behind it on the next frame; the GM seeing as that player gets the same.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <memory>

#include "tabletop_core/token_commit.h"
#include "tabletop_core/vision/light_edit.h"
#include "tabletop_core/vision/token_vision.h"
#include "tabletop_core/vision/wall_edit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/table_frames.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/camera/table_input_testing.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tokens/token_art.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/tabletop/vision/lighting_layer.h"
#include "vtt_app/tabletop/vision/table_vision.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

constexpr auto visionBound = 20s;

// The room, in world units of the sample's 70-unit cells, inside the part of the village the players have
// seen: the token in its middle, a door in the east wall and one in the north wall.
constexpr double roomLeft = 560, roomTop = 560, roomRight = 1120, roomBottom = 1120;
const tabletop::WorldPoint inRoom(805, 805);

std::vector<tabletop::Wall> roomWalls() {
  using tabletop::DoorType;
  using tabletop::Wall;
  using P = tabletop::WorldPoint;
  const tabletop::WallTraits door{.door = DoorType::door};
  return {Wall("room-n1", P(roomLeft, roomTop), P(770, roomTop)),
          Wall("room-door-n", P(770, roomTop), P(840, roomTop), door),
          Wall("room-n2", P(840, roomTop), P(roomRight, roomTop)),
          Wall("room-e1", P(roomRight, roomTop), P(roomRight, 770)),
          Wall("room-door-e", P(roomRight, 770), P(roomRight, 840), door),
          Wall("room-e2", P(roomRight, 840), P(roomRight, roomBottom)),
          Wall("room-s", P(roomRight, roomBottom), P(roomLeft, roomBottom)),
          Wall("room-w", P(roomLeft, roomBottom), P(roomLeft, roomTop))};
}

using testing_support::fogLike;
using testing_support::frameOf;
using testing_support::groundLike;
using testing_support::shareIn;

struct SeenFrame {
  double room;     // the room's floor, the token left out
  double token;    // the token's disc colour within its box
  double behind;   // past the east door, on the token's line of sight through it
  double far;      // north-east of the room, behind two walls whatever the doors do
};

SeenFrame seenFrameOf(TabletopGame& game, const tabletop::TokenModel& token) {
  const QImage frame = frameOf(game);
  const QColor disc = TokenArt::colorFor(token.id(), token.name());
  const auto near = [&disc](const QColor& c) {
    return std::abs(c.red() - disc.red()) + std::abs(c.green() - disc.green()) + std::abs(c.blue() - disc.blue()) < 60;
  };
  using P = tabletop::WorldPoint;
  return {.room = shareIn(game, frame, P(roomLeft + 20, roomTop + 20), P(roomRight - 20, 740), groundLike),
          .token = shareIn(game, frame, P(inRoom.x() - 30, inRoom.y() - 30), P(inRoom.x() + 30, inRoom.y() + 30), near),
          .behind = shareIn(game, frame, P(1250, 795), P(1450, 815), groundLike),
          .far = shareIn(game, frame, P(1300, 200), P(1700, 420), fogLike)};
}

// A colour under the darkness's colour at this alpha, as the lighting lays it; with `grey`, its colour taken
// out first, as on ground seen only by darkvision.
QColor underDarkness(const QColor& colour, double darkness, bool grey = false) {
  const QColor dark = QColor::fromRgba(LightingLayer::darknessColor);
  const int lum = (colour.red() * 77 + colour.green() * 151 + colour.blue() * 28) >> 8;
  const auto toward = [darkness](int from, int to) { return int(from + (to - from) * darkness); };
  return {toward(grey ? lum : colour.red(), dark.red()), toward(grey ? lum : colour.green(), dark.green()),
          toward(grey ? lum : colour.blue(), dark.blue())};
}

// Within a few steps of the colour, such as the darkness's drifting smoke moves it.
auto nearColour(const QColor& want) {
  return [want](const QColor& got) {
    return std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
               std::abs(got.blue() - want.blue()) <
           40;
  };
}

// The share of the token's box, around its centre, in this colour.
double tokenShare(TabletopGame& game, const QColor& colour) {
  return shareIn(game, frameOf(game), {inRoom.x() - 30, inRoom.y() - 30}, {inRoom.x() + 30, inRoom.y() + 30},
                 nearColour(colour));
}

const TiledMap* tiledMapOf(SceneTableScreen& table) {
  const SceneBridge* bridge = table.game().tabletopWorld().bridge();
  return bridge ? dynamic_cast<const TiledMap*>(bridge->mapComponent()) : nullptr;
}

class PlayerVisionAtTwoTables : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    local.addSample();
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->openSample(), visionBound);
    SceneTableScreen& gm = *tables->gmTable;
    SceneTableScreen& player = *tables->playerTable;
    ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }, visionBound));
    ASSERT_TRUE(waitUntil([&] { return player.game().scene().value() && gm.game().scene().value(); }, visionBound));
    // The players' copy of the map is ready once its tiles are held (two "map.preparing" answers first).
    ASSERT_TRUE(waitUntil(
        [&] {
          const TiledMap* map = tiledMapOf(player);
          return map && !map->heldTiles().empty();
        },
        visionBound));

    // The sample's picture on the table covers the player's map: the GM takes it down.
    ASSERT_TRUE(waitUntil([&] { return gm.picture().chip() != nullptr; }, visionBound));
    gm.picture().chip()->takeDownButton()->press();
    ASSERT_TRUE(waitUntil([&] { return !player.session().state().value().onTable().has_value(); }, visionBound));

    for (SceneTableScreen* table : {&gm, &player}) {
      table->game().tabletopCamera().zoomTo(0.5);
      table->game().tabletopCamera().centerOn({1000, 760});
    }
    // The tiles for this view have come and faded in.
    ASSERT_TRUE(waitUntil(
        [&] {
          const QImage frame = frameOf(player.game());
          return shareIn(player.game(), frame, {roomLeft, roomTop}, {1500, roomBottom}, groundLike) > 0.8;
        },
        visionBound));

    const tabletop::SceneModel& scene = *gm.game().scene().value();
    const auto wren = std::ranges::find_if(scene.tokens(), [](const auto& t) { return t.name() == "Wren"; });
    ASSERT_NE(wren, scene.tokens().end());
    tokenId = wren->id();
    gm.game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                                 {tabletop::TokenChange(*wren, wren->copyWith({.position = inRoom}))}));
    std::vector<std::shared_ptr<const tabletop::WallEdit>> walls{std::make_shared<tabletop::WallAdd>(roomWalls())};
    gm.game().commitWalls(walls);
    gm.game().commitLight(tabletop::LightAdd({tabletop::PlacedLight("room-light-1", {700, 700}, 20, 20),
                                              tabletop::PlacedLight("room-light-2", {980, 980}, 20, 20)}));
    gm.game().setVision(tabletop::SceneVision().copyWith(
        {.mode = tabletop::VisionMode::dynamic, .light = tabletop::SceneLight::bright}));
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto& seen = player.game().scene().value();
          const tabletop::TokenModel* token = seen ? seen->tokens().find(tokenId) : nullptr;
          return token && token->position() == inRoom && seen->walls()->size() == 8 && seen->lights()->size() == 2 &&
                 seen->vision().mode() == tabletop::VisionMode::dynamic;
        },
        visionBound));
  }

  const tabletop::TokenModel& tokenOn(SceneTableScreen& table) {
    return *table.game().scene().value()->tokens().find(tokenId);
  }

  void openEastDoor() {
    SceneTableScreen& gm = *tables->gmTable;
    const auto& walls = *gm.game().scene().value()->walls();
    const auto door = std::ranges::find_if(walls, [](const tabletop::Wall& w) { return w.id() == "room-door-e"; });
    ASSERT_NE(door, walls.end());
    gm.game().setDoor(*door, tabletop::DoorState::open);
  }

  static bool eastDoorOpen(SceneTableScreen& table) { return doorOpen(table, "room-door-e"); }

  static bool doorOpen(SceneTableScreen& table, const std::string& id) {
    const auto& walls = *table.game().scene().value()->walls();
    return std::ranges::any_of(walls, [&id](const tabletop::Wall& w) { return w.id() == id && w.isOpenDoor(); });
  }

  // A click of the select tool at a world point of `table`, as the mouse gives it.
  static void clickAt(SceneTableScreen& table, tabletop::WorldPoint point) {
    const tabletop::ScreenPoint at = table.game().tabletopCamera().state().worldToScreen(point);
    const testing_input::TableEventSender send{&table.tableView().cameraControls()};
    send.press({at.x(), at.y()});
    send.release({at.x(), at.y()});
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::string tokenId;
};

TEST_F(PlayerVisionAtTwoTables, ThePlayerSeesTheirTokenTheLitRoomAndWhatAnOpenedDoorShowsOnTheNextFrame) {
  SceneTableScreen& player = *tables->playerTable;
  ASSERT_TRUE(tokenOn(player).vision().enabled()) << "the player's token is an eye";
  const SeenFrame closed = seenFrameOf(player.game(), tokenOn(player));
  EXPECT_GT(closed.token, 0.3) << "the player's own token is drawn";
  EXPECT_GT(closed.room, 0.6) << "the room the token stands in shows its floor";
  EXPECT_GE(closed.behind, 0) << "in the frame";
  EXPECT_LT(closed.behind, 0.05) << "the closed door hides what lies behind it";
  EXPECT_GT(closed.far, 0.95) << "the village beyond the walls stays under fog";
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("player-vision-door-closed"));

  openEastDoor();
  ASSERT_TRUE(waitUntil([&] { return eastDoorOpen(player); }, visionBound));
  const SeenFrame opened = seenFrameOf(player.game(), tokenOn(player));
  EXPECT_GT(opened.behind, 0.6) << "the next frame shows what the open door lets the token see";
  EXPECT_GT(opened.token, 0.3);
  EXPECT_GT(opened.far, 0.95);
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("player-vision-door-open"));
}

TEST_F(PlayerVisionAtTwoTables, TheGmSeeingAsThePlayerSeesWhatThePlayersTableShows) {
  SceneTableScreen& gm = *tables->gmTable;
  gm.game().vision().viewingAs.set(std::string("dev-player"));
  const SeenFrame closed = seenFrameOf(gm.game(), tokenOn(gm));
  EXPECT_GT(closed.token, 0.3);
  EXPECT_GT(closed.room, 0.6);
  EXPECT_LT(closed.behind, 0.05);
  EXPECT_GT(closed.far, 0.95);

  openEastDoor();
  ASSERT_TRUE(waitUntil([&] { return eastDoorOpen(gm); }, visionBound));
  const SeenFrame opened = seenFrameOf(gm.game(), tokenOn(gm));
  EXPECT_GT(opened.behind, 0.6);
  EXPECT_GT(opened.far, 0.95);
  testing_support::saveSnapshot(gm.tableView(), QStringLiteral("gm-view-as-player-door-open"));
}

// A click on a door while a token is selected: the GM's and a seeing player's open it; a player whose
// selected token does not see the door (the door is not shown to them) is told so on the status line, and the
// door stays as it was.
TEST_F(PlayerVisionAtTwoTables, AClickOnADoorWithATokenSelectedOpensItOrSaysWhyNot) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  // North-east of the room, behind two walls whatever the room's doors do.
  const tabletop::Wall farDoor("far-door", {1450, 300}, {1520, 300}, {.door = tabletop::DoorType::door});
  gm.game().commitWalls({std::make_shared<tabletop::WallAdd>(std::vector<tabletop::Wall>{farDoor})});
  ASSERT_TRUE(waitUntil([&] { return player.game().scene().value()->walls()->size() == 9; }, visionBound));

  gm.game().toolContext().selection.set(tabletop::Selection::only(tokenId));
  clickAt(gm, {roomRight, 805});
  ASSERT_TRUE(waitUntil([&] { return eastDoorOpen(player); }, visionBound)) << "the GM's click opens the door";

  player.game().toolContext().selection.set(tabletop::Selection::only(tokenId));
  clickAt(player, {805, roomTop});
  ASSERT_TRUE(waitUntil([&] { return doorOpen(gm, "room-door-n"); }, visionBound)) << "a door the token sees";

  clickAt(player, farDoor.midpoint());
  auto* line = player.tableView().findChild<StatusLine*>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(waitUntil([&] { return line->message() == QStringLiteral("Your selected token can't see that door"); }))
      << line->message().toStdString();
  EXPECT_FALSE(doorOpen(player, "far-door"));
  ASSERT_TRUE(player.game().toolContext().selection.value().isEmpty()) << "the click took the selection away";
  clickAt(player, farDoor.midpoint());
  EXPECT_TRUE(waitUntil([&] { return line->message() == QStringLiteral("None of your tokens can see that door"); }))
      << line->message().toStdString();
}

// A token that sees nothing itself (its vision turned off by the GM) still shows to its player, above the
// fog; the ground around it stays hidden.
TEST_F(PlayerVisionAtTwoTables, ThePlayersOwnTokenShowsAboveTheFogEvenWhenItSeesNothing) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  const tabletop::TokenModel& held = tokenOn(gm);
  gm.game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, held.copyWith({.vision = tabletop::TokenVision()}))}));
  ASSERT_TRUE(waitUntil([&] { return !tokenOn(player).vision().enabled(); }, visionBound));
  const SeenFrame blind = seenFrameOf(player.game(), tokenOn(player));
  EXPECT_GT(blind.token, 0.3) << "their own token is drawn";
  EXPECT_LT(blind.room, 0.05) << "it sees nothing: the room stays under fog";
  EXPECT_GT(blind.far, 0.95);

  gm.game().vision().viewingAs.set(std::string("dev-player"));
  const SeenFrame seenAs = seenFrameOf(gm.game(), tokenOn(gm));
  EXPECT_GT(seenAs.token, 0.3);
  EXPECT_LT(seenAs.room, 0.05);
}

// The player's own token shows above the fog in the dark, under the darkness that lies over every token
// where no light reaches it: none in the room lights' bright light, 0.75 of the darkness colour in a dark
// scene without them, 0.35 in a dim one. Dimmed, never black.
TEST_F(PlayerVisionAtTwoTables, ThePlayersOwnTokenTakesTheDarknessOfWhereItStands) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  struct DarkCase {
    tabletop::SceneLight light;
    bool lit;         // the room's two lights are on the map
    double darkness;  // the darkness's alpha over the token
  };
  const DarkCase cases[] = {{tabletop::SceneLight::dark, true, 0},
                            {tabletop::SceneLight::dark, false, LightingLayer::darkAlpha},
                            {tabletop::SceneLight::dim, false, LightingLayer::dimAlpha}};
  const QColor disc = TokenArt::colorFor(tokenId, tokenOn(player).name());
  for (const DarkCase& c : cases) {
    SCOPED_TRACE(c.darkness);
    if (!c.lit && !gm.game().scene().value()->lights()->empty())
      gm.game().commitLight(tabletop::LightRemove({"room-light-1", "room-light-2"}));
    gm.game().setVision(gm.game().scene().value()->vision().copyWith({.light = c.light}));
    ASSERT_TRUE(waitUntil(
        [&] {
          const tabletop::SceneModel& seen = *player.game().scene().value();
          return seen.vision().light() == c.light && seen.lights()->size() == (c.lit ? 2u : 0u);
        },
        visionBound));
    double shown = 0;
    EXPECT_TRUE(waitUntil([&] {
      shown = tokenShare(player.game(), underDarkness(disc, c.darkness));
      return shown > 0.3;
    })) << "the token's disc under darkness " << c.darkness << ": " << shown;
    if (c.darkness > 0) EXPECT_LT(tokenShare(player.game(), disc), 0.05) << "not at full colour over the dark";
  }
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("player-vision-own-token-dim"));
}

// In a dark scene the player's token sees by its character's sheet: an elf's darkvision shows the room's
// floor, a character without it sees nothing there; the GM seeing as that player gets the same.
TEST_F(PlayerVisionAtTwoTables, ACharactersTokenSeesInTheDarkByTheDarkvisionOfItsSheet) {
  SceneTableScreen& gm = *tables->gmTable;
  SceneTableScreen& player = *tables->playerTable;
  const std::optional<QString> home(tables->playerCampaign->id());
  auto& roster = tables->player.read(characters::charactersProvider(home).notifier());
  await(tables->player.read(characters::charactersProvider(home).future()), visionBound);
  const std::string elf =
      await(roster.create(QStringLiteral("Ilse"), rules::CharacterBuild({.speciesId = std::string("elf")})))
          .id()
          .toStdString();
  const std::string human = await(roster.create(QStringLiteral("Tom"), rules::CharacterBuild())).id().toStdString();
  await(tables->gm.read(characters::charactersProvider(std::optional<QString>(tables->campaign->id())).notifier())
            .refresh(),
        visionBound);
  for (SceneTableScreen* table : {&gm, &player}) {
    ASSERT_TRUE(waitUntil([&] { return table->link().sheetOf(elf) && table->link().sheetOf(human); }, visionBound));
  }
  ASSERT_EQ(player.link().sheetOf(elf)->fields().senses.at(rules::SenseKind::darkvision), 60);

  gm.game().commitLight(tabletop::LightRemove({"room-light-1", "room-light-2"}));
  gm.game().setVision(gm.game().scene().value()->vision().copyWith({.light = tabletop::SceneLight::dark}));
  const auto playAs = [&](const std::string& characterId) {
    const tabletop::TokenModel& held = tokenOn(gm);
    gm.game().commitTokens(tabletop::TokenCommit(
        tabletop::TokenCommitKind::edit, {tabletop::TokenChange(held, held.copyWith({.characterId = characterId}))}));
    ASSERT_TRUE(waitUntil(
        [&] {
          const tabletop::SceneModel& seen = *player.game().scene().value();
          return seen.lights()->empty() && seen.vision().light() == tabletop::SceneLight::dark &&
                 tokenOn(player).characterId() == characterId;
        },
        visionBound));
  };
  // The sheet's 60 ft in world units: the sample's cells are 70 units for 5 ft.
  const double darkvision = 60.0 / 5 * 70;
  const auto eyeOf = [&](SceneTableScreen& table) -> std::optional<VisionEye> {
    for (const VisionEye& eye :
         table.game().vision().eyes(*table.game().scene().value()).value_or(std::vector<VisionEye>()))
      if (eye.tokenId == tokenId) return eye;
    return std::nullopt;
  };
  const tabletop::WorldPoint floor(roomLeft + 60, roomTop + 60);

  playAs(human);
  ASSERT_TRUE(eyeOf(player).has_value());
  EXPECT_EQ(eyeOf(player)->darkSight, 0);
  EXPECT_FALSE(eyeOf(player)->sees(floor));
  EXPECT_LT(seenFrameOf(player.game(), tokenOn(player)).room, 0.05) << "no darkvision: the dark room stays dark";
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("player-vision-dark-no-darkvision"));

  playAs(elf);
  EXPECT_EQ(tokenOn(player).vision().darkvision(), 0) << "the token itself still stores none";
  ASSERT_TRUE(eyeOf(player).has_value());
  EXPECT_DOUBLE_EQ(eyeOf(player)->darkSight, darkvision);
  EXPECT_TRUE(eyeOf(player)->sees(floor));
  const SeenFrame seen = seenFrameOf(player.game(), tokenOn(player));
  EXPECT_GT(seen.room, 0.6) << "the elf's darkvision shows the room's floor";
  const QColor disc = TokenArt::colorFor(tokenId, tokenOn(player).name());
  EXPECT_GT(tokenShare(player.game(), underDarkness(disc, LightingLayer::dimAlpha, true)), 0.3)
      << "the token shows as its ground does, dim and grey under darkvision";
  EXPECT_GT(seen.far, 0.95) << "beyond the walls it stays dark";
  testing_support::saveSnapshot(player.tableView(), QStringLiteral("player-vision-dark-darkvision"));

  gm.game().vision().viewingAs.set(std::string("dev-player"));
  EXPECT_GT(seenFrameOf(gm.game(), tokenOn(gm)).room, 0.6) << "the GM seeing as the player sees the same";
}

}  // namespace
}  // namespace app
