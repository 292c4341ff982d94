// A session from nothing, as a GM and a player meet it: two windows of the program in this process on the
// local service, the GM's and the player's, each with a provider container of its own. The GM makes a
// campaign, invites the player, imports a Universal VTT map with walls, two doors and three lights, turns on
// dynamic vision in the preparation guide and drags two monsters from the Library, one hidden; the player
// places their character in a spawn area. At each step the player's table is looked at in its pixels: the
// ground their token sees, darkness where it does not, their own token, what an opened door shows, and never
// the hidden monster. Under Xvfb both windows are kept as "window-walk-…" pictures for review.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>

#include "runner/main_window.h"
#include "runner/start_test_support.h"
#include "runner/text_fit_check.h"
#include "tabletop_core/spawn_area_edit.h"
#include "tabletop_core/token_commit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/table_frames.h"
#include "testing/two_tables.h"
#include "testing/uvtt_files.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/combat/encounter.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/combat/initiative_panel.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/roll_chip.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"
#include "platform/game/game_widget.h"
#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/book/run_guide.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/hall/cover_picker.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/hall/join_campaign_views.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/map_loader.h"
#include "vtt_app/scenes/map_panel.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/party_panel.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/uvtt_import_dialog.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/startup/start_sequence.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/spawn/table_spawns.h"
#include "vtt_app/tabletop/tokens/token_art.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"

namespace runner {
namespace {

using namespace std::chrono_literals;
using tabletop::WorldPoint;
using testing_support::waitUntil;

constexpr auto walkBound = 30s;

// A wait for the service's answer, as long as the walk's other waits: a busy machine answers slowly.
template <class T>
T awaitWalk(QCoro::Task<T> task) {
  return testing_support::await(std::move(task), walkBound);
}

// The map: 10 × 10 squares of 100 pixels (world units). A west hall, and east of it a north room behind the
// first door and a south room behind the second; a light in each.
constexpr double square = 100;
testing_support::UvttFileSpec cryptSpec() { return testing_support::cryptEntranceSpec(square); }

// Where the player may start (west hall, level with the first door), where the monsters go, and the parts of
// the map looked at: the north room just behind the first door, on the token's line of sight through it, and
// the south room, behind walls and the closed second door whatever the first does.
const tabletop::WorldRect spawnRect = tabletop::WorldRect::fromLTRB(100, 200, 300, 300);
const WorldPoint wolfAt(250, 750);
const WorldPoint hiddenAt(350, 550);
const WorldPoint behindFrom(560, 220), behindTo(720, 280);
const WorldPoint southFrom(600, 650), southTo(900, 900);

using testing_support::fogLike;
using testing_support::frameOf;
using testing_support::groundLike;
using testing_support::shareIn;

// The mean difference of two frames in a world rectangle, in colour steps per channel.
double differenceIn(app::TabletopGame& game, const QImage& one, const QImage& other, WorldPoint from, WorldPoint to) {
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  const tabletop::ScreenPoint a = camera.worldToScreen(from);
  const tabletop::ScreenPoint b = camera.worldToScreen(to);
  double sum = 0;
  int looked = 0;
  for (int y = std::max(0, int(a.y())); y < std::min(one.height(), int(b.y())); y += 2) {
    for (int x = std::max(0, int(a.x())); x < std::min(one.width(), int(b.x())); x += 2) {
      const QColor p = one.pixelColor(x, y), q = other.pixelColor(x, y);
      sum += (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue())) / 3.0;
      ++looked;
    }
  }
  return looked == 0 ? 255 : sum / looked;
}

// Every text the window's widgets show.
QStringList shownTexts(QWidget& root) {
  QStringList texts;
  for (QWidget* each : root.findChildren<QWidget*>()) {
    if (!each->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(each)) texts << label->text() << label->toolTip();
    else if (auto* button = qobject_cast<QAbstractButton*>(each)) texts << button->text();
    else if (auto* field = qobject_cast<QLineEdit*>(each)) texts << field->text() << field->placeholderText();
    else if (auto* brindle = dynamic_cast<app::BrindleButton*>(each)) texts << brindle->label();
    texts << each->toolTip() << each->accessibleName();
  }
  texts.removeAll(QString());
  return texts;
}

app::SceneTableScreen* tableIn(QWidget& root) {
  app::SceneTableScreen* table = nullptr;
  for (QWidget* page : root.findChildren<QWidget*>()) {  // the page has no meta-object of its own
    if (auto* found = dynamic_cast<app::SceneTableScreen*>(page); found && found->isVisible()) table = found;
  }
  return table;
}

// The shown place-drag of that name. It has no meta-object of its own, so widgets are looked at by type; a
// panel that lays its rows out again keeps the old ones hidden until they go.
app::PlaceDrag* shownPlaceDrag(QWidget& in, const QString& name) {
  for (QWidget* each : in.findChildren<QWidget*>(name)) {
    if (auto* drag = dynamic_cast<app::PlaceDrag*>(each); drag && drag->isVisible()) return drag;
  }
  return nullptr;
}

// The first token of the table's scene that `test` accepts.
template <typename Test>
const tabletop::TokenModel* tokenWhere(app::SceneTableScreen& table, Test test) {
  const std::optional<tabletop::SceneModel>& scene = table.game().scene().value();
  if (!scene) return nullptr;
  for (const tabletop::TokenModel& token : scene->tokens()) {
    if (test(token)) return &token;
  }
  return nullptr;
}

const tabletop::TokenModel* tokenNamed(app::SceneTableScreen& table, const std::string& name) {
  return tokenWhere(table, [&](const tabletop::TokenModel& token) { return token.name() == name; });
}

const tabletop::TokenModel* tokenOfCharacter(app::SceneTableScreen& table, const std::string& characterId) {
  return tokenWhere(table, [&](const tabletop::TokenModel& token) { return token.characterId() == characterId; });
}

// What the player's frame shows of the parts looked at.
struct PlayerFrame {
  QImage frame;
  double ownToken;  // the token's disc colour within its box
  double hall;      // the west hall's floor around the token, the token left out
  double behind;    // the north room just behind the first door
  double south;     // the south room, under fog
};

// One app of the program in a window of its own: its start (as main.cpp runs it), its sign-in and what it
// shows. The window's support folder is the process's at its start; see the fixture.
struct WalkApp {
  explicit WalkApp(QPoint origin) : window(platform::Messenger::shared()) { window.move(origin); }
  ~WalkApp() { window.setContent(nullptr); }

