// The show-to-table dialog at two live tables of the sample campaign: the GM shows a handout's picture, a
// book picture and a picture uploaded from a file, and the player's table is covered by each in turn.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/book_pages/show_to_table_dialog.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/route.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Generous, so that a loaded machine stays green: three shows, an upload and both sessions going live.
constexpr auto showToTableBound = std::chrono::seconds(30);

struct ShowToTableAtTwoTables {
  explicit ShowToTableAtTwoTables(testing_support::LocalService& local)
      : tables(local.url(), QSize(1280, 800), {},
               {platform::override(pickHandoutImageProvider, PickHandoutImage([this]() -> QCoro::Task<std::optional<QString>> {
                  co_return chosen;
                }))}) {}

  // Opens the dialog over the GM's table on `tab`; the view once its tiles are there. The dialog's task
  // writes only its own flag, which outlives the fixture when a failed step leaves the dialog open.
  ShowToTableView* open(int tab) {
    SceneTableScreen* gm = tables.gmTable;
    tables.gm.read(showToTableTabProvider.notifier()).choose(tab);
    closedFlag = std::make_shared<bool>(false);
    platform::detach(showToTableUntilClosed(gm, tables.gm, closedFlag), "show to table",
                     AppLog::shared().failureSink("app"));
    ShowToTableView* view = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      view = openView(*gm);
      return view && !view->tiles().empty();
    }, showToTableBound)) << (view ? "no tiles; failed: " + view->failedText()->text().toStdString() +
                            ", empty: " + view->emptyText()->text().toStdString()
                      : std::string("no dialog"));
    return view;
  }
  bool closed() const { return closedFlag && *closedFlag; }
  // The dialog on top: the one closed before may still be leaving, with its tiles, while the next opens.
  static ShowToTableView* openView(SceneTableScreen& gm) {
    for (ShowToTableView* view : gm.window()->findChildren<ShowToTableView*>()) {
      if (const Route* route = Route::of(view); route && route->isCurrent()) return view;
    }
    return nullptr;
  }
  static QCoro::Task<> showToTableUntilClosed(QPointer<SceneTableScreen> table, platform::ProviderContainer& container,
                                              std::shared_ptr<bool> closed) {
    if (!table) co_return;
    co_await showShowToTableDialog(table, container, table->campaign().id(), table->revealed().value(),
                                   table->book().tableShower(), table->shownHandouts().value());
    *closed = true;
  }
  // What a dialog that stays open says, for a failed step.
  static std::string showToTableStateOf(const QPointer<ShowToTableView>& view) {
    if (!view) return "the dialog has gone";
    return "problem: \"" + view->problem()->text().toStdString() + "\", busy: " + (view->busy() ? "yes" : "no") +
           ", uploading: " + (view->uploadProgress() ? std::to_string(*view->uploadProgress()) : std::string("no"));
  }
  std::optional<protocol::TableSourceDto> playerCover() {
    const auto shown = tables.playerTable->session().state().value().onTable();
    if (!shown) return std::nullopt;
    return shown->source();
  }

  testing_support::TwoTables tables;
  std::optional<QString> chosen;
  std::shared_ptr<bool> closedFlag;
};

TEST(ShowToTableTwoTables, TheGmShowsAHandoutABookPictureAndAnUploadAndThePlayersTableFollows) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  ShowToTableAtTwoTables at(local);
  await(at.tables.openSample(), 20s);
  ASSERT_TRUE(at.tables.gmTable && at.tables.playerTable);
  for (SceneTableScreen* table : {at.tables.gmTable.data(), at.tables.playerTable.data()}) {
    ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, showToTableBound));
  }

  // A handout with a picture.
  QPointer<ShowToTableView> view = at.open(0);
  ASSERT_NE(view.data(), nullptr);
  ShowToTableTile* handout = nullptr;
  for (ShowToTableTile* tile : view->tiles()) {
    if (tile->facts().source && !tile->facts().selected) handout = tile;
  }
  ASSERT_NE(handout, nullptr);
  const std::string handoutId = handout->facts().source->id();
  const QString pictureAsset = *handout->facts().assetId;
  handout->press();
  ASSERT_TRUE(waitUntil([&] { return at.closed(); }, showToTableBound)) << ShowToTableAtTwoTables::showToTableStateOf(view);
  ASSERT_TRUE(waitUntil([&] { return at.playerCover() && at.playerCover()->id() == handoutId; }, showToTableBound));
  EXPECT_EQ(at.playerCover()->kind(), protocol::TableSourceKind::handout);

  // A book picture, in a section the GM adds.
  std::string blockId;
  {
    auto books = at.tables.gm.read(bookRepositoryProvider);
    const QString campaignId = at.tables.campaign->id();
    const BookNode chapter = await(books->addChapter(campaignId, QStringLiteral("Harbour")));
    const BookNode section = await(books->addSection(campaignId, SectionKind::general, chapter.id()));
    blockId = await(books->addBlock(campaignId, section.id(), BlockType::image, base::Json{{"assetId", pictureAsset.toStdString()}}))
                  .id()
                  .toStdString();
    at.tables.gm.invalidate(bookProvider(campaignId));
  }
  view = at.open(1);
  ASSERT_NE(view.data(), nullptr);
  ASSERT_TRUE(waitUntil([&] { return view->tile(QString::fromStdString(blockId)) != nullptr; }, showToTableBound));
  view->tile(QString::fromStdString(blockId))->press();
  ASSERT_TRUE(waitUntil([&] { return at.closed(); }, showToTableBound)) << ShowToTableAtTwoTables::showToTableStateOf(view);
  ASSERT_TRUE(waitUntil([&] { return at.playerCover() && at.playerCover()->id() == blockId; }, showToTableBound));
  EXPECT_EQ(at.playerCover()->kind(), protocol::TableSourceKind::block);

  // A picture from a file, shown at once.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("harbour_at_dusk.png"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testing_support::encodedImage(testing_support::filledImage(320, 200, Qt::darkBlue), "PNG"));
  }
  at.chosen = path;
  view = at.open(0);
  ASSERT_NE(view.data(), nullptr);
  view->fromFileButton()->press();
  ASSERT_TRUE(waitUntil([&] { return at.closed(); }, showToTableBound)) << ShowToTableAtTwoTables::showToTableStateOf(view);
  ASSERT_TRUE(waitUntil([&] { return at.playerCover() && at.playerCover()->kind() == protocol::TableSourceKind::image; }, showToTableBound));
  EXPECT_EQ(at.tables.playerTable->session().state().value().onTable()->title(), "Harbour at dusk");
}

}  // namespace
}  // namespace app
