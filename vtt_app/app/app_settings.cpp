#include "vtt_app/app/app_settings.h"

#include <QFile>
#include <QStandardPaths>
#include <algorithm>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json_read.h"
#include "base/number_text.h"
#include "vtt_app/app/whole_file.h"

namespace app {

namespace {

// The file is ours and small; anything larger is not a settings file and reads as the defaults.
constexpr qint64 maxFileBytes = 64 * 1024;

bool isOfferedScale(double scale) {
  return std::ranges::find(AppSettings::scales, scale) != std::end(AppSettings::scales);
}

bool boolOr(const base::Json& object, const char* key, bool fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

void checkScale(double scale) {
  if (!isOfferedScale(scale)) {
    throw base::ArgumentError("scale", "must be 0.9, 1.0, 1.15 or 1.3", base::formatNumber(scale));
  }
}

}  // namespace

QString reduceMotionName(ReduceMotion value) {
  switch (value) {
    case ReduceMotion::on:
      return QStringLiteral("on");
    case ReduceMotion::off:
      return QStringLiteral("off");
    case ReduceMotion::system:
      break;
  }
  return QStringLiteral("system");
}

AppSettings::AppSettings(double scale, bool startFullScreen, ReduceMotion reduceMotion, bool notifyTurn,
                         bool notifyWhisper, bool statusLine, bool animatedFog,
                         std::optional<QString> lastSettingsSection)
    : _scale(scale),
      _startFullScreen(startFullScreen),
      _reduceMotion(reduceMotion),
      _notifyTurn(notifyTurn),
      _notifyWhisper(notifyWhisper),
      _statusLine(statusLine),
      _animatedFog(animatedFog),
      _lastSettingsSection(std::move(lastSettingsSection)) {
  checkScale(scale);
}

const AppSettings& AppSettings::defaults() {
  static const AppSettings value;
  return value;
}

AppSettings AppSettings::withScale(double scale) const {
  checkScale(scale);
  return with(&AppSettings::_scale, scale);
}

AppSettings AppSettings::withStartFullScreen(bool value) const { return with(&AppSettings::_startFullScreen, value); }

AppSettings AppSettings::withReduceMotion(ReduceMotion value) const { return with(&AppSettings::_reduceMotion, value); }

AppSettings AppSettings::withNotifyTurn(bool value) const { return with(&AppSettings::_notifyTurn, value); }

AppSettings AppSettings::withNotifyWhisper(bool value) const { return with(&AppSettings::_notifyWhisper, value); }

AppSettings AppSettings::withStatusLine(bool value) const { return with(&AppSettings::_statusLine, value); }

AppSettings AppSettings::withAnimatedFog(bool value) const { return with(&AppSettings::_animatedFog, value); }

AppSettings AppSettings::withLastSettingsSection(QString section) const {
  return with(&AppSettings::_lastSettingsSection, std::optional(std::move(section)));
}

AppSettings AppSettings::fromJson(const base::Json& object) {
  AppSettings settings;
  if (!object.is_object()) return settings;
  if (auto it = object.find("scale"); it != object.end() && it->is_number()) {
    const double scale = it->get<double>();  // an integer 1 counts as 1.0
    if (isOfferedScale(scale)) settings._scale = scale;
  }
  settings._startFullScreen = boolOr(object, "startFullScreen", true);
  if (auto it = object.find("reduceMotion"); it != object.end() && it->is_string()) {
    const std::string name = it->get<std::string>();  // names match exactly: "On" is not "on"
    if (name == "on") settings._reduceMotion = ReduceMotion::on;
    if (name == "off") settings._reduceMotion = ReduceMotion::off;
  }
  settings._notifyTurn = boolOr(object, "notifyTurn", true);
  settings._notifyWhisper = boolOr(object, "notifyWhisper", true);
  settings._statusLine = boolOr(object, "statusLine", true);
  settings._animatedFog = boolOr(object, "animatedFog", true);
  if (auto it = object.find("lastSettingsSection"); it != object.end() && it->is_string()) {
    settings._lastSettingsSection = QString::fromStdString(it->get<std::string>());
  }
  return settings;
}

base::Json AppSettings::toJson() const {
  base::Json json = base::Json::object();
  json["scale"] = base::jsonNumber(_scale, "scale");
  json["startFullScreen"] = _startFullScreen;
  json["reduceMotion"] = reduceMotionName(_reduceMotion).toStdString();
  json["notifyTurn"] = _notifyTurn;
  json["notifyWhisper"] = _notifyWhisper;
  json["statusLine"] = _statusLine;
  json["animatedFog"] = _animatedFog;
  if (_lastSettingsSection) json["lastSettingsSection"] = _lastSettingsSection->toStdString();
  return json;
}

std::size_t AppSettings::hash() const {
  const std::optional<std::string> section =
      _lastSettingsSection ? std::optional(_lastSettingsSection->toStdString()) : std::nullopt;
  return base::hashValues(_scale, _startFullScreen, static_cast<int>(_reduceMotion), _notifyTurn, _notifyWhisper,
                          _statusLine, _animatedFog, section);
}

AppSettingsFile AppSettingsFile::standard() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (folder.isEmpty()) throw base::StateError("The application support folder is not available");
  return AppSettingsFile(folder + QStringLiteral("/app_settings.json"));
}

AppSettings AppSettingsFile::read() const {
  QFile file(_path);
  if (!file.exists() || file.size() > maxFileBytes || !file.open(QIODevice::ReadOnly)) return AppSettings::defaults();
  const QByteArray bytes = file.read(maxFileBytes + 1);
  if (bytes.size() > maxFileBytes) return AppSettings::defaults();
  const base::Json json = base::Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return AppSettings::defaults();
  return AppSettings::fromJson(json);
}

void AppSettingsFile::tryWrite(const AppSettings& settings) const {
  if (const std::optional<QString> problem = saveWholeFile(_path, QByteArray::fromStdString(settings.toJson().dump()))) {
    throw base::StateError("Could not write the settings file: " + problem->toStdString());
  }
}

std::optional<QString> AppSettingsFile::write(const AppSettings& settings) const {
  try {
    tryWrite(settings);
    return std::nullopt;
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
}

}  // namespace app
