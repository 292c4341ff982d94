/*
 * Makes the service's pack calls and moves pack files to and from addresses the service hands out.
 * JSON goes through ApiClient and comes back as the records of pack_records.h, while file bytes go
 * through the network manager. An upload starts with `declare`, whose PackUpload feeds `send`;
 * `complete` then takes the pack's id and returns a job, which `job` can read again. `saveTo`
 * first asks for an address and then fetches the file from it. Most methods only build a path and
 * body and hand over to a free coroutine that owns its arguments.
 */
#include "vtt_app/packs/pack_repository.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <stdexcept>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/http_transfer.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

const QString packsPath = QStringLiteral("api/packs");
constexpr qint64 saveReadBuffer = 1024 * 1024;

QString packPath(const QString& packId) { return packsPath + QLatin1Char('/') + pathSegment(packId); }

// The tail is appended as it stands, without going through pathSegment, so it should be a fixed
// word such as "pack-export".
QString campaignPackPath(const QString& campaignId, const char* tail) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QLatin1Char('/') + QLatin1String(tail);
}

base::Json packStrings(const QStringList& texts) {
  // Starting from array() matters for an empty list: it is sent as [], where a default-made value
  // would be null.
  base::Json list = base::Json::array();
  for (const QString& text : texts) list.push_back(text.toStdString());
  return list;
}

// Names the file without its folders. Being noreturn, it can end a branch without a return after
// it.
[[noreturn]] void throwPackFileError(const QString& what, const QString& file, const QString& reason) {
  throw std::runtime_error((what + QLatin1Char(' ') + QFileInfo(file).fileName() + ": " + reason).toStdString());
}

// Qt's error text names the address, and so its signature: only the error's name goes out.
QString packTransferError(QNetworkReply::NetworkError error) {
  // A refused connection gives "ConnectionRefusedError"; a value without a name in the enum yields
  // a null key and goes out as its number.
  const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(error));
}

// Both directions call this before making a request. The error carries the scheme alone, so the
// rest of the address stays out of it.
void requireTransferAddress(const QUrl& url) {
  if (!AssetUploader::isTransferAddress(url)) {
    throw base::ArgumentError("transfer address", "is not allowed", url.scheme().toStdString());
  }
}

// The upload's body: the file read chunk by chunk as Qt asks for it, telling how far it got. Random access,
// so Qt can rewind it to send again, and the count follows the file's position.
class PackUploadBody final : public QIODevice {
 public:
  PackUploadBody(const QString& file, PackRepository::SendProgress onProgress)
      : _file(file), _onProgress(std::move(onProgress)) {}

  bool openFile() {
    // Two devices have to be opened: the file, and this object itself, which Qt reads through. If
    // the file fails, this one stays closed and fileError() has the reason.
    if (!_file.open(QIODevice::ReadOnly)) return false;
    return open(QIODevice::ReadOnly);
  }
  QString fileError() const { return _file.errorString(); }
  // Qt sees only -1 from a failed read; the flag lets sentPack tell a disk fault from a network
  // one afterwards.
  bool failed() const { return _failed; }

  bool isSequential() const override { return false; }
  qint64 size() const override { return _file.size(); }
  // Both positions must move together. Without the file's own seek, a rewind to 0 would go on
  // reading from where the file had stopped.
  bool seek(qint64 position) override { return QIODevice::seek(position) && _file.seek(position); }

 protected:
  qint64 readData(char* data, qint64 most) override {
    const qint64 count = _file.read(data, most);
    if (count < 0) {
      _failed = true;
      return -1;
    }
    // Reports the position in the file, not the size of the chunk: reads of 100 and 50 bytes
    // report 100 and 150. The figure means bytes handed to Qt, not bytes received by the other
    // end, and it drops back after a rewind.
    if (count > 0 && _onProgress) _onProgress(_file.pos());
    return count;
  }
  // QIODevice demands this method; the body is only ever opened for reading.
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QFile _file;
  PackRepository::SendProgress _onProgress;
  bool _failed = false;
};

