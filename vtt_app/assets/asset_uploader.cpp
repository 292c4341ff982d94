/*
 * Uploads a folder as one asset. The files are listed on a worker thread, typed and measured, and
 * declared to the service, which answers with an address for each transfer. Several coroutines
 * then empty one shared queue, each reading a file and sending it, and the asset is completed only
 * when all of them have ended without a failure. Disk reads of file contents go through
 * `inWorker`, so they do not block the calling thread.
 */
#include "vtt_app/assets/asset_uploader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>
#include <exception>
#include <map>
#include <vector>

#include "base/errors.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/http_transfer.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

struct ListedUploadFile {
  QString path;  // relative, "/" between segments
  QString file;
};

// Lists files at every depth, hidden ones included: "<folder>/tiles/0.png" gets the path
// "tiles/0.png", under which it is declared and later looked up. A missing folder throws, because
// the iterator alone would make it look like an empty one.
std::vector<ListedUploadFile> listUploadFolder(const QString& folder) {
  const QDir root(folder);
  if (!root.exists()) throw std::runtime_error(("The folder " + folder + " does not exist").toStdString());
  std::vector<ListedUploadFile> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    out.push_back({root.relativeFilePath(file).replace(QLatin1Char('\\'), QLatin1Char('/')), file});
  }
  return out;
}

QByteArray readUploadHead(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(("Cannot read " + file + ": " + in.errorString()).toStdString());
  // 12 bytes are just enough for the longest check in `sniffImageType`, which compares 4 bytes at
  // offset 8. A shorter file gives fewer bytes.
  return in.read(12);
}

QByteArray readUploadFile(const QString& file) {
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(("Cannot read " + file + ": " + in.errorString()).toStdString());
  QByteArray bytes = in.readAll();
  // `readAll` returns what it got even when reading fails, so only the error state tells a cut
  // file from a whole one.
  if (in.error() != QFileDevice::NoError) throw std::runtime_error(("Cannot read " + file + ": " + in.errorString()).toStdString());
  return bytes;
}

bool startsAt(QByteArrayView head, qsizetype offset, QByteArrayView signature) {
  // The length is checked first because `sliced` must not reach past the end; a head that is too
  // short simply does not match.
  return head.size() >= offset + signature.size() && head.sliced(offset, signature.size()) == signature;
}

// What one upload's workers share; changed only between their waits.
struct UploadRun {
  std::shared_ptr<QNetworkAccessManager> client;
  std::map<QString, QString> files;  // relative path → file
  std::vector<FileTransfer> queue;
  UploadProgress progress;
  AssetUploader::OnProgress onProgress;
  std::exception_ptr failure;  // the first
};

QCoro::Task<> runUploadWorker(std::shared_ptr<UploadRun> run) {
  try {
    while (!run->queue.empty()) {
      // There is no wait between the check for an empty queue and this removal, so two workers
      // cannot take the same transfer. Entries are taken from the back, that is, in reverse of the
      // service's order.
      FileTransfer transfer = std::move(run->queue.back());
      run->queue.pop_back();
      // Only files listed from the folder can be sent; a path the service made up ends the upload
      // with an error.
      const auto file = run->files.find(transfer.path);
      if (file == run->files.end()) {
        throw std::runtime_error(("The service asked for " + transfer.path + ", which was not declared").toStdString());
      }
      const std::function<QByteArray()> read = [path = file->second] { return readUploadFile(path); };
      // The whole file is held in memory while it is sent, so up to one file per worker is loaded
      // at a time.
      const QByteArray bytes = co_await inWorker(read);
      co_await AssetUploader::send(run->client, std::move(transfer), bytes);
      run->progress.filesDone += 1;
      run->progress.bytesDone += bytes.size();
      if (run->onProgress) run->onProgress(run->progress);
    }
  } catch (...) {
    // The exception is stored, not passed on, so that every worker can be awaited. This worker
    // stops here, while the others go on with the queue; later failures are dropped.
    if (!run->failure) run->failure = std::current_exception();
  }
}

QString transferErrorName(QNetworkReply::NetworkError error) {
  // `valueToKey` gives null for a value the enum does not name, and then the number is used.
  const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
  return key ? QString::fromLatin1(key) : QString::number(static_cast<int>(error));
}

QCoro::Task<QString> uploadedAsset(std::shared_ptr<const AssetRepository> repository,
                                   std::shared_ptr<QNetworkAccessManager> client, int workers, QString campaignId,
                                   QString folder, AssetKind kind, int width, int height, std::optional<QString> name,
                                   AssetUploader::OnProgress onProgress) {
  const std::function<std::vector<ListedUploadFile>()> list = [folder] { return listUploadFolder(folder); };
  const std::vector<ListedUploadFile> listed = co_await inWorker(list);
  auto run = std::make_shared<UploadRun>();
  run->client = std::move(client);
  run->onProgress = std::move(onProgress);
  std::vector<AssetFileSpec> specs;
  for (const ListedUploadFile& each : listed) {
    const QString type = co_await AssetUploader::contentTypeOf(each.path, each.file);
    specs.push_back({.path = each.path, .contentType = type, .bytes = QFileInfo(each.file).size()});
    run->files.insert_or_assign(each.path, each.file);
    run->progress.bytes += specs.back().bytes;
  }
  // Counted before the call below moves `specs` away.
  run->progress.files = static_cast<int>(specs.size());
  const UploadSession session = co_await repository->create(campaignId, std::move(specs), kind, width, height, name);
  // The first report comes once the declaration is accepted: the totals are set and nothing is
  // done yet.
  if (run->onProgress) run->onProgress(run->progress);
  run->queue = session.uploads;
  std::vector<QCoro::Task<>> running;
  // A QCoro task starts running when it is created, so all workers are under way before the first
  // is awaited. Workers beyond the number of transfers find the queue empty and end at once.
  for (int i = 0; i < workers; ++i) running.push_back(runUploadWorker(run));
  for (const QCoro::Task<>& worker : running) co_await worker;
  // Looked at only after all workers have ended, so none is still sending when the error goes out.
  // Throwing here also skips `complete`, so an asset with missing files is not declared finished.
  if (run->failure) std::rethrow_exception(run->failure);
  co_await repository->complete(campaignId, session.assetId);
  co_return session.assetId;
}

}  // namespace

