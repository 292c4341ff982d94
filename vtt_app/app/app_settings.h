#pragma once
// The user's app-wide settings and the file that keeps them, "app_settings.json" in the application
// support folder. Reading never fails: a missing or broken file gives the defaults, and each key falls back
// to its own default on its own. Writing replaces the whole file through a temporary file, so a failed
// write leaves the previous settings readable.
#include <QString>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/json.h"

namespace app {

enum class ReduceMotion { system, on, off };

QString reduceMotionName(ReduceMotion value);

class AppSettings {
 public:
  // The interface scales the settings page offers; any other value is refused.
  static constexpr double scales[] = {0.9, 1.0, 1.15, 1.3};

  AppSettings() = default;  // the defaults: scale 1.0, everything on, motion as the system says
  AppSettings(double scale, bool startFullScreen, ReduceMotion reduceMotion, bool notifyTurn, bool notifyWhisper,
              bool statusLine, bool animatedFog, std::optional<QString> lastSettingsSection);

  static const AppSettings& defaults();

  double scale() const { return _scale; }
  bool startFullScreen() const { return _startFullScreen; }
  ReduceMotion reduceMotion() const { return _reduceMotion; }
  bool notifyTurn() const { return _notifyTurn; }
  bool notifyWhisper() const { return _notifyWhisper; }
  bool statusLine() const { return _statusLine; }
  bool animatedFog() const { return _animatedFog; }
  const std::optional<QString>& lastSettingsSection() const { return _lastSettingsSection; }

  AppSettings withScale(double scale) const;
  AppSettings withStartFullScreen(bool value) const;
  AppSettings withReduceMotion(ReduceMotion value) const;
  AppSettings withNotifyTurn(bool value) const;
  AppSettings withNotifyWhisper(bool value) const;
  AppSettings withStatusLine(bool value) const;
  AppSettings withAnimatedFog(bool value) const;
  // A section once set is never cleared through a copy.
  AppSettings withLastSettingsSection(QString section) const;

  // Takes every key on its own; a missing, ill-typed or unknown value falls back to that key's default.
  static AppSettings fromJson(const base::Json& object);
  // The file's keys in their documented order; "lastSettingsSection" only when set.
  base::Json toJson() const;

  std::size_t hash() const;
  friend bool operator==(const AppSettings&, const AppSettings&) = default;

 private:
  template <class T>
  AppSettings with(T AppSettings::*field, T value) const {
    AppSettings copy = *this;
    copy.*field = std::move(value);
    return copy;
  }

  double _scale = 1.0;
  bool _startFullScreen = true;
  ReduceMotion _reduceMotion = ReduceMotion::system;
  bool _notifyTurn = true;
  bool _notifyWhisper = true;
  bool _statusLine = true;
  bool _animatedFog = true;
  std::optional<QString> _lastSettingsSection;
};

// One settings file. `read` and `write` are quick and synchronous; the settings notifier runs writes one
// after another off the UI thread.
class AppSettingsFile {
 public:
  explicit AppSettingsFile(QString path) : _path(std::move(path)) {}

  // "app_settings.json" in the application support folder. Touches no disk; throws base::StateError when
  // the platform gives no support folder.
  static AppSettingsFile standard();

  const QString& path() const { return _path; }

  // The stored settings, or the defaults when the file is missing, unreadable, not JSON or not an object.
  AppSettings read() const;

  // Makes the settings the file's whole content. Throws base::StateError naming the failure (never the
  // path, which holds the user's name); the file keeps its previous content then. Callers that must not
  // fail use `write`.
  void tryWrite(const AppSettings& settings) const;
  // `tryWrite` with the failure swallowed: returns its message, or none on success.
  std::optional<QString> write(const AppSettings& settings) const;

 private:
  QString _path;
};

}  // namespace app

template <>
struct std::hash<app::AppSettings> {
  std::size_t operator()(const app::AppSettings& settings) const { return settings.hash(); }
};
