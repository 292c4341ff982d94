/*
 * Draws the dice panel and turns presses, keys and typed expressions into roll requests. Requests
 * go to DicePanelNotifier; the panel does not wait for the outcome but learns it from its
 * listeners, and stateChanged lets through only what refresh has not shown yet. refresh pushes
 * modifier and connection down to the grid, the modifier box and the buttons and ends in
 * refreshStatus, which picks the page of the status line. The focused cell is shared: DiceGridView
 * keeps its row and column, and the cell buttons read them while painting.
 */
#include "vtt_app/dice/dice_panel.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextDocumentFragment>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <chrono>

#include "platform/state/detached_task.h"
#include "vtt_app/dice/dice_expression.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/roll_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/live_region.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_protocol/dice_notation.h"

namespace app {

namespace {

constexpr int kDiceCellHeight = 30;
constexpr int kDiceDieWidth = 52;
// The total's colour as a new roll shows: a light highlight that fades into its own colour.
constexpr QColor kDiceTotalFlash = palette::onPrimaryContainer;

// Results for which RollTile names no colour fall back to the normal text colour.
QColor diceTotalColour(const protocol::DiceRoll& roll) {
  return RollTile::totalColor(roll.result()).value_or(palette::onSurface);
}

// Works on a copy of the label's palette and replaces the text colour alone, so the fade can call
// it at each step without touching the font or the other colours.
void diceLabelColour(QLabel& label, const QColor& colour) {
  QPalette colours = label.palette();
  colours.setColor(QPalette::WindowText, colour);
  label.setPalette(colours);
}

class DiceErrorGlyph final : public QWidget {
 public:
  explicit DiceErrorGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    paintIcon(painter, icons::errorMark, QRectF(rect()), palette::error);
  }
};

// An error icon and the message in at most two lines.
QWidget* diceInlineError(QLabel*& text, QWidget* parent) {
  // The box belongs to the parent and is returned for placing; the label inside comes back through
  // the reference, so that showError can change its text later.
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new DiceErrorGlyph(box), 0, Qt::AlignTop);
  text = styledLabel({}, appTheme().text.bodySmall.withColor(palette::error), box);
  text->setWordWrap(true);
  // Two line heights and 2 pixels of slack. Longer messages are cut off here, which is why
  // showError also puts the full text in the tooltip.
  text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
  row->addWidget(text, 1);
  return box;
}

}  // namespace

// One button of the grid; the grid holds the focus for all of them.
class DiceCellButton final : public QWidget {
 public:
  DiceCellButton(DiceGridView& grid, DiceCell cell, int row, int column, QWidget* parent)
      : QWidget(parent), _grid(grid), _cell(cell), _row(row), _column(column) {
    setObjectName(cell.key());
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kDiceCellHeight);
    setModifier(0);
  }

  const DiceCell& cell() const { return _cell; }
  void setModifier(int modifier) {
    // The same words serve as tooltip and spoken name; the d6 cell for three dice with modifier -1
    // says "Roll 3d6-1".
    const QString words = _cell.words(modifier);
    setToolTip(words);
    setAccessibleName(words);
  }
  void setConnected(bool connected) {
    _connected = connected;
    setCursor(connected ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  // Taps roll only while the panel can roll.
  void tap() {
    // Asked before the focus moves: rollCell checks again, but by then the marked cell would
    // already have changed.
    if (!_grid._panel.canRoll()) return;
    _grid.focusCell(_row, _column);
    _grid._panel.rollCell(_cell);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_connected) painter.setOpacity(0.38);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    // The button never has the keyboard focus itself. It compares its own place with the grid's
    // row and column, so one cell at a time shows the ring, and only while the grid has the focus.
    const bool focused = _connected && _grid.hasFocus() && _grid._row == _row && _grid._column == _column;
    if (focused) {
      painter.setPen(QPen(palette::primary, 2));
      painter.setBrush(palette::focus);
      painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 5, 5);
    } else if (_connected && (_pressed || underMouse())) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(_pressed ? palette::pressed : palette::hover);
      painter.drawRoundedRect(box, 5, 5);
    }
    // The first cell of a row names the die, so it is set larger and left-aligned with 8 pixels of
    // indent; the others are centred.
    const TextStyle style = _column == 0 ? appTheme().text.labelLarge : appTheme().text.labelMedium;
    painter.setFont(style.font());
    painter.setPen(palette::onSurface);
    const Qt::Alignment align = _column == 0 ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter;
    painter.drawText(box.adjusted(_column == 0 ? 8 : 0, 0, 0, 0), align, _cell.label());
  }
  void mousePressEvent(QMouseEvent* event) override {
    // A press while disconnected leaves _pressed false, so the release that follows does nothing
    // either.
    if (event->button() != Qt::LeftButton || !_connected) return;
    _pressed = true;
    update();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !_pressed) return;
    _pressed = false;
    update();
    // Letting go outside the cell cancels the press, as with an ordinary button.
    if (rect().contains(event->position().toPoint())) tap();
  }
  void leaveEvent(QEvent*) override { update(); }
  void enterEvent(QEnterEvent*) override { update(); }

 private:
  DiceGridView& _grid;
  DiceCell _cell;
  int _row, _column;
  bool _connected = false;
  bool _pressed = false;
};

