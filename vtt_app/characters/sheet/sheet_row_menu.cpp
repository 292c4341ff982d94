/*
 * Wraps a row and gives it a context menu, opened by the mouse or the keyboard. `choices` works
 * out the entries anew from the row's ref, its share callback and the actions found around the
 * widget, both to tell whether there is a menu and to fill it. `openMenu` keeps one such list in
 * `_open`, and a selected entry comes back as a position in that list. `refresh` keeps the
 * widget's name, its menu policy and an open menu in step with the choices.
 */
#include "vtt_app/characters/sheet/sheet_row_menu.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_anchor.h"

namespace app::characters {

SheetRowMenu::SheetRowMenu(std::optional<SheetRowRef> ref, std::function<void()> share, QWidget* row,
                           QWidget* parent)
    : QWidget(parent), _ref(std::move(ref)), _share(std::move(share)), _row(row) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(_row);
  _anchor = new BrindleMenuAnchor(this, {});
  _anchor->setItemHeight(32);
  _anchor->setMatchAnchorWidth(false);
  _anchor->setOnSelected([this](const QVariant& value) {
    const int at = value.toInt();
    if (at < 0 || at >= static_cast<int>(_open.size())) return;
    // Copied out of `_open` first, since what it runs may open the menu again or remove this row,
    // either of which would destroy the function during its own call.
    const std::function<void()> run = _open[static_cast<std::size_t>(at)].run;
    if (run) run();
  });
  new SheetScopeWatch(
      this, [this] { return std::vector<SheetScope*>{SheetRowActions::of(this), SheetValueActions::of(this)}; },
      [this] { refresh(); });
  refresh();
}

std::vector<SheetRowMenu::Choice> SheetRowMenu::choices() const {
  std::vector<Choice> own;
  const SheetRowActions* actions = SheetRowActions::of(this);
  if (_ref && actions && actions->callbacks().edits(*_ref)) {
    // The ref and the callback are copied into the entry, so it still works if the actions object
    // changes while the menu is open.
    own.push_back({{.label = QStringLiteral("Edit…"), .icon = icons::edit, .key = QStringLiteral("sheet-row-menu-edit")},
                   [ref = *_ref, edit = actions->callbacks().edit] {
                     if (edit) edit(ref);
                   }});
  }
  if (_share) {
    own.push_back(
        {{.label = QStringLiteral("Share in chat"), .icon = icons::share, .key = QStringLiteral("sheet-row-menu-share")},
         _share});
  }
  if (_ref && _ref->removable() && actions && actions->callbacks().remove) {
    own.push_back({{.label = QStringLiteral("Remove"), .icon = icons::trash, .key = QStringLiteral("sheet-row-menu-remove")},
                   [ref = *_ref, remove = actions->callbacks().remove] {
                     if (remove) remove(ref);
                   }});
  }
  // The value actions alone never make a menu: they are added only to a row that has an entry of
  // its own.
  if (own.empty()) return {};
  std::vector<Choice> all;
  if (const SheetValueActions* values = SheetValueActions::of(this)) {
    for (const SheetValueAction& action : values->actions()) {
      all.push_back({{.label = action.label, .icon = action.icon, .key = action.key}, action.run});
    }
  }
  all.insert(all.end(), own.begin(), own.end());
  // Numbered only after joining, so each value is the final position: with two value actions
  // before Edit and Remove, Edit gets 2 and Remove 3.
  for (std::size_t i = 0; i < all.size(); ++i) all[i].item.value = static_cast<int>(i);
  return all;
}

std::vector<BrindleMenuItem> SheetRowMenu::entries() const {
  std::vector<BrindleMenuItem> items;
  for (const Choice& choice : choices()) items.push_back(choice.item);
  return items;
}

bool SheetRowMenu::hasMenu() const { return !choices().empty(); }

void SheetRowMenu::refresh() {
  const bool menu = hasMenu();
  // A row that can only be shared and has no ref still has a menu, but no name.
  setObjectName(menu && _ref ? QStringLiteral("sheet-row-menu-") + _ref->id() : QString());
  // With `NoContextMenu` Qt leaves the request to the parent widget, so a row without choices does
  // not swallow it.
  setContextMenuPolicy(menu ? Qt::DefaultContextMenu : Qt::NoContextMenu);
  // Closes only when no choice is left. If the choices merely change, the open menu keeps matching
  // `_open`, which is replaced only on the next opening.
  if (!menu && _anchor->isOpen()) _anchor->close();
}

void SheetRowMenu::openMenu() {
  _open = choices();
  if (_open.empty()) return;
  std::vector<BrindleMenuEntry> entries;
  for (const Choice& choice : _open) entries.emplace_back(choice.item);
  _anchor->setEntries(std::move(entries));
  _anchor->open();
}

void SheetRowMenu::contextMenuEvent(QContextMenuEvent* event) {
  if (!hasMenu()) {
    event->ignore();
    return;
  }
  event->accept();
  openMenu();
}

void SheetRowMenu::keyPressEvent(QKeyEvent* event) {
  const bool menuKey = event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier;
  const bool shiftF10 = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
  // Without choices the key goes on to `QWidget`, which ignores it, so a parent can still act on
  // it.
  if ((menuKey || shiftF10) && hasMenu()) {
    event->accept();
    openMenu();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace app::characters
