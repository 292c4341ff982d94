/*
 * Works out what health a token can show and paints it. `of` gathers hit points from the token or
 * from a linked-creature lookup, then settles on an exact bar if the numbers are usable, or on a
 * mark from the status and dead flag. `paint` takes that result and first tries a cached stamp,
 * falling back to drawing directly. Both routes run the same drawing functions and the same
 * geometry, so a change of shape belongs in `barBoxes` or `markDisc`, and whatever alters the
 * picture must also be in the stamp's key.
 */
#include "vtt_app/tabletop/tokens/token_health.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "vtt_app/tabletop/tokens/glyph_picture.h"
#include "vtt_app/tabletop/tokens/token_paints.h"
#include "vtt_app/tabletop/tokens/token_stamp_cache.h"
#include "vtt_app/ui/brindle_icons.h"

namespace app {

namespace {

// The top byte of a QRgb is alpha, so both backgrounds let some of the token show through.
constexpr QRgb healthBarBack = 0xCC202020;
constexpr QRgb markDiscFill = 0xE6202020;

// The common form of the three places health can come from. An empty field means unknown, which
// differs from 0: a current value of 0 is a creature that is down.
struct HealthSource {
  std::optional<std::int64_t> current;
  std::optional<std::int64_t> maximum;
  std::optional<tabletop::HpStatus> status;
};

// A linked token whose lookup knows nothing holds no numbers and no status; only its dead flag can tell.
HealthSource healthSourceOf(const TokenHealth& health, const tabletop::TokenModel& token) {
  // A character link is tried before a companion link, and a linked token's own numbers are not
  // read. Each lookup is tested first because calling an empty std::function throws.
  std::optional<LinkedHp> linked;
  if (token.characterId()) {
    if (health.characterHp) linked = health.characterHp(*token.characterId());
  } else if (token.companion()) {
    if (health.companionHp) linked = health.companionHp(token.companion()->characterId(), token.companion()->companionId());
  } else {
    return HealthSource{token.currentHp(), token.maxHp(), token.hpStatus()};
  }
  if (!linked) return {};
  if (const auto* numbers = std::get_if<LinkedNumbers>(&*linked)) return HealthSource{numbers->current, numbers->max, {}};
  return HealthSource{{}, {}, std::get<LinkedStatus>(*linked).status};
}

// Expects a maximum of at least 1, which `of` has checked. Exactly half is already bloodied: 5 of
// 10 compares 5 > 5 and fails, while 6 of 10 compares 6 > 4 and is wounded.
tabletop::HpStatus statusFromNumbers(std::int64_t current, std::int64_t maximum) {
  if (current <= 0) return tabletop::HpStatus::down;
  if (current >= maximum) return tabletop::HpStatus::unhurt;
  // 2 × current > maximum, without overflow: here 0 < current < maximum.
  if (current > maximum - current) return tabletop::HpStatus::wounded;
  return tabletop::HpStatus::bloodied;
}

// The first call renders all four pictures, each in its mark's colour, and later calls only index
// them. The enum value is the index, so a new mark needs a larger array and an entry in the loop.
const GlyphPicture& markGlyphPicture(tabletop::HpMark mark) {
  static const std::array<GlyphPicture, 4> glyphs = [] {
    std::array<GlyphPicture, 4> made;
    for (tabletop::HpMark each : {tabletop::HpMark::nicked, tabletop::HpMark::bloodied, tabletop::HpMark::down,
                                  tabletop::HpMark::dead}) {
      made[static_cast<std::size_t>(each)] =
          GlyphPicture::icon(TokenHealth::markGlyph(each), 48, QColor::fromRgba(TokenHealth::markColor(each)));
    }
    return made;
  }();
  return glyphs[static_cast<std::size_t>(mark)];
}

// Works in whatever unit `size` has: token units when drawn directly, device pixels inside a
// stamp. The 0.06 is half the back's height of 0.12 in `barBoxes`, as the fill gets half of its
// own height; change them together.
void paintExactBar(QPainter& painter, QSizeF size, const ExactHealth& exact) {
  const double s = std::min(size.width(), size.height());
  const TokenHealth::BarBoxes boxes = TokenHealth::barBoxes(size, exact.fraction);
  paintTokenBar(painter, boxes.back, 0.06 * s, healthBarBack);
  if (boxes.fill) paintTokenBar(painter, *boxes.fill, boxes.inner.height() / 2, TokenHealth::barColor(exact.status));
}

// Disc, ring and glyph go on in this order, so the glyph ends up on top. The ring is 0.12 radii
// wide, and the glyph is fitted to 0.7 of the diameter.
void paintMark(QPainter& painter, QPointF centre, double radius, tabletop::HpMark mark, bool glyphShows) {
  paintTokenDisc(painter, centre, radius, markDiscFill);
  paintTokenRing(painter, centre, radius, 0.12 * radius, TokenHealth::markColor(mark));
  if (glyphShows) markGlyphPicture(mark).paintFitted(painter, centre, 0.7 * 2 * radius);
}

// The bar from a stamp drawn at the token box's device size, anchored at its back's top left; keyed by that
// size, the fraction and the status. False when it cannot be stamped.
bool stampExactBar(QPainter& painter, const StampFrame& frame, QSizeF size, const ExactHealth& exact) {
  const QSizeF device(TokenStampCache::quantised(size.width() * frame.scale),
                      TokenStampCache::quantised(size.height() * frame.scale));
  // A token too small to have a device size gets no stamp; `paint` then draws it directly.
  if (device.isEmpty()) return false;
  const QRectF back = TokenHealth::barBoxes(device, exact.fraction).back;
  // The letter keeps bar keys apart from mark keys in the shared cache. The fraction goes in as
  // its exact bits, so two different fractions do not share a stamp.
  StampKey key('h');
  key.add(TokenStampCache::steps(device.width()))
      .add(TokenStampCache::steps(device.height()))
      .add(static_cast<std::int64_t>(exact.status))
      .add(static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(exact.fraction)));
  // The anchor comes from the true size, not the rounded one, so rounding the stamp's size does
  // not shift the bar's top left corner.
  const QPointF anchor = painter.deviceTransform().map(TokenHealth::barBoxes(size, exact.fraction).back.topLeft());
  return TokenStampCache::shared().draw(painter, frame, key.take(), anchor, QRectF(QPointF(0, 0), back.size()),
                                        [&](QPainter& stamp) {
                                          // The stamp covers only the bar's back, so the token box
                                          // is shifted until that back starts at (0, 0).
                                          stamp.translate(-back.topLeft());
                                          paintExactBar(stamp, device, exact);
                                        });
}

// The mark from a stamp at its disc's device size, keyed by that size, the mark and whether its glyph shows.
bool stampMark(QPainter& painter, const StampFrame& frame, const TokenHealth::Disc& disc, tabletop::HpMark mark,
               bool glyphShows) {
  // The 0.53 below goes with a diameter: 1.06 radii are 0.53 diameters.
  StampKey key('m');
  key.add(static_cast<std::int64_t>(mark)).add(glyphShows ? 1 : 0);
  // The ring reaches 1.06 radii from the centre.
  return TokenStampCache::shared().drawRound(painter, frame, std::move(key), disc.centre, 2 * disc.radius, 0.53,
                                             [&](QPainter& stamp, double diameter) {
                                               paintMark(stamp, QPointF(0, 0), diameter / 2, mark, glyphShows);
                                             });
}

}  // namespace