// The modifier's value box: "+0", "+2" or "−3"; Up and Down step it while it has the focus (5 with Shift).
class DiceModifierBox final : public QWidget {
 public:
  explicit DiceModifierBox(std::function<void(int)> step, QWidget* parent)
      : QWidget(parent), _step(std::move(step)) {
    setObjectName(QStringLiteral("dice-modifier"));
    setFixedSize(48, 28);
    set(0, false);
  }

  int value() const { return _value; }
  bool connected() const { return _connected; }
  void set(int value, bool connected) {
    _value = value;
    _connected = connected;
    // Changing the policy does not take away a focus already held, so it is cleared as well;
    // otherwise the box would keep receiving keys after the connection is gone.
    setFocusPolicy(connected ? Qt::StrongFocus : Qt::NoFocus);
    if (!connected && hasFocus()) clearFocus();
    setAccessibleName(QStringLiteral("Modifier, ") + modifierWords(value));
    update();
  }
  // Both limits are allowed values: at modifierLimit a step of 1 is refused while a step of -1
  // still passes.
  bool canStep(int delta) const {
    const int next = _value + delta;
    return _connected && next >= -DicePanelNotifier::modifierLimit && next <= DicePanelNotifier::modifierLimit;
  }
  void step(int delta) {
    // The box does not change _value here. The delta goes to the panel's callback, from there into
    // the state, and the result comes back through set when the panel refreshes.
    if (_connected) _step(delta);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down) {
      // The base class ignores keys it has no use for, which lets a parent widget handle them.
      QWidget::keyPressEvent(event);
      return;
    }
    const int size = (event->modifiers() & Qt::ShiftModifier) ? 5 : 1;
    step(event->key() == Qt::Key_Up ? size : -size);
    event->accept();
  }
  void focusInEvent(QFocusEvent* event) override {
    update();
    QWidget::focusInEvent(event);
  }
  void focusOutEvent(QFocusEvent* event) override {
    update();
    QWidget::focusOutEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!_connected) painter.setOpacity(0.38);
    painter.setPen(QPen(hasFocus() ? palette::primary : palette::outline, hasFocus() ? 2 : 1));
    painter.setBrush(hasFocus() ? palette::focus : palette::surfaceContainerLow);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    painter.setFont(appTheme().text.titleSmall.font());
    painter.setPen(palette::onSurface);
    painter.drawText(rect(), Qt::AlignCenter, modifierLabel(_value));
  }

 private:
  std::function<void(int)> _step;
  int _value = 0;
  bool _connected = false;
};

