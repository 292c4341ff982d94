// The show-to-table dialog against the local service, with the GM's live session: the tiles of the three
// tabs and their subtitles, following the table while open, showing (one at a time), and pictures uploaded
// from a file (refused files, a refused table picture whose upload is deleted, a picture shown at once).
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/book_pages/show_to_table_dialog.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// On the table outranks the other states: a handout already shown to players still reads "On the
// table now" while it lies there. A missing picture outranks having been shown, so the bare
// handout reads "No picture" although its shown argument is true.
TEST(ShowToTableSubtitles, FollowTheTableThePlayersAndTheDays) {
  const Handout pictured(HandoutFields{.id = "h1", .imageAssetId = QStringLiteral("a1")});
  const Handout bare(HandoutFields{.id = "h2"});
  EXPECT_EQ(handoutTileSubtitle(bare, false, true), "No picture");
  EXPECT_EQ(handoutTileSubtitle(pictured, true, true), "On the table now");
  EXPECT_EQ(handoutTileSubtitle(pictured, false, true), "Shown to players");
  EXPECT_EQ(handoutTileSubtitle(pictured, false, false), "Hidden");
  EXPECT_EQ(blockTileSubtitle("B2 · Cellar", false, true), "B2 · Cellar · Shown");
  EXPECT_EQ(blockTileSubtitle("Untitled section", false, false), "Untitled section · Hidden");
  // The table state replaces the section heading instead of being appended to it as "Shown" and
  // "Hidden" are.
  EXPECT_EQ(blockTileSubtitle("Cellar", true, false), "On the table now");
  EXPECT_EQ(imageTileSubtitle(false, std::nullopt), "Never shown");
  EXPECT_EQ(imageTileSubtitle(false, 0), "Shown today");
  // A negative count, as from a last showing dated after today, falls in with today, so the
  // subtitle can't read "-1 days ago".
  EXPECT_EQ(imageTileSubtitle(false, -1), "Shown today");
  EXPECT_EQ(imageTileSubtitle(false, 1), "Shown yesterday");
  EXPECT_EQ(imageTileSubtitle(false, 3), "Shown 3 days ago");
  EXPECT_EQ(imageTileSubtitle(true, 3), "On the table now");
}

