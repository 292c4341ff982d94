/*
 * Turns a widget that shows a sheet value into one that can be edited and reset by hand. A helper
 * object filters the widget's events, works out afresh at each request what may be done, and
 * offers it in an anchored menu. The chosen entry leads to an editor in a popover or straight to
 * the reset callback of the surrounding edits scope. Presses by touch or stylus are also followed
 * through a filter on the application, with a timer deciding when a press has become a long one.
 * Without an edits scope, a sheet or targets the list of actions is empty, and events pass on
 * untouched.
 */
#include "vtt_app/characters/sheet/sheet_value_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <memory>

#include "vtt_app/characters/sheet/value_editor.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app::characters {

namespace {

constexpr int kValueFlashMs = 600;
constexpr QColor kValueFlashColor(0x3D, 0x32, 0x22);

// Watches the whole app for the menu while a long press lasts.
class SheetValueHoldWatch final : public QObject {
 public:
  SheetValueHoldWatch(QObject* parent, std::function<bool(QObject*, QEvent*)> follow)
      : QObject(parent), _follow(std::move(follow)) {}

 protected:
  // The filter sits on the application, so returning true keeps the event from its receiver
  // altogether.
  bool eventFilter(QObject* watched, QEvent* event) override { return _follow(watched, event); }

 private:
  std::function<bool(QObject*, QEvent*)> _follow;
};

}  // namespace

QWidget* valueEditorFor(const SheetValueEdits& edits, std::function<void()> close,
                        std::function<void(const rules::AdjustmentTarget&)> reset, const rules::CharacterSheet& sheet,
                        const rules::AdjustmentTarget& target, std::function<void()> onSaved) {
  const SheetValueEditing& editing = edits.editing();
  const std::string key = target.key();
  // Deriving without this one adjustment gives the numbers to compare with; lacking the callback,
  // the given sheet serves as its own base.
  const rules::CharacterSheet unadjusted = editing.deriveWithout ? editing.deriveWithout(key) : sheet;
  std::optional<ValueEditSpec> spec = ValueEditSpec::of(sheet, target, &unadjusted);
  if (!spec) {
    // An empty view instead of null, so that the caller can host the result without a check. It
    // has no parent yet: the host must take it over.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("value-editor-none"));
    empty->setFixedSize(0, 0);
    return empty;
  }
  const rules::Adjustment* kept = sheet.fields().adjustments.find(key);
  // Copied out of the scope, whose editing may be replaced or gone by the time the user saves.
  std::function<QCoro::Task<>(const std::string&, const rules::Adjustment&)> store = editing.save;
  ValueEditorInput input{
      .spec = std::move(*spec),
      .kept = kept ? std::optional<rules::Adjustment>(*kept) : std::nullopt,
      .baseSpec = ValueEditSpec::of(unadjusted, target),
      .save = [store, key, close, onSaved](rules::Adjustment adjustment) -> QCoro::Task<> {
        // If storing throws, the coroutine ends here: the host stays open and `onSaved` does not
        // run.
        if (store) co_await store(key, adjustment);
        if (close) close();
        if (onSaved) onSaved();
      },
      .reset = kept && reset ? std::function<void()>([reset, target] { reset(target); }) : std::function<void()>(),
      .cancel = close,
      .me = editing.userId,
  };
  return new ValueEditor(std::move(input));
}

// The number is the parent, so the menu lives exactly as long as its widget and `_number` needs no
// null check.
SheetValueMenu::SheetValueMenu(QWidget& number) : QObject(&number), _number(&number) {
  _anchor = new BrindleMenuAnchor(&number, {});
  _anchor->setItemHeight(32);
  _anchor->setMatchAnchorWidth(false);
  _anchor->setOnSelected([this](const QVariant& value) {
    // The value is the entry's position in `_open`, as `openMenu` numbered it; one out of range is
    // ignored.
    const int at = value.toInt();
    if (at < 0 || at >= static_cast<int>(_open.size())) return;
    // Copied before the call, so that it does not depend on `_open` staying unchanged while the
    // action runs.
    const std::function<void()> run = _open[static_cast<std::size_t>(at)].run;
    if (run) run();
  });
  // Touch presses reach the number's filter on their way up, past children that do not take them.
  number.setAttribute(Qt::WA_AcceptTouchEvents);
  number.installEventFilter(this);
  _hold = new QTimer(this);
  _hold->setSingleShot(true);
  connect(_hold, &QTimer::timeout, this, [this] { holdReached(); });
  _holdWatch = new SheetValueHoldWatch(this, [this](QObject* watched, QEvent* event) { return followHold(watched, event); });
}