namespace {

// The modifier as assistive technologies see it: its value, and the increase and decrease actions only while
// that step is allowed.
class DiceModifierAccessible final : public QAccessibleWidget {
 public:
  explicit DiceModifierAccessible(DiceModifierBox* box) : QAccessibleWidget(box, QAccessible::SpinBox), _box(box) {}

  QString text(QAccessible::Text kind) const override {
    // Reports the value as it is painted, with the typographic minus, while the accessible name
    // says it in words such as "minus 3".
    if (kind == QAccessible::Value) return modifierLabel(_box->value());
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    QStringList names;
    if (_box->canStep(1)) names << increaseAction();
    if (_box->canStep(-1)) names << decreaseAction();
    return names;
  }
  void doAction(const QString& name) override {
    // Asked again although actionNames lists only allowed steps, because the value or the
    // connection may have changed since the client read that list.
    if (name == increaseAction() && _box->canStep(1)) _box->step(1);
    if (name == decreaseAction() && _box->canStep(-1)) _box->step(-1);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  DiceModifierBox* _box;
};

// Qt calls a factory with objects of many kinds; a null answer leaves the object to the other
// factories. DiceModifierBox has no Q_OBJECT, so neither its class name nor qobject_cast can
// identify it. The object name sorts out other widgets and dynamic_cast confirms the type, which
// ties this function to the name set in the box's constructor.
QAccessibleInterface* diceModifierAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget && widget->objectName() == QStringLiteral("dice-modifier")) {
    if (auto* box = dynamic_cast<DiceModifierBox*>(widget)) return new DiceModifierAccessible(box);
  }
  return nullptr;
}

}  // namespace

// The grid.

