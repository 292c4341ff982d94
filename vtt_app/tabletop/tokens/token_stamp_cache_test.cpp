#include "vtt_app/tabletop/tokens/token_stamp_cache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/form_badge.h"
#include "vtt_app/tabletop/tokens/token_component.h"
#include "vtt_app/tabletop/tokens/token_health.h"

namespace app {
namespace {

using tabletop::TokenCondition;

// One decoration of a 70-unit token box, drawn as the token component draws it. `anchor` is where its
// (first) stamp is anchored in the box; at each of `exactZooms` its device sizes fall on the stamps' size
// steps and, with the box placed so that the anchor falls on a whole quarter pixel, every anchor does.
struct StampSubject {
  const char* name;
  std::function<void(QPainter&)> paint;
  QPointF anchor;
  std::vector<double> exactZooms;
};

std::vector<StampSubject> stampSubjects() {
  const auto badges = [](std::vector<TokenCondition> conditions) {
    return [conditions = std::move(conditions)](QPainter& painter) {
      ConditionBadges::paint(painter, {70, 70}, conditions);
    };
  };
  const auto health = [](HealthBar bar) {
    return [bar](QPainter& painter) { TokenHealth::paint(painter, {70, 70}, bar); };
  };
  // Two that differ only in what they show, the second 28 units (a whole number of quarter pixels at every
  // box zoom) higher: each must get its own stamp.
  const auto two = [](HealthBar first, HealthBar second) {
    return [first, second](QPainter& painter) {
      TokenHealth::paint(painter, {70, 70}, first);
      painter.translate(0, -28);
      TokenHealth::paint(painter, {70, 70}, second);
    };
  };
  std::vector<TokenCondition> many;
  for (const char* key : {"blinded", "charmed", "deafened", "grappled", "prone", "stunned"}) many.emplace_back(key);
  // Badges of 2.5 n px (the box's 0.28) lie 2.25 n px apart; the other decorations scale with the box, which
  // is 12.5, 25 or 50 px across.
  const std::vector<double> badgeZooms{2.5 / 19.6, 7.5 / 19.6, 20 / 19.6, 40 / 19.6};
  const std::vector<double> boxZooms{12.5 / 70, 25 / 70.0, 50 / 70.0};
  const QPointF badge(9.8, 9.8);
  const QPointF bar(5.6, 58.8);
  const QPointF mark(35, 70 - 1.06 * 9.8);
  // A token's picture, wider than tall so it is fitted with bands above and below, with hard edges and a
  // transparent corner.
  QImage picture(128, 96, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(0xC0, 0x40, 0x30));
  {
    QPainter squares(&picture);
    for (int y = 0; y < 96; y += 8) {
      for (int x = (y / 8) % 2 * 8; x < 128; x += 16) squares.fillRect(QRect(x, y, 8, 8), QColor(0x20, 0xE0, 0x90));
    }
    squares.setCompositionMode(QPainter::CompositionMode_Clear);
    squares.fillRect(QRect(96, 0, 32, 24), Qt::transparent);
  }
  return {
      {"picture", [picture](QPainter& painter) { TokenComponent::paintPicture(painter, picture, {70, 70}); },
       QPointF(35, 35), boxZooms},
      {"icon", badges({TokenCondition("poisoned")}), badge, badgeZooms},
      {"initials", badges({TokenCondition("frightened-by-fire")}), badge, badgeZooms},
      {"levels",
       badges({TokenCondition("exhaustion", 3), TokenCondition("exhaustion", 5), TokenCondition("bleeding", 12)}),
       badge, badgeZooms},
      {"overflow", badges(many), badge, badgeZooms},
      {"bar full", health(ExactHealth{1, tabletop::HpStatus::unhurt}), bar, boxZooms},
      {"bar bloodied", health(ExactHealth{0.35, tabletop::HpStatus::bloodied}), bar, boxZooms},
      {"bar one hp", health(ExactHealth{0.01, tabletop::HpStatus::bloodied}), bar, boxZooms},
      {"bar empty", health(ExactHealth{0, tabletop::HpStatus::down}), bar, boxZooms},
      {"bar statuses", two(ExactHealth{0.5, tabletop::HpStatus::wounded}, ExactHealth{0.5, tabletop::HpStatus::bloodied}),
       bar, boxZooms},
      {"marks", two(MarkedHealth{tabletop::HpMark::nicked}, MarkedHealth{tabletop::HpMark::dead}), mark, boxZooms},
      {"wild shape", [](QPainter& painter) { FormBadge::paint(painter, {70, 70}, true); }, QPointF(8.4, 49),
       boxZooms},
  };
}

// Where the 70-unit token box lands on the device: its top left at (6, 6) + `offset` device pixels
// unturned, `zoom` device pixels a unit, turned about its centre by `turn` degrees, as the token component
// turns a token.
struct StampView {
  double zoom;
  QPointF offset;
  double pixelRatio = 1;
  double turn = 0;
};

QTransform deviceOf(const StampView& view) {
  const QPointF centre = QPointF(6, 6) + view.offset + QPointF(35, 35) * view.zoom;
  return QTransform::fromTranslate(-35, -35) * QTransform::fromScale(view.zoom, view.zoom) *
         QTransform().rotate(view.turn) * QTransform::fromTranslate(centre.x(), centre.y());
}

// A 160 × 160 device-pixel picture on a ground of two tones (a hard edge under the decorations, so a
// stamp's transparency and edges both show) with the box drawn at `view` through a painter set up as the
// table's (antialiased, smooth pictures), on a device of the view's pixel ratio.
QImage stampScene(const StampSubject& subject, const StampView& view) {
  QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0x55, 0x66, 0x77));
  {
    QPainter ground(&image);
    ground.fillRect(QRect(0, 0, 160, 13), QColor(0xE0, 0xD8, 0xC0));
  }
  image.setDevicePixelRatio(view.pixelRatio);
  QPainter painter(&image);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.setWorldTransform(deviceOf(view) * QTransform::fromScale(1 / view.pixelRatio, 1 / view.pixelRatio));
  subject.paint(painter);
  return image;
}

