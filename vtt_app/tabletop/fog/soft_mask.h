#pragma once
// A coverage mask of the view at half its resolution (or at full resolution, for hard edges): drawn with
// the painter in the frame's world coordinates, then read back under every device pixel with bilinear
// smoothing. Fog cuts, darkness with its
// light holes and the darkvision grey are smooth, so a quarter of the pixels draws them at a quarter of the
// cost. The mask remembers what it was drawn from (its key and the view), so a frame in which only the
// time moves reuses it.
//
//   if (!_mask.holds(key, transform, size)) {
//     QPainter* mask = _mask.begin(transform, size, 255, key);
//     ... erase what is seen ...
//     _mask.close();
//   }
//   const std::uint8_t* cover = _mask.row(y);
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace app {

// What a mask was drawn from, compared whole: paths compare cheaply when they share their data.
struct SoftMaskKey {
  std::vector<QPainterPath> paths;
  std::vector<double> numbers;
  friend bool operator==(const SoftMaskKey&, const SoftMaskKey&) = default;
};

class SoftMask {
 public:
  // `shrink` device pixels a mask pixel across: 2 for smooth masks, 1 for hard edges.
  explicit SoftMask(int shrink = 2) : _shrink(shrink) {}

  // True when the mask was last drawn for this key and this view.
  bool holds(const SoftMaskKey& key, const QTransform& worldToDevice, QSize view) const;
  // Opens the mask for a view of `view` device pixels drawn through `worldToDevice`, every pixel at coverage
  // `fill`, anti-aliased; the mask's painter draws in world coordinates. Null for an empty view.
  QPainter* begin(const QTransform& worldToDevice, QSize view, std::uint8_t fill, SoftMaskKey key);
  // As `begin`, for a drawing that stays inside the world rectangles `areas`: when the mask was last opened
  // this way for the same view and fill, only what the last drawing and this one touch is filled again and
  // smoothed, so eyes that move over a large view cost what they cover rather than the whole view.
  // `areas` need only hold what changed since the last drawing: the painter is then kept to the pixels filled
  // again, and what is drawn there is everything that `redraws` says touches them.
  QPainter* beginWithin(const QTransform& worldToDevice, QSize view, std::uint8_t fill, SoftMaskKey key,
                        const std::vector<QRectF>& areas);
  // A mask last drawn for `key` and a view of this size through a transform that `worldToDevice` only moves
  // by whole mask pixels: its pixels are moved with the view, and it is opened for drawing within the mask
  // pixels newly in view, filled again (as by `beginWithin`: `redraws` says what touches them). Null,
  // leaving the mask as it was, when it cannot be moved so (it is then drawn anew by `begin`).
  QPainter* beginMoved(const QTransform& worldToDevice, QSize view, const SoftMaskKey& key);
  // Whether a drawing inside the world rectangle may touch what the open drawing filled again: always
  // after `begin`, and after a `beginWithin` that filled the whole view.
  bool redraws(const QRectF& world) const;
  // Opens the mask again as last drawn for this view, with only what it covered cleared: for a mask drawn
  // anew every frame over a small part of the view. Drawn as by `begin` when the view changed.
  QPainter* redraw(const QTransform& worldToDevice, QSize view);
  void close();
  bool drawn() const { return _drawn; }
  // How many times the mask was drawn whole (`begin`).
  std::size_t made() const { return _made; }
  // The drawing is no longer known to match its key: the next `holds` is false.
  void forget() { _drawn = false; }
  void dispose();

  // This mask becomes a copy of `other`, into its own pixels.
  void assign(const SoftMask& other);
  // Copies back `other`'s coverage (drawn for the same view) within `region`, device pixels.
  void restore(const SoftMask& other, const QRegion& region);
  // This mask becomes the product of two masks' coverage for the same view (one a device pixel across, the
  // other smooth), until it is drawn again.
  void assignProduct(const SoftMask& a, const SoftMask& b);
  // The product made again only within `changed` (device pixels), where `b` changed since this product of
  // the two was made; made whole when the views differ.
  void updateProduct(const SoftMask& a, const SoftMask& b, const QRegion& changed);
  // Takes `holes` × `within` off the coverage (all three drawn for the same view), where `holes` covers.
  void eraseWhere(const SoftMask& holes, const SoftMask& within);

  // The coverage under each device pixel of row `y` of the view, 0..255.
  const std::uint8_t* row(int y) const;
  enum class Row : std::uint8_t { mixed, empty, full };
  // Whether row `y` is wholly uncovered, wholly covered or neither.
  Row rowKind(int y) const;
  // The device pixels that may hold coverage above 0 (all when the fill was above 0), and their bounds.
  const QRegion& coveredRegion() const { return _covered; }
  QRect coveredPixels() const { return _covered.boundingRect(); }
  // The bounds of the device pixels whose coverage is below full (all of the view where the mask does not
  // cover every pixel): outside them a layer laid opaquely through the mask hides whatever lies below.
  QRect openPixels() const;
  // Marks a world rectangle drawn into a mask filled with 0 as covered.
  void setCoveredWorld(const QRectF& world);
  QSize view() const { return _view; }
  // The device pixels whose coverage the last `begin`, `beginWithin` or product may have changed.
  const QRegion& changedRegion() const { return _changed; }
  const QImage& image() const { return _image; }

 private:
  // Mask pixels that device pixels `area` read, clamped to the mask.
  QRect maskPixels(const QRect& area) const;
  void clearMaskPixels(const QRect& area);
  void fillMaskPixels(const QRect& area, std::uint8_t fill);
  // The device pixels a drawing inside the world rectangle may change, smoothing included.
  QRect reachOf(const QTransform& worldToDevice, const QRectF& world) const;
  // The product within `areas` (a region's rectangles, apart from each other).
  void multiply(const SoftMask& a, const SoftMask& b, const std::vector<QRect>& areas);
  // The coverage smoothed up to device pixels, made when first read and remade only where it went stale.
  void smooth() const;

  int _shrink;
  QImage _image;  // premultiplied, only its alpha is read
  std::unique_ptr<QPainter> _painter;
  SoftMaskKey _key;
  QTransform _transform;
  QSize _view;
  QRegion _covered;
  QRegion _changed;
  // What the last `beginWithin` drew inside (device pixels) and over which fill; none after any other drawing.
  std::optional<QRegion> _within;
  // The mask pixels the open `beginWithin` filled again, when it did not fill the whole view.
  std::optional<QRegion> _refilled;
  std::uint8_t _fill = 0;
  bool _drawn = false;
  std::size_t _made = 0;
  mutable std::vector<std::uint8_t> _smooth;
  mutable std::vector<Row> _rows;
  mutable QRegion _stale;
};

}  // namespace app
