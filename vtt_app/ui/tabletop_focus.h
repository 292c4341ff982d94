#pragma once
// The scope through which controls over the live table hand keyboard focus back to the table. The table
// screen marks the widget around its tool bar and table with the widget that takes the table's keys; a
// control inside (a setting field, a quick list) gives that widget the focus when it is done, so the
// table's keys work again at once.
//
//   TabletopFocus::provide(*screen, tableView);
//   if (QWidget* table = TabletopFocus::maybeOf(this)) table->setFocus(Qt::OtherFocusReason);
#include <QWidget>

namespace app {

class TabletopFocus {
 public:
  // Makes `focusTarget` the table's focus widget for everything inside `scope`; none ends it.
  static void provide(QWidget& scope, QWidget* focusTarget);
  // The focus widget of the nearest scope at or above `widget`, or none (also when it is gone).
  static QWidget* maybeOf(const QWidget* widget);
};

}  // namespace app