UploadFailed::UploadFailed(const QString& path, int status)
    : std::runtime_error(("Upload of " + path + " failed (HTTP " + QString::number(status) + ")").toStdString()),
      _path(path),
      _status(status) {}

AssetUploader::AssetUploader(std::shared_ptr<const AssetRepository> repository,
                             std::shared_ptr<QNetworkAccessManager> client, int workers)
    : _repository(std::move(repository)), _client(std::move(client)), _workers(std::max(1, workers)) {}

QCoro::Task<QString> AssetUploader::uploadFolder(QString campaignId, QString folder, AssetKind kind, int width,
                                                 int height, std::optional<QString> name, OnProgress onProgress) const {
  // The uploader may go before the upload ends: the task holds what it needs.
  return uploadedAsset(_repository, _client, _workers, std::move(campaignId), std::move(folder), kind, width, height,
                       std::move(name), std::move(onProgress));
}

// The file name decides first, whatever its case, and the file is then not opened: "Map.PNG" is
// image/png. Other names, such as a plain "image", are judged by their first bytes, and unknown
// content becomes application/octet-stream.
QCoro::Task<QString> AssetUploader::contentTypeOf(QString path, QString file) {
  const QString name = path.section(QLatin1Char('/'), -1).toLower();
  if (name.endsWith(QLatin1String(".json"))) co_return QStringLiteral("application/json");
  if (name.endsWith(QLatin1String(".png"))) co_return QStringLiteral("image/png");
  if (name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".jpeg"))) co_return QStringLiteral("image/jpeg");
  if (name.endsWith(QLatin1String(".webp"))) co_return QStringLiteral("image/webp");
  const std::function<QByteArray()> read = [file] { return readUploadHead(file); };
  const QByteArray head = co_await inWorker(read);
  co_return sniffImageType(head).value_or(QStringLiteral("application/octet-stream"));
}

std::optional<QString> AssetUploader::sniffImageType(QByteArrayView head) {
  if (startsAt(head, 0, "\x89PNG")) return QStringLiteral("image/png");
  if (startsAt(head, 0, "\xFF\xD8\xFF")) return QStringLiteral("image/jpeg");
  // Bytes 4 to 7 of a WebP file hold its RIFF size, which differs from file to file, so they are
  // left out of the comparison.
  if (startsAt(head, 0, "RIFF") && startsAt(head, 8, "WEBP")) return QStringLiteral("image/webp");
  return std::nullopt;
}

bool AssetUploader::isTransferAddress(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host();
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

// Sends one file and tries again after a 5xx status or no answer, up to `attempts` tries in all:
// with 3, the third such failure throws. Other statuses from 300 up throw at once, and that
// includes redirects, as they are not followed.
QCoro::Task<> AssetUploader::send(std::shared_ptr<QNetworkAccessManager> client, FileTransfer transfer,
                                  QByteArray bytes, int attempts) {
  if (!isTransferAddress(transfer.url)) {
    // Only the scheme goes into the error, since the full address carries its signature.
    throw base::ArgumentError("transfer address", "is not allowed", transfer.url.scheme().toStdString());
  }
  for (int attempt = 0;; ++attempt) {
    QNetworkRequest request(transfer.url);
    // The next hop of a redirect would get the file and the headers meant for this address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto& [header, value] : transfer.headers) request.setRawHeader(header, value);
    // The answer is read to its end and dropped.
    HttpTransferOptions options{.sink = [](const QByteArray&) {}};
    const HttpOutcome outcome =
        co_await runHttpTransfer(client->sendCustomRequest(request, transfer.method, bytes), std::move(options));
    // The status is invalid when no HTTP answer came at all, for example on a refused connection.
    if (outcome.status.isValid()) {
      const int status = outcome.status.toInt();
      if (status < 300) co_return;
      if (status < 500 || attempt + 1 >= attempts) throw UploadFailed(transfer.path, status);
    } else if (attempt + 1 >= attempts) {
      // Qt's error text names the address, and so its signature: only the error's name goes out.
      throw TransferUnreachable(
          ("Upload of " + transfer.path + " got no answer (" + transferErrorName(outcome.error) + ")").toStdString());
    }
  }
}

const platform::Provider<std::shared_ptr<const AssetUploader>> assetUploaderProvider{[](platform::Ref& ref) {
  // Up to 4 files of one upload are sent at the same time.
  return std::make_shared<const AssetUploader>(ref.watch(assetRepositoryProvider), ref.watch(httpClientProvider), 4);
}};

const platform::Provider<std::shared_ptr<const AssetUploader>> homebrewAssetUploaderProvider{[](platform::Ref& ref) {
  return std::make_shared<const AssetUploader>(ref.watch(homebrewAssetRepositoryProvider),
                                               ref.watch(httpClientProvider), 4);
}};

}  // namespace app