// Like the coroutines below, it takes its arguments by value: they live in the coroutine's frame,
// where a reference could dangle once the caller has moved on during a wait.
QCoro::Task<std::vector<PackSummary>> listedPacks(std::shared_ptr<ApiClient> api) {
  const base::Json answer = co_await api->get(packsPath);
  std::vector<PackSummary> out;
  // A null answer counts as an empty list; anything else must be an array, and one unreadable pack
  // fails the whole list.
  if (answer.is_null()) co_return out;
  base::requireArray(answer, "packs");
  for (const base::Json& each : answer) out.push_back(PackSummary::fromJson(each));
  co_return out;
}

QCoro::Task<PackSummary> readPack(std::shared_ptr<ApiClient> api, QString path) {
  // Held by shared pointer because std::function copies its callable, and copying the lambda must
  // not copy the whole tree.
  auto answer = std::make_shared<base::Json>(co_await api->get(path));
  // A large Pack's answer holds thousands of entries: they are read, and the answer freed, off the
  // interface thread, which would otherwise stall for the frame it lands in.
  const std::function<PackSummary()> read = [answer] {
    // Moving the tree into a local makes it die in the worker, whichever thread drops the last
    // pointer. It also empties the shared value, so `read` is good for one run.
    const base::Json json = std::move(*answer);
    return PackSummary::fromJson(json);
  };
  co_return co_await inWorker(read);
}

// The one path for calls that answer with a job; a call without a body passes nullopt.
QCoro::Task<PackJob> packJobAnswer(std::shared_ptr<ApiClient> api, QByteArray method, QString path,
                                   std::optional<base::Json> body) {
  const base::Json answer = co_await api->send(method, path, std::move(body));
  co_return PackJob::fromJson(answer);
}

QCoro::Task<PackUpload> declaredPack(std::shared_ptr<ApiClient> api, QString file, QString name) {
  // Hashing reads the entire file and blocks, so it runs in a worker; its result is needed before
  // the request can be built.
  const std::function<QString()> digest = [file] { return PackRepository::sha256OfPackFile(file); };
  const QString sha256 = co_await inWorker(digest);
  // `send` opens the path again later, so the file must stay unchanged between the two calls for
  // this size and digest to remain true.
  const QFileInfo info(file);
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  body["bytes"] = static_cast<std::int64_t>(info.size());
  body["sha256"] = sha256.toStdString();
  const base::Json answer = co_await api->post(packsPath, std::move(body));
  co_return PackUpload::fromJson(answer);
}

QCoro::Task<> sentPack(std::shared_ptr<QNetworkAccessManager> http, PackUpload upload, QString file,
                       PackRepository::SendProgress onProgress) {
  requireTransferAddress(upload.url);
  // Qt gets only a raw pointer and does not own the body; this pointer in the coroutine's frame
  // keeps it alive until the transfer is over.
  auto body = std::make_shared<PackUploadBody>(file, std::move(onProgress));
  if (!body->openFile()) throwPackFileError(QStringLiteral("Cannot read"), file, body->fileError());
  QNetworkRequest request(upload.url);
  // A redirect is not followed, as its target would not have passed requireTransferAddress. It
  // comes back as a 3xx status and fails the test at the end.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  for (const auto& [header, value] : upload.headers) request.setRawHeader(header, value);
  // Without a length Qt Network would buffer the whole body before sending it.
  request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
  // Only the status of the answer counts, so the sink drops its content.
  HttpTransferOptions options{.idleLimit = ApiClient::transferTimeout, .sink = [](const QByteArray&) {}};
  const HttpOutcome outcome =
      co_await runHttpTransfer(http->sendCustomRequest(request, upload.method, body.get()), std::move(options));
  // Comes before the network checks because a failed read breaks the transfer as well, and would
  // otherwise be reported as a missing answer.
  if (body->failed()) throwPackFileError(QStringLiteral("Cannot read"), file, body->fileError());
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  // outcome.error alone does not decide: Qt also sets it for answers such as 403, which have a
  // status and belong to the next test.
  if (!outcome.status.isValid() || outcome.end != HttpEnd::finished) {
    throw TransferUnreachable(("The Pack upload got no answer (" + packTransferError(outcome.error) + ")").toStdString());
  }
  const int status = outcome.status.toInt();
  // 204 passes, while 302 and 403 throw with their own status.
  if (status >= 300) throw ApiProblem(status, QStringLiteral("ERROR"), QStringLiteral("Couldn't upload the Pack. Try again."));
}

