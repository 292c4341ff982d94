/*
 * Makes the benchmark scenes' pictures from formulas alone, with no random input, and stores them
 * in the local asset library under ids built from the map's side or the token's number. The ensure
 * coroutines ask the library first and send painting and encoding to a worker only for what is
 * missing, then return ids the scenes can use. Map pixels come from sines of the position, with
 * grid lines darkened on top; tokens are drawn with QPainter and a small dot font. Since stored
 * content is found by id alone, a change to the painting does not reach a library that already
 * holds that id.
 */
#include "vtt_app/tabletop/debug/test_maps.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/game/large_image.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

constexpr int testTokenSide = 512;

// The digits of the token numbers: 5 × 8 dots, a row's dots as the low five bits, left dot highest.
constexpr std::array<std::array<std::uint8_t, 8>, 10> testTokenDigits{{
    {0b01110, 0b10001, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110},
    {0b00100, 0b01100, 0b10100, 0b00100, 0b00100, 0b00100, 0b00100, 0b11111},
    {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b10000, 0b11111},
    {0b11110, 0b00001, 0b00001, 0b01110, 0b00001, 0b00001, 0b00001, 0b11110},
    {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010, 0b00010},
    {0b11111, 0b10000, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110},
    {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b10001, 0b01110},
    {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000, 0b01000},
    {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b10001, 0b01110},
    {0b01110, 0b10001, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100},
}};
// A dot is 6 pixels, so the digits are 48 pixels high.
constexpr int testTokenDot = 6;

// Picked by token number modulo eight, so the order decides which token gets which colour; the
// tests check the first two.
constexpr std::array<QRgb, 8> testTokenColours{qRgb(192, 57, 43),  qRgb(41, 128, 185), qRgb(39, 174, 96),
                                               qRgb(142, 68, 173), qRgb(211, 84, 0),   qRgb(22, 160, 133),
                                               qRgb(127, 140, 141), qRgb(183, 149, 11)};

// Draws the number's decimal digits from left to right, with topLeft as the first digit's corner.
// The number must be 0 or more, as each character is turned straight into an index into the digit
// table.
void drawTestTokenNumber(QPainter& painter, int number, QPoint topLeft) {
  const std::string digits = std::to_string(number);
  int left = topLeft.x();
  for (const char digit : digits) {
    const auto& rows = testTokenDigits[static_cast<std::size_t>(digit - '0')];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 5; ++column) {
        // The shift binds tighter than the &, so column 0 reads bit 4 and column 4 reads bit 0:
        // 0b10000 sets just the leftmost dot.
        if ((rows[static_cast<std::size_t>(row)] >> (4 - column) & 1) == 0) continue;
        painter.fillRect(left + column * testTokenDot, topLeft.y() + row * testTokenDot, testTokenDot, testTokenDot,
                         Qt::white);
      }
    }
    // Five dots of digit and one of gap: with 6-pixel dots the next digit starts 36 pixels further
    // right.
    left += 6 * testTokenDot;
  }
}

// Paints the map and tiles it into the partial folder; runs in a worker.
tabletop::MapImage paintAndTileTestMap(int side, const QString& folder) {
  return MapTiler::tileImageInto(TestMaps::paint(side, side), folder);
}

}  // namespace

QString TestMaps::mapIdFor(int side) { return QStringLiteral("test-map-") + QString::number(side); }

QCoro::Task<ImportedMap> TestMaps::ensureMap(LocalAssetLibrary& library, int side) {
  const QString id = mapIdFor(side);
  // A coroutine lambda reads its captures from the lambda object, so make is a named local that
  // lives until putIfAbsent has finished. The folder is taken by value for the same reason: the
  // coroutine keeps its own copy while it waits for the worker.
  const LocalAssetLibrary::Create make = [side](QString partial) -> QCoro::Task<> {
    const std::function<tabletop::MapImage()> work = [side, partial] { return paintAndTileTestMap(side, partial); };
    co_await inWorker(work);
  };
  co_await library.putIfAbsent(id, make);
  co_await library.folderOf(id);
  // Worked out from the side, so the format and size given here must match what MapTiler writes
  // for the painted map; otherwise the plan would point at tiles that do not exist.
  co_return ImportedMap{id, tabletop::MapImage::plan("jpg", side, side)};
}

QCoro::Task<std::vector<QString>> TestMaps::ensureTokenImages(LocalAssetLibrary& library) {
  std::vector<QString> ids;
  // One picture at a time, which keeps the ids in number order. If one fails, those stored before
  // it stay, and the next call makes just the rest.
  for (int n = 0; n < tokenImageCount; ++n) {
    const QString id = QStringLiteral("test-token-") + QString::number(n);
    // Awaited in a statement of its own: g++ 12 miscompiles a co_await inside a condition.
    const bool present = co_await library.contains(id);
    if (!present) {
      const std::function<QByteArray()> render = [n] { return tokenImage(n); };
      const QByteArray bytes = co_await inWorker(render);
      co_await library.putTokenImage(id, bytes);
    }
    ids.push_back(id);
  }
  co_return ids;
}