// Gail's campaign "Ash" with Pat as a player and Gail's session live; the dialog opened over a page.
class ShowToTableOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Order matters here: the campaign has to exist before the invite, and Pat has to accept before
  // the session is started. Waiting for the live status in the constructor means a test body can
  // send a show at once.
  ShowToTableOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite =
        await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, std::nullopt));
    await(player().read(membershipRepositoryProvider)->accept(invite.code()));
    // Keeps the session's provider watched between the separate reads in session(), so that the
    // tests, the shower and the dialog work with one session.
    keepWatching(gm(), campaignSessionProvider(campaign));
    EXPECT_TRUE(waitUntil([&] { return session()->status()->value() == RealtimeStatus::live; }));
    // The route takes ownership of the page, and the raw pointer kept here is the opener for the
    // dialogs. It is valid while that route lives.
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  }
  // Routes go first, while the containers and the local service of the base class still exist,
  // because the dialog's view holds a container by reference and watches its providers.
  ~ShowToTableOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
    // Runs the event loop so that coroutines resumed by the closing dialogs can finish. The one
    // started in open() writes to this fixture when it ends, so it must not outlive it.
    QTest::qWait(20);
  }
  std::vector<platform::Override> moreOverrides() override {
    // Stands in for the system's file chooser. The path is read when the picker is called, not
    // when the override is made, so a test sets `chosen` just before pressing the button.
    return {platform::override(pickHandoutImageProvider, PickHandoutImage([this]() -> QCoro::Task<std::optional<QString>> {
              co_return chosen;
            }))};
  }
  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  platform::ProviderContainer& player() { return signedIn("Pat"); }
  std::shared_ptr<CampaignSession> session() { return gm().read(campaignSessionProvider(campaign)); }
  // Builds a new shower over the shared session at each call. Both callbacks discard what they
  // get, so tests judge a show by the session's state and by the dialog.
  TableShower shower() {
    return TableShower(session(), [](const protocol::ChatMessage&) {}, [](const QString&) {});
  }
  // Reads what the GM's session believes is on the table, which is the state after a show has come
  // through, not what was asked for. None when the table is empty.
  std::optional<protocol::TableSourceDto> onTableNow() {
    const auto now = session()->state().value().onTable();
    if (!now) return std::nullopt;
    return now->source();
  }

  // Opens the dialog as the app does and returns its view, or null if it didn't appear in time.
  // The wait here fails without stopping the test, so callers assert on the pointer before using
  // it.
  ShowToTableView* open(int tab, table_state::RevealedBook revealed = {}, table_state::ShownHandouts shown = {}) {
    // Chosen before the dialog is made, because the view takes its tab from this provider and not
    // from an argument.
    gm().read(showToTableTabProvider.notifier()).choose(tab);
    closed = false;
    // The coroutine gets everything as parameters and captures nothing: parameters are kept in the
    // coroutine's frame, while captures would live in the lambda object, which is gone after this
    // statement although the dialog is still open.
    platform::detach(
        [](ShowToTableOnLocalService* test, QWidget* context, table_state::RevealedBook atOpen,
           table_state::ShownHandouts shownAtOpen) -> QCoro::Task<> {
          co_await showShowToTableDialog(context, test->gm(), test->campaign, std::move(atOpen), test->shower(),
                                         std::move(shownAtOpen));
          // Reached when the dialog's task completes, so `closed` stands for the whole call having
          // returned, not just for the route having left the stack.
          test->closed = true;
        }(this, host, std::move(revealed), std::move(shown)),
        "show to table", AppLog::shared().failureSink("app"));
    ShowToTableView* view = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      Route* top = kit.stack().current();
      return top && top->isDialog() && (view = top->page()->findChild<ShowToTableView*>()) != nullptr;
    }));
    QTest::qWait(30);
    return view;
  }
  // Waits for the loading bar to go, which also happens when a list fails to load. A true result
  // therefore doesn't promise tiles; check those or the failure text separately.
  bool loaded(ShowToTableView& view) {
    return waitUntil([&] { return !view.loadingBar()->isVisible(); });
  }
  // Writing the same name again replaces the contents. The file is closed as the function returns,
  // so the bytes are on disk before the caller uses the path.
  QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
  }
  QByteArray png() { return testing_support::encodedImage(testing_support::filledImage(300, 200, Qt::darkCyan), "PNG"); }
  // Returns the asset's id alone; nothing refers to it until a test adds a handout, a book block
  // or a table picture with it. One asset may serve several of them.
  QString uploadedAsset() {
    // A picture the GM uploaded earlier, as a handout asset of the campaign.
    const HandoutUpload upload = gm().read(handoutUploadProvider(campaign));
    return await(upload(writeFile(QStringLiteral("earlier.png"), png()), {}));
  }
  // The wait lets outstanding layout and painting happen first. It also lets network replies in,
  // so a state that passes quickly has to be saved without this helper, as the uploading picture
  // is.
  void snapshot(const QString& name) {
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  QTemporaryDir dir;
  QString campaign;
  QWidget* host = nullptr;
  // What the replaced file picker answers; none until a test sets it.
  std::optional<QString> chosen;
  // Reset by open() and set when that dialog's task ends. Wait for it before opening again, or the
  // earlier dialog's end could be taken for the later one's.
  bool closed = false;
};

TEST_F(ShowToTableOnLocalService, AShownHandoutsTileFollowsTheTableWithoutReopening) {
  const QString asset = uploadedAsset();
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend", asset);
  // With neither title nor asset, the tile falls back to "Untitled handout" and carries no source,
  // which leaves a press with nothing to show.
  const QString bare = local.addHandout(campaign, "", "No picture");
  const QString notice = local.addHandout(campaign, "Notice", "", asset);
  // Lists the letter alone, so the notice reads "Hidden" although both have the same picture.
  const table_state::ShownHandouts shown({protocol::ShownHandoutDto(letter.toStdString(), "Letter", "", asset.toStdString())});
  ShowToTableView* view = open(0, {}, shown);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(loaded(*view));
  ASSERT_EQ(view->tiles().size(), 3u);
  ShowToTableTile* letterTile = view->tile(letter);
  EXPECT_EQ(letterTile->facts().subtitle, "Shown to players");
  EXPECT_FALSE(letterTile->facts().selected);
  EXPECT_EQ(view->tile(notice)->facts().subtitle, "Hidden");
  ShowToTableTile* bareTile = view->tile(bare);
  EXPECT_EQ(bareTile->facts().title, "Untitled handout");
  EXPECT_EQ(bareTile->facts().subtitle, "No picture");
  EXPECT_FALSE(bareTile->facts().source.has_value());
  EXPECT_EQ(bareTile->facts().tooltip, "Add a picture to show it on the table");
  ASSERT_TRUE(waitUntil([&] { return letterTile->pictureLoaded(); }));
  snapshot(QStringLiteral("show-to-table-handouts"));

  // Put on the table from elsewhere: the same tile changes, and only it.
  const int made = view->tilesMade();
  // Taken after the letter's picture has loaded, so that any later difference comes from the
  // change of the table.
  const int noticeUpdates = view->tile(notice)->updates();
  // Goes through a separate shower and not through the view, so the dialog can learn of it from
  // the session's state alone. An empty result means that there was no problem to report.
  EXPECT_FALSE(await(shower().show(host, protocol::TableSourceDto(protocol::TableSourceKind::handout, letter.toStdString()),
                                   QStringLiteral("Letter"), false))
                   .has_value());
  ASSERT_TRUE(waitUntil([&] { return letterTile->facts().subtitle == "On the table now"; }));
  EXPECT_TRUE(letterTile->facts().selected);
  // The same pointer and an unchanged count of tiles made show that the tile was updated in place.
  // Rebuilding the grid would drop loaded pictures and make them flicker.
  EXPECT_EQ(view->tile(letter), letterTile);
  EXPECT_EQ(view->tilesMade(), made);
  EXPECT_EQ(view->tile(notice)->updates(), noticeUpdates);
}

