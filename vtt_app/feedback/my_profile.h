#pragma once
// The signed-in user's own profile as the service gives it ("api/me"), and the repository that loads it.
// The feedback inbox count reads it to learn whether the user is an administrator.
//
//   MyProfile me = co_await container.read(profileRepositoryProvider)->load();
//   if (me.admin) ...
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/api/api_client.h"

namespace app {

struct MyProfile {
  QString id;
  QString displayName;
  std::optional<QString> avatarUrl;
  std::optional<QString> providerName;  // the user's name on Discord
  bool nameCustom = false;
  bool avatarCustom = false;
  std::optional<QString> tableColor;
  bool admin = false;  // may read the feedback inbox

  // Missing or mistyped required keys, and optional keys of the wrong type, throw base::TypeError; absent or
  // null flags read as false.
  static MyProfile fromJson(const base::Json& json);
  bool operator==(const MyProfile&) const = default;
};

class ProfileRepository {
 public:
  explicit ProfileRepository(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

  // GET "api/me"; fails as the client does, and with a type error for an answer that is no profile.
  QCoro::Task<MyProfile> load() const;

 private:
  std::shared_ptr<ApiClient> _api;
};

// One repository over the signed-in client; a new client makes a new one.
extern const platform::Provider<std::shared_ptr<ProfileRepository>> profileRepositoryProvider;

}  // namespace app
