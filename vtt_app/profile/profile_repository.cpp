/*
 * Speaks to the profile's REST resource and turns its answers into profiles or photo addresses.
 * The three text changes share _patch(), which sends a single key and reads the whole profile
 * back. A photo upload runs strictly in order, declaring, transferring and completing, and a
 * failure at one step throws before the next begins. The coroutines copy the shared clients into
 * locals before they first wait, so a request under way doesn't depend on the repository's own
 * members.
 */
#include "vtt_app/profile/profile_repository.h"

#include "base/errors.h"
#include "base/json_read.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_repository.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

namespace {

const QString kProfilePath = QStringLiteral("api/me");

}  // namespace

QCoro::Task<MyProfile> ProfileRepository::load() const {
  std::shared_ptr<ApiClient> api = _api;
  co_return MyProfile::fromJson(co_await api->get(kProfilePath));
}

QCoro::Task<MyProfile> ProfileRepository::_patch(base::Json body) const {
  std::shared_ptr<ApiClient> api = _api;
  co_return MyProfile::fromJson(co_await api->patch(kProfilePath, std::move(body)));
}

QCoro::Task<MyProfile> ProfileRepository::rename(QString name) const {
  // Not a coroutine itself: the name is converted here and _patch()'s task is handed on.
  return _patch({{"displayName", name.toStdString()}});
}

QCoro::Task<MyProfile> ProfileRepository::setTableColor(QString name) const {
  return _patch({{"tableColor", name.toStdString()}});
}

QCoro::Task<MyProfile> ProfileRepository::useProviderName() const { return _patch({{"useProviderName", true}}); }

QCoro::Task<std::optional<QString>> ProfileRepository::removePhoto() const {
  std::shared_ptr<ApiClient> api = _api;
  const base::Json answer = co_await api->remove(QStringLiteral("api/me/avatar"));
  base::requireObject(answer, "photo answer");
  const std::optional<std::string> url = base::readOptionalString(answer, "avatarUrl");
  // No address is a valid answer here, unlike after an upload, where the key is required.
  co_return url ? std::optional(QString::fromStdString(*url)) : std::nullopt;
}

QCoro::Task<QString> ProfileRepository::uploadPhoto(QByteArray png) const {
  std::shared_ptr<ApiClient> api = _api;
  std::shared_ptr<QNetworkAccessManager> http = _http;
  // Checked before the declaration, so a repository without the client fails with nothing sent to
  // the service.
  if (!http) throw base::StateError("The profile repository has no HTTP client for uploads");
  base::Json declaration = base::Json::object();
  declaration["contentType"] = "image/png";
  // The size is taken now because the bytes are moved into the transfer below.
  declaration["bytes"] = png.size();
  const base::Json declared = co_await api->post(QStringLiteral("api/me/avatar"), std::move(declaration));
  base::requireObject(declared, "photo upload");
  // The key goes back exactly as it came, whatever its form.
  const base::Json key = base::readField(declared, "key");
  base::Json upload = base::readObject(declared, "upload");
  // The name a failed transfer reports: UploadFailed's path is then "photo".
  upload["path"] = "photo";
  FileTransfer transfer = FileTransfer::fromJson(upload, QByteArrayLiteral("PUT"));
  // One attempt: the photo is small, and the user can try again from the page.
  QCoro::Task<> sending = AssetUploader::send(http, std::move(transfer), std::move(png), 1);
  // A refused transfer throws here, which keeps the completion below from being posted.
  co_await std::move(sending);
  base::Json completion = base::Json::object();
  completion["key"] = key;
  const base::Json completed = co_await api->post(QStringLiteral("api/me/avatar/complete"), std::move(completion));
  base::requireObject(completed, "photo answer");
  co_return QString::fromStdString(base::readString(completed, "avatarUrl"));
}

const platform::Provider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider{[](platform::Ref& ref) {
  return std::make_shared<ProfileRepository>(ref.watch(apiClientProvider), ref.watch(httpClientProvider));
}};

}  // namespace app
