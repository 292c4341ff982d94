#include "vtt_app/tabletop/fog/smoke_blend.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/seeded_random.h"

namespace app {
namespace {

// A grey cover over a 203 × 6 view (rows not a whole number of vector widths): each row a ramp from none to
// full, one row empty and one with lone covered pixels.
SoftMask greyRamps() {
  SoftMask mask(1);
  QPainter* painter = mask.begin(QTransform(), QSize(203, 6), 0, SoftMaskKey{});
  painter->setCompositionMode(QPainter::CompositionMode_Source);
  for (int y = 0; y < 4; ++y) {
    QLinearGradient ramp(QPointF(0, 0), QPointF(40.0 * (y + 1), 0));
    ramp.setSpread(QGradient::RepeatSpread);
    ramp.setColorAt(0, QColor(255, 255, 255, 0));
    ramp.setColorAt(1, QColor(255, 255, 255, 255));
    painter->fillRect(QRectF(0, y, 203, 1), ramp);
  }
  for (int x = 3; x < 203; x += 9) painter->fillRect(QRectF(x, 5, 1, 1), QColor(255, 255, 255, 200));
  mask.close();
  mask.setCoveredWorld(QRectF(0, 0, 203, 6));
  return mask;
}

TEST(SmokeBlendTest, TheGreyPassMovesEachChannelTowardTheLuminosityByTheCoverCutTowardZero) {
  const SoftMask mask = greyRamps();
  QImage frame(203, 6, QImage::Format_ARGB32_Premultiplied);
  base::SeededRandom random(62);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const int alpha = x % 7 == 0 ? 255 : random.nextInt(256);
      frame.setPixel(x, y, qRgba(random.nextInt(alpha + 1), random.nextInt(alpha + 1), random.nextInt(alpha + 1), alpha));
    }
  }
  const QImage before = frame.copy();
  desaturateUnder(frame, mask);
  int covered = 0;
  for (int y = 0; y < frame.height(); ++y) {
    const std::uint8_t* covers = mask.row(y);
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb p = before.pixel(x, y);
      const int a = covers[x];
      covered += a > 0 ? 1 : 0;
      const int lum = (qRed(p) * 77 + qGreen(p) * 151 + qBlue(p) * 28) >> 8;
      const auto mix = [&](int c) { return c + (lum - c) * a / 255; };
      ASSERT_EQ(frame.pixel(x, y), qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p)))
          << x << ", " << y << " under " << a;
    }
  }
  EXPECT_GT(covered, 600);
  // The empty row is left as it was.
  EXPECT_EQ(frame.copy(0, 4, 203, 1), before.copy(0, 4, 203, 1));
}

// The smoke laid over the frame: each pixel moves toward the picture pixel its column and row read, by the
// cover × the opacity, with the sums of the blend. Pictures coarser than the view (columns read in pairs, or
// now and then once, as a view a little smaller than twice the picture reads them), as fine, finer, and one
// read from an offset view.
TEST(SmokeBlendTest, TheSmokeUnderEachPixelIsThePictureColumnItsLookupNames) {
  struct Case {
    const char* name;
    QSize picture;
    QRectF rect;  // the picture's world rectangle; the view is 203 × 6 world units at scale 1
  };
  const Case cases[] = {
      {"coarser", QSize(103, 4), QRectF(-1, -1, 205, 8)},
      {"as fine", QSize(203, 6), QRectF(0, 0, 203, 6)},
      {"finer", QSize(611, 13), QRectF(0, 0, 203, 6)},
      {"offset", QSize(64, 3), QRectF(37, -2, 120, 9)},
  };
  const SoftMask mask = greyRamps();
  base::SeededRandom random(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QImage picture(c.picture, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x)
        picture.setPixel(x, y, qRgb(random.nextInt(256), random.nextInt(256), random.nextInt(256)));
    }
    QImage frame(203, 6, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x)
        frame.setPixel(x, y, qRgb(random.nextInt(256), random.nextInt(256), random.nextInt(256)));
    }
    const QImage before = frame.copy();
    const tabletop::WorldRect rect =
        tabletop::WorldRect::fromLTWH(c.rect.left(), c.rect.top(), c.rect.width(), c.rect.height());
    const std::optional<SmokeLookup> lookup = SmokeLookup::of(QTransform(), rect, picture.size(), frame.size());
    ASSERT_TRUE(lookup);
    layOver(frame, mask, 0.6, {.smoke = &picture, .lookup = &*lookup});
    const std::uint32_t k = 154;  // 0.6 of 256, rounded
    for (int y = 0; y < frame.height(); ++y) {
      for (int x = 0; x < frame.width(); ++x) {
        const QRgb from = before.pixel(x, y);
        const QRgb to = picture.pixel(lookup->columns[std::size_t(x)], lookup->rows[std::size_t(y)]);
        const std::uint32_t w = (mask.row(y)[x] * k + 128) >> 8;
        std::uint32_t expected = 0;
        for (int shift = 0; shift < 32; shift += 8) {
          const std::uint32_t t = ((from >> shift) & 0xFF) * (255 - w) + ((to >> shift) & 0xFF) * w + 128;
          expected |= ((t + (t >> 8)) >> 8) << shift;
        }
        ASSERT_EQ(frame.pixel(x, y), expected) << x << ", " << y;
      }
    }
  }
}