// A tile asks for its picture at its first paint, and one outside the scroll area's view isn't
// painted. All the handouts share one asset, yet each tile still starts its own watch.
TEST_F(ShowToTableOnLocalService, ATileBelowTheViewGetsItsPictureWhenScrolledTo) {
  const QString asset = uploadedAsset();
  std::vector<QString> handouts;
  for (int i = 0; i < 24; ++i) handouts.push_back(local.addHandout(campaign, QStringLiteral("Letter %1").arg(i), "", asset));
  ShowToTableView* view = open(0);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(loaded(*view));
  ShowToTableTile* first = view->tile(handouts.front());
  ShowToTableTile* last = view->tile(handouts.back());
  ASSERT_TRUE(first && last);
  ASSERT_TRUE(waitUntil([&] { return first->pictureLoaded(); }));
  // Gives a fetch for the last tile time to arrive if one had been started, so that the check
  // below means something.
  QTest::qWait(50);
  EXPECT_FALSE(last->pictureLoaded()) << "out of view: not fetched yet";
  view->findChild<QScrollArea*>(QStringLiteral("show-to-table-scroll"))->ensureWidgetVisible(last);
  EXPECT_TRUE(waitUntil([&] { return last->pictureLoaded(); }));
}

TEST_F(ShowToTableOnLocalService, BookPicturesAreTitledBySectionAndABookWithoutPicturesSaysSo) {
  auto books = gm().read(bookRepositoryProvider);
  const BookNode chapter = await(books->addChapter(campaign, "Chapter 1"));
  const BookNode cellar = await(books->changeNode(
      campaign, await(books->addSection(campaign, SectionKind::area, chapter.id())).id(),
      {.title = QStringLiteral("Cellar"), .areaKey = QStringLiteral("B2")}));
  // An image block without an asset id is still waiting for its picture. It gets no tile and
  // doesn't keep the tab from saying that it is empty.
  const BookBlock waiting = await(books->addBlock(campaign, cellar.id(), BlockType::image, base::Json::object()));
  ShowToTableView* view = open(1);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(loaded(*view));
  EXPECT_TRUE(view->emptyText()->isVisible());
  EXPECT_EQ(view->emptyText()->text(), "No images in the book yet.");
  EXPECT_TRUE(view->tiles().empty());
  snapshot(QStringLiteral("show-to-table-book-empty"));
  closeBrindleDialog(view);
  // The first dialog has to be finished before the next open(), which clears `closed` and looks
  // for the view on the topmost route.
  ASSERT_TRUE(waitUntil([&] { return closed; }));

  const QString asset = uploadedAsset();
  const BookBlock map = await(books->addBlock(campaign, cellar.id(), BlockType::image, base::Json{{"assetId", asset.toStdString()}}));
  const BookNode untitled = await(books->addSection(campaign, SectionKind::general, chapter.id()));
  // The caption becomes the title with its outer spaces trimmed, " Old sketch " giving "Old
  // sketch". The map has no caption and takes its section's title, "Cellar".
  const BookBlock sketch = await(books->addBlock(campaign, untitled.id(), BlockType::image,
                                                 base::Json{{"assetId", asset.toStdString()}, {"caption", " Old sketch "}}));
  // The first opening already loaded the book and the blocks were added through the repository
  // since, so the provider has to read it again.
  gm().invalidate(bookProvider(campaign));
  view = open(1, table_state::RevealedBook().mark(map.id().toStdString(), true));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitUntil([&] { return view->tiles().size() == 2; }));
  EXPECT_EQ(view->tile(waiting.id()), nullptr);
  EXPECT_EQ(view->tile(map.id())->facts().title, "Cellar");
  EXPECT_EQ(view->tile(map.id())->facts().subtitle, "B2 · Cellar · Shown");
  EXPECT_EQ(view->tile(sketch.id())->facts().title, "Old sketch");
  EXPECT_EQ(view->tile(sketch.id())->facts().subtitle, "Untitled section · Hidden");
  snapshot(QStringLiteral("show-to-table-book"));
}

