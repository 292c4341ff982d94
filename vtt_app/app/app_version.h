#pragma once
// The app's version as three numbers, and the one way versions are compared: numerically, by major, then
// minor, then patch ("0.10.0" is newer than "0.9.12"). The only accepted text is three dot-separated runs
// of decimal digits: no "v", no pre-release part, no build number.
//
//   auto v = AppVersion::tryParse("0.18.0");   // AppVersion{0, 18, 0}
//   if (v && *v < AppVersion(0, 19, 0)) ...
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

#include "platform/state/provider.h"

namespace app {

class AppVersion {
 public:
  // Throws base::ArgumentError when a number is negative.
  AppVersion(std::int64_t major, std::int64_t minor, std::int64_t patch);

  // None unless the whole text is "<digits>.<digits>.<digits>" and each number fits 64 bits; leading zeros
  // are accepted ("01.2.3" is 1.2.3).
  static std::optional<AppVersion> tryParse(QStringView text);

  std::int64_t major() const { return _major; }
  std::int64_t minor() const { return _minor; }
  std::int64_t patch() const { return _patch; }

  // Negative, zero or positive.
  int compareTo(const AppVersion& other) const;
  friend auto operator<=>(const AppVersion&, const AppVersion&) = default;
  friend bool operator==(const AppVersion&, const AppVersion&) = default;

  // "1.2.3".
  QString toString() const;

 private:
  std::int64_t _major;
  std::int64_t _minor;
  std::int64_t _patch;
};

// The running version of this build ("0.18.0").
QString currentVersion();

// The running version's text, as the app's providers read it; tests override it (say with "0.18.0-test").
inline const platform::Provider<QString> currentVersionProvider{[](platform::Ref&) { return currentVersion(); }};

// The version that update checks compare with: `text` without one trailing "-test", parsed; none for a
// build whose version does not parse, which then never checks for updates.
std::optional<AppVersion> checkingVersion(QStringView text);

}  // namespace app
