#include "vtt_app/book_pages/book_frame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr int kShadowSpread = 18;
constexpr int kShadowDrop = 6;
constexpr int kShadowAlpha = 120;  // at the pages' edge, falling to nothing at the spread's end

// A transparent box that only places the corner lift: the pointer goes through to the pages below, and the
// frame watches it from the window.
QWidget* turnZone(const QString& key, QWidget* parent) {
  auto* zone = new QWidget(parent);
  zone->setObjectName(key);
  zone->setAttribute(Qt::WA_TransparentForMouseEvents);
  return zone;
}

}  // namespace

QImage BookFrame::shadowOf(QSize pixels, qreal ratio, const QRectF& under) {
  // Every pixel well inside `under` lies wholly inside every ring and takes the very same blends, so the
  // rings are drawn only around that core, which then takes the value they left beside it: the same picture
  // at a fraction of the fill (the core is most of a 4K frame).
  QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  const QRectF device(under.topLeft() * ratio, under.size() * ratio);
  constexpr int kInset = 3;  // device pixels between the core and the edge of `under`
  const QRect core = QRect(QPoint(static_cast<int>(std::ceil(device.left())) + kInset, static_cast<int>(std::ceil(device.top())) + kInset),
                           QPoint(static_cast<int>(std::floor(device.right())) - kInset - 1,
                                  static_cast<int>(std::floor(device.bottom())) - kInset - 1))
                         .intersected(shadow.rect().adjusted(1, 0, 0, 0));
  {
    QPainter shade(&shadow);
    if (!core.isEmpty()) shade.setClipRegion(QRegion(shadow.rect()).subtracted(core));
    shade.scale(ratio, ratio);
    shade.setRenderHint(QPainter::Antialiasing);
    shade.setPen(Qt::NoPen);
    for (int i = kShadowSpread; i > 0; --i) {
      QColor colour = palette::shadow;
      colour.setAlpha(std::max(1, kShadowAlpha / kShadowSpread));
      shade.setBrush(colour);
      shade.drawRoundedRect(under.adjusted(-i, -i, i, i), i, i);
    }
  }
  if (!core.isEmpty()) {
    const QRgb value = reinterpret_cast<const QRgb*>(shadow.constScanLine(core.top()))[core.left() - 1];
    for (int y = core.top(); y <= core.bottom(); ++y) {
      QRgb* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
      std::fill(line + core.left(), line + core.right() + 1, value);
    }
  }
  shadow.setDevicePixelRatio(ratio);
  return shadow;
}

// ---- the corner lift ----

