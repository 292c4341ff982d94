// The Library tab at two live tables through the local service: the GM drags a monster onto the map and
// marks it level by level, gives an item to the player's character and shows a spell in the chat; the
// player's drops on tokens that are not theirs are refused with a notice and the service refuses the rest.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/assets/asset_sources.h"
#include "vtt_app/assets/scene_uploads.h"
#include "vtt_app/assets/token_image_tile.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/party_drag.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/token_library_panel.h"
#include "vtt_app/tabletop/settings/table_settings.h"
#include "vtt_app/tabletop/settings/table_settings_keys.h"
#include "tabletop_core/token_transforms.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tokens/token_interaction_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_spinner.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;
using tabletop::WorldPoint;

// Ceiling handed to each waitUntil below. Plain await calls do not take it.
constexpr auto libraryBound = 10s;

// The root is copied into the resolver because callers pass a temporary string. The two tables get
// different folders, so neither finds a file merely because the other one cached it.
platform::Override libraryCacheAt(const QString& root) {
  return platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                              co_return root;
                            }));
}

// Each test gets a fresh fixture: its own service, folder, pair of tables, two characters and two
// linked tokens. A test acts at one table and then waits for the result at either, so its
// assertions cover the passage through the service as well as the local change.
class LibraryOnLocalService : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion here makes googletest skip the test body, so the tests can use the tables
    // and ids without checking them again.
    ASSERT_TRUE(support.isValid());
    ASSERT_TRUE(local.start());
    // Both tables share this one file object, as two users of one computer would. The path is
    // copied into the resolver, so it does not refer back to the fixture.
    const std::shared_ptr<SupportJsonFile> recent =
        std::make_shared<SupportJsonFile>(QStringLiteral("library_recent.json"), [path = support.path()] { return path; });
    // The first list of overrides is for the player's table and the second for the GM's. Both have
    // the same type, so swapping them would still compile.
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 720),
                                                          std::vector{platform::override(recentEntriesFileProvider, recent),
                                                                      libraryCacheAt(support.filePath(QStringLiteral("player-cache")))},
                                                          std::vector{platform::override(recentEntriesFileProvider, recent),
                                                                      libraryCacheAt(support.filePath(QStringLiteral("gm-cache")))});
    // Order matters: the scene has to be open before players can be moved to it, and only then can
    // the player's table be expected to show one.
    await(tables->open(QStringLiteral("Crossroads")));
    await(tables->gmTable->movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, libraryBound));
    for (SceneTableScreen* table : {&gm(), &player()}) {
      ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, libraryBound));
    }
    // Both sessions being live says nothing about what each knows of the other, so this also waits
    // until the GM's side lists the player as online.
    ASSERT_TRUE(waitUntil([&] { return gm().session().online()->value().contains("dev-player"); }, libraryBound));
    // The player's Mira and the GM's Sage, each with a token the GM puts on the map.
    auto& roster = tables->player.read(characters::charactersProvider(std::optional<QString>(tables->playerCampaign->id())).notifier());
    // Which container creates the character decides whose it is. Mira comes from the player's and
    // Sage from the GM's, and the refusals in the second test rest on that difference.
    mira = await(roster.create(QStringLiteral("Mira"), rules::CharacterBuild())).id().toStdString();
    auto& gmRoster = tables->gm.read(characters::charactersProvider(std::optional<QString>(tables->campaign->id())).notifier());
    sage = await(gmRoster.create(QStringLiteral("Sage"), rules::CharacterBuild())).id().toStdString();
    // Both rosters are refreshed after both characters exist, so that each can pick up the one
    // created at the other table. The loop below then waits until each table resolves both ids and
    // has its library, which entryOf uses without a null check.
    await(gmRoster.refresh());
    await(roster.refresh());
    for (SceneTableScreen* table : {&gm(), &player()}) {
      ASSERT_TRUE(waitUntil([&] { return table->link().character(mira) && table->link().character(sage) && table->link().library(); },
                            libraryBound));
    }
    // The ids have to be set by now, because characterToken compares against mira to pick the
    // name.
    miraToken = characterToken(mira, WorldPoint(300, 300));
    sageToken = characterToken(sage, WorldPoint(600, 300));
  }

  SceneTableScreen& player() const { return *tables->playerTable; }
  SceneTableScreen& gm() const { return *tables->gmTable; }

  // Works in two steps: the GM adds a bare token, then an edit commit gives it a name and a
  // character. It returns once the player's table shows the link. A failed add is recorded and
  // yields an empty id, but does not stop the caller.
  std::string characterToken(const std::string& characterId, WorldPoint at) {
    const std::optional<tabletop::TokenModel> added = gm().game().addToken(at);
    EXPECT_TRUE(added);
    if (!added) return {};
    // This copy is the "before" half of the change, and copyWith derives the "after" half from it,
    // so every field not named there stays as it was.
    const tabletop::TokenModel held = *added;
    gm().game().commitTokens(tabletop::TokenCommit(
        tabletop::TokenCommitKind::edit,
        {tabletop::TokenChange(held, held.copyWith({.name = characterId == mira ? std::string("Mira") : std::string("Sage"),
                                                    .characterId = characterId}))}));
    // Finding the token is not enough. The add and the edit are separate changes, so the token may
    // reach the player before its character does.
    EXPECT_TRUE(waitUntil([&] { return tokenOf(player(), added->id()) && tokenOf(player(), added->id())->characterId(); }, libraryBound));
    return added->id();
  }

  // The result points into the table's current scene and is null when there is no scene or no such
  // token. Look it up again after any change instead of keeping it; the waits below do so on each
  // pass.
  static const tabletop::TokenModel* tokenOf(SceneTableScreen& table, const std::string& id) {
    const std::optional<tabletop::SceneModel>& scene = table.game().scene().value();
    return scene ? scene->tokens().find(id) : nullptr;
  }

  // The short wait runs the event loop after the tab switch, before the panel is searched for by
  // object name. The result is null if it is not found, so callers assert on it first.
  static LibraryPanel* libraryOf(SceneTableScreen& table) {
    table.showTab(QStringLiteral("Library"), false);
    QTest::qWait(1);
    return table.findChild<LibraryPanel*>(QStringLiteral("library-panel"));
  }

  // Throws on an unknown id, which googletest reports as a failure of the test, so callers can use
  // the reference directly.
  static const rules::ContentEntry& entryOf(SceneTableScreen& table, const char* id) {
    const rules::ContentEntry* entry = table.link().library()->byId(id);
    if (!entry) throw std::runtime_error(std::string("no entry ") + id);
    return *entry;
  }

  // With drop false the drag only hovers, which lets a test read the chip. With drop true it ends
  // in a release at that point.
  static void dragOver(SceneTableScreen& table, QMimeData* mime, WorldPoint at, bool drop) {
    testing_support::dragOverMap(table, mime, at, drop);
  }

  // An empty string stands for no notice, so a missing toast fails a text comparison instead of
  // dereferencing null.
  static QString toast(SceneTableScreen& table) {
    BrindleToast* shown = BrindleToast::current(&table);
    return shown ? shown->message() : QString();
  }

  // Reads the given table's own roster, so it tells what that table knows, not what the service
  // holds. Each matching entry counts, so a gift made twice gives 2. An unlisted character also
  // gives 0, so a zero alone does not prove that the character was found.
  std::size_t carried(SceneTableScreen& table, const std::string& characterId, const std::string& itemId) {
    auto& roster = table.container().read(characters::charactersProvider(std::optional<QString>(table.campaign().id())).notifier());
    const std::optional<characters::Character> character = roster.listed(QString::fromStdString(characterId));
    if (!character) return 0;
    return static_cast<std::size_t>(std::ranges::count_if(
        character->build().items(), [&](const rules::CarriedItem& item) { return item.itemId() == itemId; }));
  }

  // Members are destroyed in reverse order: the tables go first, while the service and the folder
  // with their caches still exist. Keep these two above the tables.
  QTemporaryDir support;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::string mira;
  std::string sage;
  // These are token ids on the map, distinct from the character ids above. Drops are aimed through
  // the tokens, while rosters are asked by character.
  std::string miraToken;
  std::string sageToken;
};