  void start(const QUrl& service) {
    app::startApp({.arguments = {"--server", service.toString().toStdString()},
                   .showRoot = [this](QWidget* content) {
                     root = content;
                     window.setContent(content);
                   }});
    window.showAfterFirstFrame();
    ASSERT_TRUE(waitUntil([&] { return root != nullptr; }, walkBound));
  }

  // Types the name on the sign-in screen, as a user does, and waits for the hall.
  void signIn(const QString& name) {
    app::BrindleButton* button = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      button = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
      return button && button->isVisible() && button->isEnabledPress();
    }, walkBound));
    auto* field = root->findChild<QLineEdit*>(QStringLiteral("dev-name"));
    ASSERT_TRUE(field);
    field->selectAll();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
      hall = root->findChild<app::HallScreen*>();
      return hall && hall->isVisible();
    }, walkBound));
  }

  platform::ProviderContainer& container() { return qobject_cast<app::StartedApp*>(root)->container(); }

  // Once no page is on its way in or out, and what changed is drawn.
  void shoot(const QString& name) {
    EXPECT_TRUE(waitUntil([&] {
      for (const app::PageStack* stack : root->findChildren<app::PageStack*>()) {
        for (const app::Route* route : stack->routes())
          if (route->animation()) return false;
      }
      return true;
    }, walkBound)) << name.toStdString();
    QTest::qWait(400);
    saveWindowScreenshot(window, QStringLiteral("window-walk-") + name);
  }

  MainWindow window;
  QWidget* root = nullptr;
  app::HallScreen* hall = nullptr;
  app::SceneTableScreen* table = nullptr;
};

// Two apps in this process. The GM's app starts under the fixture's support folder and the player's under a
// second one (its settings file and log apart); the files an app reads later follow the process's folder,
// the player's from then on, as one process has one.
class SessionFromNothing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(local.start());
    ASSERT_NO_FATAL_FAILURE(gm.start(local.url()));
    playerFolder.emplace(QStringLiteral("-player-"));
    ASSERT_NO_FATAL_FAILURE(player.start(local.url()));
    ASSERT_NO_FATAL_FAILURE(gm.signIn(QStringLiteral("Game Master")));
    ASSERT_NO_FATAL_FAILURE(player.signIn(QStringLiteral("Player")));
  }

  void TearDown() override {
    // The windows' contents go before the service they talk to.
    player.window.setContent(nullptr);
    gm.window.setContent(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The press button `key` of the GM's table, once shown.
  void pressOnGmTable(const QString& key) {
    app::BrindlePress* found = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      found = gm.table->findChild<app::BrindlePress*>(key);
      return found && found->isVisible();
    }, walkBound)) << key.toStdString();
    found->press();
  }

  void makeTheCampaignAndItsScene();
  void importTheMap();
  void inviteThePlayer();
  void placeThePlayersCharacter();
  void dragTheMonsters();
  void rollInitiative();
  void writeRevealAndPinASection(const std::string& doorId);
  void showAHandoutAndAPicture();
  PlayerFrame playerFrame();
  void expectNoHiddenMonster(const QString& step);

  StartSupportFolder folder{QStringLiteral("-walk-")};
  std::optional<StartSupportFolder> playerFolder;
  testing_support::LocalService local;
  WalkApp gm{QPoint(0, 0)};
  WalkApp player{QPoint(1300, 0)};
  QTemporaryDir files;
  std::string characterId;
  std::string hiddenId;
  QString readAloudId;
  QImage beforeMonsters;
};

// The GM's "New campaign" on the empty hall, then "New scene" on its page: the table opens on the scene with
// its preparation guide.
void SessionFromNothing::makeTheCampaignAndItsScene() {
  app::BrindleButton* create = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    create = gm.root->findChild<app::BrindleButton*>(QStringLiteral("hall.empty.new"));
    return create && create->isVisible();
  }, walkBound));
  QTest::qWait(300);  // the page transition settles
  gm.shoot(QStringLiteral("gm-hall"));
  create->press();
  const auto shownField = [&](const QString& placeholder) {
    QLineEdit* field = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      for (QLineEdit* each : gm.root->findChildren<QLineEdit*>()) {
        if (each->isVisible() && each->placeholderText() == placeholder) field = each;
      }
      return field != nullptr;
    }, walkBound)) << placeholder.toStdString();
    return field;
  };
  QLineEdit* name = shownField(QStringLiteral("The Crimson Keep"));
  ASSERT_TRUE(name);
  QTest::keyClicks(name, QStringLiteral("The Sunken Crypt"));
  QTest::keyClick(name, Qt::Key_Return);
  app::BrindleButton* add = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (const char* key : {"campaign.add-scene", "campaign.new-scene"}) {
      auto* each = gm.root->findChild<app::BrindleButton*>(QString::fromLatin1(key));
      if (each && each->isVisible()) add = each;
    }
    return add != nullptr;
  }, walkBound));
  QTest::qWait(300);
  gm.shoot(QStringLiteral("gm-campaign-page"));
  add->press();
  QLineEdit* scene = shownField(QStringLiteral("The Rusty Tankard"));
  ASSERT_TRUE(scene);
  QTest::keyClicks(scene, QStringLiteral("Crypt entrance"));
  QTest::keyClick(scene, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] {
    gm.table = tableIn(*gm.root);
    if (!gm.table || gm.table->session().status()->value() != app::RealtimeStatus::live) return false;
    auto* guide = gm.table->findChild<QWidget*>(QStringLiteral("prep-guide"));
    return guide && guide->isVisible() && gm.table->game().scene().value().has_value();
  }, walkBound));
  EXPECT_EQ(gm.table->shownTab(), QStringLiteral("Scene"));
  gm.shoot(QStringLiteral("gm-prep-guide"));
}

