/*
 * Builds the frame around a page's body and ties it to the page stack. The screen puts bar and
 * body in a column, places the corner widget by hand, and with `handlesEscape` sees to it that the
 * keyboard focus is inside it so that Esc arrives. The bar looks its stack up when shown, not when
 * built, and from then on redoes its back button whenever the routes change. Esc and the back
 * button both end in `maybePop` on that stack.
 */
#include "vtt_app/ui/brindle_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/ui/accessible_heading.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"

namespace app {

const BrindleScreenStyle& BrindleScreenStyle::standard() {
  static const BrindleScreenStyle style{.background = appTheme().pageBackground};
  return style;
}

BrindleScreen::BrindleScreen(QWidget* body, BrindleScreenOptions options, QWidget* parent,
                             const BrindleScreenStyle& style)
    : QWidget(parent),
      _style(style),
      _body(body),
      _topBar(options.topBar),
      _corner(options.corner),
      _background(options.background.value_or(style.background)),
      _handlesEscape(options.handlesEscape) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (_topBar) column->addWidget(_topBar);
  column->addWidget(_body, 1);
  // The corner stays out of the column, so no layout sizes or moves it; `placeCorner` does so on
  // each resize and show.
  if (_corner) {
    _corner->setParent(this);
    _corner->raise();
  }
  // With this policy a click on a bare part of the page also brings the focus back to the screen.
  if (_handlesEscape) setFocusPolicy(Qt::StrongFocus);
}

void BrindleScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _background);
}

void BrindleScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeCorner();
}

// Gives the corner its hinted size, cut to the screen's own, and puts it at the right, or at the
// left in a right-to-left layout. On a 1280 by 720 screen a 200 by 48 corner goes to x 1280 - 16 -
// 200 = 1064, y 720 - 16 - 48 = 656.
void BrindleScreen::placeCorner() {
  if (!_corner) return;
  const QSize size = _corner->sizeHint().boundedTo(this->size());
  _corner->resize(size);
  const int x = layoutDirection() == Qt::RightToLeft ? _style.cornerInset : width() - _style.cornerInset - size.width();
  _corner->move(x, height() - _style.cornerInset - size.height());
  _corner->raise();
}

void BrindleScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeCorner();
  // Only the first show claims the focus; showing the page again leaves it where it is.
  if (!_handlesEscape || _shown) return;
  _shown = true;
  // After the route has placed its own focus: a field the page focused keeps it.
  QTimer::singleShot(0, this, [this] {
    QWidget* focused = QApplication::focusWidget();
    // Unhandled keys climb from the focused widget to its parents, so a focused child is good
    // enough for Esc. The screen takes the focus only when nothing has it or its holder lies
    // outside.
    if (!focused || (focused != this && !isAncestorOf(focused))) setFocus(Qt::OtherFocusReason);
  });
}

// Answers Esc without modifiers; other keys go to the base class, which lets them climb on to the
// parent.
void BrindleScreen::keyPressEvent(QKeyEvent* event) {
  if (!_handlesEscape || event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Accepted before the outcome is known, so Esc goes no further up even when nothing is popped.
  event->accept();
  // Leaving a text field uses up the key press, so it takes a second Esc to pop the page.
  if (letGoOfTextField(*this)) return;
  if (PageStack* stack = PageStack::of(this)) {
    const Route* route = Route::of(this);
    // Asks this screen's own route first, so Esc reaching a page that isn't current doesn't pop
    // another one.
    if (route && route->isCurrent()) stack->maybePop();
  }
}

const BrindleTopBarStyle& BrindleTopBarStyle::standard() {
  static const BrindleTopBarStyle style{.fill = app::palette::bar,
                                        .bottomLine = app::palette::outlineVariant,
                                        .titleIcon = app::palette::secondary,
                                        .title = AppFonts::title(17, app::palette::onSurface),
                                        .backGlyph = icons::back};
  return style;
}

BrindleTopBar::BrindleTopBar(QString title, std::vector<QWidget*> actions, QWidget* tabBar, QWidget* parent,
                             const BrindleTopBarStyle& style)
    : BrindleTopBar(new BrindleTopBarTitle(std::move(title), style.title), std::move(actions), tabBar, parent, style) {}

BrindleTopBar::BrindleTopBar(QWidget* title, std::vector<QWidget*> actions, QWidget* tabBar, QWidget* parent,
                             const BrindleTopBarStyle& style)
    : QWidget(parent), _style(style), _title(title) {
  build(std::move(actions), tabBar);
}

// Fills the row in the order start gap, back button, title, actions, menu button. The title and
// each action must not be null, as they are used without a check.
void BrindleTopBar::build(std::vector<QWidget*> actions, QWidget* tabBar) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 1);  // the bottom line lies inside the bar
  column->setSpacing(0);
  auto* row = new QWidget(this);
  row->setFixedHeight(_style.rowHeight);
  _row = new QHBoxLayout(row);
  _row->setContentsMargins(0, 0, _style.endGap, 0);
  _row->setSpacing(0);
  column->addWidget(row);
  if (tabBar) column->addWidget(tabBar);

  // The inset is a widget instead of a margin so that `refreshBack` can change its width along
  // with the back button.
  _startGap = new QWidget(row);
  _startGap->setFixedWidth(_style.titleInset);
  _row->addWidget(_startGap);
  _back = new BrindleIconButton(_style.backGlyph, row);
  _back->setIconSize(_style.backIconSize);
  _back->setBoxSize(_style.backBoxSize);
  _back->setTooltip(QStringLiteral("Back"));
  _back->setOnPressed([this] {
    // The stack is looked up at each press, so the button follows the bar if its page is moved.
    if (PageStack* stack = PageStack::of(this)) stack->maybePop();
  });
  _back->hide();
  _row->addWidget(_back);
  _title->setParent(row);
  // Ignoring the title's width hint keeps a long title from widening the bar; it gets what the
  // other items leave.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _row->addWidget(_title, 1);
  for (QWidget* action : actions) {
    action->setParent(row);
    _row->addWidget(action);
  }
  // The hidden back button counts too: with two actions the gap, back button, title and actions
  // fill 0 to 4, and the menu button goes to 5.
  _menuIndex = _row->count();
  setMenuButton(new GameMenuButton(false));
}

