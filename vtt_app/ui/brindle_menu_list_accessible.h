#pragma once
// The painted rows of a menu list as one list for assistive technologies, with a child per shown entry. The
// children are made when first asked for and kept until the list goes, so a menu of thousands of items
// costs nothing until a reader walks it.
#include <QAccessible>
#include <QAccessibleWidget>
#include <unordered_map>

#include "vtt_app/ui/brindle_menu_rows.h"

namespace app {

class BrindleMenuList;

class BrindleMenuListAccessible : public QAccessibleWidget {
 public:
  explicit BrindleMenuListAccessible(BrindleMenuRows* rows) : QAccessibleWidget(rows, QAccessible::List) {}
  ~BrindleMenuListAccessible() override;

  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;

  // Makes the menu rows known to Qt's accessibility, once.
  static void install();

 private:
  BrindleMenuRows* rows() const { return static_cast<BrindleMenuRows*>(widget()); }
  BrindleMenuList* list() const { return rows()->list(); }

  mutable std::unordered_map<std::size_t, QAccessible::Id> _children;
};

}  // namespace app
