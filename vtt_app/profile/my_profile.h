#pragma once
// The signed-in user's own profile as the service gives it ("api/me"): how the user is shown to the members
// of their campaigns (name, photo, table colour), and whether they are an administrator.
#include <QString>
#include <optional>

#include "base/json.h"

namespace app {

struct MyProfile {
  QString id;
  QString displayName;
  std::optional<QString> avatarUrl;     // an uploaded photo's or the sign-in provider's; none: no photo
  std::optional<QString> providerName;  // the user's name on Discord
  bool nameCustom = false;              // the name was typed, not taken from the provider
  bool avatarCustom = false;            // the photo was uploaded
  std::optional<QString> tableColor;    // one of `ActivityColors::palette()`'s names, or whatever was stored
  bool admin = false;                   // may read the feedback inbox

  // Missing or mistyped required keys, and optional keys of the wrong type, throw base::TypeError; absent or
  // null flags read as false.
  static MyProfile fromJson(const base::Json& json);

  // A copy with the two photo fields replaced.
  MyProfile withAvatar(std::optional<QString> url, bool custom) const;

  bool operator==(const MyProfile&) const = default;
};

}  // namespace app
