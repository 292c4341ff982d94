/*
 * Turns version text into three checked numbers and back again. Parsing cuts the text at its first
 * two dots and gives each piece to one digit reader, so a single stray character makes the whole
 * text fail without a throw. The constructor has its own check and throws on a negative number.
 * Update checks use the same parser after dropping a suffix.
 */
#include "vtt_app/app/app_version.h"

#include <limits>

#include "base/errors.h"

namespace app {

namespace {

// A run of ASCII digits as a 64-bit number; none when empty, not all digits, or too large.
std::optional<std::int64_t> readNumber(QStringView digits) {
  if (digits.isEmpty()) return std::nullopt;
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (const QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int digit = c.unicode() - '0';
    // Tested before multiplying, because signed overflow is undefined. With value
    // 922337203685477580, digit 7 gives (max - 7) / 10 = 922337203685477580 and passes; digit 8
    // gives 922337203685477579 and is refused.
    if (value > (max - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

AppVersion::AppVersion(std::int64_t major, std::int64_t minor, std::int64_t patch)
    : _major(major), _minor(minor), _patch(patch) {
  if (major < 0) throw base::ArgumentError("major", "must be >= 0", std::to_string(major));
  if (minor < 0) throw base::ArgumentError("minor", "must be >= 0", std::to_string(minor));
  if (patch < 0) throw base::ArgumentError("patch", "must be >= 0", std::to_string(patch));
}

std::optional<AppVersion> AppVersion::tryParse(QStringView text) {
  const qsizetype first = text.indexOf(QLatin1Char('.'));
  if (first < 0) return std::nullopt;
  const qsizetype second = text.indexOf(QLatin1Char('.'), first + 1);
  if (second < 0) return std::nullopt;
  const auto major = readNumber(text.first(first));
  // For "1..3", first is 1 and second is 2, so this piece has length 0 and readNumber refuses it.
  const auto minor = readNumber(text.sliced(first + 1, second - first - 1));
  const auto patch = readNumber(text.sliced(second + 1));  // a third "." is not a digit
  if (!major || !minor || !patch) return std::nullopt;
  return AppVersion(*major, *minor, *patch);
}

int AppVersion::compareTo(const AppVersion& other) const {
  const auto order = *this <=> other;
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

QString AppVersion::toString() const {
  return QString::number(_major) + QLatin1Char('.') + QString::number(_minor) + QLatin1Char('.') +
         QString::number(_patch);
}

QString currentVersion() { return QStringLiteral("0.18.0"); }

std::optional<AppVersion> checkingVersion(QStringView text) {
  // 5 is the length of "-test".
  if (text.endsWith(QLatin1String("-test"))) text.chop(5);
  return AppVersion::tryParse(text);
}

}  // namespace app