std::optional<HealthBar> TokenHealth::of(const tabletop::TokenModel& token) const {
  if (token.layer() != tabletop::SceneLayer::token) return std::nullopt;
  const HealthSource source = healthSourceOf(*this, token);
  // A maximum below 1 would make the division meaningless, so such a token falls through to the
  // mark.
  if (source.current && source.maximum && *source.maximum >= 1) {
    // The clamp turns 12 of 10 into 1 and -3 of 10 into 0. Very large numbers can round to a
    // fraction of 1 in double, so the status is worked out from the integers instead.
    const double fraction =
        std::clamp(static_cast<double>(*source.current) / static_cast<double>(*source.maximum), 0.0, 1.0);
    return ExactHealth{fraction, statusFromNumbers(*source.current, *source.maximum)};
  }
  if (const std::optional<tabletop::HpMark> mark = tabletop::hpMarkOf(source.status, token.dead()))
    return MarkedHealth{*mark};
  return std::nullopt;
}

// Measures follow the shorter side, and only the bar's length follows the width. For 70 by 70 the
// back runs from (5.6, 58.8) to (64.4, 67.2), and the inner bar is 55.776 by 5.376.
TokenHealth::BarBoxes TokenHealth::barBoxes(QSizeF size, double fraction) {
  const double s = std::min(size.width(), size.height());
  const double barHeight = 0.12 * s;
  const double bottom = size.height() - 0.04 * s;
  BarBoxes boxes;
  boxes.back = QRectF(QPointF(0.08 * s, bottom - barHeight), QPointF(size.width() - 0.08 * s, bottom));
  const double inset = 0.0216 * s;
  boxes.inner = boxes.back.adjusted(inset, inset, -inset, -inset);
  if (fraction > 0) {
    // The fill is at least as long as it is high: a fraction of 0.01 would give 0.558 and gets
    // 5.376.
    const double width = std::max(boxes.inner.width() * std::min(fraction, 1.0), boxes.inner.height());
    boxes.fill = QRectF(boxes.inner.left(), boxes.inner.top(), width, boxes.inner.height());
  }
  return boxes;
}