// The map step's import, with the file the GM picked (the file dialog is the system's: the reader stands in
// for it), and the import dialog's "Import"; then the guide's Vision choice, dynamic vision.
void SessionFromNothing::importTheMap() {
  ASSERT_TRUE(gm.table->mapLoader());
  app::MapPanel* card = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    card = gm.table->findChild<app::MapPanel*>();
    return card && card->isVisible();
  }, walkBound));
  const QString path = files.filePath(QStringLiteral("Sunken crypt.uvtt"));
  ASSERT_TRUE(testing_support::writeTestFile(path, QByteArray::fromStdString(testing_support::uvttFileText(cryptSpec()))));
  const app::MapLoader::Reader reader = [path]() -> QCoro::Task<std::string> {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    co_return file.readAll().toStdString();
  };
  platform::detach(gm.table->mapLoader()->runImportFrom(card, QStringLiteral("Sunken crypt.uvtt"), reader), "Importing", {});
  app::UvttImportDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialog = gm.root->findChild<app::UvttImportDialog*>();
    return dialog && dialog->isVisible() && !dialog->picture().isNull();
  }, walkBound));
  gm.shoot(QStringLiteral("gm-uvtt-import"));
  dialog->importButton().press();
  ASSERT_TRUE(waitUntil([&] { return gm.table->mapLoader()->outcome().has_value(); }, walkBound));
  EXPECT_TRUE(gm.table->mapLoader()->outcome()->startsWith(QStringLiteral("Imported Sunken crypt.uvtt: ")))
      << gm.table->mapLoader()->outcome()->toStdString();
  const tabletop::SceneModel& scene = *gm.table->game().scene().value();
  EXPECT_EQ(scene.lights()->size(), 3u);
  EXPECT_EQ(scene.grid().cellSize(), square);
  EXPECT_EQ(std::ranges::count_if(*scene.walls(), [](const tabletop::Wall& w) { return w.door() != tabletop::DoorType::none; }),
            2);

  ASSERT_NO_FATAL_FAILURE(pressOnGmTable(QStringLiteral("prep-step-discovery")));
  ASSERT_NO_FATAL_FAILURE(pressOnGmTable(QStringLiteral("prep-choose-vision")));
  ASSERT_TRUE(waitUntil(
      [&] { return gm.table->game().scene().value()->vision().mode() == tabletop::VisionMode::dynamic; }, walkBound));
  gm.shoot(QStringLiteral("gm-map-vision"));
}

// The GM moves the players to the scene and sends an invite (the members page's "Create invite" makes it
// through the same call); the player pastes it on their empty hall and joins, which opens their table.
void SessionFromNothing::inviteThePlayer() {
  ASSERT_TRUE(gm.table->movePlayersButton());
  awaitWalk(gm.table->movePlayersTo(*gm.table->shownScene()));
  const app::CampaignInvite invite = awaitWalk(
      gm.container().read(app::membershipRepositoryProvider)->createInvite(gm.table->campaign().id(), std::nullopt, 1));
  ASSERT_TRUE(waitUntil([&] { return player.hall->joinForm() && player.hall->joinForm()->isVisible(); }, walkBound));
  app::JoinCampaignForm& join = *player.hall->joinForm();
  join.codeField()->setFocus();
  QTest::keyClicks(join.codeField(), invite.code());
  QTest::keyClick(join.codeField(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return join.preview().has_value() && join.confirmButton()->isVisible(); }, walkBound));
  player.shoot(QStringLiteral("player-join"));
  QTest::mouseClick(join.confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    player.table = tableIn(*player.root);
    return player.table && player.table->session().status()->value() == app::RealtimeStatus::live &&
           player.table->game().scene().value().has_value() && player.table->game().scene().value()->mapAssetId();
  }, walkBound));
  ASSERT_TRUE(waitUntil([&] { return gm.table->session().online()->value().size() == 2; }, walkBound));
}

