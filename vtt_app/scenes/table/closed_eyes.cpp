#include "vtt_app/scenes/table/closed_eyes.h"

#include <QStringList>
#include <algorithm>

#include "vtt_app/tabletop/settings/table_settings_keys.h"

namespace app {

ClosedEyes::ClosedEyes(const QString& campaignId, TableSettings& settings, const std::optional<std::string>& userId)
    : _settings(settings), _key(key(campaignId, userId)) {
  _value.set(read());
  _settingsListening = _settings.listen([this] { recall(); });
}

QString ClosedEyes::key(const QString& campaignId, const std::optional<std::string>& userId) {
  return table_keys::closedEyes(campaignId, QString::fromStdString(userId.value_or("")));
}

ClosedEyes::Ids ClosedEyes::read() const {
  Ids ids;
  const std::optional<QString> stored = _settings[_key];
  if (!stored) return ids;
  for (const QString& piece : stored->split(u',', Qt::SkipEmptyParts)) ids.insert(piece.toStdString());
  return ids;
}

void ClosedEyes::recall() { _value.set(read()); }

ClosedEyes::Ids ClosedEyes::closedAmong(const Ids& shown) const {
  Ids closed;
  for (const std::string& id : shown) {
    if (_value.value().contains(id)) closed.insert(id);
  }
  if (closed.size() == shown.size()) return {};
  return closed;
}

bool ClosedEyes::canClose(const std::string& id, const Ids& shown) const {
  if (!shown.contains(id)) return false;
  const Ids closed = closedAmong(shown);
  if (closed.contains(id)) return false;
  return std::ranges::any_of(shown, [&](const std::string& other) { return other != id && !closed.contains(other); });
}

void ClosedEyes::set(const std::string& id, const Ids& shown, const Ids& own, bool open) {
  Ids next = closedAmong(shown);
  if (open) {
    next.erase(id);
  } else {
    next.insert(id);
  }
  // Closed eyes that are not shown now, such as a companion off the scene, stay closed.
  for (const std::string& earlier : _value.value()) {
    if (own.contains(earlier) && !shown.contains(earlier) && earlier != id) next.insert(earlier);
  }
  if (next == _value.value()) return;
  _value.set(next);
  if (next.empty()) {
    _settings.set(_key, std::nullopt);
    return;
  }
  // A set is already in text order.
  QStringList joined;
  for (const std::string& each : next) joined.push_back(QString::fromStdString(each));
  _settings.set(_key, joined.join(u','));
}

void ClosedEyes::dispose() { _settingsListening.cancel(); }

}  // namespace app
