#pragma once
// The printed book around the reader's pages: page-edge strips at both sides that show how far the reader
// is, a soft shadow under the pages, and a turn zone at each edge. A tap in a zone turns (back on the left,
// forward on the right) while the pages under it still get the pointer; hovering a zone that can turn shows
// the click pointer and lifts its bottom corner.
//
//   auto* frame = new BookFrame(body);
//   frame->setChild(pageTurn);
//   frame->configure({.metrics = m, .firstLeaf = 3, .leafCount = 14, .onBack = back, .onForward = next});
//
// The frame is larger than the book by `kMargin` on every side, so that the strips and the shadow are drawn
// outside the book box; `bookRect` is where the book stands in it.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "vtt_app/book/reader/book_page_metrics.h"

class QWindow;

namespace app {

class BrindleChevronTurn;

// The folded-up corner in a turn zone's bottom corner: a faint triangle toward the book's corner, faded in
// while the zone is hovered and can turn.
class BookCornerLift final : public QWidget {
 public:
  static constexpr int kSize = 24;
  static constexpr int kFadeMs = 120;

  BookCornerLift(bool left, QWidget* parent);

  void setLeft(bool left);
  bool left() const { return _left; }
  // Fades toward shown or hidden; at once under reduced motion.
  void fadeTo(bool shown);
  bool shown() const { return _shown; }
  // 0 hidden .. 1 fully shown.
  double opacity() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool _left;
  bool _shown = false;
  BrindleChevronTurn* _fade;
};

struct BookFrameInput {
  BookPageMetrics metrics{QSizeF(0, 0), false};
  int firstLeaf = 0;
  int leafCount = 0;
  // Spread mode at position 0: the cover alone on the right half of the book.
  bool closed = false;
  std::function<void()> onBack = {};
  std::function<void()> onForward = {};
};

class BookFrame final : public QWidget {
 public:
  static constexpr int kMaxStrips = 4;
  static constexpr int kStripWidth = 2;
  static constexpr int kZoneWidth = 40;
  static constexpr int kSingleLeftZoneWidth = 32;
  static constexpr int kMargin = 28;  // room for the strips and the shadow's spread

  explicit BookFrame(QWidget* parent = nullptr);
  ~BookFrame() override;

  // The pages, drawn above the shadow and below the zones; the frame takes them.
  void setChild(QWidget* child);
  QWidget* child() const { return _child; }
  void configure(BookFrameInput input);

  // The shadow under pages standing in `under` (logical pixels) on an image of `pixels` at `ratio`: 18 rings
  // from the outside in, each adding alpha 6 of the shadow colour, a linear fall-off without a blur pass.
  static QImage shadowOf(QSize pixels, qreal ratio, const QRectF& under);

  // Strips at each side for the first leaf shown of `leafCount`: none left at the closed cover or the
  // first leaf, none right past the last leaf, else 1..4 by the share of leaves on that side.
  static int leftStripsOf(int firstLeaf, int leafCount, bool closed);
  static int rightStripsOf(int firstLeaf, int leafCount);
  int leftStrips() const { return leftStripsOf(_input.firstLeaf, _input.leafCount, _input.closed); }
  int rightStrips() const { return rightStripsOf(_input.firstLeaf, _input.leafCount); }

  // The book box in the frame, and its shown part (the right half at the closed cover).
  QRect bookRect() const;
  QRect shownRect() const;
  // −1 over the left zone, +1 over the right one, 0 elsewhere.
  int hover() const { return _hover; }
  QWidget* zone(int direction) const { return direction < 0 ? _leftZone : _rightZone; }
  BookCornerLift* lift(int direction) const { return direction < 0 ? _leftLift : _rightLift; }
  bool canTurn(int direction) const { return static_cast<bool>(direction < 0 ? _input.onBack : _input.onForward); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();
  void watchWindow();
  // The zone at a point of the frame: −1, +1 or 0.
  int zoneAt(QPoint point) const;
  // Whether the pointer at this global point is over the frame and not under anything drawn above it.
  bool pointerOver(QPointF global) const;
  // A press on a control of the pages (a mark's button in the margin) is that control's, not a turn.
  bool controlAt(QPointF global) const;
  void setHover(int direction);
  void refreshHover();
  void pointerMoved(QPointF global);

  BookFrameInput _input;
  QWidget* _child = nullptr;
  QWidget* _leftZone;
  QWidget* _rightZone;
  BookCornerLift* _leftLift;
  BookCornerLift* _rightLift;
  QPointer<QWindow> _window;  // the window whose pointer events the frame watches
  int _hover = 0;
  // The zone a tap started in and where, until the pointer moves too far or is let go.
  int _pressedZone = 0;
  QPointF _pressedAt;
  QPixmap _shadow;
  QRect _shadowFor;  // the shown part of the book the shadow was drawn for
};

}  // namespace app
