// A GM and a player at one campaign over the local service: the GM puts a picture on the table, the player's
// map is covered by it (fading in) and zooms by keys, the GM previews it from the chip and comes back with
// Esc, then takes it down from the chip; the player's cover fades out and lets clicks through to the map.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/on_table_chip.h"
#include "vtt_app/book/table_cover.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/ui/brindle_button.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Both tables read the picture from this in place of the asset cache.
platform::Override coverPictureBytes() {
  return platform::override(handoutImageProvider, [](platform::Ref&, const HandoutImageKey&) -> QCoro::Task<QByteArray> {
    QImage image = testing_support::filledImage(1800, 1200, QColor(90, 120, 80));
    for (int y = 0; y < 1200; y += 60) {
      for (int x = 0; x < 1800; ++x) image.setPixelColor(x, y, QColor(40, 60, 30));
    }
    co_return testing_support::encodedImage(image, "PNG");
  });
}

class TableCoverAtTwoTables : public ::testing::Test {
 protected:
  TableCoverAtTwoTables() {
    EXPECT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 760),
                                                          std::vector<platform::Override>{coverPictureBytes()},
                                                          std::vector<platform::Override>{coverPictureBytes()});
    await(tables->open(QStringLiteral("Crossroads")), 20s);
    await(tables->gmTable->movePlayersTo(*tables->scene));
    EXPECT_TRUE(waitUntil([&] { return tables->playerTable && tables->playerTable->shownScene().has_value(); }, 10s));
    campaign = tables->campaign->id();
  }
  platform::ProviderContainer& gm() { return tables->gm; }
  void show(const TableImage& picture) {
    SceneTableScreen& gmTable = *tables->gmTable;
    const std::optional<QString> problem = await(gmTable.book().tableShower().show(
        &gmTable, protocol::TableSourceDto(protocol::TableSourceKind::image, picture.id.toStdString()), picture.name));
    EXPECT_EQ(problem, std::nullopt);
  }
  static void key(SceneTableScreen& table, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&table.tableView().cameraControls(), static_cast<Qt::Key>(key), modifiers);
  }

  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  QString campaign;
};

TEST_F(TableCoverAtTwoTables, ThePlayersMapIsCoveredZoomsByKeysAndTakesClicksAsTheCoverFades) {
  SceneTableScreen& gmTable = *tables->gmTable;
  SceneTableScreen& playerTable = *tables->playerTable;
  EXPECT_EQ(gmTable.picture().chip(), nullptr) << "nothing is up";
  const std::shared_ptr<TableImagesRepository> images = gm().read(tableImagesRepositoryProvider);
  const TableImage harbour = await(images->add(campaign, QStringLiteral("asset-harbour"), QStringLiteral("Harbour at night")));
  const TableImage gate = await(images->add(campaign, QStringLiteral("asset-gate"), QStringLiteral("The north gate")));

  show(harbour);
  TableCover* cover = playerTable.picture().cover();
  ASSERT_TRUE(waitUntil([&] { return cover->covering(); }, 10s));
  EXPECT_TRUE(playerTable.picture().covered());
  ASSERT_TRUE(waitUntil([&] { return cover->value() == 1; }));
  ASSERT_TRUE(waitUntil([&] { return cover->picture()->decodedWidth() > 0; }));
  TablePicture* picture = cover->picture();
  EXPECT_EQ(picture->caption()->text(), QStringLiteral("Harbour at night"));
  EXPECT_FALSE(gmTable.picture().covered()) << "the GM keeps the map";

  // The player's keys go to the picture.
  key(playerTable, Qt::Key_Equal);
  EXPECT_DOUBLE_EQ(picture->zoom(), 1.25);
  key(playerTable, Qt::Key_Plus, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(picture->zoom(), 1.25 * 1.25);
  key(playerTable, Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_TRUE(picture->isFitted());
  QTest::qWait(300);
  testing_support::saveSnapshot(tables->playerWindow.window(), QStringLiteral("window-table-picture"));

  // A second picture: the cover stays up and a fresh view cross-fades in.
  key(playerTable, Qt::Key_Equal);
  show(gate);
  ASSERT_TRUE(waitUntil([&] { return cover->record() && cover->record()->title() == "The north gate"; }, 10s));
  EXPECT_EQ(cover->value(), 1);
  EXPECT_NE(cover->picture(), picture);
  EXPECT_TRUE(cover->picture()->isFitted());

  // The GM's chip: preview and back with Esc.
  ASSERT_TRUE(waitUntil([&] { return gmTable.picture().chip() != nullptr; }));
  OnTableChip* chip = gmTable.picture().chip();
  EXPECT_EQ(chip->titleLabel()->text(), QStringLiteral("The north gate"));
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("See what players see"));
  QTest::qWait(300);
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("window-on-table-chip"));
  chip->previewButton()->press();
  EXPECT_TRUE(gmTable.picture().covered());
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("Back to your map"));
  ASSERT_TRUE(waitUntil([&] { return gmTable.picture().cover()->value() == 1; }));
  QTest::qWait(300);
  testing_support::saveSnapshot(tables->gmWindow.window(), QStringLiteral("window-on-table-preview"));
  key(gmTable, Qt::Key_Escape);
  EXPECT_FALSE(gmTable.picture().covered());
  EXPECT_EQ(chip->previewButton()->toolTip(), QStringLiteral("See what players see"));

  // Taken down from the chip: the player's cover fades out, and the map takes clicks meanwhile.
  chip->takeDownButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !playerTable.session().state().value().onTable().has_value(); }, 10s));
  EXPECT_FALSE(playerTable.picture().covered());
  const QPoint middle = cover->mapTo(&tables->playerWindow.window(), cover->rect().center());
  if (cover->covering()) {
    QWidget* under = tables->playerWindow.window().childAt(middle);
    EXPECT_TRUE(under && !cover->isAncestorOf(under) && under != cover) << "clicks pass the fading cover";
  }
  ASSERT_TRUE(waitUntil([&] { return !cover->covering(); }));
  EXPECT_TRUE(waitUntil([&] { return gmTable.picture().chip() == nullptr; })) << "the chip goes with the record";
  key(playerTable, Qt::Key_Equal);
  EXPECT_EQ(playerTable.picture().controller().attached(), nullptr) << "no picture takes the keys";
}

}  // namespace
}  // namespace app
