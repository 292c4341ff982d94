#include "vtt_app/diagnostics/debug_console.h"

#include <cstdio>

namespace app {

void printToDebugConsole(const QString& line) noexcept {
  try {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
  } catch (...) {
    // Nothing is left to tell.
  }
}

}  // namespace app