// The largest difference of one channel between two pictures, and the mean over every channel.
struct PictureDifference {
  int largest = 0;
  double mean = 0;
};

PictureDifference differenceOf(const QImage& a, const QImage& b) {
  PictureDifference difference;
  long long total = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      for (const int shift : {0, 8, 16, 24}) {
        const int d = std::abs(static_cast<int>((rowA[x] >> shift) & 0xFF) - static_cast<int>((rowB[x] >> shift) & 0xFF));
        difference.largest = std::max(difference.largest, d);
        total += d;
      }
    }
  }
  difference.mean = static_cast<double>(total) / (4.0 * a.width() * a.height());
  return difference;
}

std::string placeOf(const StampSubject& subject, const StampView& view) {
  return std::string(subject.name) + " at zoom " + std::to_string(view.zoom) + " offset " +
         std::to_string(view.offset.x()) + "," + std::to_string(view.offset.y()) + " ratio " +
         std::to_string(view.pixelRatio) + " turned " + std::to_string(view.turn);
}

// The vector drawing, and the drawing from stamps rendered for it.
std::pair<QImage, QImage> vectorAndStamped(const StampSubject& subject, const StampView& view) {
  TokenStampCache::shared().clear();
  QImage byVector;
  {
    const TokenStampCache::VectorOnly vectorOnly;
    byVector = stampScene(subject, view);
  }
  return {byVector, stampScene(subject, view)};
}

// Where every anchor falls on a quarter pixel and every size on an eighth, a stamp is the vector drawing
// itself but for two roundings: compositing its parts into a premultiplied picture first (a level for each
// part laid over another), and the raster engine's, which flattens a curve drawn under a scale a little
// otherwise than the same curve drawn at device size: the round ends of a bar under two pixels high come
// out up to 12 levels apart.
constexpr int gridLevels = 16;