QCoro::Task<> savedPack(std::shared_ptr<ApiClient> api, std::shared_ptr<QNetworkAccessManager> http, QString packId,
                        QString path, PackRepository::SaveProgress onProgress) {
  const base::Json answer = co_await api->get(packPath(packId) + QStringLiteral("/download"));
  base::requireObject(answer, "pack download");
  const QUrl url(QString::fromStdString(base::readString(answer, "url")), QUrl::StrictMode);
  if (!url.isValid() || url.isRelative()) throw base::FormatError("The pack download's url is not an absolute address");
  requireTransferAddress(url);

  // Written beside the chosen path and renamed over it once whole; dropped unwritten on any failure.
  auto copy = std::make_shared<QSaveFile>(path);
  qint64 written = 0;
  // -1 stands for a length not yet known, the same value Qt reports when the answer announces
  // none.
  qint64 total = -1;
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The callbacks hold references to this coroutine's locals and parameters. That works only
  // because the frame waits below until the transfer has ended.
  HttpTransferOptions options{
      .idleLimit = ApiClient::transferTimeout,
      .onHead =
          [copy, path](int status) {
            // Only 200 may reach the file; the content of a redirect or an error answer would
            // otherwise be saved as the pack. The status is tested before the open, so a refusal
            // creates no file.
            if (status != 200) {
              throw ApiProblem(status, QStringLiteral("ERROR"), QStringLiteral("Couldn't download the Pack. Try again."));
            }
            if (!copy->open(QIODevice::WriteOnly)) throwPackFileError(QStringLiteral("Cannot write"), path, copy->errorString());
          },
      .sink =
          [copy, path, &written, &total, &onProgress](const QByteArray& chunk) {
            // write() returns -1 on failure, so comparing with the chunk's size catches both a
            // failed and a short write.
            if (copy->write(chunk) != chunk.size()) throwPackFileError(QStringLiteral("Cannot write"), path, copy->errorString());
            written += chunk.size();
            if (onProgress) onProgress(written, total);
          },
      .onProgress =
          [&written, &total, &onProgress](qint64, qint64 length) {
            // Reports only when the length changes. For 1000 bytes, a first call with -1 matches
            // the starting value and is skipped; the call with 1000 sets the total. Qt's received
            // count is ignored in favour of `written`, which counts what went to the file.
            if (length == total) return;
            total = length;
            if (onProgress) onProgress(written, total);
          },
  };
  QNetworkReply* reply = http->get(request);
  // Bounded: Qt would otherwise read the whole answer ahead of the disk writes.
  reply->setReadBufferSize(saveReadBuffer);
  const HttpOutcome outcome = co_await runHttpTransfer(reply, std::move(options));
  // An exception kept from the transfer goes first, since it says more than the general message
  // below.
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  // Stricter than the upload: a download that breaks halfway already has its status of 200, so the
  // error must be looked at too.
  if (outcome.end != HttpEnd::finished || outcome.error != QNetworkReply::NoError || !outcome.status.isValid()) {
    throw TransferUnreachable(("The Pack download broke off (" + packTransferError(outcome.error) + ")").toStdString());
  }
  // A connection closed short of its announced length can still read as finished.
  if (total >= 0 && written != total) {
    // 600 bytes of an announced 1000 end here. Without an announced length the total is still -1
    // and there is nothing to compare.
    throw TransferUnreachable(("The Pack download broke off after " + QString::number(written) + " of " +
                               QString::number(total) + " bytes").toStdString());
  }
  // The result must be tested, since a write error may surface only when the last data is flushed
  // or the file is renamed.
  if (!copy->commit()) throwPackFileError(QStringLiteral("Cannot write"), path, copy->errorString());
}

}  // namespace

PackRepository::PackRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<QNetworkAccessManager> http)
    : _api(std::move(api)), _http(std::move(http)) {}