QByteArray TestMaps::tokenImage(int n) {
  QImage image(testTokenSide, testTokenSide, QImage::Format_ARGB32);
  // A new QImage has undefined contents, so the corners outside the disc must be cleared for the
  // PNG to be transparent there.
  image.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the image before the image
    // is encoded.
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(256, 256);
    painter.setBrush(Qt::white);
    // The white disc of radius 248 is covered by the coloured one of radius 228, which leaves a
    // white ring 20 pixels wide.
    painter.drawEllipse(centre, 248, 248);
    // The double modulo keeps the index in 0 to 7 for negative n as well: 9 gives 1, and -1 gives
    // 7.
    painter.setBrush(QColor(testTokenColours[static_cast<std::size_t>(((n % 8) + 8) % 8)]));
    painter.drawEllipse(centre, 228, 228);
    // Off for the arrow and the digits, so their edges stay hard pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::white);
    painter.drawPolygon(QPolygon({QPoint(196, 120), QPoint(316, 120), QPoint(256, 30)}));
    // At y 232 a digit 48 pixels high ends at 280, centred on the disc's middle, 256.
    drawTestTokenNumber(painter, n + 1, QPoint(244, 232));
  }
  return MapTiler::encode(image, "png");
}

QImage TestMaps::paint(int width, int height) {
  // Both sides are checked before any memory is asked for.
  if (width < 1) throw base::ArgumentError("width", "must be at least 1", std::to_string(width));
  if (height < 1) throw base::ArgumentError("height", "must be at least 1", std::to_string(height));
  QImage image = platform::largeImage(QSize(width, height), QImage::Format_RGB888);
  // The terms of one column or one row are worked out once; each pixel still gets the very same values.
  std::vector<double> fxs(static_cast<std::size_t>(width));
  std::vector<double> riverOf(fxs.size());
  std::vector<double> swayOf(fxs.size());
  for (int x = 0; x < width; ++x) {
    // The pattern is computed in units of 400 pixels, so a larger map shows more of it rather than
    // the same picture stretched.
    const double fx = x / 400.0;
    fxs[static_cast<std::size_t>(x)] = fx;
    riverOf[static_cast<std::size_t>(x)] = std::sin(fx * 0.8) * 2.5;
    swayOf[static_cast<std::size_t>(x)] = std::sin(fx * 0.9) * 1.5;
  }
  // Half the height in those units: at x = 0 the river's sine is 0, so its middle lies at height /
  // 2, which is y 300 on a map 600 high.
  const double riverShift = height / 800.0;
  for (int y = 0; y < height; ++y) {
    const double fy = y / 400.0;
    const double bend = std::sin(fy * 0.7);
    const double rise = fy * 1.1;
    // A cell is 70 pixels: its edge is one pixel wide, and each tenth edge is three. Row and
    // column 0 count as thick.
    const bool thickRow = y % 700 < 3;
    const bool thinRow = y % 70 == 0;
    // Fetched for each row because QImage may pad its rows, so the next one need not follow
    // directly.
    uchar* line = image.scanLine(y);
    for (int x = 0; x < width; ++x) {
      const auto at = static_cast<std::size_t>(x);
      const double fx = fxs[at];
      std::array<int, 3> rgb{};
      const double river = riverOf[at] - fy + riverShift;
      // 0.12 units are 48 pixels, so the water reaches that far above and below the river's
      // middle.
      if (std::abs(river) < 0.12) {
        rgb = {52, 104, 156};
      } else {
        const double terrain =
            std::sin(fx * 1.3 + bend) + std::sin(swayOf[at] + rise) * 0.7 + std::sin((fx + fy) * 3.1) * 0.25;
        if (terrain > 0.9) {
          rgb = {120, 110, 92};
        } else {
          // The three waves add up to at least -1.95, and above 0.9 is rock, so the span of 2.85
          // maps grass onto 0 to 1. At (35, 35) the terrain is about 0.452 and t about 0.843,
          // which gives the colour (104, 144, 68).
          const double t = std::clamp((terrain + 1.95) / 2.85, 0.0, 1.0);
          rgb = {static_cast<int>(std::lround(t * 40 + 70)), static_cast<int>(std::lround(t * 40 + 110)),
                 static_cast<int>(std::lround(t * 10 + 60))};
        }
      }
      // A thick line wins over a thin one, and a crossing is darkened once, not twice. Water (52,
      // 104, 156) under a thick line becomes (26, 52, 78).
      if (thickRow || x % 700 < 3) {
        for (int& channel : rgb) channel /= 2;
      } else if (thinRow || x % 70 == 0) {
        for (int& channel : rgb) channel = channel * 3 / 4;
      }
      uchar* pixel = line + 3 * at;
      for (std::size_t c = 0; c < 3; ++c) pixel[c] = static_cast<uchar>(rgb[c]);
    }
  }
  return image;
}

}  // namespace app