// The player's character (made through the roster the builder saves to), a spawn area the GM draws with the
// spawn tool's edit, and the player's drag of the character from their Party tab into it.
void SessionFromNothing::placeThePlayersCharacter() {
  const std::optional<QString> campaignId = player.table->campaign().id();
  auto& roster = player.container().read(app::characters::charactersProvider(campaignId).notifier());
  characterId = awaitWalk(roster.create(QStringLiteral("Mira"), rules::CharacterBuild())).id().toStdString();
  awaitWalk(roster.refresh());
  ASSERT_TRUE(waitUntil([&] { return player.table->link().character(characterId) != nullptr; }, walkBound));
  gm.table->game().spawns().commit(tabletop::SpawnAreaAdd({tabletop::SpawnArea("start", spawnRect, "Crypt stairs")}));
  ASSERT_TRUE(waitUntil([&] { return player.table->game().spawns().areas().value()->size() == 1; }, walkBound));

  player.table->showTab(QStringLiteral("Party"), false);
  const QString dragName = QStringLiteral("drag-") + QString::fromStdString(characterId);
  ASSERT_TRUE(waitUntil([&] { return shownPlaceDrag(*player.table, dragName) != nullptr; }, walkBound));
  player.shoot(QStringLiteral("player-party"));
  // The panel may have laid its rows out again meanwhile.
  app::PlaceDrag* drag = shownPlaceDrag(*player.table, dragName);
  ASSERT_TRUE(drag);
  {
    std::unique_ptr<QMimeData> mime(drag->mime());
    std::unique_ptr<app::PlaceDragRun> run = drag->start(QPoint(10, 10));
    ASSERT_TRUE(run);
    testing_support::dragOverMap(*player.table, mime.get(), spawnRect.center(), false);
    testing_support::dragOverMap(*player.table, mime.get(), spawnRect.center(), true);
  }
  ASSERT_TRUE(waitUntil([&] {
    const tabletop::TokenModel* own = tokenOfCharacter(*player.table, characterId);
    return own && tokenOfCharacter(*gm.table, characterId);
  }, walkBound));
  EXPECT_TRUE(spawnRect.contains(tokenOfCharacter(*gm.table, characterId)->position()));
  player.table->togglePanel();
  for (WalkApp* each : {&gm, &player}) {
    each->table->game().tabletopCamera().zoomTo(0.6);
    each->table->game().tabletopCamera().centerOn({500, 500});
  }
}

PlayerFrame SessionFromNothing::playerFrame() {
  app::TabletopGame& game = player.table->game();
  const tabletop::TokenModel* own = tokenOfCharacter(*player.table, characterId);
  PlayerFrame seen{.frame = frameOf(game), .ownToken = -1, .hall = -1, .behind = -1, .south = -1};
  if (!own) return seen;
  const QColor disc = app::TokenArt::colorFor(own->id(), own->name());
  const auto nearDisc = [&disc](const QColor& c) {
    return std::abs(c.red() - disc.red()) + std::abs(c.green() - disc.green()) + std::abs(c.blue() - disc.blue()) < 60;
  };
  const WorldPoint at = own->position();
  seen.ownToken = shareIn(game, seen.frame, {at.x() - 25, at.y() - 25}, {at.x() + 25, at.y() + 25}, nearDisc);
  seen.hall = shareIn(game, seen.frame, {40, 360}, {460, 480}, groundLike);
  seen.behind = shareIn(game, seen.frame, behindFrom, behindTo, groundLike);
  seen.south = shareIn(game, seen.frame, southFrom, southTo, fogLike);
  return seen;
}

// The GM's drags of a Wolf and of a Goblin from the Library's monsters onto the map; the Goblin hidden from
// the players (the token HUD's eye sets the same visibility).
void SessionFromNothing::dragTheMonsters() {
  beforeMonsters = frameOf(player.table->game());
  gm.table->showTab(QStringLiteral("Library"), false);
  app::LibraryPanel* panel = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    panel = gm.table->findChild<app::LibraryPanel*>(QStringLiteral("library-panel"));
    return panel && panel->isVisible() && shownPlaceDrag(*panel, QStringLiteral("library-drag-wolf")) &&
           shownPlaceDrag(*panel, QStringLiteral("library-drag-goblin"));
  }, walkBound));
  gm.shoot(QStringLiteral("gm-library"));
  const auto dragOnto = [&](const char* id, WorldPoint at) {
    app::PlaceDrag* row = shownPlaceDrag(*panel, QStringLiteral("library-drag-") + QLatin1String(id));
    ASSERT_TRUE(row) << id;
    std::unique_ptr<QMimeData> mime(row->mime());
    std::unique_ptr<app::PlaceDragRun> run = row->start(QPoint(10, 10));
    testing_support::dragOverMap(*gm.table, mime.get(), at, false);
    testing_support::dragOverMap(*gm.table, mime.get(), at, true);
  };
  dragOnto("goblin", hiddenAt);
  ASSERT_TRUE(waitUntil([&] { return tokenNamed(*gm.table, "Goblin") != nullptr; }, walkBound));
  const tabletop::TokenModel goblin = *tokenNamed(*gm.table, "Goblin");
  hiddenId = goblin.id();
  gm.table->game().commitTokens(tabletop::TokenCommit(
      tabletop::TokenCommitKind::edit,
      {tabletop::TokenChange(goblin, goblin.copyWith({.visibility = tabletop::TokenVisibility::gmOnly}))}));
  ASSERT_TRUE(waitUntil([&] {
    const tabletop::TokenModel* held = tokenNamed(*gm.table, "Goblin");
    return held && held->visibility() == tabletop::TokenVisibility::gmOnly;
  }, walkBound));
  dragOnto("wolf", wolfAt);
  ASSERT_TRUE(waitUntil([&] { return tokenNamed(*player.table, "Wolf") != nullptr; }, walkBound))
      << "the visible monster reaches the player";
  gm.table->togglePanel();
}

std::optional<app::Encounter> encounterOf(app::SceneTableScreen& table) {
  const protocol::EncounterDto* dto = table.session().state().value().encounterOn(table.game().scene().value()->id());
  return dto ? std::optional(app::Encounter::fromDto(*dto)) : std::nullopt;
}

// Whether the campaign's rolls hold an "Initiative" roll of that roller.
bool initiativeRollOf(app::SceneTableScreen& table, const std::string& roller) {
  const auto& history = table.container().read(app::rollHistoryProvider(table.campaign().id()));
  if (!history.value()) return false;
  return std::ranges::any_of(history.value()->rolls(), [&](const protocol::DiceRoll& roll) {
    return roll.label() && roll.label()->title() == "Initiative" && roll.label()->characterName() == roller;
  });
}

