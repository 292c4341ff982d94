#pragma once
// One shown entry of a menu list for assistive technologies: an item is a button (selected when checked),
// a heading static text, a divider a separator. It names its entry by its index into all the entries, so a
// change of the filter leaves it pointing at the same entry (and invalid while that one is filtered out).
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <optional>

#include "vtt_app/ui/brindle_menu_rows.h"

namespace app {

class BrindleMenuList;

class BrindleMenuRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  BrindleMenuRowAccessible(BrindleMenuRows* rows, std::size_t entry) : _rows(rows), _entry(entry) {}

  bool isValid() const override { return shownIndex().has_value(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text kind) const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  QRect rect() const override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  QStringList actionNames() const override;
  void doAction(const QString& name) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  std::size_t entry() const { return _entry; }
  // Where the entry stands among the shown ones; none once it is filtered out or the list is gone.
  std::optional<std::size_t> shownIndex() const;

 private:
  BrindleMenuList* list() const { return _rows->list(); }

  QPointer<BrindleMenuRows> _rows;
  std::size_t _entry;
};

}  // namespace app
