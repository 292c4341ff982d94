#include "vtt_app/ui/brindle_popover.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/ui/overlay.h"

namespace app {

namespace {

// The panel inside the surface: it holds the content (in a scroll area when asked) and takes the focus
// itself when nothing inside held it, so that Esc reaches the panel.
class PopoverPanel : public QWidget {
 public:
  PopoverPanel() { setFocusPolicy(Qt::StrongFocus); }
};

}  // namespace

BrindlePopover::BrindlePopover(QWidget* anchor, QWidget* content, const BrindleMenuStyle& style)
    : BrindleAnchoredSurface(anchor, style), _content(content) {
  _content->hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (surface() && now && surface()->isAncestorOf(now) && now != surface()->child()) _lastFocus = now;
  });
}

// The content is deleted before the surface it may sit in.
BrindlePopover::~BrindlePopover() = default;

void BrindlePopover::setPreferAbove(bool preferAbove, std::optional<int> heightNeeded) {
  _preferAbove = preferAbove;
  _heightNeeded = heightNeeded;
}

BrindleMenuPlacement BrindlePopover::place(const QRect& anchor, const QSize& overlaySize, bool preferAbove,
                                           std::optional<int> heightNeeded, const BrindleMenuStyle& style) {
  const auto [below, above] = brindleMenuRoom(anchor, overlaySize, style);
  const bool openAbove = preferAbove ? ((heightNeeded && above >= *heightNeeded) || above >= below) : above > below;
  return BrindleMenuPlacement{.above = openAbove, .maxHeight = std::max(0, openAbove ? above : below)};
}

BrindleMenuSurface* BrindlePopover::buildSurface(Overlay& overlay) {
  const BrindleMenuStyle& look = style();
  const QRect anchorRect = overlay.rectOf(anchor());
  const BrindleMenuPlacement placement = place(anchorRect, overlay.size(), _preferAbove, _heightNeeded, look);
  auto* panel = new PopoverPanel;
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  QSize wanted = _content->sizeHint().expandedTo(_content->minimumSizeHint());
  if (_scrollable) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(_content.get());
    layout->addWidget(scroll);
    wanted.rwidth() += scroll->verticalScrollBar()->sizeHint().width();
  } else {
    layout->addWidget(_content.get());
  }
  _content->show();
  const int width = std::min(wanted.width() + 2, overlay.width() - 2 * look.margin);
  const int height = std::min(wanted.height() + 2, placement.maxHeight);
  auto* surface = new BrindleMenuSurface(panel, placement.above, look);
  const QRect box(brindleMenuPosition(anchorRect, overlay.size(), QSize(width, height), placement.above, look),
                  QSize(width, height));
  surface->setRestingGeometry(box.marginsAdded(surface->shadowMargins()));
  return surface;
}

void BrindlePopover::shown() {
  QTimer::singleShot(0, this, [this] { focusPanel(); });
}

void BrindlePopover::focusPanel() {
  if (!surface() || isClosing() || !surface()->isVisible()) return;
  QWidget* panel = surface()->child();
  const auto usable = [panel](QWidget* widget) { return widget && panel->isAncestorOf(widget) && widget->isVisible(); };
  if (usable(QApplication::focusWidget())) return;  // something inside asked for it as it was shown
  // What last held the focus inside, else the panel itself, so that keys such as Esc reach the panel.
  if (usable(_lastFocus)) {
    _lastFocus->setFocus(Qt::OtherFocusReason);
  } else if (usable(_content->focusWidget())) {
    _content->focusWidget()->setFocus(Qt::OtherFocusReason);
  } else {
    panel->setFocus(Qt::OtherFocusReason);
  }
}

void BrindlePopover::closing() {
  if (_onClosing) _onClosing();
  QWidget* focus = QApplication::focusWidget();
  if (anchor() && surface() && (!focus || surface()->isAncestorOf(focus))) anchor()->setFocus(Qt::OtherFocusReason);
}

void BrindlePopover::hidden(BrindleMenuSurface&) {
  // The content outlives the panel it was shown in.
  _content->hide();
  _content->setParent(nullptr);
}

}  // namespace app
