#pragma once
// The pages of one reading position, and the turn from one position to the next: a single page swings
// about its left edge, a spread lifts one leaf from one side, over the spine, onto the other; under reduced
// motion the two positions cross-fade. It knows nothing of books: the host says which leaves a position
// shows and builds the view of one leaf on one side.
//
//   turn->configure(position, spread, {.pagesOf = pairAt, .pageBuilder = pageView, .pageSize = size});
//
// At rest the pages are live child views. A turn builds each page involved once, renders it once into a
// picture and then, frame by frame, only transforms, fades and shades those pictures; the turning view takes
// no pointer, focus or accessibility.
#include <QPixmap>
#include <QTransform>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "vtt_app/book_pages/book_page_view.h"

class QVariantAnimation;

namespace app {

// The (left, right) leaves shown at a position; either may be none. A single page uses the right one.
using LeafPair = std::pair<std::optional<std::size_t>, std::optional<std::size_t>>;

struct PageTurnPages {
  std::function<LeafPair(int position)> pagesOf = {};
  // The view of one leaf on one side; the turn takes it.
  std::function<QWidget*(std::size_t leaf, PageSide side)> pageBuilder = {};
  QSize pageSize = {};
  // Whether a page view of this leaf built from the pages before still draws it as these pages would; none:
  // a configure at rest builds its pages again.
  std::function<bool(std::size_t leaf)> keeps = {};
};

class PageTurn final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kTurnMs = 480;
  static constexpr int kReducedMs = 120;
  static constexpr double kPerspective = 0.0012;
  static constexpr double kDarken = 0.2;
  static constexpr double kShadow = 0.35;

  explicit PageTurn(QWidget* parent = nullptr);
  ~PageTurn() override;

  // New inputs from the host. The same position and mode only take the new pages (at rest the pages are
  // built again unless `keeps` holds for each; a running turn keeps its pictures); another position in the
  // same mode turns from the previous target; another mode shows the new position at once.
  void configure(int position, bool spread, PageTurnPages pages);

  int position() const { return _position; }
  bool spread() const { return _spread; }
  // The position the running turn starts from; none at rest.
  std::optional<int> from() const { return _from; }
  bool turning() const { return _from.has_value(); }
  // The turn's linear progress 0..1; 0 at rest.
  double progress() const;
  // The running turn's length in ms.
  int duration() const;
  // How many page views the builder has made since this view was made.
  int builtViews() const { return _built; }
  // The picture of a leaf on a side in the running turn; none when this turn has not made it.
  const QPixmap* pictureOf(std::optional<std::size_t> leaf, PageSide side) const;
  // The live view of a side at rest; none while turning or for an empty page.
  QWidget* pageAt(PageSide side) const;

  // The identity with the perspective entry 0.0012, rotated about the vertical axis by `angle` (radians).
  static QTransform hinge(double angle);
  // The hinge about a point: moved there, hinged, moved back.
  static QTransform hingeAbout(double angle, QPointF origin);

  // The page that turns in a frame: lying flat at `at`, turned by `angle` about the vertical line through
  // `hinge` (the middle of its spine-side edge), darkened by `darken`.
  struct TurningPage {
    std::optional<std::size_t> leaf;
    PageSide side = PageSide::right;
    double angle = 0;
    QRectF at;
    QPointF hinge;
    double darken = 0;
  };
  // What the frame at the current progress draws: a cross-fade, or the base pages (the left one only in a
  // spread), the spine shadow on one of them and the turning page over them.
  struct Frame {
    bool fade = false;
    double t = 0;
    std::optional<std::size_t> baseLeft;
    std::optional<std::size_t> baseRight;
    bool shadowOnRight = true;
    double shadow = 0;
    TurningPage turning;
  };
  Frame frame() const;

  // Draws the frame at the current progress (what a paint draws while turning).
  void paintFrame(QPainter& painter);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct CacheKey {
    std::optional<std::size_t> leaf;
    PageSide side;
    friend auto operator<=>(const CacheKey&, const CacheKey&) = default;
  };

  std::vector<CacheKey> keysAt(int position) const;
  void showAtRest();
  // Whether the views at rest are the pages of the position at the page size and `keeps` holds for each.
  bool restStands() const;
  void clearRest();
  void startTurn(int from);
  void finishTurn();
  // Whether every frame of the running turn covers the whole view with opaque base pages (no cross-fade, both
  // base pictures without alpha), so that what lies under the view is not drawn again each frame.
  bool coveredByBase() const;
  QWidget* buildPage(std::size_t leaf, PageSide side, QWidget* parent);
  // The picture of a leaf on a side for this turn, built and rendered on first use.
  const QPixmap& picture(std::optional<std::size_t> leaf, PageSide side);
  void drawAt(QPainter& painter, int position, double opacity);
  void drawShadow(QPainter& painter, const QRectF& page, bool right, double strength);
  void drawTurning(QPainter& painter, const QPixmap& page, const QRectF& at, const QTransform& hinge, double darken);

  int _position = 0;
  bool _spread = true;
  PageTurnPages _pages;
  std::optional<int> _from;
  bool _configured = false;
  bool _reduced = false;
  QVariantAnimation* _turn = nullptr;
  std::map<CacheKey, QPixmap> _cache;
  // The views at rest, by side.
  std::map<PageSide, QWidget*> _rest;
  std::map<PageSide, std::size_t> _restLeaves;
  int _built = 0;
};

}  // namespace app