BookCornerLift::BookCornerLift(bool left, QWidget* parent)
    : QWidget(parent), _left(left), _fade(new BrindleChevronTurn(this, kFadeMs)) {
  setObjectName(QStringLiteral("book-reader-corner-lift"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFixedSize(kSize, kSize);
}

void BookCornerLift::setLeft(bool left) {
  if (left == _left) return;
  _left = left;
  update();
}

void BookCornerLift::fadeTo(bool shown) {
  if (shown == _shown) return;
  _shown = shown;
  _fade->turnTo(shown);
}

double BookCornerLift::opacity() const { return _fade->value(); }

void BookCornerLift::paintEvent(QPaintEvent*) {
  const double opacity = _fade->value();
  if (opacity <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = palette::onSurface;
  fill.setAlphaF(0.06f * static_cast<float>(opacity));
  QPainterPath triangle;
  // The half of the box toward the book's corner.
  const double s = kSize;
  if (_left) {
    triangle.moveTo(0, 0);
    triangle.lineTo(0, s);
    triangle.lineTo(s, s);
  } else {
    triangle.moveTo(s, 0);
    triangle.lineTo(s, s);
    triangle.lineTo(0, s);
  }
  triangle.closeSubpath();
  painter.fillPath(triangle, fill);
}

// ---- the frame ----

BookFrame::BookFrame(QWidget* parent)
    : QWidget(parent),
      _leftZone(turnZone(QStringLiteral("book-reader-edge-left"), this)),
      _rightZone(turnZone(QStringLiteral("book-reader-edge-right"), this)),
      _leftLift(new BookCornerLift(true, _leftZone)),
      _rightLift(new BookCornerLift(false, _rightZone)) {
  setObjectName(QStringLiteral("book-reader-frame"));
}

BookFrame::~BookFrame() {
  if (_window) _window->removeEventFilter(this);
}

void BookFrame::setChild(QWidget* child) {
  if (child == _child) return;
  delete _child;
  _child = child;
  if (_child) {
    _child->setParent(this);
    _child->show();
  }
  place();
}

void BookFrame::configure(BookFrameInput input) {
  _input = std::move(input);
  place();
  refreshHover();
  update();
}

int BookFrame::leftStripsOf(int firstLeaf, int leafCount, bool closed) {
  const int total = std::max(1, leafCount);
  const int d = std::clamp(firstLeaf, 0, total);
  if (closed || d == 0) return 0;
  return std::clamp((kMaxStrips * d + total - 1) / total, 1, kMaxStrips);
}

int BookFrame::rightStripsOf(int firstLeaf, int leafCount) {
  const int total = std::max(1, leafCount);
  const int d = std::clamp(firstLeaf, 0, total);
  const int after = total - d;
  if (after <= 0) return 0;
  return std::clamp((kMaxStrips * after + total - 1) / total, 1, kMaxStrips);
}

QRect BookFrame::bookRect() const {
  // Whole pixels, as the page turn sizes itself.
  const QSize page = _input.metrics.page().toSize();
  const QSize book = _input.metrics.spread() ? QSize(2 * page.width(), page.height()) : page;
  return {QPoint(kMargin, kMargin), book};
}

QRect BookFrame::shownRect() const {
  QRect book = bookRect();
  if (_input.closed) book.setLeft(book.left() + _input.metrics.page().toSize().width());
  return book;
}

void BookFrame::place() {
  const QRect book = bookRect();
  setFixedSize(book.size() + QSize(2 * kMargin, 2 * kMargin));
  if (_child) {
    _child->move(book.topLeft());
    _child->lower();
  }
  const QRect shown = shownRect();
  const int leftWidth = _input.metrics.spread() ? kZoneWidth : kSingleLeftZoneWidth;
  _leftZone->setGeometry(shown.left(), shown.top(), leftWidth, shown.height());
  _rightZone->setGeometry(book.right() + 1 - kZoneWidth, shown.top(), kZoneWidth, shown.height());
  _leftLift->move(0, _leftZone->height() - BookCornerLift::kSize);
  _rightLift->move(_rightZone->width() - BookCornerLift::kSize, _rightZone->height() - BookCornerLift::kSize);
  _leftZone->raise();
  _rightZone->raise();
}

void BookFrame::resizeEvent(QResizeEvent*) { _shadowFor = QRect(); }

void BookFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect book = bookRect();
  const QRect shown = shownRect();
  // The shadow, drawn once per size: the pages are turned over it many times a second.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (_shadowFor != shown || _shadow.size() != pixels) {
    _shadow = QPixmap::fromImage(shadowOf(pixels, ratio, QRectF(shown).translated(0, kShadowDrop)));
    _shadowFor = shown;
  }
  painter.drawPixmap(0, 0, _shadow);

  // Page edges: n strips of 2 px, each with a 1 px line at its right, outside the book's shown sides.
  const auto strips = [&](int count, int startX) {
    for (int i = 0; i < count; ++i) {
      const QRect strip(startX + i * kStripWidth, book.top() + 2, kStripWidth, book.height() - 4);
      painter.fillRect(strip, palette::surface);
      painter.fillRect(QRect(strip.right(), strip.top(), 1, strip.height()), palette::outline);
    }
  };
  const int left = leftStrips();
  strips(left, shown.left() - kStripWidth * left);
  strips(rightStrips(), book.right() + 1);
}

void BookFrame::showEvent(QShowEvent*) { watchWindow(); }

void BookFrame::hideEvent(QHideEvent*) {
  _pressedZone = 0;
  setHover(0);
}

void BookFrame::watchWindow() {
  QWindow* handle = window()->windowHandle();
  if (handle == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = handle;
  if (_window) _window->installEventFilter(this);
}

int BookFrame::zoneAt(QPoint point) const {
  if (_leftZone->geometry().contains(point)) return -1;
  if (_rightZone->geometry().contains(point)) return +1;
  return 0;
}

bool BookFrame::pointerOver(QPointF global) const {
  if (!isVisible()) return false;
  QWidget* top = window();
  // The deepest widget there, passing over those that let the pointer through (the zones among them).
  QWidget* under = top->childAt(top->mapFromGlobal(global.toPoint()));
  return under && (under == this || isAncestorOf(under));
}

bool BookFrame::controlAt(QPointF global) const {
  QWidget* top = window();
  for (QWidget* under = top->childAt(top->mapFromGlobal(global.toPoint())); under && under != this;
       under = under->parentWidget()) {
    if (qobject_cast<BrindlePress*>(under) || qobject_cast<QAbstractButton*>(under)) return true;
  }
  return false;
}

void BookFrame::setHover(int direction) {
  if (direction == _hover) return;
  _hover = direction;
  refreshHover();
}

void BookFrame::refreshHover() {
  const bool active = _hover != 0 && canTurn(_hover);
  if (active) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  _leftLift->fadeTo(_hover == -1 && canTurn(-1));
  _rightLift->fadeTo(_hover == +1 && canTurn(+1));
}

void BookFrame::pointerMoved(QPointF global) {
  setHover(pointerOver(global) ? zoneAt(mapFromGlobal(global.toPoint())) : 0);
  if (_pressedZone != 0 && (global - _pressedAt).manhattanLength() > QApplication::startDragDistance()) {
    _pressedZone = 0;
  }
}

// Seen before any widget of the window gets the event, and never taken: the pages get every press too.
bool BookFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window) return false;
  switch (event->type()) {
    case QEvent::MouseMove:
      pointerMoved(static_cast<QMouseEvent*>(event)->globalPosition());
      break;
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      pointerMoved(mouse->globalPosition());
      _pressedZone = 0;
      if (mouse->button() == Qt::LeftButton && _hover != 0 && canTurn(_hover) && !controlAt(mouse->globalPosition())) {
        _pressedZone = _hover;
        _pressedAt = mouse->globalPosition();
      }
      break;
    }
    case QEvent::MouseButtonRelease: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      pointerMoved(mouse->globalPosition());
      const int tapped = mouse->button() == Qt::LeftButton && _pressedZone == _hover ? _pressedZone : 0;
      _pressedZone = 0;
      if (tapped != 0) {
        // After the release has reached the pages below: the turn rebuilds them.
        QMetaObject::invokeMethod(
            this,
            [this, tapped] {
              // A copy: the turn configures the frame anew while it runs.
              const std::function<void()> action = tapped < 0 ? _input.onBack : _input.onForward;
              if (action) action();
            },
            Qt::QueuedConnection);
      }
      break;
    }
    case QEvent::Leave:
      _pressedZone = 0;
      setHover(0);
      break;
    default:
      break;
  }
  return false;
}

}  // namespace app