DiceGridView::DiceGridView(DicePanel& panel, QWidget* parent) : QWidget(parent), _panel(panel) {
  setObjectName(QStringLiteral("dice-grid"));
  setAccessibleName(QStringLiteral("Dice"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  // Row and column numbers of the buttons are those of diceGrid(), and _cells is filled in the
  // same order, so one pair of indices fits both.
  const auto& grid = diceGrid();
  for (std::size_t r = 0; r < grid.size(); ++r) {
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    std::vector<QWidget*> cells;
    for (std::size_t c = 0; c < grid[r].size(); ++c) {
      const DiceCell& cell = grid[r][c];
      // Sets a thin line between the Adv and Dis cells. It goes into the layout only and not into
      // _cells, so the column numbers stay unbroken.
      if (cell.mode == rules::RollMode::disadvantage) {
        line->addWidget(brindleDivider(this, Qt::Vertical));
      }
      auto* button = new DiceCellButton(*this, cell, static_cast<int>(r), static_cast<int>(c), this);
      if (c == 0) {
        // The fixed width lines up the first cells of all rows; the remaining cells share what is
        // left equally, so five counts and the Adv and Dis pair fill the same width.
        button->setFixedWidth(kDiceDieWidth);
        line->addWidget(button);
      } else {
        line->addWidget(button, 1);
      }
      cells.push_back(button);
    }
    // A row with one cell has nothing that stretches, so this takes up the rest and keeps the cell
    // on the left.
    if (grid[r].size() == 1) line->addStretch(1);
    column->addLayout(line);
    _cells.push_back(std::move(cells));
  }
  // The grid starts disabled; the panel's first refresh sets the real connection.
  setConnected(false);
}

// The indices are not checked, so _row and _column must name an existing cell at any time. They
// start at 5 and 0, the d20.
QString DiceGridView::focusedKey() const { return diceGrid()[static_cast<std::size_t>(_row)][static_cast<std::size_t>(_column)].key(); }

void DiceGridView::setConnected(bool connected) {
  _connected = connected;
  setFocusPolicy(connected ? Qt::StrongFocus : Qt::NoFocus);
  // As in the modifier box, a focus already held has to be given up explicitly.
  if (!connected && hasFocus()) clearFocus();
  for (const auto& row : _cells) {
    // The cells are stored as QWidget because the button type is defined only in this source. The
    // constructor puts nothing but DiceCellButton into _cells, which the cast relies on.
    for (QWidget* cell : row) static_cast<DiceCellButton*>(cell)->setConnected(connected);
  }
}

void DiceGridView::setModifier(int modifier) {
  for (const auto& row : _cells) {
    for (QWidget* cell : row) static_cast<DiceCellButton*>(cell)->setModifier(modifier);
  }
}

// Moves the marked cell without taking the keyboard focus. The range is not checked, so callers
// must pass a cell that exists.
void DiceGridView::focusCell(int row, int column) {
  if (row == _row && column == _column) return;
  _row = row;
  _column = column;
  update();
  for (const auto& line : _cells) {
    for (QWidget* cell : line) cell->update();
  }
}

void DiceGridView::keyPressEvent(QKeyEvent* event) {
  const auto& grid = diceGrid();
  const int last = static_cast<int>(grid[static_cast<std::size_t>(_row)].size()) - 1;
  // Taken before any move: the vertical keys need the cell they start from, and the roll keys use
  // it as the cell to roll.
  const DiceCell& from = grid[static_cast<std::size_t>(_row)][static_cast<std::size_t>(_column)];
  switch (event->key()) {
    case Qt::Key_Left: focusCell(_row, std::max(0, _column - 1)); break;
    // Left and Right stop at the ends of the row and do not wrap into the next one.
    case Qt::Key_Right: focusCell(_row, std::min(last, _column + 1)); break;
    case Qt::Key_Home: focusCell(_row, 0); break;
    case Qt::Key_End: focusCell(_row, last); break;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // Up on the first row and Down on the last stay on that row. The column cannot simply be
      // kept, since rows have six, three or one cells: Down from 4d12 in row 4, column 3 lands on
      // Adv in row 5, column 1.
      const int row = std::clamp(_row + (event->key() == Qt::Key_Up ? -1 : 1), 0, static_cast<int>(grid.size()) - 1);
      focusCell(row, nearestDiceColumn(row, from));
      break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      // A held key rolls once; a press while the panel cannot roll does nothing.
      if (!event->isAutoRepeat() && _panel.canRoll()) _panel.rollCell(from);
      break;
    // Returns before the accept below, so that keys the grid does not use can travel on to the
    // parent.
    default: QWidget::keyPressEvent(event); return;
  }
  event->accept();
}

// The focus ring is drawn by the buttons from the grid's hasFocus(), so they are repainted when
// the grid gains the focus, and likewise when it loses it.
void DiceGridView::focusInEvent(QFocusEvent* event) {
  for (const auto& line : _cells) {
    for (QWidget* cell : line) cell->update();
  }
  QWidget::focusInEvent(event);
}

void DiceGridView::focusOutEvent(QFocusEvent* event) {
  for (const auto& line : _cells) {
    for (QWidget* cell : line) cell->update();
  }
  QWidget::focusOutEvent(event);
}

// The panel.

DicePanel::DicePanel(platform::ProviderContainer& container, QString campaignId,
                     std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status, QWidget* parent)
    : QWidget(parent), _container(container), _campaignId(std::move(campaignId)), _status(std::move(status)) {
  // A static initialiser runs once per process, so opening further panels does not install the
  // factory again. It stands before the modifier box is built, so that the box can be wrapped as
  // soon as an assistive client asks.
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(diceModifierAccessible);
    return true;
  }();
  (void)factoryInstalled;
  setObjectName(QStringLiteral("dice-panel"));
  const AppTheme& theme = appTheme();

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The body is resized to the width of the view, so the panel scrolls up and down only.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  body->setAutoFillBackground(false);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);

  std::vector<BrindleSegment> segments;
  for (protocol::RollVisibility visibility :
       {protocol::RollVisibility::public_, protocol::RollVisibility::gm, protocol::RollVisibility::self}) {
    // These names go into object keys and are kept apart from the words shown, so rewording a
    // segment does not change its key.
    const QString name = visibility == protocol::RollVisibility::public_ ? QStringLiteral("public")
                         : visibility == protocol::RollVisibility::gm    ? QStringLiteral("gm")
                                                                          : QStringLiteral("self");
    // The enum travels as an int; the handler set in refresh casts it back, and the visibility
    // listener below selects by the same number.
    segments.push_back({.value = static_cast<int>(visibility),
                        .label = RollVisibilityTag::word(visibility),
                        .key = QStringLiteral("dice-visibility-") + name});
  }
  _visibility = new BrindleSegmented(std::move(segments), body);
  _visibility->setObjectName(QStringLiteral("dice-visibility"));
  _visibility->setDense(true);
  column->addWidget(_visibility);

  auto* modifierRow = new QWidget(body);
  modifierRow->setObjectName(QStringLiteral("dice-modifier-row"));
  modifierRow->setToolTip(QStringLiteral("Added to every die you press here"));
  auto* modifiers = new QHBoxLayout(modifierRow);
  modifiers->setContentsMargins(0, 0, 0, 0);
  modifiers->setSpacing(4);
  modifiers->addWidget(styledLabel(QStringLiteral("Modifier"), theme.text.labelLarge, modifierRow));
  modifiers->addStretch(1);
  _lower = new BrindleIconButton(icons::remove, modifierRow);
  _lower->setObjectName(QStringLiteral("dice-modifier-minus"));
  _lower->setTooltip(QStringLiteral("Lower the modifier"));
  // The modifier is read when the button is pressed, not when it is built, so each press counts
  // from the current value.
  _lower->setOnPressed([this] { notifier().setModifier(state().modifier() - 1); });
  modifiers->addWidget(_lower);
  _modifier = new DiceModifierBox([this](int delta) { notifier().setModifier(state().modifier() + delta); }, modifierRow);
  modifiers->addWidget(_modifier);
  _raise = new BrindleIconButton(icons::add, modifierRow);
  _raise->setObjectName(QStringLiteral("dice-modifier-plus"));
  _raise->setTooltip(QStringLiteral("Raise the modifier"));
  _raise->setOnPressed([this] { notifier().setModifier(state().modifier() + 1); });
  modifiers->addWidget(_raise);
  _reset = new BrindleButton(QStringLiteral("Back to +0"), BrindleButtonKind::text, modifierRow);
  _reset->setObjectName(QStringLiteral("dice-modifier-reset"));
  _reset->setOnPressed([this] { notifier().setModifier(0); });
  // The button is hidden at +0. Keeping its room stops the other controls of the row from jumping
  // when the modifier leaves zero.
  QSizePolicy keepRoom = _reset->sizePolicy();
  keepRoom.setRetainSizeWhenHidden(true);
  _reset->setSizePolicy(keepRoom);
  modifiers->addWidget(_reset);
  column->addWidget(modifierRow);

  _grid = new DiceGridView(*this, body);
  column->addWidget(_grid);

  auto* customRow = new QHBoxLayout;
  customRow->setSpacing(4);
  _custom = new QLineEdit(body);
  _custom->setObjectName(QStringLiteral("dice-custom"));
  _custom->setPlaceholderText(QStringLiteral("8d6+3, 2d8+1d6, d20+5 adv"));
  _custom->setAccessibleName(QStringLiteral("Dice expression"));
  customRow->addWidget(_custom, 1);
  _rollCustom = new BrindleIconButton(icons::dice, body);
  _rollCustom->setObjectName(QStringLiteral("dice-custom-roll"));
  _rollCustom->setTooltip(QStringLiteral("Roll"));
  _rollCustom->setOnPressed([this] { rollCustom(); });
  customRow->addWidget(_rollCustom);
  column->addLayout(customRow);

  auto* statusLine = new QWidget(body);
  statusLine->setObjectName(QStringLiteral("dice-last"));
  // The status line is a stack of three pages, a plain text, an error and the last roll;
  // refreshStatus and its helpers choose which one is on top.
  _statusStack = new QStackedLayout(statusLine);
  _statusText = styledLabel({}, theme.text.bodySmall.withColor(palette::secondary), statusLine);
  _statusText->setObjectName(QStringLiteral("dice-status-text"));
  _statusText->setWordWrap(true);
  _statusStack->addWidget(_statusText);
  _statusError = diceInlineError(_statusErrorText, statusLine);
  _statusStack->addWidget(_statusError);
  _lastLine = new QWidget(statusLine);
  auto* lastRow = new QHBoxLayout(_lastLine);
  lastRow->setContentsMargins(0, 0, 0, 0);
  lastRow->setSpacing(6);
  lastRow->addWidget(styledLabel(QStringLiteral("Last"), theme.text.labelMedium.withColor(palette::secondary), _lastLine));
  _lastExpression = styledLabel({}, theme.text.bodyMedium, _lastLine);
  _lastExpression->setObjectName(QStringLiteral("dice-last-expression"));
  _lastExpression->setMinimumWidth(1);
  // The label gives up its own width wish, so a long expression is shortened by showLastRoll and
  // does not push the total out of the row.
  _lastExpression->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lastRow->addWidget(_lastExpression, 1);
  _lastTotal = styledLabel({}, theme.text.titleMedium, _lastLine);
  _lastTotal->setObjectName(QStringLiteral("dice-last-total"));
  lastRow->addWidget(_lastTotal);
  _statusStack->addWidget(_lastLine);
  column->addWidget(statusLine);
  column->addStretch(1);

  _fade = new QVariantAnimation(this);
  _fade->setDuration(fadeMs);
  connect(_fade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { diceLabelColour(*_lastTotal, value.value<QColor>()); });

  // Typing changes only the custom text, which stateChanged deliberately passes over, so the
  // status line and the roll button have to be updated here.
  connect(_custom, &QLineEdit::textChanged, this, [this](const QString& text) {
    notifier().setCustom(text);
    refreshStatus();
  });
  connect(_custom, &QLineEdit::returnPressed, this, [this] { rollCustom(); });

  _watching.push_back(_container.listen(dicePanelProvider(_campaignId), [this](const DicePanelState&) { stateChanged(); }));
  // Brings back the text kept in the state. If it is not empty this fires textChanged, so the
  // handler above already runs here and needs the status widgets to exist.
  _custom->setText(state().custom());
  // Fired at once because refresh never sets the selected segment; without it the control would
  // wait for the first change to show the current choice.
  _watching.push_back(_container.listen(
      rollVisibilityProvider(_campaignId),
      [this](protocol::RollVisibility visibility) { _visibility->setSelected(static_cast<int>(visibility)); },
      {.fireImmediately = true}));
  // The roll function and the realtime status both decide connected() but are not part of
  // DicePanelState, so they need listeners of their own.
  _watching.push_back(_container.listen(diceRollerProvider, [this](const DiceRoller&) { refresh(); }));
  if (_status) _watching.push_back(_status->listen([this](RealtimeStatus) { refresh(); }));
  refresh();
}

