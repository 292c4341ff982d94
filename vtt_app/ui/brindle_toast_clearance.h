#pragma once
// Bars the toasts keep clear of: while `bar` is shown, the toasts of its overlay stand above it wherever it
// lies under them (a bar along the bottom of a view, such as the table's door bar), so that neither covers
// the other. The toasts move again as the bar shows, hides, moves or changes size; a deleted bar is
// forgotten.
//
//   keepToastsClearOf(hud);

class QWidget;

namespace app {

void keepToastsClearOf(QWidget* bar);

}  // namespace app