// The bounds of what a full cover leaves showing, against every pixel read one by one: holes of every size
// by the rows' ends and at odd columns, none, and a cover that is not full anywhere.
// A piece drawn again above the fog takes the darkness over its own pixels as the frame does over the same
// opaque pixels, keeps every pixel's alpha, leaves clear pixels clear and takes the grey at its offset.
TEST(SmokeBlendTest, APieceAtAnOffsetTakesTheFramesDarknessAndGreyOverItsOwnPixelsOnly) {
  const SoftMask mask = greyRamps();
  const QPoint at(37, 1);
  QImage piece(60, 5, QImage::Format_ARGB32_Premultiplied);
  base::SeededRandom random(7);
  for (int y = 0; y < piece.height(); ++y) {
    for (int x = 0; x < piece.width(); ++x) {
      const int alpha = x % 5 == 0 ? 0 : x % 5 == 1 ? 128 : 255;
      piece.setPixel(x, y, qRgba(random.nextInt(alpha + 1), random.nextInt(alpha + 1), random.nextInt(alpha + 1), alpha));
    }
  }
  // The opaque pixels laid into a view of the mask's size at their place, darkened there as the frame is.
  QImage frame(mask.view(), QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::white);
  QPainter(&frame).drawImage(at, piece);
  layOver(frame, mask, 0.75, LayerColour{.flat = 0xFF05070C});
  QImage shaded = piece.copy();
  shadeAtop(shaded, at, mask, 0.75, 0xFF05070C);
  QImage greyFrame = frame.copy();
  QPainter(&greyFrame).drawImage(at, piece);
  desaturateUnder(greyFrame, mask);
  QImage grey = piece.copy();
  desaturateUnder(grey, mask, at);
  for (int y = 0; y < piece.height(); ++y) {
    for (int x = 0; x < piece.width(); ++x) {
      const QRgb p = piece.pixel(x, y);
      SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
      ASSERT_EQ(qAlpha(shaded.pixel(x, y)), qAlpha(p));
      if (qAlpha(p) == 0) {
        ASSERT_EQ(shaded.pixel(x, y), p) << "what the piece leaves clear stays clear";
      } else if (qAlpha(p) == 255 && at.y() + y < mask.view().height()) {
        const QRgb want = frame.pixel(at.x() + x, at.y() + y);
        ASSERT_LE(std::abs(qRed(shaded.pixel(x, y)) - qRed(want)), 1);
        ASSERT_LE(std::abs(qBlue(shaded.pixel(x, y)) - qBlue(want)), 1);
        ASSERT_EQ(grey.pixel(x, y), greyFrame.pixel(at.x() + x, at.y() + y));
      }
    }
  }
  EXPECT_NE(shaded, piece);
}

TEST(SmokeBlendTest, WhatAFullCoverLeavesShowingIsBoundedExactly) {
  const std::vector<std::vector<QRect>> cases = {
      {},
      {QRect(0, 0, 1, 1)},
      {QRect(202, 5, 1, 1)},
      {QRect(17, 2, 1, 1), QRect(33, 4, 2, 1)},
      {QRect(15, 1, 170, 3)},
      {QRect(0, 0, 203, 6)},
      {QRect(186, 3, 17, 1), QRect(1, 1, 1, 1)},
  };
  for (const std::vector<QRect>& holes : cases) {
    SoftMask mask(1);
    QPainter* painter = mask.begin(QTransform(), QSize(203, 6), 255, SoftMaskKey{});
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& hole : holes) painter->fillRect(hole, QColor(255, 255, 255, 254));
    mask.close();
    QRect expected;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 203; ++x) {
        if (mask.row(y)[x] < 255) expected |= QRect(x, y, 1, 1);
      }
    }
    EXPECT_EQ(mask.openPixels(), expected) << holes.size();
  }
  // A cover that leaves part of the view out leaves all of it showing.
  SoftMask partial(1);
  partial.begin(QTransform(), QSize(203, 6), 0, SoftMaskKey{});
  partial.close();
  partial.setCoveredWorld(QRectF(0, 0, 20, 6));
  EXPECT_EQ(partial.openPixels(), QRect(0, 0, 203, 6));
}

