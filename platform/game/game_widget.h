#pragma once
// The widget that runs a game: a frame from a timer while it is shown, a paint only when the game asked
// for one (something changed or animates) or the window system needs one, and the widget's pointer, wheel
// and key events routed into the game. A paint asked between frames by anything but the widget's own events
// (a change from the service, say) gets a frame of its own as soon as the event loop is free, instead of
// waiting up to a whole timer period; the widget's events come many to a frame and wait for the tick. Each frame is drawn straight into the window's pixels where the window
// is an image the view covers on whole pixels, else into an image kept between frames and copied in. Keys no
// component takes are ignored, so they reach the parents.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/game/game.h"

namespace platform {

class GameWidget final : public QWidget {
  Q_OBJECT

 public:
  // About 60 frames a second.
  static constexpr int frameIntervalMs = 16;

  explicit GameWidget(std::unique_ptr<Game> game, QWidget* parent = nullptr);
  ~GameWidget() override;

  Game& game() const { return *_game; }
  // Frames run and frames painted since the widget was made.
  int frameCount() const { return _frames; }
  int paintCount() const { return _paints; }

  // Runs one frame now, `dt` seconds after the previous one.
  void runFrame(double dt);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void tick();
  // The game asked for a paint outside a frame.
  void renderRequested();
  // Clears `frame` unless the game draws all of it, and renders the game into it.
  void renderInto(QImage& frame);
  // Renders the game straight into the window's pixels under the widget, where the painter draws into an
  // image that allows it; false, drawing nothing, where it does not.
  bool paintInPlace(QPainter& painter, const QRegion& region, QSize pixels);
  bool routeKey(QKeyEvent* event, bool down);

  std::unique_ptr<Game> _game;
  QTimer _timer;
  QElapsedTimer _sinceLastFrame;
  int _frames = 0;
  int _paints = 0;
  int _inEvent = 0;  // within the widget's own event handlers
  bool _framePosted = false;
  // Where the window's pixels cannot be drawn in place, the frame is drawn into this image, then onto the
  // widget: layers that work on the pixels already drawn (the table's grey of darkvision) need an image to read.
  QImage _frame;
  std::vector<quint32> _kept;  // the window's pixels under what covers the view, while it is drawn in place
  const uchar* _hugeBits = nullptr;  // the window picture last moved onto huge pages
  qsizetype _hugeBytes = 0;
};

}  // namespace platform