// Blocks until the whole file is read, so call it from a worker, as declaredPack does.
QString PackRepository::sha256OfPackFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) throwPackFileError(QStringLiteral("Cannot read"), file, in.errorString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Read in bounded blocks: a pack can be hundreds of megabytes.
  if (!hash.addData(&in) || in.error() != QFileDevice::NoError) {
    throwPackFileError(QStringLiteral("Cannot read"), file, in.errorString());
  }
  // The 32 bytes of the digest become 64 lowercase hex digits.
  return QString::fromLatin1(hash.result().toHex());
}

// The lists and "conflicts" are sent even when empty, as [] and {}; only "again" is left out when
// it has no value.
base::Json PackRepository::importBody(const QString& packId, const PackImportChoices& choices) {
  base::Json body = base::Json::object();
  body["packId"] = packId.toStdString();
  body["scenes"] = packStrings(choices.scenes);
  body["extras"] = packStrings(choices.extras);
  base::Json conflicts = base::Json::object();
  // Keyed by the conflict's id, with the wire name of the choice as value, for example
  // "IMPORT_NEW".
  for (const auto& [id, choice] : choices.conflicts) conflicts[id.toStdString()] = conflictChoiceWire(choice).toStdString();
  body["conflicts"] = std::move(conflicts);
  if (choices.again) body["again"] = choices.again->toStdString();
  body["take"] = packStrings(choices.take);
  return body;
}

// Each call's task holds what it needs, so the repository may go before the call ends.
QCoro::Task<std::vector<PackSummary>> PackRepository::list() const { return listedPacks(_api); }

QCoro::Task<PackSummary> PackRepository::pack(QString packId) const { return readPack(_api, packPath(packId)); }

// Reads the same record as `pack`, with the campaign named in the query.
QCoro::Task<PackSummary> PackRepository::packInto(QString packId, QString campaignId) const {
  return readPack(_api, packPath(packId) + QStringLiteral("?campaign=") + pathSegment(campaignId));
}

QCoro::Task<PackUpload> PackRepository::declare(QString file, QString name) const {
  return declaredPack(_api, std::move(file), std::move(name));
}

QCoro::Task<> PackRepository::send(PackUpload upload, QString file, SendProgress onProgress) const {
  // Goes through _http and not _api: the address, method and headers all come from the declared
  // upload.
  return sentPack(_http, std::move(upload), std::move(file), std::move(onProgress));
}

QCoro::Task<PackJob> PackRepository::complete(QString packId) const {
  return packJobAnswer(_api, "POST", packPath(packId) + QStringLiteral("/complete"), std::nullopt);
}

QCoro::Task<PackJob> PackRepository::job(QString jobId) const {
  // Reads the job once; a caller who waits for the end has to ask again until ended() is true.
  return packJobAnswer(_api, "GET", QStringLiteral("api/pack-jobs/") + pathSegment(jobId), std::nullopt);
}

QCoro::Task<> PackRepository::saveTo(QString packId, QString path, SaveProgress onProgress) const {
  return savedPack(_api, _http, std::move(packId), std::move(path), std::move(onProgress));
}

QCoro::Task<PackJob> PackRepository::exportPack(QString campaignId, QString name, QStringList sceneIds) const {
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  body["sceneIds"] = packStrings(sceneIds);
  return packJobAnswer(_api, "POST", campaignPackPath(campaignId, "pack-export"), std::move(body));
}

QCoro::Task<PackJob> PackRepository::importInto(QString campaignId, QString packId, PackImportChoices choices) const {
  // The pack's id travels in the body here, while the campaign is named in the path;
  // createCampaign has the pack in its path.
  return packJobAnswer(_api, "POST", campaignPackPath(campaignId, "pack-imports"), importBody(packId, choices));
}

QCoro::Task<PackJob> PackRepository::createCampaign(QString packId, QString name) const {
  base::Json body = base::Json::object();
  body["name"] = name.toStdString();
  return packJobAnswer(_api, "POST", packPath(packId) + QStringLiteral("/campaigns"), std::move(body));
}

QCoro::Task<> PackRepository::remove(QString packId) const {
  // Unlike its neighbours this method is itself a coroutine, so it copies what it needs before the
  // wait and does not touch the repository afterwards.
  const std::shared_ptr<ApiClient> api = _api;
  const QString path = packPath(packId);
  co_await api->remove(path);
}

}  // namespace app
