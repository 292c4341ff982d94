#pragma once
// The one client of the service's pack resource: lists the user's packs, reads one (also as it would land
// in a campaign), uploads a pack file with its SHA-256 to a signed address, saves a copy of a pack to a
// file, starts the long pack work (checking an upload, export, import, campaign creation) as service jobs
// and reads a job. It keeps nothing between calls.
//
//   const PackRepository packs(api, http);
//   const PackUpload upload = co_await packs.declare(file, "Sunken Keep");
//   co_await packs.send(upload, file, [](qint64 sent) { ... });
//   const PackJob job = co_await packs.complete(upload.pack.id);
//
// A pack is never held in memory: the digest and the upload read the file as a stream, and a copy is
// written to disk as it arrives, under a temporary name in the chosen folder that replaces the chosen path
// only once the copy is whole, so a failed copy loses nothing that was there. Ids are percent-encoded into
// paths. The two file transfers go to signed addresses only over https (or http to a loopback host), with
// exactly the service's headers, no authentication and no redirect followed; their failures are their own
// (an `ApiProblem` of their status, or `TransferUnreachable`), never `ApiUnreachable`.
#include <qcoro/qcorotask.h>

#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "vtt_app/packs/pack_records.h"

namespace app {

class ApiClient;

// What an import brings in; every part defaults to empty, and "again" is sent only when given.
struct PackImportChoices {
  QStringList scenes;
  QStringList extras;
  std::map<QString, ConflictChoice> conflicts;
  std::optional<QString> again;  // the importId of the edition this import updates
  QStringList take;
};

class PackRepository {
 public:
  // Bytes handed on (or written) so far.
  using SendProgress = std::function<void(qint64 sent)>;
  // Bytes written so far and the copy's length, -1 when the answer does not give it.
  using SaveProgress = std::function<void(qint64 written, qint64 total)>;

  PackRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<QNetworkAccessManager> http);

  QCoro::Task<std::vector<PackSummary>> list() const;
  QCoro::Task<PackSummary> pack(QString packId) const;
  QCoro::Task<PackSummary> packInto(QString packId, QString campaignId) const;
  // Works out the file's SHA-256 (in a worker) and size, then declares the upload.
  QCoro::Task<PackUpload> declare(QString file, QString name) const;
  QCoro::Task<> send(PackUpload upload, QString file, SendProgress onProgress = {}) const;
  QCoro::Task<PackJob> complete(QString packId) const;
  QCoro::Task<PackJob> job(QString jobId) const;
  QCoro::Task<> saveTo(QString packId, QString path, SaveProgress onProgress = {}) const;
  QCoro::Task<PackJob> exportPack(QString campaignId, QString name, QStringList sceneIds) const;
  QCoro::Task<PackJob> importInto(QString campaignId, QString packId, PackImportChoices choices = {}) const;
  QCoro::Task<PackJob> createCampaign(QString packId, QString name) const;
  QCoro::Task<> remove(QString packId) const;

  // The import body, keys in order: "packId", "scenes", "extras", "conflicts", "again" when given, "take".
  static base::Json importBody(const QString& packId, const PackImportChoices& choices);
  // The file's SHA-256 as 64 lower-case hexadecimal digits, read as a stream.
  static QString sha256OfPackFile(const QString& file);

 private:
  std::shared_ptr<ApiClient> _api;
  std::shared_ptr<QNetworkAccessManager> _http;
};

}  // namespace app
