/*
 * Shows groups of items as a row of buttons, each of which opens a popover holding that group's
 * list. The constructor and setGroups() both end in rebuild(), which reuses buttons by label and
 * lays out just the groups with a count above zero. Popover and list are made on a button's first
 * press and kept, so later rebuilds feed them new data. The popover's open state turns the
 * button's chevron, and its closing callback returns the keyboard focus to where it was before
 * opening.
 */
#include "vtt_app/tabletop/tokens/quick_bar.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "vtt_app/tabletop/tokens/quick_list.h"
#include "vtt_app/ui/brindle_chevron_turn.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The bar's frame: a card of its own, or a strip with a line below.
class QuickBarFrame : public QWidget {
 public:
  // The style is held by reference, so it must outlive the frame.
  QuickBarFrame(const QuickBarStyle& style, bool standalone, QWidget* parent)
      : QWidget(parent), _style(style), _standalone(standalone) {
    if (standalone) setObjectName(QStringLiteral("quick-bar-card"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_standalone) {
      // The half-pixel inset centres the 1-pixel border on whole pixels: a card 100 wide is
      // outlined from 0.5 to 99.5, so no edge is cut off or smeared over two pixels.
      const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
      painter.setPen(QPen(_style.cardBorder, 1));
      painter.setBrush(_style.card);
      painter.drawRoundedRect(box, _style.cardRadius, _style.cardRadius);
      return;
    }
    painter.fillRect(QRect(0, height() - 1, width(), 1), _style.divider);
  }

 private:
  const QuickBarStyle& _style;
  bool _standalone;
};

}  // namespace

const QuickBarStyle& QuickBarStyle::standard() {
  // Built on the first call and then kept, so the palette and theme values are those read at that
  // moment. Being static, it can be held by reference.
  static const QuickBarStyle style{.fill = palette::secondaryContainer,
                                   .text = palette::onSurface,
                                   .muted = palette::secondary,
                                   .nowFill = palette::primaryContainer,
                                   .nowBorder = palette::primary,
                                   .nowText = palette::onPrimaryContainer,
                                   .openWash = palette::hover,
                                   .divider = palette::outlineVariant,
                                   .card = palette::canvas,
                                   .cardBorder = palette::outlineVariant,
                                   .label = appTheme().text.labelLarge.withWeight(500),
                                   .count = appTheme().text.labelLarge.withWeight(400),
                                   .wash = BrindleWashStyle::standard()};
  return style;
}

QuickGroupButton::QuickGroupButton(const QuickBarStyle& style, QWidget* parent) : BrindlePress(parent), _style(style) {
  _turn = new BrindleChevronTurn(this, _style.turnDuration);
}

void QuickGroupButton::setGroup(const QString& label, int count, bool now) {
  // Each rebuild() calls this for the groups it shows, so unchanged values stop here and cause no
  // new layout or repaint.
  if (label == _label && count == _count && now == _now) return;
  _label = label;
  _count = count;
  _now = now;
  setObjectName(QStringLiteral("quick-group-") + label);
  updateSemantics();
  // sizeHint() depends on the label and the count, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void QuickGroupButton::setOpen(bool open) {
  if (open == _open) return;
  _open = open;
  updateSemantics();
  _turn->turnTo(open);
}

double QuickGroupButton::turn() const { return _turn->value(); }

void QuickGroupButton::updateSemantics() {
  // arg() binds to the literal before the label is joined on, so a "%1" inside a label stays as it
  // is. A label "Spells" with count 3 reads "Spells, 3, opens a list".
  setSemantics(BrindleSemantics{.label = _label + QStringLiteral(", %1, opens a list").arg(_count), .expanded = _open});
}

QSize QuickGroupButton::sizeHint() const {
  const double label = QFontMetricsF(_style.label.font()).horizontalAdvance(_label);
  const double count = QFontMetricsF(_style.count.font()).horizontalAdvance(QString::number(_count));
  // These parts have to match the steps of x in paintPress(), or the chevron leaves its place.
  // Rounding up keeps the last fraction: 88.2 becomes 89.
  const double width = 2 * _style.buttonPadding + label + _style.countGap + count + _style.chevronGap + _style.chevron;
  return {static_cast<int>(std::ceil(width)), _style.buttonHeight};
}