DicePanel::~DicePanel() {
  // The callbacks hold a pointer to the panel, so the timer and the subscriptions are let go
  // first, while its members are still whole.
  _slowTimer = {};
  _watching.clear();
}

DicePanelNotifier& DicePanel::notifier() const { return _container.read(dicePanelProvider(_campaignId).notifier()); }

const DicePanelState& DicePanel::state() const { return _container.read(dicePanelProvider(_campaignId)); }

bool DicePanel::connected() const {
  // A panel built without a status counts as disconnected, and the test keeps value() from being
  // called on a null pointer.
  if (!_container.read(diceRollerProvider) || !_status) return false;
  const RealtimeStatus status = _status->value();
  return status == RealtimeStatus::live || status == RealtimeStatus::syncing;
}

bool DicePanel::canRoll() const { return connected() && !state().rolling(); }

bool DicePanel::fading() const { return _fade->state() == QAbstractAnimation::Running; }

void DicePanel::rollCell(const DiceCell& cell) {
  if (!canRoll()) return;
  // The task is detached, so nothing here waits for the roll. The rolling flag, the last roll and
  // the error come back through the state listener.
  platform::detach(notifier().roll(cell.expression(state().modifier())), "Rolling dice", {});
}

void DicePanel::rollCustom() {
  const QString text = _custom->text().trimmed();
  // Return in the line edit gets here even while the roll button is disabled, so the button's
  // conditions are tested again.
  if (!canRoll() || text.isEmpty() || customProblem()) return;
  // Sent as typed apart from the trimmed ends; the modifier of the panel applies to the grid and
  // is not added here.
  platform::detach(notifier().roll(text), "Rolling dice", {});
}

