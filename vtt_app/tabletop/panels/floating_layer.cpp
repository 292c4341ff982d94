/*
 * Lays floating panels over the table, one child frame per spec, with soft shadows painted beneath
 * them. The caller hands in the full list of specs, and frames are kept, made or removed to match
 * it. Position, stacking order and compact state live in the shared panels model: a frame's
 * callbacks change the model, whose notification runs a layout pass that places and stacks the
 * frames again. That pass also rebuilds the bottom-to-top frame list, from which the widget mask
 * and the shadows are worked out, so both follow it.
 */
#include "vtt_app/tabletop/panels/floating_layer.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr int floatingShadowSteps = 10;

// The mask must hold all that paintEvent draws: its widest shadow reaches shadowBlur / 2 beyond
// the panel, shifted down by shadowOffset, which fits inside this margin.
QRect shadowBoundsOf(const QRect& panel) {
  return panel.adjusted(-FloatingLayer::shadowBlur, -FloatingLayer::shadowBlur + FloatingLayer::shadowOffset,
                        FloatingLayer::shadowBlur, FloatingLayer::shadowBlur + FloatingLayer::shadowOffset);
}

}  // namespace

FloatingLayer::FloatingLayer(FloatingPanels& panels, QWidget* parent) : QWidget(parent), _panels(panels) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
  // The listener captures this, so the destructor cancels it.
  _panelsListening = _panels.listen([this] { relayout(); });
  // No frame exists yet, so this masks the layer down to nothing until the first layout.
  updateMask();
}

FloatingLayer::~FloatingLayer() {
  _panelsListening.cancel();
  for (Shown& shown : _shown) shown.titleListening.cancel();
}

// Matches the new specs against the present frames in three steps: take over the frames that still
// fit, remove those left, then make the missing ones. A frame taken over keeps the body it was
// built with; the new spec's body function is not called.
void FloatingLayer::setSpecs(std::vector<FloatingSpec> specs) {
  std::vector<Shown> next;
  next.reserve(specs.size());
  for (FloatingSpec& spec : specs) {
    // A panel given again keeps its frame, unless it gained or lost its dock button or changed kind.
    auto old = std::ranges::find_if(_shown, [&](const Shown& s) {
      return s.frame != nullptr && s.spec.id == spec.id && s.spec.kind == spec.kind &&
             static_cast<bool>(s.spec.onDock) == static_cast<bool>(spec.onDock);
    });
    Shown shown;
    if (old != _shown.end()) {
      // Emptying the old entry marks its frame as taken: the removal loop below skips it, and a
      // second spec with the same id gets a frame of its own.
      shown.frame = std::exchange(old->frame, nullptr);
      old->titleListening.cancel();
      shown.frame->setHeaderButtons(spec.headerButtons);  // relayout adds the compact button again
    }
    shown.spec = std::move(spec);
    next.push_back(std::move(shown));
  }
  for (Shown& gone : _shown) {
    if (gone.frame != nullptr) removeFrame(gone);
  }
  _shown = std::move(next);
  for (Shown& shown : _shown) {
    if (shown.frame == nullptr) {
      shown.frame = makeFrame(shown);
    } else {
      shown.frame->setTitle(shown.spec.liveTitle ? shown.spec.liveTitle->value() : shown.spec.title);
    }
    if (shown.spec.liveTitle) {
      // The listener holds a bare frame pointer, so it has to be cancelled before the frame goes,
      // as removeFrame does first.
      FloatingPanelFrame* frame = shown.frame;
      shown.titleListening = shown.spec.liveTitle->listen([frame](const QString& title) { frame->setTitle(title); });
    }
  }
  relayout();
}

FloatingPanelFrame* FloatingLayer::frameOf(const QString& id) const {
  for (const Shown& shown : _shown) {
    if (shown.spec.id == id) return shown.frame;
  }
  return nullptr;
}

std::vector<FloatingPanelFrame*> FloatingLayer::frames() const { return _order; }

FloatingPanelFrame* FloatingLayer::makeFrame(Shown& shown) {
  const QString id = shown.spec.id;
  const tabletop::FloatingKind kind = shown.spec.kind;
  // The callbacks capture the id and kind by value, not the Shown entry, because setSpecs replaces
  // the entries while a frame lives on. Whether there is a dock callback is settled here once,
  // which is why setSpecs makes a new frame when that changes.
  FloatingFrameActions actions{
      .onMove = [this, id, kind](const tabletop::FloatingRect& rect) { _panels.moveTo(id, kind, rect); },
      .onSettle = [this, id, kind] { _panels.settle(id, kind); },
      .onRaise = [this, id] { _panels.raise(id); },
      // Close and dock run the panel's current description, which a later setSpecs may replace.
      .onClose = [this, id] { runSpecAction(id, &FloatingSpec::onClose); },
      .onDock =
          shown.spec.onDock ? std::function<void()>([this, id] { runSpecAction(id, &FloatingSpec::onDock); }) : nullptr,
      .onToggleCompact = tabletop::floatingCanCompact(kind)
                             ? std::function<void()>([this, id, kind] { _panels.toggleCompact(id, kind); })
                             : nullptr,
  };
  const QString title = shown.spec.liveTitle ? shown.spec.liveTitle->value() : shown.spec.title;
  auto* frame =
      new FloatingPanelFrame(id, title, kind, std::move(actions), shown.spec.body ? shown.spec.body() : nullptr, this);
  frame->setHeaderButtons(shown.spec.headerButtons);
  frame->show();
  return frame;
}

