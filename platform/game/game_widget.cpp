#include "platform/game/game_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QtMath>
#include <QWheelEvent>

#include "platform/game/large_image.h"

namespace platform {

GameWidget::GameWidget(std::unique_ptr<Game> game, QWidget* parent) : QWidget(parent), _game(std::move(game)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  _timer.setTimerType(Qt::PreciseTimer);
  _timer.setInterval(frameIntervalMs);
  connect(&_timer, &QTimer::timeout, this, &GameWidget::tick);
}

GameWidget::~GameWidget() {
  _timer.stop();
  _game->dispose();
}

void GameWidget::tick() {
  const double dt = _sinceLastFrame.isValid() ? static_cast<double>(_sinceLastFrame.nsecsElapsed()) / 1e9 : 0.0;
  _sinceLastFrame.restart();
  runFrame(dt);
}

void GameWidget::runFrame(double dt) {
  ++_frames;
  _game->frame(dt, [this] { repaint(); });
}

void GameWidget::paintEvent(QPaintEvent* event) {
  ++_paints;
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
  if (_frame.size() != pixels) {
    _frame = largeImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _frame.setDevicePixelRatio(ratio);
  }
  // Cleared before the painter opens: the painter's own fill of a whole frame is split over Qt's worker
  // threads and waits for them, which a busy machine makes slow.
  if (!_game->rendersWholeFrame()) _frame.fill(Qt::black);
  {
    QPainter painter(&_frame);
    painter.setRenderHint(QPainter::Antialiasing);
    _game->render(painter);
  }
  // Copied rectangle by rectangle: where widgets over the view leave a clip of several rectangles, the raster
  // engine blends a whole image through its general path, split over its thread pool and waited for; within
  // one rectangle it is a plain copy.
  QPainter painter(this);
  const QRegion region = event->region();
  for (const QRect& rect : region) {
    if (region.rectCount() > 1) painter.setClipRect(rect);
    painter.drawImage(rect.topLeft(), _frame, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
  }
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
