/*
 * Tells when the lower edge of a block has come inside its window, looking after viewport paints
 * and scroll changes. Setting an unseen block or resetting turns the paint filter on, and the
 * first sighting turns it off before the callback runs.
 */
#include "vtt_app/packs/pack_preview_seen.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <utility>

namespace app {

PackSeenWatch::PackSeenWatch(QScrollArea* area, std::function<void()> onSeen, QObject* parent)
    : QObject(parent), _area(area), _onSeen(std::move(onSeen)) {
  connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { check(); });
}

void PackSeenWatch::setBlock(QWidget* block) {
  _block = block;
  watchFrames(!_seen && _block);
}

void PackSeenWatch::reset() {
  _seen = false;
  watchFrames(_block != nullptr);
}

void PackSeenWatch::check() {
  if (_seen || !_block || !_block->isVisible()) return;
  QWidget* top = _block->window();
  const int bottom = _block->mapTo(top, QPoint(0, _block->height())).y();
  // Equality counts as seen: in a window 650 high, an end at 650 passes and one at 651 does not.
  if (bottom > top->height()) return;
  _seen = true;
  watchFrames(false);
  if (_onSeen) _onSeen();
}

bool PackSeenWatch::eventFilter(QObject* watched, QEvent* event) {
  // After a frame has been drawn, look whether the block's end is on screen now.
  if (event->type() == QEvent::Paint && !_seen) {
    // Put off to a later event loop turn, since the filter runs before the viewport handles its
    // paint.
    QTimer::singleShot(0, this, [this] { check(); });
  }
  return QObject::eventFilter(watched, event);
}

void PackSeenWatch::watchFrames(bool on) {
  if (on == _watching || !_area) return;
  _watching = on;
  if (on) {
    _area->viewport()->installEventFilter(this);
  } else {
    _area->viewport()->removeEventFilter(this);
  }
}

}  // namespace app
