#pragma once
// For Pack screens that make long lists of rows a step at a time (each on the loop's next pass,
// vtt_app/ui/next_pass.h): the height a row or a step of rows takes at a width.
#include <QWidget>

namespace app {

// A widget's height at `width`: its height for the width, else its hint's.
int packHeightAt(const QWidget& widget, int width);

}  // namespace app