std::optional<QString> DicePanel::customProblem() const {
  const QString text = _custom->text().trimmed();
  // An empty line is no problem to report, so no error shows before something is typed. Callers
  // that want to roll must test for empty text themselves.
  if (text.isEmpty()) return std::nullopt;
  if (std::optional<protocol::DiceNotationException> problem = protocol::DiceNotation::check(text.toStdString())) {
    return QString::fromStdString(problem->message());
  }
  return std::nullopt;
}

void DicePanel::stateChanged() {
  const DicePanelState& now = state();
  // A roll is told apart by its id alone, so the listener need not compare or keep whole rolls.
  const std::optional<std::string> last = now.last() ? std::optional(now.last()->id()) : std::nullopt;
  if (_shownModifier == now.modifier() && _shownLast == last && _shownError == now.error() &&
      _shownRolling == now.rolling()) {
    return;  // the line's text alone: the status line follows it by itself
  }
  refresh();
}

void DicePanel::startSlowWait() {
  const std::shared_ptr<platform::Clock> clock = _container.read(platform::clockProvider);
  // The guarded pointer turns null when the panel is destroyed, so a late timer finds nothing to
  // update.
  QPointer<DicePanel> self = this;
  _slowTimer = clock->singleShot(std::chrono::milliseconds(slowRollMs), [self] {
    if (!self) return;
    self->_slow = true;
    self->refreshStatus();
  });
}

