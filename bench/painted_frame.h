#pragma once
// How a frame benchmark draws its frame: as the app does. After the change, the events it posted are handled
// and the shown window's backing store is brought up to date by Qt, so what the change marked dirty is painted
// and nothing else, as on screen. `BRINDLE_BENCH_WHOLE_FRAMES=1` draws the whole widget again after that, each
// frame (the older measure, an upper bound). A widget with no shown, mapped window has no backing store: it is
// drawn whole, so a figure is never understated.
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

inline bool benchWholeFrames() {
  static const bool whole = qEnvironmentVariableIntValue("BRINDLE_BENCH_WHOLE_FRAMES") != 0;
  return whole;
}

// Whether `widget` is painted through a window's backing store (else a frame draws it whole).
inline bool benchPaintsThroughBackingStore(const QWidget& widget) {
  const QWidget* window = widget.window();
  return window->isVisible() && window->testAttribute(Qt::WA_Mapped) && widget.isVisible();
}

// The frame after a change to `widget`: its posted events, layouts and the window's repaint of what changed;
// `whole` is the image a whole draw paints into.
inline void benchPaintFrame(QWidget& widget, QImage& whole) {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const bool throughStore = benchPaintsThroughBackingStore(widget);
  // Layouts done just now may have marked more dirty: the window's pending update request paints it all.
  if (throughStore) QCoreApplication::sendPostedEvents(widget.window(), QEvent::UpdateRequest);
  if (!throughStore || benchWholeFrames()) widget.render(&whole);
}

// Counts the repaints Qt makes of a window (its update requests handled), so a frame that drew nothing is known.
class BenchRepaintCount : public QObject {
 public:
  explicit BenchRepaintCount(QWidget& window) { window.installEventFilter(this); }
  int count() const { return _count; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest) ++_count;
    return false;
  }

 private:
  int _count = 0;
};