TEST_F(LibraryOnLocalService, TheGmDragsAMonsterOnTheMapMarksItLevelByLevelAndGivesAnItem) {
  LibraryPanel* panel = libraryOf(gm());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->section(), LibrarySection::monsters);
  auto* wolfRow = panel->findChild<PlaceDrag*>(QStringLiteral("library-drag-wolf"));
  ASSERT_TRUE(wolfRow);
  // Away from Mira at (300, 300) and Sage at (600, 300), so the monster is dropped on neither
  // token.
  const WorldPoint at(900, 600);
  {
    // The test owns the drag data and the run, and both end with this block, before the waits for
    // the result begin.
    std::unique_ptr<QMimeData> mime(wolfRow->mime());
    std::unique_ptr<PlaceDragRun> run = wolfRow->start(QPoint(10, 10));
    dragOver(gm(), mime.get(), at, false);
    EXPECT_EQ(run->chip()->allowed(), std::nullopt) << "a monster lands anywhere: no test, no hint";
    dragOver(gm(), mime.get(), at, true);
  }
  // The drop hands back no id, so the new token is found by its exact name. The scene is
  // dereferenced unchecked, which holds because SetUp has opened one.
  const auto wolfOn = [](SceneTableScreen& table) -> const tabletop::TokenModel* {
    const std::optional<tabletop::SceneModel>& scene = table.game().scene().value();
    for (const tabletop::TokenModel& token : scene->tokens()) {
      if (token.name() == "Wolf") return &token;
    }
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return wolfOn(player()) != nullptr; }, libraryBound)) << "the numbered token reaches the player";
  // The size is tested first so that reading the second line stays in range.
  ASSERT_TRUE(waitUntil([&] { return panel->lines().size() > 1 && panel->lines()[1] == QStringLiteral("Recently used"); }, libraryBound));
  // The id is taken from the GM's scene and used for lookups at both tables, since a token keeps
  // its id across them.
  const std::string wolf = wolfOn(gm())->id();
  // The file is opened anew on each pass because it may be written later than the panel changes.
  // The pattern leaves the key open but needs wolf to be the only entry in its list.
  EXPECT_TRUE(waitUntil([&] {
    QFile file(support.filePath(QStringLiteral("library_recent.json")));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(QByteArray(R"(":["wolf"])"));
  }, libraryBound)) << "the use is kept on this computer";

  // Exhaustion, level by level; a seventh drop is refused.
  const rules::ContentEntry exhaustion = rules::ContentEntry::fromJson(
      {{"id", "exhaustion"}, {"source", "CUSTOM"}, {"kind", "CONDITION"}, {"key", "exhaustion"}, {"name", "Exhaustion"},
       {"data", {{"description", "Tired."}, {"levels", 6}}}});
  const TokenDrop mark = gm().drops().condition(exhaustion);
  // The position is copied, because the token it comes from may be replaced as soon as a condition
  // is added.
  const WorldPoint onWolf = tokenOf(gm(), wolf)->position();
  ASSERT_TRUE(mark.allowedAt(onWolf));
  // Each level is awaited at the player's table before the next drop, so none can be skipped
  // unseen. The wolf has no other condition, so front() is Exhaustion throughout: one entry rising
  // from 1 to 6, the "levels" value given above.
  for (int level = 1; level <= 6; ++level) {
    mark.place(onWolf);
    ASSERT_TRUE(waitUntil([&] {
      const tabletop::TokenModel* seen = tokenOf(player(), wolf);
      return seen && !seen->conditions().empty() && seen->conditions().front().level() == level;
    }, libraryBound)) << "level " << level;
  }
  mark.place(onWolf);
  EXPECT_EQ(toast(gm()), QStringLiteral("Wolf already has Exhaustion"));

  // An item onto Mira's token reaches her sheet; onto the wolf it is refused.
  const ItemDrop rope = gm().drops().item(entryOf(gm(), "dagger"));
  // The wolf's token has no character to receive an item. The notice is read without waiting, so
  // place has to refuse before it returns.
  rope.drop.place(tokenOf(gm(), wolf)->position());
  EXPECT_EQ(toast(gm()), QStringLiteral("Drop Dagger on a character's token"));
  ASSERT_TRUE(rope.drop.allowedAt(tokenOf(gm(), miraToken)->position()));
  rope.drop.place(tokenOf(gm(), miraToken)->position());
  // Comparing with exactly 1 also catches an item that is given twice.
  EXPECT_TRUE(waitUntil([&] { return carried(gm(), mira, "dagger") == 1; }, libraryBound));

  // A spell dropped on the chat is shown there; the map takes no spell.
  std::unique_ptr<QMimeData> spell(gm().drops().mime(entryOf(gm(), "fire-bolt")));
  EXPECT_EQ(TokenDropSource::of(spell.get()), nullptr);
  ASSERT_NE(characters::SheetDrop::of(spell.get()), nullptr) << "a sheet takes it";
  gm().showTab(QStringLiteral("Chat"), false);
  // The panel, its readiness to send and the drop area are awaited together, so the lookup after
  // this needs no null check.
  ASSERT_TRUE(waitUntil([&] {
    auto* panel = qobject_cast<ChatPanel*>(gm().sidebar().panelOf(QStringLiteral("Chat")));
    return panel && panel->canSend() && gm().findChild<QWidget*>(QStringLiteral("chat-drop")) != nullptr;
  }, libraryBound));
  QWidget* chat = gm().findChild<QWidget*>(QStringLiteral("chat-drop"));
  // Qt hands a widget the drop only after it took the drag's entry.
  QDragEnterEvent entered(QPoint(20, 20), Qt::CopyAction, spell.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chat, &entered);
  ASSERT_TRUE(entered.isAccepted());
  // The events only borrow the spell's data, which stays owned by the test and has to outlive both
  // of them.
  QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, spell.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(chat, &dropped);
  const QString campaign = tables->campaign->id();
  EXPECT_TRUE(waitUntil([&] {
    // The log can still be absent while it loads, and an entry need not hold a chat message, so
    // both are checked. The match is on the content id, not on the displayed text.
    const auto& log = gm().container().read(chatLogProvider(campaign)).value();
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const protocol::ChatMessage* message = log->entries()[i].message();
      if (message && message->contentId() == "fire-bolt") return true;
    }
    return false;
  }, libraryBound));
}

