#pragma once
// A creature token's health indicator: an exact bar when this client holds its hit points as numbers, else
// a round mark (nicked, bloodied, down, dead) from the coarse status or the dead flag, and nothing off the
// token layer. Which numbers reach a user is decided elsewhere; this draws what the client holds. One per
// table game, handed to every token component; the live table installs the linked-character lookups.
//
//   if (auto bar = game.tokenHealth.of(token)) TokenHealth::paint(painter, size, *bar);
//
// `of` and `paint` run for every drawn token on every frame: the shapes use kept pens and brushes, and each
// mark's glyph is rendered once and only scaled.
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QTransform>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "tabletop_core/token_model.h"
#include "tabletop_core/token_types.h"

class QPainter;

namespace app {

struct LinkedNumbers {
  int current = 0;
  int max = 0;
  friend bool operator==(const LinkedNumbers&, const LinkedNumbers&) = default;
};
struct LinkedStatus {
  tabletop::HpStatus status = tabletop::HpStatus::unhurt;
  friend bool operator==(const LinkedStatus&, const LinkedStatus&) = default;
};
// What a linked creature's health bar shows.
using LinkedHp = std::variant<LinkedNumbers, LinkedStatus>;

struct ExactHealth {
  double fraction = 1;  // 0 to 1
  tabletop::HpStatus status = tabletop::HpStatus::unhurt;
  friend bool operator==(const ExactHealth&, const ExactHealth&) = default;
};
struct MarkedHealth {
  tabletop::HpMark mark = tabletop::HpMark::nicked;
  friend bool operator==(const MarkedHealth&, const MarkedHealth&) = default;
};
using HealthBar = std::variant<ExactHealth, MarkedHealth>;

class TokenHealth {
 public:
  // Where a bar lies in a component of `size` (world units): its back, the inner bar and the fill (none
  // for a fraction of 0 or less).
  struct BarBoxes {
    QRectF back;
    QRectF inner;
    std::optional<QRectF> fill;
  };
  struct Disc {
    QPointF centre;
    double radius = 0;
  };
  // Below this many logical screen pixels across, a mark's disc draws without its glyph.
  static constexpr double markGlyphMinimum = 10;

  std::function<std::optional<LinkedHp>(const std::string& characterId)> characterHp = {};
  std::function<std::optional<LinkedHp>(const std::string& characterId, const std::string& companionId)> companionHp = {};

  std::optional<HealthBar> of(const tabletop::TokenModel& token) const;

  static void paint(QPainter& painter, QSizeF size, const HealthBar& bar);
  static BarBoxes barBoxes(QSizeF size, double fraction);
  static Disc markDisc(QSizeF size);
  // Whether the glyph of a disc of `radius` shows under the painter's transform.
  static bool markGlyphShows(const QTransform& transform, double radius);
  static QRgb barColor(tabletop::HpStatus status);
  static QRgb markColor(tabletop::HpMark mark);
  static char32_t markGlyph(tabletop::HpMark mark);
};

}  // namespace app