// Busy is set within the press itself, before the event loop runs. That is what lets the second
// press, made straight after, be dropped and not queued.
TEST_F(ShowToTableOnLocalService, ASecondTileWhileAShowIsPendingDoesNothingAndASuccessCloses) {
  const QString asset = uploadedAsset();
  const QString first = local.addTableImage(campaign, "Tower", asset);
  const QString second = local.addTableImage(campaign, "Bridge", asset);
  ShowToTableView* view = open(2);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(waitUntil([&] { return view->tiles().size() == 2; }));
  EXPECT_EQ(view->tile(first)->facts().subtitle, "Never shown");
  ASSERT_TRUE(view->tile(first)->facts().menu);
  view->tile(first)->press();
  EXPECT_TRUE(view->busy());
  EXPECT_FALSE(view->fromFileButton()->isEnabledPress());
  view->tile(second)->press();
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  ASSERT_TRUE(onTableNow().has_value());
  EXPECT_EQ(onTableNow()->id(), first.toStdString());
  // A second show that had slipped through could arrive after the dialog closed, so the table is
  // checked again after a pause.
  QTest::qWait(100);
  EXPECT_EQ(onTableNow()->id(), first.toStdString());
}

TEST_F(ShowToTableOnLocalService, RefusedFilesSaySoAndSendNoTablePicture) {
  ShowToTableView* view = open(2);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(loaded(*view));
  EXPECT_EQ(view->emptyText()->text(), "Pictures you show from a file are kept here.");
  snapshot(QStringLiteral("show-to-table-images-empty"));
  const QString posts = "/api/campaigns/" + campaign + "/table/images";

  // The name ends in .png but the bytes are text, so the refusal comes from the contents and not
  // from the extension.
  chosen = writeFile(QStringLiteral("notes.png"), QByteArray("These are my notes, not a picture."));
  view->fromFileButton()->press();
  ASSERT_TRUE(waitUntil([&] { return view->problem()->isVisible(); }));
  EXPECT_EQ(view->problem()->text(), "That isn't a PNG, JPEG or WebP image.");

  const QString big = dir.filePath(QStringLiteral("huge.png"));
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 25 × 1024 × 1024 is 26,214,400 bytes, over the limit whether 20 MB is counted in thousands
    // or in 1024s. The file holds no image either, so the message about size shows that size is
    // judged before contents.
    ASSERT_TRUE(file.resize(25ll * 1024 * 1024));
  }
  chosen = big;
  view->fromFileButton()->press();
  // Waits for the text and not for visibility, since the first refusal's message may still be
  // showing.
  ASSERT_TRUE(waitUntil([&] { return view->problem()->text() == "That file is over 20 MB."; }));
  EXPECT_TRUE(view->fromFileButton()->isVisible());
  EXPECT_TRUE(local.service().requests("POST", posts).empty());
  snapshot(QStringLiteral("show-to-table-problem"));
}

// An upload takes two steps: the file is stored as an asset, then a table picture is created that
// names it. When the second step is refused, the asset would be left with nothing using it, so it
// is deleted again.
TEST_F(ShowToTableOnLocalService, AnUploadWithoutItsTablePictureIsDeleted) {
  ShowToTableView* view = open(0);
  ASSERT_NE(view, nullptr);
  local.refuseNextTableImage();
  chosen = writeFile(QStringLiteral("old_tower--map.png"), png());
  view->fromFileButton()->press();
  ASSERT_TRUE(waitUntil([&] { return view->problem()->isVisible(); }));
  EXPECT_EQ(view->problem()->text(), "Couldn't upload it. Check your connection and try again.");
  const auto posts = local.service().requests("POST", "/api/campaigns/" + campaign + "/table/images");
  ASSERT_EQ(posts.size(), 1u);
  // The name is made from the file's: "old_tower--map.png" loses its extension, the underscore and
  // the double hyphen become one space each, and the first letter is raised.
  EXPECT_EQ(posts.front().json()["name"], "Old tower map");
  // The refused request still tells which asset was uploaded, and that same id is looked for in
  // the deletion.
  const std::string asset = posts.front().json()["assetId"].get<std::string>();
  EXPECT_TRUE(waitUntil([&] {
    return !local.service().requests("DELETE", "/api/campaigns/" + campaign + "/assets/" + QString::fromStdString(asset)).empty();
  }));
  // After a failure the dialog stays open on the tab it was on, so the GM can try again; a
  // successful upload moves to the images tab.
  EXPECT_EQ(view->tab(), 0);
  EXPECT_FALSE(closed);
}