TEST(TokenStampCacheTest, OnTheStampGridStampsAreTheVectorDrawing) {
  for (const StampSubject& subject : stampSubjects()) {
    for (const double zoom : subject.exactZooms) {
      for (const double pixelRatio : {1.0, 2.0}) {
        for (const auto& [quarter, turn] : std::vector<std::pair<QPointF, double>>{
                 {{0, 0}, 0}, {{0.25, 0.5}, 90}, {{0.75, 0.25}, 180}, {{0.5, 0.75}, 270}}) {
          StampView view{zoom, {}, pixelRatio, turn};
          const QPointF anchor = deviceOf(view).map(subject.anchor);
          view.offset =
              quarter + QPointF(std::ceil(anchor.x() * 4) / 4 - anchor.x(), std::ceil(anchor.y() * 4) / 4 - anchor.y());
          const auto [byVector, stamped] = vectorAndStamped(subject, view);
          EXPECT_GT(TokenStampCache::shared().entries(), 0u) << placeOf(subject, view);
          EXPECT_LE(differenceOf(byVector, stamped).largest, gridLevels) << placeOf(subject, view);
        }
      }
    }
  }
}

// Anywhere else a stamp lands up to 1/8 px from where the vector drawing puts it on each axis, and its
// sizes are up to 1/16 px off. Across an edge that moves a pixel by 1/8 + 1/16 of the edge's contrast: up
// to 48 levels at the white ring over the grey ground. The glyphs are pictures shrunk several times by
// bilinear sampling, which a move of a fraction of a pixel changes far more: the vector drawing moved by
// 1/8 px differs from itself by up to 200 levels there. So a stamped drawing may differ from the vector one
// by as much as the vector one differs from itself moved by 1/8 px (either way, on either axis or both),
// plus 16 levels for the size, and by no more than half a level on average over the picture, or than the
// vector one moved so differs from itself on average where that is more (a large picture of hard edges).
constexpr int sizeRoundingLevels = 16;
constexpr double largestMean = 0.5;

TEST(TokenStampCacheTest, OffTheGridStampsDifferFromTheVectorDrawingOnlyByTheirRounding) {
  const std::vector<StampView> views{
      {0.14, {0, 0}},          {0.14, {0.37, 0.81}, 1, 90}, {0.37, {0.13, 0.62}}, {0.9, {0.44, 0.06}, 1, 270},
      {1.9, {0.3, 0.9}, 1, 180}, {0.6, {0.2, 0.7}, 2},
  };
  for (const StampSubject& subject : stampSubjects()) {
    for (const StampView& view : views) {
      const auto [byVector, stamped] = vectorAndStamped(subject, view);
      // The health bar of a 70-unit box is 59 units wide: at 1.9 it is too large for a stamp, while the
      // picture (133 px there) is stamped up to its own larger bound.
      const std::string_view name(subject.name);
      const bool wideBar = name.starts_with("bar") && view.zoom > 1;
      EXPECT_EQ(TokenStampCache::shared().entries() > 0, !wideBar) << placeOf(subject, view);
      int shimmer = 0;
      double shimmerMean = 0;
      {
        const TokenStampCache::VectorOnly vectorOnly;
        for (const double dx : {-0.125, 0.0, 0.125}) {
          for (const double dy : {-0.125, 0.0, 0.125}) {
            StampView moved = view;
            moved.offset += QPointF(dx, dy);
            const PictureDifference self = differenceOf(byVector, stampScene(subject, moved));
            shimmer = std::max(shimmer, self.largest);
            shimmerMean = std::max(shimmerMean, self.mean);
          }
        }
      }
      const PictureDifference difference = differenceOf(byVector, stamped);
      EXPECT_LE(difference.largest, shimmer + sizeRoundingLevels) << placeOf(subject, view);
      EXPECT_LE(difference.mean, std::max(largestMean, shimmerMean)) << placeOf(subject, view);
    }
  }
}