// The GM adds the three tokens to the order (the selection's "Add to initiative"), then rolls the Wolf's
// initiative from its stat block and the monsters' with "Roll NPCs"; the player rolls their character's from the sheet. The player's
// initiative panel lists their character and the Wolf, never the hidden Goblin.
void SessionFromNothing::rollInitiative() {
  const std::string wolfId = tokenNamed(*gm.table, "Wolf")->id();
  const std::string miraToken = tokenOfCharacter(*gm.table, characterId)->id();
  gm.table->game().toolContext().selection.set(tabletop::Selection().add(wolfId).add(hiddenId).add(miraToken));
  gm.table->initiative().addSelectedToInitiative();
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<app::Encounter> now = encounterOf(*gm.table);
    return now && now->entryForToken(wolfId) && now->entryForToken(hiddenId) && now->entryForToken(miraToken);
  }, walkBound));
  EXPECT_TRUE(encounterOf(*gm.table)->entryForToken(hiddenId)->hidden) << "a GM-only token joins hidden";

  gm.table->game().toolContext().selection.set(tabletop::Selection().add(wolfId));
  app::BrindleButton* roll = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    roll = nullptr;
    for (auto* each : gm.table->findChildren<app::BrindleButton*>(QStringLiteral("stat-initiative")))
      if (each->isVisible()) roll = each;
    return roll != nullptr;
  }, walkBound)) << "the Wolf's stat block in the dock";
  gm.shoot(QStringLiteral("gm-stat-block"));
  QTest::mouseClick(roll, Qt::LeftButton);
  // The stat block's roll goes to the chat; the order's "Roll NPCs" then rolls the monsters into it.
  ASSERT_TRUE(waitUntil([&] { return initiativeRollOf(*gm.table, "Wolf"); }, walkBound));
  auto* order = gm.table->findChild<app::InitiativePanel*>(QStringLiteral("floating-initiative-body"));
  ASSERT_TRUE(order && order->isVisible()) << "the GM's initiative panel";
  order->rollNpcs();  // what its "Roll NPCs" runs
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<app::Encounter> now = encounterOf(*gm.table);
    return now->entryForToken(wolfId)->initiative.has_value() && now->entryForToken(hiddenId)->initiative.has_value();
  }, walkBound));

  player.table->characters().openSheet(characterId);
  app::RollChip* chip = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    chip = nullptr;
    for (auto* each : player.table->findChildren<app::RollChip*>(QStringLiteral("initiative")))
      if (each->isVisible() && each->isPressable()) chip = each;
    return chip != nullptr;
  }, walkBound)) << "the player's sheet with its initiative";
  player.shoot(QStringLiteral("player-sheet"));
  QTest::mouseClick(chip->press(), Qt::LeftButton);  // the chip's press area takes the pointer
  ASSERT_TRUE(waitUntil([&] { return initiativeRollOf(*gm.table, "Mira"); }, walkBound)) << "the sheet's roll in the chat";
  ASSERT_TRUE(waitUntil([&] { return encounterOf(*gm.table)->entryForToken(miraToken)->initiative.has_value(); }, walkBound))
      << "the sheet's roll in the order; the player's toast: "
      << (app::BrindleToast::current(player.table) ? app::BrindleToast::current(player.table)->message().toStdString() : "none");
  player.table->characters().closeDockedSheet();

  player.table->initiative().showInitiative();
  ASSERT_TRUE(waitUntil([&] {
    const std::optional<app::Encounter> seen = encounterOf(*player.table);
    auto* panel = player.table->findChild<app::InitiativePanel*>(QStringLiteral("floating-initiative-body"));
    return seen && seen->entryForToken(miraToken) && seen->entryForToken(wolfId) && panel && panel->isVisible();
  }, walkBound));
  EXPECT_EQ(encounterOf(*player.table)->entryForToken(hiddenId), nullptr);
  gm.table->game().toolContext().selection.set(tabletop::Selection::empty);
}

// The shown widget of that type and name in the window: a list that lays its rows out again keeps the old
// ones hidden until they go.
template <class T>
T* shownIn(QWidget& in, const QString& name) {
  for (T* each : in.findChildren<T*>(name)) {
    if (each->isVisible()) return each;
  }
  return nullptr;
}

// Whether a pointer at the widget's centre reaches it, not a panel over it.
bool reachable(WalkApp& app, QWidget* widget) {
  const QPoint centre = widget->mapTo(&app.window, widget->rect().center());
  QWidget* hit = app.window.childAt(centre);
  return hit && (hit == widget || widget->isAncestorOf(hit));
}

QRect rectIn(const QWidget& widget, const QWidget& in) { return QRect(widget.mapTo(&in, QPoint(0, 0)), widget.size()); }

// The table's floating initiative order closed with its own button, as a user does when done with it; the
// round runs on. While it shows, it lies beside the open sidebar, never over it.
void closeTheOrder(app::SceneTableScreen& table) {
  if (QWidget* order = shownIn<QWidget>(table, QStringLiteral("floating-initiative-body"))) {
    EXPECT_FALSE(rectIn(*order, table).intersects(rectIn(table.sidebar(), table)))
        << "the order over the sidebar at " << table.width() << " x " << table.height();
  }
  QWidget* close = shownIn<QWidget>(table, QStringLiteral("floating-initiative-close"));
  ASSERT_TRUE(close);
  QTest::mouseClick(close, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !shownIn<QWidget>(table, QStringLiteral("floating-initiative-body")); }, walkBound));
}

// Whether the table's map has the pin of that id: the GM's table names its pins by their sections, the
// players' by the pins' own ids.
bool pinShownOn(app::SceneTableScreen& table, const QString& id) {
  return std::ranges::any_of(table.game().pins().pins.value(),
                             [&](const tabletop::MapPin& pin) { return pin.id() == id.toStdString(); });
}

