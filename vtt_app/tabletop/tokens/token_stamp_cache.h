#pragma once
// Token pictures and small token decorations (condition badges, health bars and marks, the wild-shape
// badge) drawn from premultiplied pictures: each is rendered once, by the same painting code, at the device
// size and sub-pixel phase it shows at, then copied unscaled with the world transform set aside, which the
// raster engine does as a plain source-over copy (the painter's opacity still applies). Hundreds of tokens
// draw these every frame, and Qt's rasteriser spends some 10 µs on each antialiased ellipse or rounded
// rectangle however small it is on screen, and some 30 µs on a scaled, turned picture; copying a few dozen
// pixels costs well under one.
//
//   const std::optional<StampFrame> frame = TokenStampCache::frameOf(painter);
//   const double d = TokenStampCache::quantised(diameter * frame->scale);
//   TokenStampCache::shared().draw(painter, *frame, StampKey('b').add(TokenStampCache::steps(d)).take(),
//                                  painter.deviceTransform().map(centre), QRectF(-d / 2, -d / 2, d, d),
//                                  [&](QPainter& stamp) { paintBadge(stamp, {0, 0}, d); });
//
// A stamp stands in only under a device transform that keeps the pixel grid: one positive scale on both
// axes, a translation and a turn by a whole number of quarter turns (tokens stand turned by 90°, which
// moves pixels without resampling them; any other turn, a shear or a mirror keeps the vector path), with
// source-over composition, and only up to `maxSide` device pixels, or `maxPictureSide` for a token's picture
// (a deep zoom keeps the vector path).
// Positions are kept to a quarter pixel: the anchor's fraction of a pixel, rounded to quarters, is part of
// the key, with the sizes (in eighths of a pixel) in what the caller names, the quarter turns and the render
// hints. Keys name what a stamp shows, never a token, so every token shares them. One cache for the
// process, on the UI thread, dropping the least recently used stamps past its budget in bytes.
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

class QPainter;

namespace app {

// What a stamp shows, as the text of its key: a kind letter, then numbers and texts, each closed by a
// separator no number holds (texts are the caller's own short labels).
class StampKey {
 public:
  explicit StampKey(char kind) { _text.push_back(kind); }
  StampKey& add(std::int64_t number);
  StampKey& add(std::string_view text);
  // The key's text, leaving the builder empty.
  std::string take() { return std::move(_text); }

 private:
  std::string _text;
};

// How a painter's device transform places a stamp: its scale, and its turn in quarter turns clockwise.
struct StampFrame {
  double scale = 1;
  int quarterTurns = 0;
  friend bool operator==(const StampFrame&, const StampFrame&) = default;
};

class TokenStampCache {
 public:
  // Larger decorations keep the vector path: few tokens are on screen at such a zoom.
  static constexpr double maxSide = 64;
  // A token's picture is stamped up to a three-cell token at zoom 1.2 (70-unit cells): at the zoom a table
  // is played at, scaling every picture anew was most of the frame.
  static constexpr double maxPictureSide = 256;
  // Some 2 000 stamps of 24 × 24 pixels, or a hundred of the largest pictures; the stress scene at one zoom
  // holds some 2.4 MiB of badges, bars and pictures when whole and some 5 MiB at zoom 1.
  static constexpr qsizetype defaultBudget = 24 * 1024 * 1024;
  static constexpr int phaseSteps = 4;  // per device pixel, on each axis
  static constexpr int sizeSteps = 8;   // per device pixel

  explicit TokenStampCache(qsizetype budget = defaultBudget);
  TokenStampCache(const TokenStampCache&) = delete;
  TokenStampCache& operator=(const TokenStampCache&) = delete;

  // The decorations' cache.
  static TokenStampCache& shared();

  // The painter's frame when a stamp can stand in for its vector drawing; none: draw by vector.
  static std::optional<StampFrame> frameOf(const QPainter& painter);
  // A device length rounded to the size step, as stamps are drawn at, and that length in steps.
  static double quantised(double deviceLength);
  static std::int64_t steps(double quantisedLength);
  // Where the painter puts `at`, in device pixels.
  static QPointF deviceCentre(const QPainter& painter, QPointF at);
  // A device coordinate as its whole pixel and its fraction of a pixel in `phaseSteps`; a fraction that
  // rounds up to a whole pixel moves to the next pixel's phase 0.
  struct PixelPhase {
    int whole = 0;
    std::uint8_t phase = 0;
  };
  static PixelPhase pixelPhase(double at);
  // `image` with its top left at the device pixel `at`, the world transform set aside for the copy, so the
  // raster engine copies it unscaled (the painter's opacity still applies).
  static void drawUnscaled(QPainter& painter, QPoint at, const QImage& image);

  // Draws the stamp named `what` with its anchor at `deviceAnchor` (device pixels), rendering it first when
  // the cache has none: `paint` draws it unturned in device pixels with the anchor at the origin, inside
  // `extent` (relative to the anchor), and the cache turns it by the frame's quarter turns. False, drawing
  // nothing: the stamp would be larger than `largest` on a side or the anchor is not finite.
  template <typename Paint>
  bool draw(QPainter& painter, const StampFrame& frame, std::string what, QPointF deviceAnchor, const QRectF& extent,
            Paint&& paint, double largest = maxSide) {
    return drawStamp(painter, frame, std::move(what), deviceAnchor, extent, largest,
                     [](void* f, QPainter& stamp) { (*static_cast<std::remove_reference_t<Paint>*>(f))(stamp); },
                     &paint);
  }

  // A round decoration `diameter` painter units across centred on `centre`, reaching `reach` diameters from
  // it: drawn from a stamp named by `key` and its device diameter. `paint(stamp, side)` draws it centred on
  // the origin at the device diameter `side`. False, drawing nothing, where `draw` would be.
  template <typename Paint>
  bool drawRound(QPainter& painter, const StampFrame& frame, StampKey key, QPointF centre, double diameter,
                 double reach, Paint&& paint) {
    const double side = quantised(diameter * frame.scale);
    if (!(side > 0)) return false;
    const double r = reach * side;
    return draw(painter, frame, key.add(steps(side)).take(), deviceCentre(painter, centre), QRectF(-r, -r, 2 * r, 2 * r),
                [&](QPainter& stamp) { paint(stamp, side); });
  }

  std::size_t entries() const { return _order.size(); }
  // The pixels held, with a small allowance for each stamp's bookkeeping.
  qsizetype bytes() const { return _bytes; }
  qsizetype budget() const { return _budget; }
  void clear();

  // While one lives, `frameOf` answers none and everything draws by vector: the reference drawing that
  // tests hold stamps to.
  class VectorOnly {
   public:
    VectorOnly();
    ~VectorOnly();
    VectorOnly(const VectorOnly&) = delete;
    VectorOnly& operator=(const VectorOnly&) = delete;
  };

 private:
  struct Key {
    std::string what;
    std::uint8_t phaseX = 0;
    std::uint8_t phaseY = 0;
    std::uint8_t quarterTurns = 0;
    int hints = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    Key key;
    QImage image;
    QPoint offset;  // the image's top left from the anchor's whole pixel
  };
  using PaintThunk = void (*)(void*, QPainter&);

  bool drawStamp(QPainter& painter, const StampFrame& frame, std::string what, QPointF deviceAnchor,
                 const QRectF& extent, double largest, PaintThunk paint, void* paintState);
  static qsizetype costOf(const Entry& entry);

  qsizetype _budget;
  qsizetype _bytes = 0;
  std::list<Entry> _order;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> _index;
};

}  // namespace app