TEST_F(LibraryOnLocalService, APlayerIsRefusedOnTokensNotTheirsAndTheServiceRefusesWhatTheViewsDoNotOffer) {
  LibraryPanel* panel = libraryOf(player());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->section(), LibrarySection::items) << "a player's Library has no monsters";
  panel->showSection(LibrarySection::items);
  QCoreApplication::processEvents();
  testing_support::saveSnapshot(*panel, QStringLiteral("library-player-items"));
  auto* daggerRow = panel->findChild<PlaceDrag*>(QStringLiteral("library-drag-dagger"));
  ASSERT_TRUE(daggerRow);
  {
    std::unique_ptr<QMimeData> mime(daggerRow->mime());
    // Passing the sheet's side of the data ties the chip to verdicts set on it later. The data is
    // declared before the run so that it is destroyed after it.
    std::unique_ptr<PlaceDragRun> run = daggerRow->start(QPoint(10, 10), characters::SheetDrop::of(mime.get()));
    // Each picture is taken once the chip's colour has finished moving.
    const auto settled = [&run] {
      // fill is the colour the chip is heading for and shownFill the one painted now. That is why
      // the fill can be asserted right after a hover, while a picture has to wait until both
      // agree.
      return waitUntil([&run] { return run->chip()->shownFill() == run->chip()->fill(); }, libraryBound);
    };
    testing_support::saveSnapshot(*run->chip(), QStringLiteral("library-chip-undecided"));
    dragOver(player(), mime.get(), tokenOf(player(), miraToken)->position(), false);
    EXPECT_EQ(run->chip()->fill(), palette::success) << "over their own character's token";
    ASSERT_TRUE(settled());
    testing_support::saveSnapshot(*run->chip(), QStringLiteral("library-chip-allowed"));
    dragOver(player(), mime.get(), tokenOf(player(), sageToken)->position(), false);
    EXPECT_EQ(run->chip()->text(), QStringLiteral("Dagger: can't go here"));
    ASSERT_TRUE(settled());
    testing_support::saveSnapshot(*run->chip(), QStringLiteral("library-chip-refused"));
    // The last hover left the map's refusal on the chip, so the changed text can only come from
    // this verdict.
    characters::SheetDrop::of(mime.get())->setVerdict(characters::SheetDropVerdict{QStringLiteral("Sage is not yours")});
    EXPECT_EQ(run->chip()->text(), QStringLiteral("Sage is not yours")) << "a sheet's verdict wins over the map's";
    ASSERT_TRUE(settled());
    testing_support::saveSnapshot(*run->chip(), QStringLiteral("library-chip-sheet-refusal"));
    // Released over Sage's token in spite of the refusal shown, to check that the drop itself is
    // refused too and not just the hint.
    dragOver(player(), mime.get(), tokenOf(player(), sageToken)->position(), true);
  }
  EXPECT_EQ(toast(player()), QStringLiteral("Drop Dagger on your character's token"));
  EXPECT_EQ(carried(player(), sage, "dagger"), 0u);

  // Poisoned on the GM's token is refused here; a gift to Sage sent all the same is refused by the service.
  const rules::ContentEntry poisoned = entryOf(player(), "poisoned");
  // Calls place without asking allowedAt first, so the refusal has to come from place.
  player().drops().condition(poisoned).place(tokenOf(player(), sageToken)->position());
  EXPECT_EQ(toast(player()), QStringLiteral("Drop Poisoned on one of your tokens"));
  EXPECT_TRUE(tokenOf(player(), sageToken)->conditions().empty());
  await(player().drops().giveItem(sage, entryOf(player(), "dagger")));
  // The GM's roster is refreshed before counting. Without that, a zero could simply mean that this
  // table had not yet heard of a gift that went through.
  await(tables->gm.read(characters::charactersProvider(std::optional<QString>(tables->campaign->id())).notifier()).refresh());
  EXPECT_EQ(carried(gm(), sage, "dagger"), 0u);
}