SheetValueMenu* SheetValueMenu::of(const QWidget& number) {
  // Looks at direct children only, so a number nested inside another keeps its own menu.
  for (QObject* child : number.children()) {
    if (auto* menu = qobject_cast<SheetValueMenu*>(child)) return menu;
  }
  return nullptr;
}

SheetValueMenu* SheetValueMenu::attach(QWidget& number, const rules::CharacterSheet& sheet,
                                       std::vector<SheetValueTarget> targets, bool passThrough) {
  // One shared copy is kept alive by the reader below, so the caller's sheet may go away after
  // this call.
  auto held = std::make_shared<const rules::CharacterSheet>(sheet);
  return attach(number, [held] { return held.get(); }, std::move(targets), passThrough);
}

SheetValueMenu* SheetValueMenu::attach(QWidget& number, SheetValueSheet sheet, std::vector<SheetValueTarget> targets,
                                       bool passThrough) {
  // A menu that already exists keeps its anchor, popover and running flash; only its sheet and
  // targets are exchanged.
  SheetValueMenu* menu = of(number);
  if (!menu) menu = new SheetValueMenu(number);
  menu->_sheet = std::move(sheet);
  menu->_targets = std::move(targets);
  menu->_passThrough = passThrough;
  // Named after the first target alone, such as "sheet-value-ability:STR"; the keys of further
  // targets do not find the menu.
  menu->setObjectName(menu->_targets.empty() ? QString()
                                             : QStringLiteral("sheet-value-") +
                                                   QString::fromStdString(menu->_targets.front().target.key()));
  // Last, because it lists the actions from the sheet and targets set above.
  menu->refresh();
  return menu;
}

QString SheetValueMenu::nameOf(const rules::CharacterSheet& sheet, const SheetValueTarget& target) const {
  if (target.label) return *target.label;
  return QString::fromStdString(target.target.describe(sheet).value_or(target.target.fallbackName()));
}

// Edits come first, in target order, then the resets of those targets that have an adjustment.
// With targets A and B and only B adjusted, the list is edit A, edit B, reset B.
std::vector<SheetValueAction> SheetValueMenu::actions() const {
  const rules::CharacterSheet* sheet = this->sheet();
  if (!sheet || _targets.empty() || !SheetValueEdits::of(_number)) return {};
  const bool many = _targets.size() > 1;
  std::vector<SheetValueAction> actions;
  // The actions are also handed to the row menus, which may keep them after this menu is gone;
  // each action checks the guard first.
  QPointer<const SheetValueMenu> self = this;
  for (std::size_t i = 0; i < _targets.size(); ++i) {
    const SheetValueTarget& target = _targets[i];
    const QString verb = target.adds ? QStringLiteral("Add") : QStringLiteral("Edit");
    const QString key = QString::fromStdString(target.target.key());
    // A single target is just "Edit…", but one that adds is named even when alone, since the sheet
    // does not show it yet.
    actions.push_back({.label = many || target.adds ? verb + QLatin1Char(' ') + nameOf(*sheet, target) + QStringLiteral("…")
                                                    : verb + QStringLiteral("…"),
                       .icon = target.adds ? icons::add : icons::edit,
                       .key = many ? QStringLiteral("sheet-value-menu-edit-") + key : QStringLiteral("sheet-value-menu-edit"),
                       .run = [self, i] {
                         if (self) const_cast<SheetValueMenu*>(self.data())->openEditor(i);
                       }});
  }
  // The index captured here may be out of date when the action runs, so `reset` and `openEditor`
  // check it against the targets of that moment.
  for (std::size_t i = 0; i < _targets.size(); ++i) {
    const SheetValueTarget& target = _targets[i];
    if (!sheet->fields().adjustments.contains(target.target.key())) continue;
    const QString key = QString::fromStdString(target.target.key());
    actions.push_back({.label = many ? QStringLiteral("Reset ") + nameOf(*sheet, target) : QStringLiteral("Reset"),
                       .icon = icons::undo,
                       .key = many ? QStringLiteral("sheet-value-menu-reset-") + key : QStringLiteral("sheet-value-menu-reset"),
                       .run = [self, i] {
                         if (self) const_cast<SheetValueMenu*>(self.data())->reset(i);
                       }});
  }
  return actions;
}

void SheetValueMenu::refresh() {
  std::vector<SheetValueAction> now = actions();
  // Tested before the list is moved away below. An open menu must not outlast the right to edit.
  if (now.empty() && _anchor->isOpen()) _anchor->close();
  SheetValueActions::provide(*_number, std::move(now));
}

