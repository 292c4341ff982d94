#pragma once
// The one Qt application of the benchmark binary, made on first use: a QApplication, since widget
// benchmarks need one and the painting ones are served by it as well; offscreen unless QT_QPA_PLATFORM says.
#include <QApplication>
#include <memory>

inline void ensureBenchApplication() {
  static std::unique_ptr<QApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "brindle_bench";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
  }();
}
