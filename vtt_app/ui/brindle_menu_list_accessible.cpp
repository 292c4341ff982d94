/*
 * Presents the painted rows to assistive technologies as a list whose children are made on demand.
 * A factory hands Qt this interface for a rows widget. Questions by position or screen point
 * become a shown index, then an entry index, which keys the children kept.
 */
#include "vtt_app/ui/brindle_menu_list_accessible.h"

#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_menu_row_accessible.h"

namespace app {

namespace {

QAccessibleInterface* brindleMenuRowsAccessible(const QString&, QObject* object) {
  // The rows class has no meta-object of its own, so it is recognised by type.
  if (auto* rows = dynamic_cast<BrindleMenuRows*>(object)) return new BrindleMenuListAccessible(rows);
  // Null lets Qt go on to its other factories.
  return nullptr;
}

}  // namespace

void BrindleMenuListAccessible::install() {
  static const bool installed = [] {
    QAccessible::installFactory(brindleMenuRowsAccessible);
    return true;
  }();
  (void)installed;
}

// Registering a child handed it to Qt's accessibility cache, so each one is deleted there through
// its id.
BrindleMenuListAccessible::~BrindleMenuListAccessible() {
  for (const auto& [entry, id] : _children) QAccessible::deleteAccessibleInterface(id);
}

int BrindleMenuListAccessible::childCount() const { return static_cast<int>(list()->shownCount()); }

QAccessibleInterface* BrindleMenuListAccessible::child(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= list()->shownCount()) return nullptr;
  const std::size_t entry = list()->entryIndex(static_cast<std::size_t>(index));
  // Children are keyed by entry, not position, so they survive a change of filter: with entries 2
  // and 5 shown, child(1) is stored under 5.
  if (const auto it = _children.find(entry); it != _children.end()) return QAccessible::accessibleInterface(it->second);
  auto* row = new BrindleMenuRowAccessible(rows(), entry);
  _children.emplace(entry, QAccessible::registerAccessibleInterface(row));
  return row;
}

int BrindleMenuListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* row = dynamic_cast<const BrindleMenuRowAccessible*>(child);
  if (!row || !_children.contains(row->entry())) return -1;
  const std::optional<std::size_t> shown = row->shownIndex();
  return shown ? static_cast<int>(*shown) : -1;
}

QAccessibleInterface* BrindleMenuListAccessible::childAt(int x, int y) const {
  const QPoint local = rows()->viewport()->mapFromGlobal(QPoint(x, y));
  // rowAt looks only at the vertical position, so points beside or beyond the viewport are turned
  // away first.
  if (!rows()->viewport()->rect().contains(local)) return nullptr;
  const std::optional<std::size_t> index = rows()->rowAt(local);
  return index ? child(static_cast<int>(*index)) : nullptr;
}

// A highlighted row that is not an enabled item is not reported as focused.
QAccessibleInterface* BrindleMenuListAccessible::focusChild() const {
  BrindleMenuList* menu = list();
  if (!menu->hasMenuFocus() || !menu->highlight() || !menu->isEnabledItem(*menu->highlight())) return nullptr;
  return child(static_cast<int>(*menu->highlight()));
}

}  // namespace app