void DicePanel::refresh() {
  ++_rebuilds;
  const DicePanelState& now = state();
  // Recorded for stateChanged, which compares the next state with these values; a field missing
  // here would be refreshed again or not at all.
  _shownModifier = now.modifier();
  _shownLast = now.last() ? std::optional(now.last()->id()) : std::nullopt;
  _shownError = now.error();
  _shownRolling = now.rolling();
  // The wait starts only when rolling turns from false to true. If a status change causes a
  // refresh 200 ms into a roll, the running timer is kept and still ends at 300 ms.
  if (now.rolling() && !_wasRolling) {
    startSlowWait();
  } else if (!now.rolling()) {
    // The end of a roll drops the timer and the flag, so a quick roll never shows "Rolling…" and
    // the next one gets its full wait.
    _slowTimer = {};
    _slow = false;
  }
  _wasRolling = now.rolling();

  const bool live = connected();
  _shownConnected = live;
  const int modifier = now.modifier();
  if (live) {
    _visibility->setOnChanged([this](std::optional<QVariant> value) {
      // A change that carries no value is ignored, so the visibility in use stays picked.
      if (value) {
        _container.read(rollVisibilityProvider(_campaignId).notifier()).pick(static_cast<protocol::RollVisibility>(value->toInt()));
      }
    });
  } else {
    _visibility->setOnChanged({});
  }
  // Each button is disabled at its own limit, so at the highest modifier Raise is off and Lower
  // still works.
  _lower->setEnabled(live && modifier > -DicePanelNotifier::modifierLimit);
  _raise->setEnabled(live && modifier < DicePanelNotifier::modifierLimit);
  // Visibility depends on the modifier and enabling on the connection: with +2 and no connection
  // the button is seen but cannot be pressed.
  _reset->setVisible(modifier != 0);
  _reset->setEnabled(live);
  _modifier->set(modifier, live);
  _grid->setConnected(live);
  _grid->setModifier(modifier);
  _custom->setEnabled(live);
  refreshStatus();
}

