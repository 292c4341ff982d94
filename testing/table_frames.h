#pragma once
// A live table's frame as its game draws it, and what share of it in a world rectangle passes a test: for
// tests that look at what a table shows in its pixels (the map a token sees, the fog over the rest).
// Header-only, for test binaries that link the app.
//
//   const QImage frame = testing_support::frameOf(table.game());
//   EXPECT_GT(testing_support::shareIn(table.game(), frame, {0, 0}, {300, 300}, testing_support::groundLike), 0.6);
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace testing_support {

inline QImage frameOf(app::TabletopGame& game) {
  QImage frame(game.size().toSize(), QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull()) return frame;
  frame.fill(Qt::black);
  QPainter painter(&frame);
  game.render(painter);
  return frame;
}

// The share of the frame's pixels in the world rectangle that `test` accepts, every 3rd pixel; -1 when the
// rectangle is out of the frame.
template <typename Test>
double shareIn(app::TabletopGame& game, const QImage& frame, tabletop::WorldPoint from, tabletop::WorldPoint to, Test test) {
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  const tabletop::ScreenPoint a = camera.worldToScreen(from);
  const tabletop::ScreenPoint b = camera.worldToScreen(to);
  int hits = 0;
  int looked = 0;
  for (int y = std::max(0, int(a.y())); y < std::min(frame.height(), int(b.y())); y += 3) {
    for (int x = std::max(0, int(a.x())); x < std::min(frame.width(), int(b.x())); x += 3) {
      ++looked;
      hits += test(frame.pixelColor(x, y)) ? 1 : 0;
    }
  }
  return looked == 0 ? -1 : hits / double(looked);
}

// A lit map's ground: far brighter than the fog and its smoke (0x0E1116 … 0x2A3038).
inline bool groundLike(const QColor& c) { return c.red() + c.green() + c.blue() > 180; }
// The fog, its drifting smoke at its brightest (0x2A3038, 146) too: the smoke's share of that brightest
// colour changes as it drifts, so a stricter line would make a fogged share depend on the moment.
inline bool fogLike(const QColor& c) { return c.red() + c.green() + c.blue() < 150; }

}  // namespace testing_support