// A stamp tall enough for the raster engine to split its copy is copied as the painter copies it with smooth
// scaling asked for, at full opacity or faded, over an opaque, a clear or a half-covered frame.
TEST(TokenStampCacheTest, AnUnscaledCopyIsThePaintersOwnWholePixelCopy) {
  QImage stamp(120, 200, QImage::Format_ARGB32_Premultiplied);
  stamp.fill(Qt::transparent);
  {
    QPainter painter(&stamp);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 100, 50, 180));
    painter.setPen(QPen(QColor(10, 200, 90), 5));
    painter.drawEllipse(QRectF(3, 3, 110, 190));
  }
  for (const double opacity : {1.0, 0.6}) {
    for (const QRgb under : {qRgb(20, 30, 40), qRgba(0, 0, 0, 0), qRgba(50, 20, 10, 128)}) {
      const auto drawn = [&](bool byTheCache) {
        QImage frame(300, 300, QImage::Format_ARGB32_Premultiplied);
        frame.fill(under);
        QPainter painter(&frame);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.setOpacity(opacity);
        painter.scale(1.5, 1.5);
        if (byTheCache) {
          TokenStampCache::drawUnscaled(painter, QPoint(37, 41), stamp);
          EXPECT_TRUE(painter.testRenderHint(QPainter::SmoothPixmapTransform));
        } else {
          painter.resetTransform();
          painter.drawImage(QPoint(37, 41), stamp);
        }
        return frame;
      };
      EXPECT_EQ(drawn(true), drawn(false)) << "opacity " << opacity << " under " << qAlpha(under);
    }
  }
}

TEST(TokenStampCacheTest, TurnedAndLargeDecorationsDrawByVector) {
  const std::vector<StampSubject> subjects = stampSubjects();
  for (const StampSubject& subject : subjects) {
    TokenStampCache::shared().clear();
    for (const double turn : {30.0, 89.0, -45.0}) {
      stampScene(subject, {0.5, {0.3, 0.3}, 1, turn});
      EXPECT_EQ(TokenStampCache::shared().entries(), 0u) << subject.name << " turned " << turn;
    }
    // At 4 px a unit a badge and a mark are 78 px across, the wild-shape badge 67, the bar 235 wide and the
    // picture 280.
    stampScene(subject, {4, {0.3, 0.3}});
    EXPECT_EQ(TokenStampCache::shared().entries(), 0u) << subject.name << " large";
  }
  // A mirrored, stretched or sheared view draws by vector too; quarter turns keep the pixel grid.
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  for (const QTransform& vector : {QTransform::fromScale(-0.5, 0.5), QTransform::fromScale(0.5, 0.6),
                                   QTransform().shear(0.1, 0), QTransform().rotate(90).scale(1, -1)}) {
    painter.setWorldTransform(vector);
    EXPECT_FALSE(TokenStampCache::frameOf(painter));
  }
  painter.resetTransform();
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  EXPECT_FALSE(TokenStampCache::frameOf(painter));
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  for (const auto& [turn, quarters] : std::vector<std::pair<double, int>>{{0, 0}, {90, 1}, {180, 2}, {-90, 3}, {450, 1}}) {
    painter.resetTransform();
    painter.translate(3.3, 1);
    painter.rotate(turn);
    painter.scale(0.5, 0.5);
    EXPECT_EQ(TokenStampCache::frameOf(painter), (StampFrame{0.5, quarters})) << turn;
  }
}

