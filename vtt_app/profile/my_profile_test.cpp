/*
 * Checks how a profile is read from JSON and how a copy with another photo is made. Reading is
 * tried with a full object, with bare ones and with malformed ones. Results are compared as whole
 * values through the struct's defaulted equality, so a field read wrongly or changed by mistake
 * fails a test without a check of its own.
 */
#include "vtt_app/profile/my_profile.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace app {
namespace {

TEST(MyProfileTest, ReadsEveryFieldAndFlagsAbsentOrNullAsFalse) {
  // The unknown key "more" is there to show that extra keys are ignored.
  const MyProfile full = MyProfile::fromJson(base::Json::parse(R"({
      "id": "u1", "displayName": "Wren", "avatarUrl": "https://cdn.example/w.png", "providerName": "wren#1",
      "nameCustom": true, "avatarCustom": true, "tableColor": "teal", "admin": true, "more": {"x": 1}})"));
  EXPECT_EQ(full, (MyProfile{.id = "u1",
                             .displayName = "Wren",
                             .avatarUrl = QString("https://cdn.example/w.png"),
                             .providerName = QString("wren#1"),
                             .nameCustom = true,
                             .avatarCustom = true,
                             .tableColor = QString("teal"),
                             .admin = true}));

  // The first text leaves the optional keys out; the second gives null for all but providerName.
  // Both must equal a profile that names only its two required fields.
  for (const char* text : {R"({"id": "u1", "displayName": "Wren"})",
                           R"({"id": "u1", "displayName": "Wren", "nameCustom": null, "avatarCustom": null,
                               "admin": null, "avatarUrl": null, "tableColor": null})"}) {
    const MyProfile bare = MyProfile::fromJson(base::Json::parse(text));
    EXPECT_EQ(bare, (MyProfile{.id = "u1", .displayName = "Wren"})) << text;
  }
}

TEST(MyProfileTest, AMissingRequiredKeyOrAMistypedOneFails) {
  // One fault each: no id, a number as a required text, a number as an optional text, a string as
  // a flag, and two values that are no object.
  for (const char* text : {R"({"displayName": "Wren"})", R"({"id": "u1", "displayName": 7})",
                           R"({"id": "u1", "displayName": "Wren", "avatarUrl": 3})",
                           R"({"id": "u1", "displayName": "Wren", "admin": "yes"})", R"([])", "null"}) {
    EXPECT_THROW(MyProfile::fromJson(base::Json::parse(text)), base::TypeError) << text;
  }
}

TEST(MyProfileTest, WithAvatarReplacesOnlyThePhotoFields) {
  const MyProfile me{.id = "u1", .displayName = "Wren", .avatarUrl = QString("https://a"), .providerName = QString("w"),
                     .nameCustom = true, .avatarCustom = true, .tableColor = QString("rose"), .admin = true};
  MyProfile expected = me;
  expected.avatarUrl = std::nullopt;
  expected.avatarCustom = false;
  EXPECT_EQ(me.withAvatar(std::nullopt, false), expected);
  expected.avatarUrl = QString("https://b");
  expected.avatarCustom = true;
  EXPECT_EQ(me.withAvatar(QString("https://b"), true), expected);
}

}  // namespace
}  // namespace app
