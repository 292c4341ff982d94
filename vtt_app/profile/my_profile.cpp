/*
 * Turns the service's JSON answer into a profile value and makes changed copies of one. The answer
 * is checked to be an object before a key is read, and a key that can't be read throws, so no
 * half-filled profile comes out.
 */
#include "vtt_app/profile/my_profile.h"

#include "base/json_read.h"

namespace app {

namespace {

std::optional<QString> profileText(const base::Json& json, std::string_view key) {
  const std::optional<std::string> text = base::readOptionalString(json, key);
  // The optional is tested, not the text, so an empty string stays a value.
  return text ? std::optional(QString::fromStdString(*text)) : std::nullopt;
}

}  // namespace

MyProfile MyProfile::fromJson(const base::Json& json) {
  base::requireObject(json, "profile");
  return MyProfile{.id = QString::fromStdString(base::readString(json, "id")),
                   .displayName = QString::fromStdString(base::readString(json, "displayName")),
                   .avatarUrl = profileText(json, "avatarUrl"),
                   .providerName = profileText(json, "providerName"),
                   .nameCustom = base::readOptionalBool(json, "nameCustom").value_or(false),
                   .avatarCustom = base::readOptionalBool(json, "avatarCustom").value_or(false),
                   .tableColor = profileText(json, "tableColor"),
                   .admin = base::readOptionalBool(json, "admin").value_or(false)};
}

MyProfile MyProfile::withAvatar(std::optional<QString> url, bool custom) const {
  // Copying the whole value first carries over fields added to the struct later.
  MyProfile copy = *this;
  copy.avatarUrl = std::move(url);
  copy.avatarCustom = custom;
  return copy;
}

}  // namespace app