void BrindleTopBar::setMenuButton(QWidget* button) {
  // Deleting the old button takes it out of the row at once, so `_menuIndex` is still the right
  // place for the new one.
  delete _menuButton;
  _menuButton = button;
  button->setParent(_row->parentWidget());
  _row->insertWidget(_menuIndex, button);
}

void BrindleTopBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Connects only when the stack is a different one, so repeated shows don't pile up connections,
  // and a bar moved to another stack stops listening to the old one.
  if (PageStack* stack = PageStack::of(this); stack != _stack) {
    if (_stack) disconnect(_stack, nullptr, this, nullptr);
    _stack = stack;
    if (_stack) connect(_stack, &PageStack::routesChanged, this, &BrindleTopBar::refreshBack);
  }
  refreshBack();
}

// Without a back button the title starts at 16; with one it starts at 6 + 32 + 8 = 46, taking the
// button as wide as its box.
void BrindleTopBar::refreshBack() {
  const Route* route = Route::of(this);
  const bool canGoBack = route && route->isActive() && !route->isFirst();
  _back->setVisible(canGoBack);
  _startGap->setFixedWidth(canGoBack ? _style.backInset : _style.titleInset);
  // The gap after the back button.
  _row->setSpacing(0);
  // The gap is a margin on the title itself, so it replaces any margins a caller's own title view
  // had.
  _title->setContentsMargins(canGoBack ? _style.gapAfterBack : 0, 0, 0, 0);
}

void BrindleTopBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _style.fill);
  painter.fillRect(QRect(0, height() - 1, width(), 1), _style.bottomLine);
}

BrindleTopBarTitle::BrindleTopBarTitle(QString text, TextStyle style, QWidget* parent)
    : QWidget(parent), _text(std::move(text)), _style(std::move(style)) {
  setAccessibleName(_text);
  setAccessibleDescription(QStringLiteral("Page heading"));
  markAsHeading(this);
  setFont(_style.font());
}

void BrindleTopBarTitle::setText(QString text) {
  if (text == _text) return;
  _text = std::move(text);
  setAccessibleName(_text);
  updateGeometry();
  update();
}

// Cuts to the contents rectangle, not the full width, so the gap after the back button counts.
QString BrindleTopBarTitle::shownText() const {
  const QRect box = contentsRect();
  return QFontMetrics(_style.font()).elidedText(_text, Qt::ElideRight, box.width());
}

QSize BrindleTopBarTitle::sizeHint() const {
  const QFontMetrics metrics(_style.font());
  const QMargins m = contentsMargins();
  // The fractional advance rounded up, and a pixel more: at the whole-pixel advance the eliding may cut.
  const int text = static_cast<int>(std::ceil(QFontMetricsF(_style.font()).horizontalAdvance(_text))) + 1;
  return {text + m.left() + m.right(), metrics.height()};
}

// No minimum width: the title may shrink to nothing before the row has to grow.
QSize BrindleTopBarTitle::minimumSizeHint() const { return {0, QFontMetrics(_style.font()).height()}; }

void BrindleTopBarTitle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(_style.font());
  painter.setPen(_style.color);
  painter.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
}

const GiltRuleStyle& GiltRuleStyle::standard() {
  static const GiltRuleStyle style{.gold = app::palette::primary};
  return style;
}

GiltRule::GiltRule(QWidget* parent, const GiltRuleStyle& style) : QWidget(parent), _style(style) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The fixed height is 18 + 1 + 22 = 41. The hinted width is just the two side spaces, as the rule
// stretches to whatever it is given.
QSize GiltRule::sizeHint() const { return {2 * _style.sideSpace, _style.above + 1 + _style.below}; }
QSize GiltRule::minimumSizeHint() const { return {0, _style.above + 1 + _style.below}; }

void GiltRule::paintEvent(QPaintEvent*) {
  // At 600 wide the line runs 520 from x 40; at 80 or less there is nothing to draw.
  const QRectF line(_style.sideSpace, _style.above, std::max(0, width() - 2 * _style.sideSpace), 1);
  if (line.width() <= 0) return;
  // The ends are the same gold with no alpha, so only the opacity changes along the line.
  QColor clear = _style.gold;
  clear.setAlpha(0);
  QLinearGradient gradient(line.topLeft(), line.topRight());
  gradient.setColorAt(0, clear);
  gradient.setColorAt(0.5, _style.gold);
  gradient.setColorAt(1, clear);
  QPainter painter(this);
  painter.fillRect(line, gradient);
}

}  // namespace app
