/*
 * Lists, adds, renames and deletes a campaign's table pictures over the REST client. The
 * repository methods only build a path and a body and hand them, with a shared client, to free
 * coroutines that await the answer and check its shape before reading it. The providers at the end
 * tie this to app state: the list provider watches the repository provider, which watches the
 * client, so a new client leads to a newly fetched list.
 */
#include "vtt_app/handouts/table_images_repository.h"

#include <string>
#include <utility>

#include "base/json_read.h"
#include "vtt_app/api/api_path.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

QString tableImagesPath(const QString& campaignId) {
  return QStringLiteral("api/campaigns/") + pathSegment(campaignId) + QStringLiteral("/table/images");
}

QString tableImagePath(const QString& campaignId, const QString& imageId) {
  return tableImagesPath(campaignId) + QLatin1Char('/') + pathSegment(imageId);
}

// Each takes the client by value, so a call in flight never reaches back into the repository.
QCoro::Task<std::vector<TableImage>> fetchTableImages(std::shared_ptr<const ApiClient> api, QString path) {
  const base::Json answer = co_await api->get(path);
  // Checked before size() and indexing, so an answer that is not an array fails here with a
  // message naming it.
  base::requireArray(answer, "The table picture list answer");
  std::vector<TableImage> images;
  images.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    // The index goes into the error text, so a bad third entry is reported as "[2]". One bad entry
    // fails the whole list; no partial list is returned.
    images.push_back(TableImage::fromJson(
        base::requireObject(answer[index], "The table picture list answer[" + std::to_string(index) + "]")));
  }
  co_return images;
}

// Shared by add and rename, which differ in method, path and body but both get the full picture
// back.
QCoro::Task<TableImage> sendForTableImage(std::shared_ptr<const ApiClient> api, QByteArray method, QString path,
                                          base::Json body) {
  const base::Json answer = co_await api->send(method, path, std::move(body));
  co_return TableImage::fromJson(base::requireObject(answer, "The table picture answer"));
}

QCoro::Task<> deleteTableImage(std::shared_ptr<const ApiClient> api, QString path) { co_await api->remove(path); }

}  // namespace

QCoro::Task<std::vector<TableImage>> TableImagesRepository::images(QString campaignId) const {
  // Not a coroutine itself: the path is built here and the task owns its copy, so neither this
  // object nor campaignId has to last until the answer.
  return fetchTableImages(_api, tableImagesPath(campaignId));
}

QCoro::Task<TableImage> TableImagesRepository::add(QString campaignId, QString assetId, QString name) const {
  return sendForTableImage(_api, "POST", tableImagesPath(campaignId),
                           {{"assetId", assetId.toStdString()}, {"name", name.toStdString()}});
}

QCoro::Task<TableImage> TableImagesRepository::rename(QString campaignId, QString imageId, QString name) const {
  return sendForTableImage(_api, "PATCH", tableImagePath(campaignId, imageId), {{"name", name.toStdString()}});
}

QCoro::Task<> TableImagesRepository::remove(QString campaignId, QString imageId) const {
  return deleteTableImage(_api, tableImagePath(campaignId, imageId));
}

const platform::Provider<std::shared_ptr<TableImagesRepository>> tableImagesRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<TableImagesRepository>(ref.watch(apiClientProvider)); }};

const platform::AsyncFamily<std::vector<TableImage>, QString> tableImagesProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) -> QCoro::Task<std::vector<TableImage>> {
      // The task holds its own share of the client, so it keeps working even if the repository is
      // replaced meanwhile.
      return ref.watch(tableImagesRepositoryProvider)->images(campaignId);
    }};

}  // namespace app
