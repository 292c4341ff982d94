#pragma once
// The kit's thin line between rows and under section heads: 1 high, in the divider colour, across its
// parent's width.
//
//   column->addWidget(brindleDivider());
class QWidget;

namespace app {

QWidget* brindleDivider(QWidget* parent = nullptr);

}  // namespace app