TEST_F(ShowToTableOnLocalService, AnUploadedPictureGoesOnTheTableAndTheDialogReopensOnItsTab) {
  ShowToTableView* view = open(0);
  ASSERT_NE(view, nullptr);
  chosen = writeFile(QStringLiteral("old_tower--map.png"), png());
  QTest::qWait(300);  // the dialog's entrance over, for the picture
  view->fromFileButton()->press();
  // Until the file is read and sent, the bottom row says so in place of "From file…".
  ASSERT_TRUE(view->uploadProgress().has_value());
  EXPECT_EQ(view->uploadLine()->text(), "Uploading old_tower--map.png… 0%");
  EXPECT_TRUE(view->fromFileButton()->isHidden());
  // Delivers just the pending layout requests. Waiting in the usual way would run the event loop
  // and could let the upload finish before the picture is saved.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("show-to-table-uploading"));
  ASSERT_TRUE(waitUntil([&] { return closed; }));
  ASSERT_TRUE(onTableNow().has_value());
  EXPECT_EQ(onTableNow()->kind(), protocol::TableSourceKind::image);
  const std::vector<TableImage> images = await(gm().read(tableImagesRepositoryProvider)->images(campaign));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images.front().name, "Old tower map");
  EXPECT_EQ(onTableNow()->id(), images.front().id.toStdString());

  // Passes back the tab the provider holds, so choosing it inside open() changes nothing and the 2
  // expected below is what the upload left behind.
  view = open(gm().read(showToTableTabProvider));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->tab(), 2);
  ASSERT_TRUE(waitUntil([&] { return view->tile(images.front().id) != nullptr; }));
  EXPECT_EQ(view->tile(images.front().id)->facts().subtitle, "On the table now");
  EXPECT_TRUE(view->tile(images.front().id)->facts().selected);
  ASSERT_TRUE(waitUntil([&] { return view->tile(images.front().id)->pictureLoaded(); }));
  snapshot(QStringLiteral("show-to-table-images"));
  // Its menu, open over the tile.
  BrindleMenuButton* menu = view->tile(images.front().id)->menuButton();
  ASSERT_NE(menu, nullptr);
  menu->show();  // as hovering the tile does
  menu->open();
  ASSERT_TRUE(waitUntil([&] { return menu->menu().isOpen(); }));
  snapshot(QStringLiteral("show-to-table-tile-menu"));
  menu->menu().close();
}

TEST_F(ShowToTableOnLocalService, ASlowBookShowsTheLoadingBarAndAListThatFailsSaysSo) {
  // Long enough to outlast the pauses in open() and snapshot(), 30 and 150 ms, so the loading
  // state is still there for the checks and the picture.
  local.delayNextBookRead(std::chrono::milliseconds(1500));
  ShowToTableView* view = open(1);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->loadingBar()->isVisible());
  EXPECT_TRUE(view->tiles().empty());
  // An empty grid while loading must not be announced as a book without pictures.
  EXPECT_FALSE(view->emptyText()->isVisible());
  snapshot(QStringLiteral("show-to-table-loading"));
  ASSERT_TRUE(loaded(*view));
  closeBrindleDialog(view);
  ASSERT_TRUE(waitUntil([&] { return closed; }));

  // A campaign the service does not know: the handouts cannot load.
  auto* failing = new ShowToTableView(host, gm(), QStringLiteral("no-such-campaign"), {}, shower(), {});
  // The tab was 1 from the opening above when this view was made, so the view has to follow the
  // provider to the handouts for the message below to appear.
  gm().read(showToTableTabProvider.notifier()).choose(0);
  platform::detach(showBrindleDialog<bool>(host, std::make_unique<BrindleDialog>(QStringLiteral("Show to table"), failing)),
                   "failing dialog", AppLog::shared().failureSink("app"));
  ASSERT_TRUE(waitUntil([&] { return failing->failedText()->isVisible(); }));
  EXPECT_EQ(failing->failedText()->text(), "Couldn't load the handouts.");
  EXPECT_FALSE(failing->loadingBar()->isVisible());
  EXPECT_TRUE(failing->tiles().empty());
  snapshot(QStringLiteral("show-to-table-failed"));
}

}  // namespace
}  // namespace app