void FloatingLayer::runSpecAction(const QString& id, std::function<void()> FloatingSpec::*action) {
  for (const Shown& shown : _shown) {
    if (shown.spec.id != id) continue;
    // A copy: the action may replace the specs, and this one with them.
    const std::function<void()> run = shown.spec.*action;
    if (run) run();
    // The loop must not go on after the action, which may have replaced the list being walked.
    return;
  }
}

void FloatingLayer::removeFrame(Shown& shown) {
  shown.titleListening.cancel();
  FloatingPanelFrame* frame = std::exchange(shown.frame, nullptr);
  std::erase(_order, frame);
  // Focus is looked up before hide(), since hiding a widget that has the focus takes it away.
  const QWidget* focus = QApplication::focusWidget();
  const bool heldFocus = focus != nullptr && (focus == frame || frame->isAncestorOf(focus));
  frame->hide();
  // Deletion waits for the event loop because the removal may come from the frame's own close or
  // dock callback, still running inside it.
  frame->deleteLater();
  if (heldFocus && _tableFocus != nullptr) _tableFocus->setFocus(Qt::OtherFocusReason);
}

void FloatingLayer::keepWithin(int left, int right) {
  if (left == _freeLeft && _freeRight == right) return;
  _freeLeft = left;
  _freeRight = right;
  relayout();
}

// Shifts a panel into the free strip and narrows it only if it is wider than the strip. With a
// strip from 100 to 500, a panel at x 450 of width 200 moves to 300; one of width 600 lands at 100
// with width 400. Until keepWithin has been called, the rect passes unchanged.
tabletop::FloatingRect FloatingLayer::keptWithin(const tabletop::FloatingRect& rect) const {
  if (!_freeRight) return rect;
  const double left = _freeLeft;
  const double right = std::max(left, static_cast<double>(*_freeRight));
  double x = rect.left();
  if (x + rect.width() > right) x = right - rect.width();
  x = std::max(x, left);
  return tabletop::FloatingRect(x, rect.top(), std::min(rect.width(), right - x), rect.height());
}

void FloatingLayer::relayout() {
  if (_layingOut) return;  // placing a panel may notify; this pass already shows it
  _layingOut = true;
  const tabletop::ScreenSize screen(std::max(0, width()), std::max(0, height()));
  _panels.setScreen(screen);
  std::vector<Shown*> sorted;
  for (Shown& shown : _shown) sorted.push_back(&shown);
  // Panels of equal z keep the order of their specs.
  std::ranges::stable_sort(sorted, {}, [this](const Shown* s) { return _panels.zOf(s->spec.id); });
  _order.clear();
  for (Shown* shown : sorted) {
    // The shifted rect goes to the frame and is not written to the model here, so a panel returns
    // to its own place once the strip widens.
    const tabletop::FloatingRect rect = keptWithin(_panels.rectOf(shown->spec.id, shown->spec.kind));
    FloatingPanelFrame* frame = shown->frame;
    if (tabletop::floatingCanCompact(shown->spec.kind)) {
      const bool compact = _panels.isCompact(shown->spec.id);
      if (shown->compact != compact) {
        shown->compact = compact;
        std::vector<FloatingHeaderButton> buttons = shown->spec.headerButtons;
        const QString id = shown->spec.id;
        const tabletop::FloatingKind kind = shown->spec.kind;
        buttons.push_back({QStringLiteral("floating-") + id + QStringLiteral("-compact"),
                           compact ? icons::viewFullSize : icons::chevronRight,
                           compact ? QStringLiteral("Expand (or double-click the title)")
                                   : QStringLiteral("Compact (or double-click the title)"),
                           [this, id, kind] { _panels.toggleCompact(id, kind); }});
        frame->setHeaderButtons(std::move(buttons));
      }
    }
    frame->place(rect, screen);
    // Raising each frame in ascending z leaves the last one on top.
    frame->raise();
    _order.push_back(frame);
  }
  for (std::size_t i = 0; i < _order.size(); ++i) _order[i]->setTop(i + 1 == _order.size());
  _layingOut = false;
  updateMask();
  update();
}

void FloatingLayer::updateMask() {
  QRegion region;
  for (const FloatingPanelFrame* frame : _order) region += shadowBoundsOf(frame->geometry());
  region &= rect();
  if (region.isEmpty()) {
    // An empty mask would be no mask at all, covering the whole table.
    setMask(QRegion(-1, -1, 1, 1));
    return;
  }
  setMask(region);
}

void FloatingLayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // A soft shadow under each panel: rings of falling alpha that add up to 45 % black at the panel.
  for (const FloatingPanelFrame* frame : _order) {
    const QRectF panel = QRectF(frame->geometry()).translated(0, shadowOffset);
    // Each step fills a whole rounded rectangle, from the widest inwards, so the layers overlap
    // and darken towards the panel: the outermost edge gets one layer, the area under the panel
    // all ten.
    for (int step = floatingShadowSteps; step >= 1; --step) {
      const double grow = shadowBlur * step / double(floatingShadowSteps);
      QColor color = palette::shadow;
      color.setAlphaF(0.45 / floatingShadowSteps);
      QPainterPath ring;
      ring.addRoundedRect(panel.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2), 6 + grow / 2, 6 + grow / 2);
      painter.fillPath(ring, color);
    }
  }
}

void FloatingLayer::resizeEvent(QResizeEvent*) { relayout(); }

}  // namespace app
