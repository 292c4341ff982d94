/*
 * Picks the largest unit the count reaches, divides by it and rounds the quotient.
 */
#include "vtt_app/ui/size_label.h"

#include <cmath>

namespace app {

QString sizeLabel(std::int64_t bytes) {
  constexpr std::int64_t kib = 1024;
  constexpr std::int64_t mib = kib * 1024;
  constexpr std::int64_t gib = mib * 1024;
  const char* unit = " KB";
  std::int64_t divisor = kib;
  if (bytes >= gib) {
    unit = " GB";
    divisor = gib;
  } else if (bytes >= mib) {
    unit = " MB";
    divisor = mib;
  } else if (bytes < kib) {
    // Negative counts also end here, written as they are with " bytes".
    if (bytes == 1) return QStringLiteral("1 byte");
    return QString::number(bytes) + QStringLiteral(" bytes");
  }
  const double value = static_cast<double>(bytes) / static_cast<double>(divisor);
  QString number;
  // The test reads the unrounded value: 10,239 bytes are 9.999 KB, so they keep a decimal and read
  // "10.0 KB", while 10,240 read "10 KB".
  if (value >= 10) {
    number = QString::number(static_cast<std::int64_t>(std::round(value)));
  } else if (value == std::floor(value)) {
    number = QString::number(static_cast<std::int64_t>(value));
  } else {
    // std::round takes halves away from zero; "%.1f" would round 1.25 down to 1.2.
    number = QString::number(std::round(value * 10) / 10, 'f', 1);
  }
  return number + QLatin1String(unit);
}

}  // namespace app
