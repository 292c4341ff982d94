#pragma once
// The GM's preparation record of each scene, kept on this computer in "prep_guide.json" in the application
// support folder: one JSON object from campaign id to an object from scene id to a record.
//
//   auto store = container.read(prepGuideStoreProvider);
//   std::map<QString, PrepRecord> records = co_await store->read(campaignId);
//   records[sceneId] = records[sceneId].copyWith({.closed = true});
//   platform::detach(store->write(campaignId, records, sceneIds), "Saving the prep guide", {});
//
// The file is read whole and rewritten whole in place; writes run one after another in the order asked and
// a read waits for the writes asked for before it. Nothing fails: a missing, unreadable or broken file reads
// as no records (and a write over a broken one starts afresh), and a failed write leaves the file as it was.
// Scene ids are only compared, never used as paths.
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/book/support_file.h"

namespace app {

enum class PrepDiscovery { vision, fog, everything };

// "vision", "fog" or "everything".
QString prepDiscoveryName(PrepDiscovery discovery);
// The discovery whose name is exactly `name`; none for any other text.
std::optional<PrepDiscovery> prepDiscoveryNamed(const QString& name);

class PrepRecord {
 public:
  // The fields `copyWith` changes; those left unset keep their values. A discovery cannot be cleared.
  struct Changes {
    std::optional<bool> closed = std::nullopt;
    std::optional<bool> done = std::nullopt;
    std::optional<bool> gridConfirmed = std::nullopt;
    std::optional<bool> lightConfirmed = std::nullopt;
    std::optional<PrepDiscovery> discovery = std::nullopt;
    std::optional<bool> viewedAsPlayer = std::nullopt;
  };

  // Every flag false and no discovery.
  static const PrepRecord& defaults();

  PrepRecord() = default;
  PrepRecord(bool closed, bool done, bool gridConfirmed, bool lightConfirmed, std::optional<PrepDiscovery> discovery,
             bool viewedAsPlayer);

  // A flag is true only when its value is the literal true; "discovery" only when it is a discovery's exact
  // name. Anything else reads as the default.
  static PrepRecord fromJson(const base::Json& json);
  // The keys in the file's order; "discovery" only when set.
  base::Json toJson() const;

  PrepRecord copyWith(const Changes& changes) const;

  bool closed() const { return _closed; }
  bool done() const { return _done; }
  bool gridConfirmed() const { return _gridConfirmed; }
  bool lightConfirmed() const { return _lightConfirmed; }
  std::optional<PrepDiscovery> discovery() const { return _discovery; }
  bool viewedAsPlayer() const { return _viewedAsPlayer; }

  bool operator==(const PrepRecord&) const = default;

 private:
  bool _closed = false;
  bool _done = false;
  bool _gridConfirmed = false;
  bool _lightConfirmed = false;
  std::optional<PrepDiscovery> _discovery;
  bool _viewedAsPlayer = false;
};

std::size_t qHash(const PrepRecord& record, std::size_t seed = 0);

class PrepGuideStore {
 public:
  virtual ~PrepGuideStore() = default;
  // The campaign's records by scene id, once every write asked for before has run; empty when the file or
  // the campaign's entry is missing or broken. Entries that are not objects are skipped.
  virtual QCoro::Task<std::map<QString, PrepRecord>> read(QString campaignId) = 0;
  // Replaces the campaign's entry whole with `records`, keeping the other campaigns; with `knownSceneIds`,
  // the records of scenes outside it (deleted scenes) are dropped.
  virtual QCoro::Task<> write(QString campaignId, std::map<QString, PrepRecord> records,
                              std::optional<std::set<QString>> knownSceneIds) = 0;
};

class FilePrepGuideStore final : public PrepGuideStore {
 public:
  static inline const QString fileName = QStringLiteral("prep_guide.json");

  explicit FilePrepGuideStore(SupportJsonFile::Folder folder = &SupportJsonFile::supportFolder);

  QCoro::Task<std::map<QString, PrepRecord>> read(QString campaignId) override;
  QCoro::Task<> write(QString campaignId, std::map<QString, PrepRecord> records,
                      std::optional<std::set<QString>> knownSceneIds) override;

 private:
  SupportJsonFile _file;
};

// One store for the whole app.
inline const platform::Provider<std::shared_ptr<PrepGuideStore>> prepGuideStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<PrepGuideStore> { return std::make_shared<FilePrepGuideStore>(); }};

}  // namespace app