TokenHealth::Disc TokenHealth::markDisc(QSizeF size) {
  // The centre sits 1.06 radii above the bottom so that the ring's outer edge just touches it. For
  // 70 by 70 the radius is 9.8 and the centre (35, 59.612).
  const double r = 0.14 * std::min(size.width(), size.height());
  return {QPointF(size.width() / 2, size.height() - 1.06 * r), r};
}

bool TokenHealth::markGlyphShows(const QTransform& transform, double radius) {
  // The length of the transformed x axis is the scale, whatever the rotation. A radius of 9.8 at
  // scale 0.52 gives 10.19 and shows the glyph; at 0.5 it gives 9.8 and does not.
  return 2 * radius * std::hypot(transform.m11(), transform.m12()) >= markGlyphMinimum;
}

void TokenHealth::paint(QPainter& painter, QSizeF size, const HealthBar& bar) {
  const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter);
  if (const auto* exact = std::get_if<ExactHealth>(&bar)) {
    if (!frame || !stampExactBar(painter, *frame, size, *exact)) paintExactBar(painter, size, *exact);
    return;
  }
  const tabletop::HpMark mark = std::get<MarkedHealth>(bar).mark;
  const Disc disc = markDisc(size);
  // Decided once, ahead of both routes, so a stamp and a direct drawing agree on the glyph.
  const bool glyphShows = markGlyphShows(painter.transform(), disc.radius);
  if (!frame || !stampMark(painter, *frame, disc, mark, glyphShows))
    paintMark(painter, disc.centre, disc.radius, mark, glyphShows);
}

QRgb TokenHealth::barColor(tabletop::HpStatus status) {
  switch (status) {
    case tabletop::HpStatus::unhurt: return 0xFF5BB974;
    case tabletop::HpStatus::wounded: return 0xFFE0A63A;
    case tabletop::HpStatus::bloodied: return 0xFFE5635A;
    case tabletop::HpStatus::down: return 0xFF6A5E53;
  }
  return 0xFF5BB974;
}

QRgb TokenHealth::markColor(tabletop::HpMark mark) {
  switch (mark) {
    case tabletop::HpMark::nicked: return 0xFFE0A63A;
    case tabletop::HpMark::bloodied: return 0xFFE5635A;
    // Down and dead share a colour, so only the glyph tells them apart.
    case tabletop::HpMark::down:
    case tabletop::HpMark::dead: return 0xFFB3A893;
  }
  return 0xFFB3A893;
}

char32_t TokenHealth::markGlyph(tabletop::HpMark mark) {
  switch (mark) {
    case tabletop::HpMark::nicked: return icons::nicked;
    case tabletop::HpMark::bloodied: return icons::bloodied;
    case tabletop::HpMark::down: return icons::prone;
    case tabletop::HpMark::dead: return icons::skull;
  }
  return icons::skull;
}

}  // namespace app
