/*
 * Turns preparation records into JSON and back, and keeps them by campaign in one file through
 * SupportJsonFile. A read walks from the file's root to the campaign's object and on to each
 * scene's record, and yields an empty map where that path breaks off. A write builds the
 * campaign's new entry first and then hands over an edit that puts it into whatever the file holds
 * when the edit runs. Records have no setters, so a change is a new record made by `copyWith`.
 */
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"

#include <QHashFunctions>
#include <string>

namespace app {

QString prepDiscoveryName(PrepDiscovery discovery) {
  switch (discovery) {
    case PrepDiscovery::vision:
      return QStringLiteral("vision");
    case PrepDiscovery::fog:
      return QStringLiteral("fog");
    case PrepDiscovery::everything:
      return QStringLiteral("everything");
  }
  return QString();
}

// Searches through prepDiscoveryName, so both directions share one spelling. A new enumerator has
// to join this list as well as the switch, or its saved name reads back as none. Case counts:
// "fog" is found, "FOG" is not.
std::optional<PrepDiscovery> prepDiscoveryNamed(const QString& name) {
  for (PrepDiscovery discovery : {PrepDiscovery::vision, PrepDiscovery::fog, PrepDiscovery::everything}) {
    if (prepDiscoveryName(discovery) == name) return discovery;
  }
  return std::nullopt;
}

PrepRecord::PrepRecord(bool closed, bool done, bool gridConfirmed, bool lightConfirmed,
                       std::optional<PrepDiscovery> discovery, bool viewedAsPlayer)
    : _closed(closed),
      _done(done),
      _gridConfirmed(gridConfirmed),
      _lightConfirmed(lightConfirmed),
      _discovery(discovery),
      _viewedAsPlayer(viewedAsPlayer) {}

const PrepRecord& PrepRecord::defaults() {
  static const PrepRecord record;
  return record;
}

PrepRecord PrepRecord::fromJson(const base::Json& json) {
  if (!json.is_object()) return PrepRecord();
  // The type is tested before the conversion, so 1 or "true" gives false and never reaches
  // `get<bool>`.
  const auto flag = [&json](const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_boolean() && found->get<bool>();
  };
  std::optional<PrepDiscovery> discovery;
  const auto named = json.find("discovery");
  if (named != json.end() && named->is_string()) {
    discovery = prepDiscoveryNamed(QString::fromStdString(named->get<std::string>()));
  }
  return PrepRecord(flag("closed"), flag("done"), flag("gridConfirmed"), flag("lightConfirmed"), discovery,
                    flag("viewedAsPlayer"));
}

base::Json PrepRecord::toJson() const {
  base::Json json = base::Json::object();
  json["closed"] = _closed;
  json["done"] = _done;
  json["gridConfirmed"] = _gridConfirmed;
  json["lightConfirmed"] = _lightConfirmed;
  if (_discovery) json["discovery"] = prepDiscoveryName(*_discovery).toStdString();
  json["viewedAsPlayer"] = _viewedAsPlayer;
  return json;
}

// An unset field in `changes` means "keep", so std::nullopt for the discovery leaves the old one
// in place.
PrepRecord PrepRecord::copyWith(const Changes& changes) const {
  return PrepRecord(changes.closed.value_or(_closed), changes.done.value_or(_done),
                    changes.gridConfirmed.value_or(_gridConfirmed), changes.lightConfirmed.value_or(_lightConfirmed),
                    changes.discovery ? changes.discovery : _discovery,
                    changes.viewedAsPlayer.value_or(_viewedAsPlayer));
}

std::size_t qHash(const PrepRecord& record, std::size_t seed) {
  // The enumerators run from 0 to 2, so -1 keeps "no discovery" apart from vision, which is 0.
  const int discovery = record.discovery() ? static_cast<int>(*record.discovery()) : -1;
  return qHashMulti(seed, record.closed(), record.done(), record.gridConfirmed(), record.lightConfirmed(), discovery,
                    record.viewedAsPlayer());
}

FilePrepGuideStore::FilePrepGuideStore(SupportJsonFile::Folder folder) : _file(fileName, std::move(folder)) {}

QCoro::Task<std::map<QString, PrepRecord>> FilePrepGuideStore::read(QString campaignId) {
  QCoro::Task<std::optional<base::Json>> reading = _file.read();
  const std::optional<base::Json> json = co_await std::move(reading);
  std::map<QString, PrepRecord> records;
  if (!json || !json->is_object()) co_return records;
  const auto campaign = json->find(campaignId.toStdString());
  if (campaign == json->end() || !campaign->is_object()) co_return records;
  for (auto entry = campaign->begin(); entry != campaign->end(); ++entry) {
    if (!entry->is_object()) continue;
    records.insert_or_assign(QString::fromStdString(entry.key()), PrepRecord::fromJson(*entry));
  }
  co_return records;
}

QCoro::Task<> FilePrepGuideStore::write(QString campaignId, std::map<QString, PrepRecord> records,
                                        std::optional<std::set<QString>> knownSceneIds) {
  base::Json entry = base::Json::object();
  for (const auto& [sceneId, record] : records) {
    // Without a set every record stays. An empty set is different: it drops them all and leaves
    // the campaign an empty object.
    if (knownSceneIds && !knownSceneIds->contains(sceneId)) continue;
    entry[sceneId.toStdString()] = record.toJson();
  }
  const std::string key = campaignId.toStdString();
  // Other campaigns survive because the edit starts from the file's content and replaces one key.
  // The entry is moved out when the edit runs, so one edit serves one run.
  SupportJsonFile::Edit edit =
      [key, entry = std::move(entry)](std::optional<base::Json> json) mutable -> std::optional<base::Json> {
    base::Json content = json && json->is_object() ? std::move(*json) : base::Json::object();
    content[key] = std::move(entry);
    return content;
  };
  QCoro::Task<> changing = _file.change(std::move(edit));
  co_await std::move(changing);
}

}  // namespace app
