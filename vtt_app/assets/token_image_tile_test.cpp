/*
 * Lays seven tiles in one row of a test window and checks the state each ends in, their border
 * colours in a grab of the window, and the callbacks run by a press on a tile and on a delete
 * button. The tiles are children of the row and the row belongs to the route pushed on the
 * window's stack, so the test deletes nothing itself.
 */
#include "vtt_app/assets/token_image_tile.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// Every state of a tile side by side: loading, shown, unreadable, failed, selected, deletable and "None".
TEST(TokenImageTiles, ShowEachStateAndCallTheirActions) {
  KitTestWindow kit({640, 160}, ReduceMotion::on);
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(row)));
  int taps = 0;
  int deletes = 0;
  // Twice as wide as high, so a tile has to shrink it and centre it with room above and below.
  const QByteArray wolf = testing_support::encodedImage(testing_support::filledImage(120, 60, QColor(160, 90, 40)), "PNG");
  const auto tile = [&](TokenImageTileOptions options) {
    auto* made = new TokenImageTile(std::move(options), row);
    layout->addWidget(made);
    return made;
  };
  TokenImageTile* loading = tile({.size = 72});
  TokenImageTile* shown = tile({.onTap = [&] { ++taps; }, .tooltip = QStringLiteral("Wolf"), .size = 72});
  shown->setPicture(wolf);
  TokenImageTile* unreadable = tile({.size = 72});
  // Reaches `failed` through a decode that yields nothing, while the next tile is told directly.
  unreadable->setPicture("not a picture");
  TokenImageTile* failed = tile({.size = 72});
  failed->setFailed();
  TokenImageTile* selected = tile({.selected = true, .size = 72});
  selected->setPicture(wolf);
  TokenImageTile* deletable = tile({.onDelete = [&] { ++deletes; }, .size = 56});
  deletable->setPicture(wolf);
  TokenImageTile* none = tile({.selected = true, .size = 72, .text = QStringLiteral("None")});
  // Takes the width left over, so the fixed-size tiles stay together at the left.
  layout->addStretch();
  // Lets the event loop lay out and paint the row before geometry and pixels are read.
  QTest::qWait(50);

  EXPECT_EQ(loading->picture(), TokenImageTile::Picture::loading);
  EXPECT_EQ(shown->picture(), TokenImageTile::Picture::shown);
  EXPECT_EQ(unreadable->picture(), TokenImageTile::Picture::failed);
  EXPECT_EQ(failed->picture(), TokenImageTile::Picture::failed);
  EXPECT_EQ(shown->toolTip(), QStringLiteral("Wolf"));
  EXPECT_EQ(deletable->size(), QSize(56, 56));
  ASSERT_NE(deletable->deleteButton(), nullptr);
  EXPECT_EQ(shown->deleteButton(), nullptr);
  EXPECT_EQ(deletable->deleteButton()->geometry(), QRect(56 - 22, 0, 22, 22));

  // The selected border is gold and two wide; a plain one is the kit's thin border.
  const QImage picture = kit.window().grab().toImage();
  // Samples at half height, away from the rounded corners. The selected pen is 2 wide and centred
  // on x = 1, so it covers 0 to 2 and the pixel at inset 1 is pure gold. The grab is in device
  // pixels, hence the ratio.
  const auto edge = [&](QWidget* of, int inset) {
    const QPoint at = of->mapTo(&kit.window(), QPoint(inset, of->height() / 2));
    return picture.pixelColor(at * picture.devicePixelRatio());
  };
  EXPECT_EQ(edge(selected, 1), palette::primary);
  EXPECT_NE(edge(loading, 1), palette::primary);

  // Of these two tiles one has only onTap and the other only onDelete, so each counter has a
  // single source.
  shown->press();
  deletable->deleteButton()->press();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(deletes, 1);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("token-image-tiles"));
  (void)none;
}

}  // namespace
}  // namespace app