void SheetValueMenu::openMenu() {
  // Kept as a member because the entries carry only positions in this list; it must stay the one
  // the entries were built from.
  _open = actions();
  if (_open.empty()) return;
  std::vector<BrindleMenuEntry> entries;
  for (std::size_t i = 0; i < _open.size(); ++i) {
    entries.emplace_back(BrindleMenuItem{.value = static_cast<int>(i), .label = _open[i].label, .icon = _open[i].icon,
                                         .key = _open[i].key});
  }
  _anchor->setEntries(std::move(entries));
  _anchor->open();
}

void SheetValueMenu::openEditor(std::size_t index) {
  const SheetValueEdits* edits = SheetValueEdits::of(_number);
  const rules::CharacterSheet* sheet = this->sheet();
  if (!edits || !sheet || index >= _targets.size()) return;
  // Deleted at once, not merely closed, so a number has at most one editor; pointers into the
  // previous editor are invalid from here on.
  if (_popover) delete _popover.data();
  // The editor's callbacks can run late, for instance after a slow save, when a rebuild may
  // already have removed the number.
  QPointer<SheetValueMenu> self = this;
  const rules::AdjustmentTarget target = _targets[index].target;
  QWidget* editor = valueEditorFor(
      *edits,
      [self] {
        if (self && self->_popover) self->_popover->close();
      },
      [self, index](const rules::AdjustmentTarget&) {
        if (self) self->reset(index);
      },
      *sheet, target,
      [self] {
        if (self) self->flash();
      });
  auto* popover = new BrindlePopover(_number, editor);
  popover->setObjectName(QStringLiteral("sheet-value-popover"));
  popover->setScrollable(true);
  // Closing ends the popover's life, but only from the event loop, since it is still sending this
  // signal.
  connect(popover, &BrindlePopover::openChanged, popover, [popover](bool open) {
    if (!open) popover->deleteLater();
  });
  _popover = popover;
  // After the menu's own closing has handed the focus back.
  QTimer::singleShot(0, popover, [popover] {
    if (!popover->isOpen()) popover->open();
  });
}

void SheetValueMenu::reset(std::size_t index) {
  // An editor still open would show the adjustment that is about to go.
  if (_popover) _popover->close();
  const SheetValueEdits* edits = SheetValueEdits::of(_number);
  const rules::CharacterSheet* sheet = this->sheet();
  if (!edits || !sheet || index >= _targets.size() || !edits->editing().reset) return;
  const rules::AdjustmentTarget& target = _targets[index].target;
  // The name is taken from the sheet and not from the target's menu label, which may be a fragment
  // such as "to hit".
  edits->editing().reset(target.key(),
                         QString::fromStdString(target.describe(*sheet).value_or(target.fallbackName())));
}

BrindlePopover* SheetValueMenu::popover() const { return _popover.data(); }

bool SheetValueMenu::isFlashing() const { return _flash && _flash->state() == QAbstractAnimation::Running; }

void SheetValueMenu::flash() {
  if (BrindleMotion::reduced(_number)) return;
  if (!_flash) {
    _flash = new QVariantAnimation(this);
    _flash->setDuration(kValueFlashMs);
    _flash->setStartValue(0.0);
    _flash->setEndValue(1.0);
    connect(_flash, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      _flashAt = value.toDouble();
      _number->update();
    });
    connect(_flash, &QVariantAnimation::finished, this, [this] {
      // 1.0 is the resting value, at which the paint filter draws nothing.
      _flashAt = 1.0;
      _number->update();
    });
  }
  // Starting a running animation does nothing, so it is stopped first; a second save then begins
  // the glow again at full strength.
  _flash->stop();
  _flashAt = 0.0;
  _flash->start();
}

// Positions are global throughout, as the following events may be addressed to other widgets. A
// new press during a hold restarts the time and the origin without installing the watch twice.
void SheetValueMenu::startHold(QPointF from) {
  _holdFrom = from;
  _holdOpened = false;
  _hold->start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
  // The moves and the release go to whichever control took the press: they are followed for the whole app
  // while the press lasts.
  if (!_holding) qApp->installEventFilter(_holdWatch);
  _holding = true;
}

// Ends the press in any state and may be called repeatedly; the watch is removed only if it was
// installed.
void SheetValueMenu::stopHold() {
  _hold->stop();
  if (_holding) qApp->removeEventFilter(_holdWatch);
  _holding = false;
  _holdOpened = false;
}