void DicePanel::refreshStatus() {
  const DicePanelState& now = state();
  const std::optional<QString> problem = customProblem();
  const bool live = connected();
  // The same conditions as in rollCustom, so the button is enabled exactly when a press would
  // roll.
  _rollCustom->setEnabled(live && !now.rolling() && !_custom->text().trimmed().isEmpty() && !problem);
  const auto showText = [this](const QString& text) {
    _statusText->setText(text);
    _statusStack->setCurrentWidget(_statusText);
  };
  const auto showError = [this](const QString& key, const QString& text) {
    // Two kinds of error share this one widget, and its object name tells which of them is
    // showing.
    _statusError->setObjectName(key);
    _statusErrorText->setText(text);
    _statusErrorText->setToolTip(text);
    _statusStack->setCurrentWidget(_statusError);
  };
  // The order of the branches is the priority. A mistake in the typed text comes first, even
  // without a connection. For the first 300 ms of a roll _slow is false, so with no error set the
  // previous roll stays visible and a quick answer replaces it without a flicker of "Rolling…".
  if (problem) {
    showError(QStringLiteral("dice-custom-problem"), *problem);
  } else if (!live) {
    showText(QStringLiteral("Rolling needs the connection."));
  } else if (now.rolling() && _slow) {
    showText(QStringLiteral("Rolling…"));
  } else if (now.error()) {
    showError(QStringLiteral("dice-error"), *now.error());
  } else if (now.last()) {
    showLastRoll(*now.last());
  } else {
    showText(QStringLiteral("Rolls go to Chat."));
  }
}

void DicePanel::showLastRoll(const protocol::DiceRoll& roll) {
  const QString expression = QString::fromStdString(roll.expression());
  const QString shown = expression + QStringLiteral("  →  ");
  // The label may not have its real width before its page is laid out, so at least 40 pixels are
  // assumed; the tooltip keeps the unshortened text.
  _lastExpression->setText(
      _lastExpression->fontMetrics().elidedText(shown, Qt::ElideRight, std::max(_lastExpression->width(), 40)));
  _lastExpression->setToolTip(shown);
  const QString total = QString::number(roll.result().total());
  _lastTotal->setText(total);
  // The breakdown is HTML made for the roll tile; it is reduced to plain text before it joins the
  // expression in the tooltip.
  const QString breakdown =
      QTextDocumentFragment::fromHtml(RollTile::breakdown(roll.result(), appTheme().text.bodySmall)).toPlainText();
  _lastTotal->setToolTip(expression + QStringLiteral(": ") + breakdown);
  // Spoken with the word "total" in place of the arrow, for example "3d6-1, total 9".
  announceLive(*_lastTotal, expression + QStringLiteral(", total ") + total);
  const QColor colour = diceTotalColour(roll);
  // This method runs on each keystroke too, so the id of the roll last faded is remembered;
  // without it typing would start the fade again.
  if (_fadedFor != roll.id()) {
    _fadedFor = roll.id();
    _fade->stop();
    // With reduced motion the total takes its final colour at once, and the id is already stored,
    // so no fade follows later.
    if (BrindleMotion::reduced(this)) {
      diceLabelColour(*_lastTotal, colour);
    } else {
      _fade->setStartValue(kDiceTotalFlash);
      _fade->setEndValue(colour);
      // Set by hand so that the highlight is there before the animation delivers its first step.
      diceLabelColour(*_lastTotal, kDiceTotalFlash);
      _fade->start();
    }
  } else if (!fading()) {
    diceLabelColour(*_lastTotal, colour);
  }
  _statusStack->setCurrentWidget(_lastLine);
}

}  // namespace app