// Random coverage in a smooth mask: every device pixel weighs its nearest mask pixel 3 to 1 against the
// next one over in each direction, the edges repeated; the product with a hard mask rounds a·b/255.
TEST(SmokeBlendTest, SmoothedCoverageAndTheProductAreTheWeightedBlendsOfTheMaskPixels) {
  for (const QSize view : {QSize(203, 7), QSize(64, 9), QSize(3, 2), QSize(1, 1)}) {
    base::SeededRandom random(std::uint64_t(view.width()) * 31u + std::uint64_t(view.height()));
    const auto scribbled = [&](int shrink) {
      auto mask = std::make_unique<SoftMask>(shrink);
      QPainter* painter = mask->begin(QTransform(), view, 0, SoftMaskKey{});
      painter->setCompositionMode(QPainter::CompositionMode_Source);
      for (int y = 0; y < view.height(); ++y) {
        for (int x = 0; x < view.width(); ++x) {
          painter->fillRect(QRectF(x, y, 1, 1), QColor(255, 255, 255, random.nextInt(256)));
        }
      }
      mask->close();
      mask->setCoveredWorld(QRectF(QPointF(0, 0), QSizeF(view)));
      return mask;
    };
    const std::unique_ptr<SoftMask> smooth = scribbled(2);
    const std::unique_ptr<SoftMask> hard = scribbled(1);
    const QImage& image = smooth->image();
    const auto at = [&](int x, int y) {
      return int(qAlpha(image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1))));
    };
    SoftMask product;
    product.assignProduct(*hard, *smooth);
    for (int y = 0; y < view.height(); ++y) {
      for (int x = 0; x < view.width(); ++x) {
        const int other = y % 2 == 0 ? y / 2 - 1 : y / 2 + 1;
        const auto column = [&](int i) { return 3 * at(i, y / 2) + at(i, other); };
        const int expected = (3 * column(x / 2) + column(x % 2 == 0 ? x / 2 - 1 : x / 2 + 1) + 8) >> 4;
        ASSERT_EQ(smooth->row(y)[x], expected) << view.width() << "x" << view.height() << " at " << x << "," << y;
        ASSERT_EQ(product.row(y)[x], (hard->row(y)[x] * expected + 127) / 255) << x << "," << y;
      }
    }
  }
}

// A mask drawn within a small area fills again only that area and what the last drawing touched: the
// painter is kept to it, so a shape that crosses it from outside leaves the rest as drawn, and only shapes
// that reach it are said to need drawing again.
TEST(SmokeBlendTest, AMaskDrawnWithinAnAreaKeepsEverythingBeyondIt) {
  SoftMask mask;
  const QSize view(200, 100);
  const auto disc = [](QPainter& painter, double x, double r) {
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(x, 50), r, r);
  };
  const QRectF right(130, 20, 40, 60);
  for (int drawing = 0; drawing < 2; ++drawing) {
    // First both discs over everything, then the right one alone, which fills both areas again.
    const std::vector<QRectF> areas = drawing == 0 ? std::vector<QRectF>{QRectF(20, 20, 60, 60), right}
                                                   : std::vector<QRectF>{right};
    QPainter* painter = mask.beginWithin(QTransform(), view, 255, SoftMaskKey{.numbers = {double(drawing)}}, areas);
    ASSERT_NE(painter, nullptr);
    EXPECT_TRUE(mask.redraws(QRectF(20, 20, 60, 60)));
    disc(*painter, 50, 30);
    disc(*painter, 150, 30);
    mask.close();
  }
  std::vector<std::vector<std::uint8_t>> before;
  for (int y = 0; y < view.height(); ++y) before.emplace_back(mask.row(y), mask.row(y) + view.width());

  QPainter* part = mask.beginWithin(QTransform(), view, 255, SoftMaskKey{.numbers = {2}}, {right});
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(mask.redraws(QRectF(120, 20, 60, 60)));
  EXPECT_FALSE(mask.redraws(QRectF(20, 20, 60, 60))) << "the left disc lies far from what was filled";
  disc(*part, 150, 30);
  disc(*part, 100, 80);  // crosses everything: kept to what was filled
  mask.close();
  int changedOutside = 0;
  for (int y = 0; y < view.height(); ++y) {
    for (int x = 0; x < view.width(); ++x) {
      const bool near = x >= 118 && x <= 182 && y >= 8 && y <= 92;
      if (!near && mask.row(y)[x] != before[std::size_t(y)][std::size_t(x)]) ++changedOutside;
    }
  }
  EXPECT_EQ(changedOutside, 0);
  EXPECT_EQ(mask.row(50)[150], 0) << "the right disc drawn again";
  EXPECT_EQ(mask.row(50)[50], 0) << "the left disc kept";
  EXPECT_EQ(mask.row(5)[100], 255) << "the crossing disc cut nothing outside";
}

}  // namespace
}  // namespace app