// The GM's book step mid-fight, as the round runs and the door is still chosen: the Book tab's run guide on
// its pin step, "Show me" (which makes the area section and arms its pin), a read-aloud written in it, a click
// on the map, the toast's "Reveal now", then the read-aloud's eye. The section and its read-aloud are written
// through the book's controller, the calls the editor's fields make. The pin shows on the GM's map and not on
// the player's until revealed; the read-aloud's card reaches the player's chat under its heading, and their
// Journal holds it. Each control is pressed where a pointer reaches it; the floating order, beside the open sidebar,
// is closed first all the same.
void SessionFromNothing::writeRevealAndPinASection(const std::string& doorId) {
  app::TabletopGame& game = gm.table->game();
  const std::string sceneId = game.scene().value()->id();
  const auto fight = [&] { return gm.table->session().state().value().encounterOn(sceneId); };
  ASSERT_TRUE(fight());
  if (!fight()->started()) gm.table->initiative().nextTurn(*fight());
  ASSERT_TRUE(waitUntil([&] { return fight() && fight()->started(); }, walkBound)) << "a round running";
  game.selectedDoorId.set(doorId);

  gm.table->showTab(QStringLiteral("Book"), false);
  ASSERT_NO_FATAL_FAILURE(closeTheOrder(*gm.table));
  app::RunGuideController* guide = gm.table->book().runGuide();
  ASSERT_TRUE(guide);
  ASSERT_TRUE(waitUntil([&] { return guide->loaded(); }, walkBound));
  if (guide->openStep() != app::RunStep::pin) guide->open(app::RunStep::pin);
  app::BrindleButton* showMe = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (showMe = shownIn<app::BrindleButton>(*gm.table, QStringLiteral("run-guide-show-me-2"))); },
                        walkBound));
  gm.shoot(QStringLiteral("gm-book-guide"));
  EXPECT_TRUE(reachable(gm, showMe));
  QTest::mouseClick(showMe, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return game.pins().armed.value().has_value(); }, walkBound));
  const QString sectionId = QString::fromStdString(game.pins().armed.value()->nodeId);

  const QString campaignId = gm.table->campaign().id();
  app::BookController& book = gm.container().read(app::bookProvider(campaignId).notifier());
  const auto section = [&]() -> std::optional<app::BookNode> {
    const auto& held = gm.container().read(app::bookProvider(campaignId));
    return held.value() ? held.value()->node(sectionId) : std::nullopt;
  };
  ASSERT_TRUE(section());
  awaitWalk(book.rename(*section(), QStringLiteral("Crypt stairs")));
  awaitWalk(book.setAreaKey(*section(), QStringLiteral("C1")));
  readAloudId = awaitWalk(book.addBlock(sectionId, app::BlockType::readAloud,
                                        base::Json{{"markdown", "Cold air climbs the stair. Somewhere below, water drips."}}))
                    .id();

  // The click on the map places the pin: the GM's map shows it, the player's does not.
  const WorldPoint pinAt(150, 450);
  const QImage gmBefore = frameOf(game);
  const QImage playerBefore = frameOf(player.table->game());
  auto* view = gm.table->findChild<platform::GameWidget*>();
  ASSERT_TRUE(view);
  const tabletop::ScreenPoint screen = game.tabletopCamera().state().worldToScreen(pinAt);
  QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPointF(screen.x(), screen.y()).toPoint());
  const auto toast = [&](const char* key) -> app::BrindleToast* {
    app::BrindleToast* shown = app::BrindleToast::current(gm.table);
    return shown && shown->objectName() == QLatin1String(key) ? shown : nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return toast("pin-placed") && pinShownOn(*gm.table, sectionId); }, walkBound));
  EXPECT_EQ(toast("pin-placed")->message(),
            QStringLiteral("Pinned C1 on Crypt entrance. Your players can't see it until you reveal it."));
  const WorldPoint around(pinAt.x() - 40, pinAt.y() - 60), aroundTo(pinAt.x() + 40, pinAt.y() + 20);
  EXPECT_TRUE(waitUntil([&] { return differenceIn(game, gmBefore, frameOf(game), around, aroundTo) > 4; }, walkBound))
      << "the pin drawn on the GM's map";
  gm.shoot(QStringLiteral("gm-book-pinned"));
  const std::optional<app::AreaPin> pin = gm.container().read(app::bookProvider(campaignId)).value()->pinOf(sectionId);
  ASSERT_TRUE(pin);
  EXPECT_TRUE(player.table->game().pins().pins.value().empty()) << "an unrevealed section's pin";
  EXPECT_LT(differenceIn(player.table->game(), playerBefore, frameOf(player.table->game()), around, aroundTo), 4)
      << "nothing drawn where the GM's pin is";

  // "Reveal now", then the read-aloud's eye, with the door still chosen and the fight on.
  ASSERT_TRUE(toast("pin-placed")->actionButton());
  EXPECT_TRUE(reachable(gm, toast("pin-placed")->actionButton()));
  QTest::mouseClick(toast("pin-placed")->actionButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toast("reveal-toast") != nullptr; }, walkBound));
  EXPECT_EQ(toast("reveal-toast")->message(), QStringLiteral("Revealed to players: C1's pin"));
  EXPECT_TRUE(waitUntil([&] { return pinShownOn(*player.table, pin->id()); }, walkBound)) << "the revealed pin";
  gm.table->book().bookTab().show(sectionId);
  app::RevealableBlock* row = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (row = shownIn<app::RevealableBlock>(*gm.table, QStringLiteral("book-revealable-") + readAloudId)); },
      walkBound));
  EXPECT_TRUE(reachable(gm, &row->eye()));
  QTest::mouseClick(&row->eye(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil(
      [&] { return toast("reveal-toast") && toast("reveal-toast")->message() == QStringLiteral("Revealed to players: C1, read-aloud"); },
      walkBound));
  gm.shoot(QStringLiteral("gm-book-revealed"));
  // The toast stands above the door bar: neither covers the other, and the bar's texts are whole.
  auto* doorBar = gm.table->findChild<app::TokenHud*>();
  ASSERT_TRUE(doorBar && doorBar->isVisible());
  app::BrindleToast* revealed = toast("reveal-toast");
  ASSERT_TRUE(revealed);
  EXPECT_FALSE(QRect(revealed->mapTo(&gm.window, revealed->boxRect().topLeft()), revealed->boxRect().size())
                   .intersects(rectIn(*doorBar, gm.window)))
      << "the toast over the door bar";
  runner::expectShownTextFits(gm.window, QStringLiteral("the GM's Book tab with a door chosen and a toast"));
  // The feedback dialog over the table: its rows are as high as their lines.
  QPointer<app::Route> feedback =
      app::openFeedbackDialog(gm.table, gm.container(), app::ReportPlace{.place = QStringLiteral("table")});
  ASSERT_TRUE(feedback);
  ASSERT_TRUE(waitUntil([&] { return feedback && !feedback->animation(); }, walkBound));
  gm.shoot(QStringLiteral("gm-feedback"));
  runner::expectShownTextFits(gm.window, QStringLiteral("the feedback dialog over the table"));
  feedback->stack()->pop();
  ASSERT_TRUE(waitUntil([&] { return !feedback || !feedback->isActive(); }, walkBound));
  EXPECT_EQ(game.selectedDoorId.value(), std::optional<std::string>(doorId));
  EXPECT_TRUE(fight() && fight()->started());

  // The player's chat shows the read-aloud's card under its heading, and their Journal holds it. Their order
  // floats beside the sidebar too.
  player.table->showTab(QStringLiteral("Chat"), false);
  ASSERT_NO_FATAL_FAILURE(closeTheOrder(*player.table));
  app::BookChatCard* card = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (card = shownIn<app::BookChatCard>(*player.table, QStringLiteral("book-card-") + readAloudId)); },
                        walkBound));
  auto* heading = card->findChild<QLabel*>(QStringLiteral("book-card-section"));
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->text(), QStringLiteral("C1 · Crypt stairs"));
  EXPECT_TRUE(shownTexts(*player.root).join(u'\n').contains(QStringLiteral("C1 · Crypt stairs")));
  ASSERT_TRUE(waitUntil([&] { return card->width() > 0 && card->height() > heading->height(); }, walkBound));
  EXPECT_TRUE(reachable(player, heading)) << "the card's heading in view";
  player.shoot(QStringLiteral("player-book-chat"));
  player.table->showTab(QStringLiteral("Journal"), false);
  ASSERT_TRUE(waitUntil(
      [&] { return shownIn<QWidget>(*player.table, QStringLiteral("journal-revealed-") + readAloudId) != nullptr; }, walkBound));
  player.shoot(QStringLiteral("player-book-journal"));
  player.table->togglePanel();
  gm.table->togglePanel();
}

