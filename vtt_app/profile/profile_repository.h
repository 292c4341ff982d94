#pragma once
// The profile's REST resource, "api/me": load it, rename, choose a table colour, go back to the sign-in
// provider's name, remove the photo, and upload one in three steps (declare it, send the PNG to the signed
// address the service gives, complete it).
//
//   auto profiles = container.read(app::profileRepositoryProvider);
//   app::MyProfile me = co_await profiles->rename(QStringLiteral("Wren"));
//   std::optional<QString> photo = co_await profiles->uploadPhoto(png);
//
// Every ApiClient failure reaches the caller unchanged; an answer that is no object fails with a type error.
// The signed request goes on the shared HTTP client with exactly the headers the service gave and no token
// of the app's own, only to an https address (http to a loopback host), following no redirect; a status
// above 299 fails with UploadFailed("photo", status) and the service is not told to complete.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/profile/my_profile.h"

namespace app {

class ProfileRepository {
 public:
  // `http` may be null where no photo is uploaded.
  explicit ProfileRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<QNetworkAccessManager> http = nullptr)
      : _api(std::move(api)), _http(std::move(http)) {}

  // GET "api/me".
  QCoro::Task<MyProfile> load() const;
  // PATCH "api/me" with {"displayName"}, {"tableColor"} or {"useProviderName": true}; the answer.
  QCoro::Task<MyProfile> rename(QString name) const;
  QCoro::Task<MyProfile> setTableColor(QString name) const;
  QCoro::Task<MyProfile> useProviderName() const;
  // DELETE "api/me/avatar": the photo that applies now (the provider's, or none).
  QCoro::Task<std::optional<QString>> removePhoto() const;
  // The PNG through "api/me/avatar", the signed request and "api/me/avatar/complete": the new photo's address.
  QCoro::Task<QString> uploadPhoto(QByteArray png) const;

 private:
  QCoro::Task<MyProfile> _patch(base::Json body) const;

  std::shared_ptr<ApiClient> _api;
  std::shared_ptr<QNetworkAccessManager> _http;
};

// One repository over the signed-in client and the shared HTTP client; a new one of either makes a new one.
extern const platform::Provider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;

}  // namespace app