void QuickGroupButton::paintPress(QPainter& painter, const BrindlePressState& state) {
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(_now ? QPen(_style.nowBorder, 1) : Qt::NoPen);
  painter.setBrush(_now ? _style.nowFill : _style.fill);
  painter.drawRoundedRect(box, _style.radius, _style.radius);
  QColor wash = state.wash(_style.wash);
  // The open tint is only a fallback: a wash from the press state, if it has any alpha, takes
  // precedence.
  if (wash.alpha() == 0 && _open) wash = _style.openWash;
  painter.setPen(Qt::NoPen);
  painter.setBrush(wash);
  painter.drawRoundedRect(box, _style.radius, _style.radius);

  const QColor labelColour = _now ? _style.nowText : _style.text;
  const QColor countColour = _now ? _style.nowText : _style.muted;
  double x = _style.buttonPadding;
  const double labelWidth = QFontMetricsF(_style.label.font()).horizontalAdvance(_label);
  painter.setFont(_style.label.font());
  painter.setPen(labelColour);
  // The extra 1 is slack against clipping by rounding; x moves on by the measured width alone, so
  // the spacing is unaffected.
  painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, _label);
  x += labelWidth + _style.countGap;
  const QString count = QString::number(_count);
  const double countWidth = QFontMetricsF(_style.count.font()).horizontalAdvance(count);
  painter.setFont(_style.count.font());
  painter.setPen(countColour);
  painter.drawText(QRectF(x, 0, countWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
  x += countWidth + _style.chevronGap;
  const QRectF chevron(x, (height() - _style.chevron) / 2.0, _style.chevron, _style.chevron);
  painter.save();
  // Moving the origin to the chevron's centre makes it spin in place; a turn value of 0.5 gives 90
  // degrees.
  painter.translate(chevron.center());
  painter.rotate(180 * _turn->value());
  paintIcon(painter, icons::chevronDown, QRectF(-chevron.width() / 2, -chevron.height() / 2, chevron.width(),
                                                chevron.height()), countColour);
  painter.restore();
}

// The active row and the extras are given parents inside the bar, so Qt deletes them along with
// it. The active row and the clock may be null, the latter giving a system clock, but each extra
// must be a real widget.
QuickBar::QuickBar(std::vector<QuickItemGroup> groups, std::vector<QWidget*> extras, bool standalone,
                   QWidget* activeRow, QWidget* parent, std::shared_ptr<platform::Clock> clock,
                   const QuickBarStyle& style)
    : QWidget(parent),
      _style(style),
      _groups(std::move(groups)),
      _standalone(standalone),
      _activeRow(activeRow),
      _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  _frame = new QuickBarFrame(_style, _standalone, this);
  outer->addWidget(_frame);
  _column = new QVBoxLayout(_frame);
  _column->setSpacing(0);
  if (_activeRow) {
    _activeRow->setParent(_frame);
    _column->addWidget(_activeRow);
  }
  _buttonRow = new QWidget(_frame);
  _buttonRow->setObjectName(QStringLiteral("quick-bar"));
  _buttons = new QHBoxLayout(_buttonRow);
  _buttons->setContentsMargins(0, 0, 0, 0);
  _buttons->setSpacing(_style.gap);
  _column->addWidget(_buttonRow);
  for (QWidget* extra : extras) {
    extra->setParent(_buttonRow);
    _extras.emplace_back(extra);
  }
  rebuild();
}

QuickBar::~QuickBar() {
  // The popovers (and the lists in them) go with their buttons; close them first so no focus hand-back
  // runs into a half-destroyed bar.
  for (auto& [label, state] : _states) {
    if (state.popover) state.popover->setOnClosing({});
  }
}

// Groups with a count of zero don't count, so a bar can be empty while _groups is not. An extra
// that has been deleted elsewhere drops out too.
bool QuickBar::isEmpty() const {
  const bool groups = std::ranges::any_of(_groups, [](const QuickItemGroup& g) { return g.count() > 0; });
  const bool extras = std::ranges::any_of(_extras, [](const QPointer<QWidget>& w) { return !w.isNull(); });
  return !groups && !extras && !_activeRow;
}

void QuickBar::setGroups(std::vector<QuickItemGroup> groups) {
  _groups = std::move(groups);
  rebuild();
}

// The label is the key, so labels must be distinct: two groups with the same one would share a
// button. Buttons are created on first use and stay in _states when their group goes away.
QuickBar::GroupState& QuickBar::stateOf(const QString& label) {
  GroupState& state = _states[label];
  if (!state.button) {
    state.button = new QuickGroupButton(_style, _buttonRow);
    state.button->setOnTap([this, label] { pressGroup(label); });
    state.button->setFocusPolicy(Qt::NoFocus);  // the table keeps the focus
  }
  return state;
}