void SheetValueMenu::holdReached() {
  // Checked again because the sheet may have become read-only, or the number hidden, since the
  // press began.
  if (!_holding || actions().empty() || !_number->isVisible()) {
    stopHold();
    return;
  }
  // From here on movement no longer cancels the hold, and the release is withheld from the pressed
  // control.
  _holdOpened = true;
  openMenu();
}

bool SheetValueMenu::followHold(QObject* watched, QEvent* event) {
  const auto moved = [this](QPointF at) {
    // Horizontal and vertical distance are added: with a drag distance of 10, a move by 6 and 5
    // makes 11 and counts as a drag.
    return (at - _holdFrom).manhattanLength() > QGuiApplication::styleHints()->startDragDistance();
  };
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      // Only what a touch or stylus made of itself; a real mouse does not long-press.
      if (mouse->pointingDevice() == nullptr || mouse->pointingDevice()->type() == QInputDevice::DeviceType::Mouse) {
        return false;
      }
      if (event->type() == QEvent::MouseMove) {
        if (!_holdOpened && moved(mouse->globalPosition())) stopHold();
        return false;
      }
      // A short press ends as an ordinary tap, so its release goes through.
      if (!_holdOpened) {
        stopHold();
        return false;
      }
      // The menu is open: the control that took the press is let go away from itself, so it does not tap.
      stopHold();
      auto* receiver = qobject_cast<QWidget*>(watched);
      if (receiver == nullptr) return true;
      // Far outside any control, so that a button ends its pressed state without a click.
      const QPointF away(-1e6, -1e6);
      QMouseEvent release(QEvent::MouseButtonRelease, away, receiver->mapToGlobal(away), mouse->button(),
                          mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
      // The watch was removed by `stopHold` above, so this release is not caught by it a second
      // time.
      QApplication::sendEvent(receiver, &release);
      return true;
    }
    case QEvent::TouchUpdate: {
      const auto* touch = static_cast<QTouchEvent*>(event);
      if (!_holdOpened && !touch->points().isEmpty() && moved(touch->points().front().globalPosition())) stopHold();
      return false;
    }
    case QEvent::TabletMove:
      if (!_holdOpened && moved(static_cast<QTabletEvent*>(event)->globalPosition())) stopHold();
      return false;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease:
      if (!_holdOpened) {
        stopHold();
      } else {
        // The release made of it follows at once; past that there is nothing left to let go.
        QTimer::singleShot(0, this, [this] {
          // The mouse release may have ended the hold already, or a new press begun one that has
          // not opened yet; neither is touched.
          if (_holdOpened) stopHold();
        });
      }
      return false;
    default:
      return false;
  }
}

bool SheetValueMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _number) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::TouchBegin: {
      const auto* touch = static_cast<QTouchEvent*>(event);
      // A second finger down at the start means a gesture, so only a single point begins a hold.
      if (touch->points().size() == 1 && !actions().empty()) startHold(touch->points().front().globalPosition());
      return false;  // the press itself goes on to the number
    }
    case QEvent::TabletPress:
      if (!actions().empty()) startHold(static_cast<QTabletEvent*>(event)->globalPosition());
      return false;
    case QEvent::ParentChange:
    case QEvent::Show:
      // A row made before it was placed finds the sheet's edits only now; the row menus inside hear of
      // the actions once the placing is over.
      if (!_refreshQueued) {
        _refreshQueued = true;
        QTimer::singleShot(0, this, [this] {
          _refreshQueued = false;
          refresh();
        });
      }
      return false;
    case QEvent::ContextMenu:
      // On a read-only sheet the event is left for the widgets above.
      if (actions().empty()) return false;
      event->accept();
      openMenu();
      return true;
    case QEvent::KeyPress: {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Modifiers must match exactly, so Ctrl+Shift+F10 does not count.
      const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
      const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
      if ((menuKey || shiftF10) && !actions().empty()) {
        event->accept();
        openMenu();
        return true;
      }
      return false;
    }
    case QEvent::Paint:
      // The filter runs before the number paints itself, so the glow lies beneath its content. The
      // painter ends with this block, before the number opens its own.
      if (_flashAt < 1.0) {
        QPainter painter(_number);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = kValueFlashColor;
        // Fades as the animation advances: a quarter of the way in, at 150 ms, the alpha is 0.75.
        color.setAlphaF(static_cast<float>(1.0 - _flashAt));
        QPainterPath path;
        path.addRoundedRect(QRectF(_number->rect()), 4, 4);
        painter.fillPath(path, color);
      }
      return false;
    default:
      return false;
  }
}

}  // namespace app::characters
