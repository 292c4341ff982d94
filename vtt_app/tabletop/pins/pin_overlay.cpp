/*
 * Shows the widgets that belong to map pins above the table: a tooltip for the hovered pin and a
 * menu for a pin that was asked for one. Changes in TablePins drive it. A hovered id starts a
 * delay that ends in showTooltip(), and a menu request is taken out of TablePins and opened on a
 * later turn of the event loop. The chosen entry goes to the action callback together with the
 * pin. Both delayed steps check that they are still wanted, since the hover, the request or the
 * overlay may be gone by then.
 */
#include "vtt_app/tabletop/pins/pin_overlay.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The tooltip stands this far left of and below the pin's centre.
constexpr int tooltipLeft = 14;
constexpr int tooltipDown = 20;
constexpr int tooltipPadding = 6;
constexpr int tooltipTextSize = 12;

// Shared by sizeHint() and paintEvent(), so that the text is measured in the font it is drawn in.
TextStyle tooltipText() { return appTheme().tooltip.text.withSize(tooltipTextSize); }

}  // namespace

// For the GM, a revealed pin "B3" titled "Crypt" reads "B3 · Crypt. Your players see this pin."; a
// player gets "B3 · Crypt" alone.
QString tooltipFor(const tabletop::MapPin& pin, bool gm) {
  // Without a key the title alone names it: no line starts with a bare " · ".
  QString text = QString::fromStdString(pin.title());
  if (!pin.areaKey().empty()) text = QString::fromStdString(pin.areaKey()) + QStringLiteral(" \u00B7 ") + text;
  if (!gm) return text;
  return text + (pin.revealed() ? QStringLiteral(". Your players see this pin.")
                                : QStringLiteral(". Hidden from players. Right-click to reveal."));
}

PinTooltip::PinTooltip(QString text, QWidget* parent) : QWidget(parent), _text(std::move(text)) {
  setObjectName(QStringLiteral("pin-tooltip"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

// Rounded up so that the last letter is not cut: a text 99.2 px wide gives 100 + 12 = 112.
QSize PinTooltip::sizeHint() const {
  const QFontMetricsF metrics(tooltipText().font());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(_text))) + 2 * tooltipPadding,
               static_cast<int>(std::ceil(metrics.height())) + 2 * tooltipPadding);
}

void PinTooltip::paintEvent(QPaintEvent*) {
  const TooltipStyle& style = appTheme().tooltip;
  const TextStyle text = tooltipText();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(style.background);
  painter.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
  painter.setFont(text.font());
  painter.setPen(text.color);
  // Titles are the GM's own text: drawn as it is, never read as markup.
  painter.drawText(QRectF(rect()).adjusted(tooltipPadding, 0, -tooltipPadding, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   _text);
}

PinOverlay::PinOverlay(TablePins& pins, const TabletopCamera& camera, OnAction onAction, QWidget* parent,
                       std::shared_ptr<platform::Clock> clock)
    : QWidget(parent),
      _pins(pins),
      _camera(camera),
      _onAction(std::move(onAction)),
      _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()) {
  setObjectName(QStringLiteral("pin-overlay"));
  // Every press, move and wheel turn goes through to the table under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  // The menu hangs from this one-pixel widget, which openMenu() moves to the requested point
  // first.
  _anchor = new QWidget(this);
  _anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
  _anchor->setFocusPolicy(Qt::NoFocus);
  _anchor->resize(1, 1);
  if (parent != nullptr) {
    setGeometry(parent->rect());
    // The overlay is no part of a layout here, so it watches its parent for resizes and takes over
    // the new size in eventFilter().
    parent->installEventFilter(this);
    raise();
  }
  _hoverListening = _pins.hovered.listen([this](const std::optional<std::string>& id) { hoveredChanged(id); });
  _menuListening = _pins.menu.listen([this](const std::optional<PinMenuRequest>& request) {
    // A copy: taking the request sets the value it refers to.
    if (request) menuRequested(PinMenuRequest(*request));
  });
  // A pin revealed, hidden, renamed or moved while its tooltip shows: the tooltip says so at once.
  _pinsListening = _pins.pins.listen([this](const std::vector<tabletop::MapPin>&) {
    // Only a tooltip already on screen is rebuilt. One still waiting for its delay reads the pins
    // when it appears.
    if (_tooltip) showTooltip(std::string(_tooltipPin));
  });
}

PinOverlay::~PinOverlay() { dispose(); }

