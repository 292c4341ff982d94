#pragma once
// The kit's thin line between rows, under section heads and between panes, in the theme's divider look:
// across its parent's width (or down its height when vertical).
//
//   column->addWidget(brindleDivider());
//   row->addWidget(brindleDivider(nullptr, Qt::Vertical));
#include <Qt>

class QWidget;

namespace app {

QWidget* brindleDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

}  // namespace app