TEST(TokenStampCacheTest, StampsAreSharedByPhaseAndTheLeastRecentlyUsedGoPastTheBudget) {
  // A stamp of a 4 px square is 6 × 6 pixels with its margins (7 × 6 at half a pixel): some 400 bytes with
  // its allowance, so the budget holds three.
  TokenStampCache cache(1500);
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  int renders = 0;
  const auto square = [&](const char* what, QPointF at) {
    return cache.draw(painter, StampFrame{}, what, at, QRectF(0, 0, 4, 4), [&](QPainter& stamp) {
      ++renders;
      stamp.fillRect(QRectF(0, 0, 4, 4), Qt::white);
    });
  };
  ASSERT_TRUE(square("a", {10, 10}));
  EXPECT_EQ(QColor(image.pixel(11, 11)), QColor(Qt::white));
  EXPECT_EQ(QColor(image.pixel(14, 14)), QColor(Qt::black));
  EXPECT_EQ(QColor(image.pixel(9, 9)), QColor(Qt::black));
  square("a", {30.1, 20.05});  // the same phase at another pixel
  EXPECT_EQ(renders, 1);
  EXPECT_EQ(QColor(image.pixel(30, 20)), QColor(Qt::white));
  square("a", {30.9, 20});  // rounds up to the next pixel's phase 0
  EXPECT_EQ(renders, 1);
  square("a", {40.5, 40});
  EXPECT_EQ(renders, 2) << "another phase is another stamp";
  EXPECT_NEAR(QColor(image.pixel(40, 41)).red(), 0x80, 1) << "half the pixel is covered";

  square("b", {0, 0});
  square("a", {0, 0});  // touches "a"
  square("c", {0, 0});
  EXPECT_EQ(renders, 4);
  EXPECT_EQ(cache.entries(), 3u);
  EXPECT_LE(cache.bytes(), cache.budget());
  square("a", {0, 0});
  EXPECT_EQ(renders, 4) << "the one used last stays";
  square("a", {40.5, 40});
  EXPECT_EQ(renders, 5) << "the one used least recently went";

  // The painter's opacity applies to the copy.
  image.fill(Qt::black);
  painter.setOpacity(0.5);
  square("a", {0, 0});
  EXPECT_NEAR(QColor(image.pixel(1, 1)).red(), 0x80, 1);
  painter.setOpacity(1);

  EXPECT_FALSE(cache.draw(painter, StampFrame{}, "wide", {0, 0}, QRectF(0, 0, 65, 4), [](QPainter&) {}));
  EXPECT_FALSE(cache.draw(painter, StampFrame{}, "wider", {0, 0}, QRectF(0, 0, 257, 4), [](QPainter&) {},
                          TokenStampCache::maxPictureSide));
  EXPECT_FALSE(cache.draw(painter, StampFrame{}, "lost", {std::nan(""), 0}, QRectF(0, 0, 4, 4), [](QPainter&) {}));
  TokenStampCache tiny(10);
  EXPECT_TRUE(tiny.draw(painter, StampFrame{}, "big", {0, 0}, QRectF(0, 0, 4, 4), [](QPainter&) {}));
  EXPECT_EQ(tiny.entries(), 0u) << "a stamp over the whole budget is drawn and not kept";
}

// Two tokens' pictures at zoom 1, as the table is played, each 70 px across: stamped, and a token whose
// picture changes gets a stamp of its own while the other token's stays as it was.
TEST(TokenStampCacheTest, AChangedTokenPictureMakesOnlyItsOwnStamp) {
  TokenStampCache::shared().clear();
  const auto pictureOf = [](QColor colour) {
    QImage picture(128, 128, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
  };
  const QImage first = pictureOf(QColor(0xC0, 0x40, 0x30));
  const QImage second = pictureOf(QColor(0x20, 0xE0, 0x90));
  QImage frame(160, 80, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&](const QImage& left) {
    frame.fill(Qt::black);
    QPainter painter(&frame);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(5, 5);
    TokenComponent::paintPicture(painter, left, {70, 70});
    painter.translate(80, 0);
    TokenComponent::paintPicture(painter, second, {70, 70});
  };
  paint(first);
  EXPECT_EQ(TokenStampCache::shared().entries(), 2u);
  paint(first);
  EXPECT_EQ(TokenStampCache::shared().entries(), 2u) << "both drawn from their stamps";
  const QImage changed = pictureOf(QColor(0x30, 0x40, 0xC0));
  paint(changed);
  EXPECT_EQ(TokenStampCache::shared().entries(), 3u) << "one stamp made, for the changed picture";
  EXPECT_EQ(QColor(frame.pixel(40, 40)), QColor(0x30, 0x40, 0xC0));
  EXPECT_EQ(QColor(frame.pixel(120, 40)), QColor(0x20, 0xE0, 0x90));
  TokenStampCache::shared().clear();
}

}  // namespace
}  // namespace app
