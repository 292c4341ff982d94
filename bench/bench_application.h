#pragma once
// The one Qt application of the benchmark binary, made on first use: a QApplication, since widget
// benchmarks need one and the painting ones are served by it as well; offscreen unless QT_QPA_PLATFORM says.
// It is never destroyed: destroyed among the exit handlers, after Qt's own statics, it crashed the binary
// on its way out once a widget benchmark had registered the app's fonts.
#include <QApplication>
#include <algorithm>
#include <cstddef>
#include <vector>

#include "vtt_app/ui/theme.h"

inline void ensureBenchApplication() {
  [[maybe_unused]] static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "brindle_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
}

// The application dressed in the app's theme (palette, fonts and style, whose scroll bars are a thin thumb
// alone), as widget benchmarks draw what the app shows; given once, before the first widget is made.
inline void ensureThemedBenchApplication() {
  ensureBenchApplication();
  [[maybe_unused]] static const bool themed = [] {
    app::applyAppTheme(*qApp);
    return true;
  }();
}

// The value at fraction `p` of the sorted samples (the lower rank; 0 without samples).
inline double benchPercentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}