// What the player's table has on it, by the service's word.
std::optional<std::string> onTheTable(app::SceneTableScreen& table) {
  const auto& shown = table.session().state().value().onTable();
  return shown ? std::optional(shown->title()) : std::nullopt;
}

// The GM writes a handout and shows it (the handout list's "Show to table" makes the same call), then puts the
// scene's map on the table as a picture and takes it down with the on-table chip's button: the player's table
// shows each and then their map again.
void SessionFromNothing::showAHandoutAndAPicture() {
  const QString campaignId = gm.table->campaign().id();
  const platform::Subscription holding = gm.container().listen(app::handoutsProvider(campaignId), [](const auto&) {});
  app::HandoutsController& handouts = gm.container().read(app::handoutsProvider(campaignId).notifier());
  ASSERT_TRUE(waitUntil([&] { return handouts.held() != nullptr; }, walkBound));
  // A picture the GM uploads (through the upload the cover dialog uses), for the handout and the table.
  const QString pictureFile = files.filePath(QStringLiteral("crypt-door.png"));
  ASSERT_TRUE(testing_support::writeTestFile(
      pictureFile, testing_support::encodedImage(testing_support::filledImage(1200, 800, QColor(40, 90, 70)), "PNG")));
  const platform::Subscription uploading = gm.container().listen(app::coverUploadProvider(campaignId), [](const auto&) {});
  const QString uploaded =
      awaitWalk(gm.container().read(app::coverUploadProvider(campaignId))(pictureFile, [](double) {}));
  const app::Handout added = awaitWalk(handouts.add());
  awaitWalk(handouts.save(added.copyWith({.title = QStringLiteral("A note on the stair"),
                                                       .body = QStringLiteral("Turn back before the *second* door."),
                                                       .imageAssetId = uploaded})));
  const std::optional<QString> handoutProblem = awaitWalk(gm.table->book().tableShower().show(
      gm.table, protocol::TableSourceDto(protocol::TableSourceKind::handout, added.id().toStdString()),
      QStringLiteral("A note on the stair")));
  EXPECT_EQ(handoutProblem, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return onTheTable(*player.table) == "A note on the stair"; }, walkBound));
  player.shoot(QStringLiteral("player-handout"));

  const app::TableImage picture = awaitWalk(gm.container().read(app::tableImagesRepositoryProvider)->add(
      campaignId, uploaded, QStringLiteral("The crypt from above")));
  const std::optional<QString> pictureProblem = awaitWalk(gm.table->book().tableShower().show(
      gm.table, protocol::TableSourceDto(protocol::TableSourceKind::image, picture.id.toStdString()), picture.name));
  EXPECT_EQ(pictureProblem, std::nullopt);
  ASSERT_TRUE(waitUntil([&] { return onTheTable(*player.table) == "The crypt from above"; }, walkBound));
  player.shoot(QStringLiteral("player-table-picture"));
  ASSERT_TRUE(waitUntil([&] { return gm.table->picture().chip() && gm.table->picture().chip()->isVisible(); }, walkBound));
  gm.shoot(QStringLiteral("gm-table-picture"));

  QTest::mouseClick(gm.table->picture().chip()->takeDownButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !onTheTable(*player.table) && !onTheTable(*gm.table); }, walkBound));
}

