/*
 * Answers accessibility queries about one menu entry by looking it up in the list at each call, so
 * no answer is kept here. shownIndex is the gate: it checks that the rows still exist and that the
 * filter shows the entry, and the list is asked for more only after that. Actions go back to the
 * list's own picking.
 */
#include "vtt_app/ui/brindle_menu_row_accessible.h"

#include <QWidget>
#include <QWindow>

#include "vtt_app/ui/brindle_menu_list.h"

namespace app {

QWindow* BrindleMenuRowAccessible::window() const { return _rows ? _rows->window()->windowHandle() : nullptr; }

QAccessibleInterface* BrindleMenuRowAccessible::parent() const {
  return _rows ? QAccessible::queryAccessibleInterface(_rows.data()) : nullptr;
}

QString BrindleMenuRowAccessible::text(QAccessible::Text kind) const {
  if (kind != QAccessible::Name || !isValid()) return {};
  const BrindleMenuEntry& entry = list()->entries()[_entry];
  if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) return item->label;
  if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry)) return heading->label;
  return {};
}

QAccessible::Role BrindleMenuRowAccessible::role() const {
  if (!isValid()) return QAccessible::NoRole;
  const BrindleMenuEntry& entry = list()->entries()[_entry];
  if (brindleMenuItemOf(entry)) return QAccessible::Button;
  if (std::holds_alternative<BrindleMenuHeading>(entry)) return QAccessible::Heading;
  return QAccessible::Separator;
}

QAccessible::State BrindleMenuRowAccessible::state() const {
  QAccessible::State state;
  const std::optional<std::size_t> shown = shownIndex();
  if (!shown) {
    state.invalid = true;
    return state;
  }
  BrindleMenuList* menu = list();
  const QRect row = _rows->rowRect(*shown);
  // rowRect is in viewport coordinates, so a row scrolled out misses this rectangle. It stays
  // valid and is only marked as out of sight.
  if (!QRect(QPoint(0, 0), _rows->viewport()->size()).intersects(row)) {
    state.invisible = true;
    state.offscreen = true;
  }
  const BrindleMenuItem* item = brindleMenuItemOf(menu->entries()[_entry]);
  if (!item) return state;
  state.disabled = !item->enabled;
  state.focusable = item->enabled;
  // shown holds a value here, so an absent highlight cannot match it.
  const bool highlighted = menu->highlight() == shown && item->enabled;
  state.focused = highlighted && menu->hasMenuFocus();
  state.hotTracked = highlighted && menu->highlightKind() == BrindleMenuHighlight::pointer;
  state.selectable = menu->hasCheckColumn();
  state.selected = item->checked.value_or(false) || menu->holds(item->value);
  return state;
}

QRect BrindleMenuRowAccessible::rect() const {
  const std::optional<std::size_t> shown = shownIndex();
  if (!shown) return {};
  const QRect row = _rows->rowRect(*shown);
  return QRect(_rows->viewport()->mapToGlobal(row.topLeft()), row.size());
}

void* BrindleMenuRowAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast moves the pointer to the action base before it becomes void*; a plain this would hand
  // Qt the wrong address.
  return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList BrindleMenuRowAccessible::actionNames() const {
  const std::optional<std::size_t> shown = shownIndex();
  if (!shown || !list()->isEnabledItem(*shown)) return {};
  return {pressAction()};
}

void BrindleMenuRowAccessible::doAction(const QString& name) {
  // The filter may have changed since the action names were read, so the place is looked up again.
  // pickShown itself passes over disabled items.
  const std::optional<std::size_t> shown = shownIndex();
  if (name != pressAction() || !shown) return;
  list()->pickShown(*shown);
}

std::optional<std::size_t> BrindleMenuRowAccessible::shownIndex() const {
  // The guarded pointer turns null once the rows are destroyed, and list() would dereference it.
  if (!_rows) return std::nullopt;
  return list()->shownIndexOf(_entry);
}

}  // namespace app
