#include "platform/game/game_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QtMath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "base/large_block.h"
#include "platform/game/large_image.h"

namespace platform {

GameWidget::GameWidget(std::unique_ptr<Game> game, QWidget* parent) : QWidget(parent), _game(std::move(game)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  _timer.setTimerType(Qt::PreciseTimer);
  _timer.setInterval(frameIntervalMs);
  connect(&_timer, &QTimer::timeout, this, &GameWidget::tick);
  _game->setOnRenderRequested([this] { renderRequested(); });
}

GameWidget::~GameWidget() {
  _timer.stop();
  _game->setOnRenderRequested({});
  _game->dispose();
}

void GameWidget::tick() {
  const double dt = _sinceLastFrame.isValid() ? static_cast<double>(_sinceLastFrame.nsecsElapsed()) / 1e9 : 0.0;
  _sinceLastFrame.restart();
  runFrame(dt);
}

void GameWidget::renderRequested() {
  // Pointer moves, wheel steps and resizes arrive in bursts: the tick paints them together.
  if (_inEvent > 0 || _framePosted || !_timer.isActive()) return;
  // Posted, not run here: the request comes amid a change (a store's listeners still running), and every
  // request until the event loop is free joins this one frame.
  _framePosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        _framePosted = false;
        // A tick or a direct frame may have shown it meanwhile.
        if (_timer.isActive() && _game->needsRender()) tick();
      },
      Qt::QueuedConnection);
}

void GameWidget::runFrame(double dt) {
  ++_frames;
  _game->frame(dt, [this] { repaint(); });
}

bool GameWidget::event(QEvent* event) {
  ++_inEvent;
  const bool taken = QWidget::event(event);
  --_inEvent;
  return taken;
}

void GameWidget::paintEvent(QPaintEvent* event) {
  ++_paints;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
  QPainter painter(this);
  if (paintInPlace(painter, event->region(), pixels)) return;
  if (_frame.size() != pixels) {
    _frame = largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _frame.setDevicePixelRatio(ratio);
  }
  renderInto(_frame);
  // Copied rectangle by rectangle: where widgets over the view leave a clip of several rectangles, the raster
  // engine blends a whole image through its general path, split over its thread pool and waited for; within
  // one rectangle it is a plain copy.
  const QRegion region = event->region();
  for (const QRect& rect : region) {
    if (region.rectCount() > 1) painter.setClipRect(rect);
    painter.drawImage(rect.topLeft(), _frame, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
  }
}

void GameWidget::renderInto(QImage& frame) {
  // Cleared before the painter opens: the painter's own fill of a whole frame is split over Qt's worker
  // threads and waits for them, which a busy machine makes slow.
  if (!_game->rendersWholeFrame()) frame.fill(Qt::black);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  _game->render(painter);
}

bool GameWidget::paintInPlace(QPainter& painter, const QRegion& region, QSize pixels) {
  // The window's own pixels, where the painter draws this widget: a 32-bit image the view covers on whole
  // pixels, drawn at the image's own scale with nothing but the paint region clipping it.
  QPaintEngine* engine = painter.paintEngine();
  QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image || painter.hasClipping()) return false;
  auto* window = static_cast<QImage*>(device);
  if ((window->format() != QImage::Format_ARGB32_Premultiplied && window->format() != QImage::Format_RGB32) ||
      !window->isDetached()) {
    return false;
  }
  const QTransform& toDevice = painter.deviceTransform();
  const qreal ratio = devicePixelRatioF();
  if (toDevice.type() > QTransform::TxScale || toDevice.m11() != ratio || toDevice.m22() != ratio ||
      window->devicePixelRatio() != ratio || std::floor(ratio) != ratio || std::floor(toDevice.dx()) != toDevice.dx() ||
      std::floor(toDevice.dy()) != toDevice.dy()) {
    return false;
  }
  const QRect view(QPoint(static_cast<int>(toDevice.dx()), static_cast<int>(toDevice.dy())), pixels);
  if (!window->rect().contains(view)) return false;
  // The window's pixels come from Qt's allocator on small pages, and each row a frame writes at 4K spans
  // several: they are moved onto huge pages once for each new window picture.
  if (window->constBits() != _hugeBits || window->sizeInBytes() != _hugeBytes) {
    _hugeBits = window->constBits();
    _hugeBytes = window->sizeInBytes();
    base::collapseIntoHugePages(window->bits(), static_cast<std::size_t>(_hugeBytes));
  }
  // What this paint may change; the rest of the view is another widget's (one over it that does not repaint
  // now), kept aside while the frame is drawn over it and put back after.
  const auto scale = static_cast<int>(ratio);
  QRegion allowed;
  for (const QRect& rect : region) {
    allowed += QRect(view.topLeft() + rect.topLeft() * scale, rect.size() * scale);
  }
  if (const QRegion system = engine->systemClip(); !system.isEmpty()) allowed &= system;
  const QRegion kept = QRegion(view) - allowed;
  qint64 keptPixels = 0, allowedPixels = 0;
  for (const QRect& rect : kept) keptPixels += qint64{rect.width()} * rect.height();
  for (const QRect& rect : allowed) allowedPixels += qint64{rect.width()} * rect.height();
  // Keeping the covered part moves its pixels twice; copying a frame in moves the paint region's once.
  if (2 * keptPixels > allowedPixels) return false;
  painter.end();
  uchar* bits = window->bits();
  const qsizetype stride = window->bytesPerLine();
  const auto rowOf = [&](int x, int y) { return bits + stride * y + qsizetype{x} * 4; };
  _kept.clear();
  for (const QRect& rect : kept) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const auto* row = reinterpret_cast<const quint32*>(rowOf(rect.left(), y));
      _kept.insert(_kept.end(), row, row + rect.width());
    }
  }
  // The frame is drawn straight into the window's pixels, opaque as the window is: no frame of the view's
  // own to copy in afterwards.
  QImage frame(rowOf(view.left(), view.top()), view.width(), view.height(), stride,
               QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(ratio);
  renderInto(frame);
  const quint32* from = _kept.data();
  for (const QRect& rect : kept) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      std::copy_n(from, rect.width(), reinterpret_cast<quint32*>(rowOf(rect.left(), y)));
      from += rect.width();
    }
  }
  return true;
}