// The hidden Goblin is nowhere on the player's side: not in their scene, not in any text their window shows,
// and not in the pixels where it stands, which are what they were before the monsters came.
void SessionFromNothing::expectNoHiddenMonster(const QString& step) {
  SCOPED_TRACE(step.toStdString());
  EXPECT_EQ(player.table->game().scene().value()->tokens().find(hiddenId), nullptr);
  EXPECT_EQ(tokenNamed(*player.table, "Goblin"), nullptr);
  for (const QString& text : shownTexts(*player.root)) EXPECT_FALSE(text.contains(QStringLiteral("Goblin"))) << text.toStdString();
  app::TabletopGame& game = player.table->game();
  const QImage now = frameOf(game);
  EXPECT_LT(differenceIn(game, beforeMonsters, now, {hiddenAt.x() - 40, hiddenAt.y() - 40}, {hiddenAt.x() + 40, hiddenAt.y() + 40}),
            12)
      << "the hidden token's place looks as it did before it came";
}

TEST_F(SessionFromNothing, TheGmPreparesTheCryptAndThePlayerSeesWhatTheirTokenSees) {
  ASSERT_NO_FATAL_FAILURE(makeTheCampaignAndItsScene());
  ASSERT_NO_FATAL_FAILURE(importTheMap());
  ASSERT_NO_FATAL_FAILURE(inviteThePlayer());
  ASSERT_NO_FATAL_FAILURE(placeThePlayersCharacter());

  // The player's token sees the lit hall it stands in; the rooms behind the closed doors stay dark.
  PlayerFrame seen;
  ASSERT_TRUE(waitUntil([&] {
    seen = playerFrame();
    return seen.ownToken > 0.3 && seen.hall > 0.6;
  }, walkBound)) << "own token " << seen.ownToken << ", hall " << seen.hall;
  EXPECT_GE(seen.behind, 0) << "in the frame";
  EXPECT_LT(seen.behind, 0.05) << "the closed door hides the north room";
  EXPECT_GT(seen.south, 0.95) << "the south room stays dark";
  player.shoot(QStringLiteral("player-placed"));
  gm.shoot(QStringLiteral("gm-placed"));

  ASSERT_NO_FATAL_FAILURE(dragTheMonsters());
  ASSERT_TRUE(waitUntil([&] { return playerFrame().ownToken > 0.3; }, walkBound));
  ASSERT_NO_FATAL_FAILURE(expectNoHiddenMonster(QStringLiteral("after the monsters")));
  player.shoot(QStringLiteral("player-monsters"));
  gm.shoot(QStringLiteral("gm-monsters"));

  ASSERT_NO_FATAL_FAILURE(rollInitiative());
  ASSERT_NO_FATAL_FAILURE(expectNoHiddenMonster(QStringLiteral("with initiative running")));
  player.shoot(QStringLiteral("player-initiative"));

  // The first door opened (a click on it with the select tool opens it through the same call): the player's
  // next frame shows the lit north room behind it; the south room stays dark.
  const auto& walls = *gm.table->game().scene().value()->walls();
  const auto door = std::ranges::find_if(walls, [](const tabletop::Wall& w) {
    return w.door() != tabletop::DoorType::none && std::abs(w.a().x() - 500) < 1 && std::abs(w.b().x() - 500) < 1;
  });
  ASSERT_NE(door, walls.end());
  const std::string doorId = door->id();
  gm.table->game().setDoor(*door, tabletop::DoorState::open);
  ASSERT_TRUE(waitUntil([&] {
    const auto& seenWalls = *player.table->game().scene().value()->walls();
    return std::ranges::any_of(seenWalls, [&](const tabletop::Wall& w) { return w.id() == doorId && w.isOpenDoor(); });
  }, walkBound));
  const PlayerFrame opened = playerFrame();
  EXPECT_GT(opened.behind, 0.6) << "the open door lets the token see the north room";
  EXPECT_GT(opened.south, 0.95) << "the south room stays dark";
  EXPECT_GT(opened.ownToken, 0.3);
  ASSERT_NO_FATAL_FAILURE(expectNoHiddenMonster(QStringLiteral("after the door")));
  player.shoot(QStringLiteral("player-door-open"));
  gm.shoot(QStringLiteral("gm-door-open"));

  ASSERT_NO_FATAL_FAILURE(writeRevealAndPinASection(doorId));
  EXPECT_GT(playerFrame().ownToken, 0.3);
  ASSERT_NO_FATAL_FAILURE(expectNoHiddenMonster(QStringLiteral("after the book")));

  ASSERT_NO_FATAL_FAILURE(showAHandoutAndAPicture());
  // Taken down, the table shows the map as the token sees it again.
  ASSERT_TRUE(waitUntil([&] {
    const PlayerFrame back = playerFrame();
    return back.ownToken > 0.3 && back.behind > 0.6 && back.south > 0.95;
  }, walkBound));
  ASSERT_NO_FATAL_FAILURE(expectNoHiddenMonster(QStringLiteral("after the picture")));
  player.shoot(QStringLiteral("player-picture-down"));
}

}  // namespace
}  // namespace runner
