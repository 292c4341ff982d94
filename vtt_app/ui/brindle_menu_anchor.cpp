/*
 * Builds a menu for an anchor widget and carries the outcome back to the owner. `buildSurface()`
 * makes the list, sizes and places it, and wraps it in a surface; `shown()` then lets the list
 * take the focus, and `hidden()` forgets it. A pick or a dismissal comes back through the list's
 * callbacks, closes the menu and returns the focus to the anchor. The event filter on the anchor
 * tracks whether an opening key is held, which `buildSurface()` passes to the list.
 */
#include "vtt_app/ui/brindle_menu_anchor.h"

#include <QKeyEvent>
#include <QTimer>
#include <algorithm>

#include "vtt_app/ui/brindle_menu_placement.h"
#include "vtt_app/ui/overlay.h"

namespace app {

namespace {

bool isOpenKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Down ||
         key == Qt::Key_Up;
}

}  // namespace

BrindleMenuAnchor::BrindleMenuAnchor(QWidget* anchor, std::vector<BrindleMenuEntry> entries,
                                     const BrindleMenuStyle& style)
    : BrindleAnchoredSurface(anchor, style), _entries(std::move(entries)) {
  anchor->installEventFilter(this);
}

BrindleMenuSurface* BrindleMenuAnchor::buildSurface(Overlay& overlay) {
  const BrindleMenuStyle& look = style();
  const QRect anchorRect = overlay.rectOf(anchor());
  const int minWidth = _matchAnchorWidth ? anchorRect.width() : look.minWidth;
  // The anchor's style, not the standard one: the list draws and filters with it.
  auto* list = new BrindleMenuList(BrindleMenuList::Options{.entries = _entries,
                                                            .itemHeight = _itemHeight,
                                                            .isChecked = _isChecked,
                                                            .minWidth = minWidth,
                                                            .maxHeight = look.maxHeight,
                                                            .fromKeyboard = _openKeyHeld,
                                                            .onPick = [this](const QVariant& value) { pick(value); },
                                                            .onDismiss = [this] { dismiss(); }},
                                   look);
  const BrindleMenuPlacement placement = placeBrindleMenu(anchorRect, overlay.size(), list->estimatedHeight(), look);
  // `std::clamp` needs a lower bound no greater than the upper one: matching an anchor 400 wide
  // with a `maxWidth` of 300 makes both 400. The window's width less both margins still limits the
  // result.
  const int width = std::min(std::clamp(list->contentWidth() + 2, minWidth, std::max(minWidth, look.maxWidth)),
                             overlay.width() - 2 * look.margin);
  // The extra pixel is the line under the filter field.
  const int filter = list->isFiltered() ? look.filterHeight + 1 : 0;
  const int rows = list->rowsHeight();
  const int height = std::min(filter + rows + 2, placement.maxHeight);
  _list = list;
  auto* surface = new BrindleMenuSurface(list, placement.above, look);
  const QRect box(brindleMenuPosition(anchorRect, overlay.size(), QSize(width, height), placement.above, look),
                  QSize(width, height));
  surface->setRestingGeometry(box.marginsAdded(surface->shadowMargins()));
  return surface;
}

void BrindleMenuAnchor::shown() {
  // Runs from the event loop with the list as context, so the call is dropped if the list is
  // deleted first.
  if (_list) QTimer::singleShot(0, _list, [list = _list] { list->settle(); });
}

void BrindleMenuAnchor::hidden(BrindleMenuSurface&) { _list = nullptr; }

void BrindleMenuAnchor::pick(const QVariant& value) {
  close();
  if (anchor()) anchor()->setFocus(Qt::OtherFocusReason);
  if (_onSelected) {
    // A copy, so the running callback survives if it sets another one or deletes this anchor.
    const auto onSelected = _onSelected;
    onSelected(value);
  }
}

void BrindleMenuAnchor::dismiss() {
  close();
  if (anchor()) anchor()->setFocus(Qt::OtherFocusReason);
}

bool BrindleMenuAnchor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == anchor()) {
    if (event->type() == QEvent::KeyPress && isOpenKey(static_cast<QKeyEvent*>(event)->key())) {
      _openKeyHeld = true;
    } else if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
      // Auto-repeat releases are skipped because the key is still down.
      _openKeyHeld = false;
    } else if (event->type() == QEvent::MouseButtonPress) {
      // The key's real release may go to the menu once that has the focus, so a mouse press clears
      // the flag too.
      _openKeyHeld = false;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace app