void GameWidget::resizeEvent(QResizeEvent*) { _game->resize(QSizeF(size())); }

void GameWidget::showEvent(QShowEvent*) {
  _game->resize(QSizeF(size()));
  _game->attach();
  _sinceLastFrame.invalidate();
  _timer.start();
}

void GameWidget::hideEvent(QHideEvent*) {
  _timer.stop();
  _game->pointerCancel();
}

void GameWidget::mousePressEvent(QMouseEvent* event) {
  if (!_game->pointerDown(event->position(), event->button(), event->buttons(), event->modifiers())) event->ignore();
}

void GameWidget::mouseMoveEvent(QMouseEvent* event) {
  _game->pointerMove(event->position(), event->buttons(), event->modifiers());
}

void GameWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!_game->pointerUp(event->position(), event->button(), event->buttons(), event->modifiers())) event->ignore();
}

void GameWidget::leaveEvent(QEvent*) {
  // A drag keeps its capture outside the widget (Qt grabs the mouse); only hovering ends.
  if (_game->capturedComponent() == nullptr) _game->pointerCancel();
}

void GameWidget::wheelEvent(QWheelEvent* event) {
  const WheelEvent wheel{
      {event->position(), {}}, QPointF(event->angleDelta()), QPointF(event->pixelDelta()), event->modifiers()};
  if (!_game->wheel(wheel)) event->ignore();
}

bool GameWidget::routeKey(QKeyEvent* event, bool down) {
  return _game->key(KeyEvent{event->key(), event->modifiers(), event->text(), down, event->isAutoRepeat()});
}

void GameWidget::keyPressEvent(QKeyEvent* event) {
  if (!routeKey(event, true)) event->ignore();
}

void GameWidget::keyReleaseEvent(QKeyEvent* event) {
  if (!routeKey(event, false)) event->ignore();
}

void GameWidget::focusOutEvent(QFocusEvent*) { _game->pointerCancel(); }

}  // namespace platform