TEST_F(LibraryOnLocalService, ATokenPictureIsUploadedPlacedAsABackgroundPropMarkedWhenSharedAndDeleted) {
  const QString campaignId = tables->campaign->id();
  // The file name matters: tall_tree.png becomes the title "tall tree", which the delete question
  // and the placed prop are checked against below.
  const QString file = support.filePath(QStringLiteral("tall_tree.png"));
  ASSERT_TRUE(testing_support::writeTestFile(
      file, testing_support::encodedImage(testing_support::filledImage(700, 1400, QColor(40, 90, 50)), "PNG")));
  auto uploads = std::make_shared<SceneUploads>(campaignId, tables->gm.read(assetRepositoryProvider), tables->gm.read(httpClientProvider),
                                                tables->gm.read(campaignAssetsProvider(campaignId)));
  // Declared before the panel because its callbacks hold references to both variables, which
  // therefore have to outlive it.
  bool asked = false;
  std::optional<QString> chosen;
  // The two callbacks take the place of the file dialog and the delete question. An empty choice
  // acts as a cancelled file dialog.
  TokenLibraryPanel images({.game = gm().game(),
                            .uploads = uploads,
                            .container = tables->gm,
                            .chooseFile = [&chosen]() -> QCoro::Task<std::optional<QString>> { co_return chosen; },
                            .confirmDelete = [&asked](QWidget*, QString title) -> QCoro::Task<bool> {
                              // Records whether the question named the right picture. The answer
                              // is yes either way, so a wrong title shows up in the later check of
                              // asked, not as a picture left behind.
                              asked = title == QStringLiteral("Delete tall tree?");
                              co_return true;
                            }});
  // Returns a copy, and gives an empty list both when there are no pictures and when the list has
  // no value yet.
  const auto pictures = [&] {
    const auto& list = tables->gm.read(tokenImagesProvider(campaignId));
    return list.value() ? *list.value() : std::vector<AssetSummary>();
  };
  ASSERT_TRUE(waitUntil([&] { return images.findChild<QWidget*>(QStringLiteral("token-library-upload")) != nullptr; }, libraryBound));
  EXPECT_TRUE(pictures().empty());
  await(images.upload());
  EXPECT_TRUE(pictures().empty()) << "no file chosen: nothing sent";

  // While the file goes up the button turns a spinner and takes no press.
  chosen = file;
  // A QCoro task starts running when it is called and goes on to its first suspension, so the
  // upload is already under way here. Keeping the task instead of awaiting it lets the busy state
  // be examined.
  QCoro::Task<> uploading = images.upload();
  ASSERT_TRUE(images.uploading());
  // The card rebuilt last is the one in view; the ones before it are hidden until they go.
  const auto uploadButton = [&images]() -> BrindleButton* {
    for (BrindleButton* button : images.findChildren<BrindleButton*>(QStringLiteral("token-library-upload"))) {
      // isVisibleTo asks whether the button would show if the panel did, so it gives the right
      // answer even when the panel itself is not on screen.
      if (button->isVisibleTo(&images)) return button;
    }
    return nullptr;
  };
  const BrindleButton* busy = uploadButton();
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(busy->isEnabledPress());
  EXPECT_NE(busy->findChild<BrindleSpinner*>(), nullptr);
  EXPECT_TRUE(busy->label().isEmpty());
  testing_support::saveSnapshot(images, QStringLiteral("token-images-uploading"));
  // A task can only be moved, so the local one must not be used after this.
  await(std::move(uploading));
  EXPECT_FALSE(images.uploading());
  ASSERT_TRUE(waitUntil([&] { return pictures().size() == 1; }, libraryBound)) << "the panel refreshes after its upload";
  const AssetSummary tree = pictures().front();
  const QString id = tree.id;
  // The list can change before the panel has rebuilt its card, so the tile gets a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return images.findChild<TokenImageTile*>(QStringLiteral("token-image-") + id) != nullptr; }, libraryBound));
  // Looked up again because the card may have been rebuilt since, which would leave the busy
  // pointer referring to an old button.
  const BrindleButton* idle = uploadButton();
  ASSERT_NE(idle, nullptr);
  EXPECT_TRUE(idle->isEnabledPress());
  EXPECT_EQ(idle->findChild<BrindleSpinner*>(), nullptr);

  // As background on the scene's grid: 700 x 1400 pixels are 10 x 20 cells of 70.
  gm().game().settings().set(table_keys::libraryPlaceAs, QStringLiteral("map"));
  images.place(tree, WorldPoint(1000, 1000));
  const auto propOn = [&](SceneTableScreen& table) -> const tabletop::TokenModel* {
    for (const tabletop::TokenModel& token : table.game().scene().value()->tokens()) {
      // Both the picture and the layer have to match, so a picture placed as an ordinary token
      // would let the wait run out.
      if (token.imageAssetId() == id.toStdString() && token.layer() == tabletop::SceneLayer::map) return &token;
    }
    return nullptr;
  };
  ASSERT_TRUE(waitUntil([&] { return propOn(player()) != nullptr; }, libraryBound)) << "the prop reaches the player";
  const double cell = gm().game().scene().value()->grid().cellSize();
  // The expected size goes through the grid's actual cell size, so the check does not depend on a
  // fixed number of cells.
  EXPECT_EQ(propOn(player())->width(), tabletop::TokenTransforms::cellsFor(700, cell));
  EXPECT_EQ(propOn(player())->height(), tabletop::TokenTransforms::cellsFor(1400, cell));
  EXPECT_EQ(propOn(player())->name(), "tall tree") << "named after the picture";
  EXPECT_EQ(TokenLibraryPanel::placeAs(QStringLiteral("grid")), tabletop::SceneLayer::token);

  // Mira's and Sage's tokens both get the picture by Shift-click: its tile is marked; one without it, none.
  const auto marked = [&] {
    // The card is made afresh when what it shows changes; the old one goes later.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChild takes any tile of this name, so an old card still awaiting deletion could answer
    // with its earlier mark. Flushing the deletions first prevents that.
    auto* tile = images.findChild<TokenImageTile*>(QStringLiteral("token-image-") + id);
    return tile && tile->isSelected();
  };
  // A token without a picture, kept for the mixed selection further down.
  const std::optional<tabletop::TokenModel> plain = gm().game().addToken(WorldPoint(150, 900));
  ASSERT_TRUE(plain);
  // The selection comes first, because the pick is applied to the tokens selected at that moment.
  gm().game().toolContext().selection.set(tabletop::Selection::only(miraToken).add(sageToken));
  EXPECT_FALSE(marked());
  images.pick(tree, true);
  ASSERT_TRUE(waitUntil(marked, libraryBound));
  EXPECT_TRUE(waitUntil([&] { return tokenOf(player(), sageToken)->imageAssetId() == id.toStdString(); }, libraryBound));
  images.resize(TokenLibraryPanel::cardWidth, 260);
  QTest::qWait(50);
  testing_support::saveSnapshot(images, QStringLiteral("token-images-background-marked"));
  // Mira's token has the picture and the plain one has none, so the selection no longer agrees and
  // the tile loses its mark.
  gm().game().toolContext().selection.set(tabletop::Selection::only(miraToken).add(plain->id()));
  EXPECT_FALSE(marked()) << "one of them shows no picture";

  await(images.remove(tree));
  EXPECT_TRUE(asked);
  EXPECT_TRUE(waitUntil([&] { return pictures().empty(); }, libraryBound));
}

}  // namespace
}  // namespace app