// Can be called early and again by the destructor; the flag makes the second call do nothing.
// Raising the request number makes a menu opening that is still queued out of date.
void PinOverlay::dispose() {
  if (_disposed) return;
  _disposed = true;
  _hoverListening.cancel();
  _menuListening.cancel();
  _pinsListening.cancel();
  _tooltipDelay = {};
  ++_requests;
  hideTooltip();
  delete std::exchange(_menu, nullptr);
  if (parentWidget() != nullptr) parentWidget()->removeEventFilter(this);
}

bool PinOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void PinOverlay::hoveredChanged(const std::optional<std::string>& id) {
  // Each change of hover starts over, so moving from one pin straight to another waits the full
  // delay again.
  _tooltipDelay = {};
  hideTooltip();
  if (!id) return;
  // The id is copied into the callback, because the reference passed in need not outlive this
  // call. An empty hover never equals it, so leaving the pin also stops the tooltip.
  _tooltipDelay = _clock->singleShot(tooltipDelay, [this, wanted = *id] {
    if (_disposed || _pins.hovered.value() != wanted) return;
    showTooltip(wanted);
  });
}

void PinOverlay::showTooltip(const std::string& id) {
  const std::vector<tabletop::MapPin>& pins = _pins.pins.value();
  const auto pin = std::ranges::find_if(pins, [&](const tabletop::MapPin& p) { return p.id() == id; });
  // The old tooltip goes before the pin is checked, so a pin that was removed takes its tooltip
  // with it.
  hideTooltip();
  if (pin == pins.end()) return;
  auto* tooltip = new PinTooltip(tooltipFor(*pin, _pins.gm()), this);
  const tabletop::ScreenPoint at = _camera.state().worldToScreen(pin->position());
  tooltip->resize(tooltip->sizeHint());
  // The overlay covers its parent, so the camera's screen point serves as a position inside it. A
  // pin at (100, 50) puts the tooltip at (86, 70).
  tooltip->move(static_cast<int>(std::lround(at.x())) - tooltipLeft,
                static_cast<int>(std::lround(at.y())) + tooltipDown);
  tooltip->show();
  tooltip->raise();
  _tooltip = tooltip;
  _tooltipPin = id;
}

void PinOverlay::hideTooltip() {
  if (_tooltip) delete _tooltip.data();
}

void PinOverlay::menuRequested(const PinMenuRequest& request) {
  // Setting this calls the menu listener again, which ignores an empty request. Emptying it marks
  // the request as taken.
  _pins.menu.set(std::nullopt);
  _tooltipDelay = {};
  hideTooltip();
  // Of two requests made before the event loop turns, only the later one opens: the first ticket
  // no longer equals _requests.
  const int ticket = ++_requests;
  const QPoint at(static_cast<int>(std::lround(request.at.x())), static_cast<int>(std::lround(request.at.y())));
  // After the press that asked for it has run its course, so that it cannot close the menu it opened.
  QTimer::singleShot(0, this, [this, ticket, pin = request.pin, at] {
    if (_disposed || ticket != _requests) return;
    openMenu(pin, at);
  });
}

void PinOverlay::openMenu(const tabletop::MapPin& pin, QPoint at) {
  // A fresh menu each time: the entries follow the pin, and a closing menu must not open again where it was.
  delete std::exchange(_menu, nullptr);
  _anchor->move(at);
  _anchor->show();
  // The values are PinAction numbers, which the selection callback casts back, so the two must
  // stay in step.
  std::vector<BrindleMenuEntry> entries{
      BrindleMenuItem{
          .value = static_cast<int>(PinAction::reveal),
          .label = pin.revealed() ? QStringLiteral("Hide from players") : QStringLiteral("Reveal to players"),
          .key = QStringLiteral("pin-menu-reveal")},
      BrindleMenuItem{.value = static_cast<int>(PinAction::open),
                      .label = QStringLiteral("Open in Book"),
                      .key = QStringLiteral("pin-menu-open")},
      BrindleMenuDivider{},
      BrindleMenuItem{.value = static_cast<int>(PinAction::remove),
                      .label = QStringLiteral("Remove pin"),
                      .key = QStringLiteral("pin-menu-remove")},
  };
  _menu = new BrindleMenuAnchor(_anchor, std::move(entries));
  // The pin is captured by value: the action gets it as it was when the menu opened, even if the
  // list of pins has changed since.
  _menu->setOnSelected([this, pin](const QVariant& value) {
    if (_onAction) _onAction(pin, static_cast<PinAction>(value.toInt()));
  });
  _menu->open();
}

}  // namespace app