// Deleting a layout item leaves its widget alive, so the buttons and extras can be added again in
// the new order. The old stretch goes here as well; otherwise one more would pile up on each call.
void QuickBar::rebuild() {
  while (_buttons->count() > 0) delete _buttons->takeAt(0);
  // Everything is hidden first and the groups that still have items are shown again below, so a
  // vanished group needs no handling of its own.
  for (auto& [label, state] : _states) state.button->hide();
  bool any = false;
  for (const QuickItemGroup& group : _groups) {
    if (group.count() <= 0) continue;
    GroupState& state = stateOf(group.label());
    state.button->setGroup(group.label(), group.count(), group.now());
    // List and popover are created together in pressGroup(), so testing one covers both. The new
    // group may need a different height, hence the second call.
    if (state.list) {
      state.list->setGroup(group);
      state.popover->setPreferAbove(true, QuickList::heightOf(group));
    }
    _buttons->addWidget(state.button);
    state.button->show();
    any = true;
  }
  for (const QPointer<QWidget>& extra : _extras) {
    if (!extra) continue;
    _buttons->addWidget(extra);
    any = true;
  }
  // Takes up the spare width, which keeps the buttons packed at the start of the row.
  _buttons->addStretch();
  _buttonRow->setVisible(any);
  _frame->setVisible(!isEmpty());
  layout()->setContentsMargins(0, 0, 0, isEmpty() || _standalone ? 0 : _style.stripMargin);
  // The gap is wanted only between two visible rows; with the active row or the buttons alone it
  // stays 0.
  _column->setSpacing(any && _activeRow ? _style.gap : 0);
  if (isEmpty()) {
    _column->setContentsMargins(0, 0, 0, 0);
  } else if (_standalone) {
    _column->setContentsMargins(_style.cardPaddingX, _style.cardPaddingY, _style.cardPaddingX, _style.cardPaddingY);
  } else {
    // The added 1 leaves room for the divider that the frame paints in its bottom pixel row.
    _column->setContentsMargins(0, 0, 0, _style.stripPadding + 1);
  }
  updateGeometry();
  update();
}

QSize QuickBar::sizeHint() const {
  if (isEmpty()) return {0, 0};
  return QWidget::sizeHint();
}

// isHidden() reports the button's own hidden flag, so a button is still found while just a parent
// of the bar is hidden. A group without items yields null.
QuickGroupButton* QuickBar::buttonOf(const QString& label) const {
  auto it = _states.find(label);
  return it == _states.end() || it->second.button->isHidden() ? nullptr : it->second.button;
}

// Null until the group's first press; after that the list stays, even while its popover is closed.
QuickList* QuickBar::listOf(const QString& label) const {
  auto it = _states.find(label);
  return it == _states.end() ? nullptr : it->second.list;
}

BrindlePopover* QuickBar::popoverOf(const QString& label) const {
  auto it = _states.find(label);
  return it == _states.end() ? nullptr : it->second.popover;
}

void QuickBar::pressGroup(const QString& label) {
  // The group is looked up at press time because setGroups() may have replaced the data since the
  // button was made.
  auto group = std::ranges::find_if(_groups, [&label](const QuickItemGroup& g) { return g.label() == label; });
  if (group == _groups.end()) return;
  GroupState& state = stateOf(label);
  if (!state.popover) {
    state.list = new QuickList(*group, nullptr, state.button, _clock);
    state.list->setObjectName(QStringLiteral("quick-list-") + label);
    state.popover = new BrindlePopover(state.button, state.list);
    // The popover takes the list in its constructor, so the list can only learn of its popover
    // afterwards.
    state.list->setPopover(state.popover);
    state.popover->setScrollable(false);  // the list scrolls itself
    state.popover->setPreferAbove(true, QuickList::heightOf(*group));
    state.popover->setOnClosing([this, label] { focusBack(label); });
    // With the button as context object, the connection ends when the button is destroyed, so the
    // captured pointer is never used after that.
    connect(state.popover, &BrindlePopover::openChanged, state.button, [button = state.button](bool open) {
      button->setOpen(open);
    });
  }
  // The focus is noted only when this press is about to open the popover. When it is fully open
  // the focus may be inside the list, and noting that would lose the widget to return to. A
  // popover still closing has the focus noted again, but its list is not reopened.
  if (!state.popover->isOpen() || state.popover->isClosing()) {
    _remembered = QApplication::focusWidget();
    if (!state.popover->isOpen()) state.list->reopen();
  }
  state.popover->toggle();
}

void QuickBar::focusBack(const QString& label) {
  QuickList* list = listOf(label);
  QWidget* focus = QApplication::focusWidget();
  // The user has moved the focus elsewhere meanwhile (a chat field): it stays there.
  if (!list || !focus || !(focus == list || list->isAncestorOf(focus))) return;
  QWidget* target = _remembered;
  // Cleared once used, so a later closing cannot return to an outdated widget.
  _remembered = nullptr;
  if (!target || !target->isVisible() || !target->isEnabled() || target->focusPolicy() == Qt::NoFocus)
    target = TabletopFocus::maybeOf(this);
  // The target is still null if the remembered widget was unfit and no TabletopFocus was found;
  // the focus then stays put.
  if (target) target->setFocus(Qt::OtherFocusReason);
}

}  // namespace app
