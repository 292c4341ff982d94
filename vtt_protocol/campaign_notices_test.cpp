/*
 * Exercises the notice types by parsing JSON text, reading it with fromJson and comparing the dump
 * of toJson with the expected text, which checks key order as well as values. Payloads with
 * missing or mistyped keys must throw a TypeError. The tests share no state and can run in any
 * order.
 */
#include "vtt_protocol/campaign_notices.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(CampaignNotices, KnowsTheTwelveDirectTypes) {
  for (const char* type : {"SESSION", "PLAYER_CONNECTED", "PLAYER_DISCONNECTED", "ACTIVE_SCENE_CHANGED",
                           "MEMBERS_CHANGED", "SCENES_CHANGED", "CHARACTERS_CHANGED", "CONTENT_CHANGED", "BOOK_CHANGED",
                           "TABLE_IMAGES_CHANGED", "TABLE_RULES_CHANGED", "MEMBER_PROFILE_CHANGED"}) {
    const auto known = directTypeFromWire(type);
    // Stops the test on an unknown type, since the next line dereferences the optional.
    ASSERT_TRUE(known) << type;
    // The left side is a string_view, so this compares characters and not pointers.
    EXPECT_EQ(wireText(*known), type);
  }
  // Neither an unlisted type nor the log name of a listed one may match; both give none and do not
  // throw.
  EXPECT_FALSE(directTypeFromWire("TOKEN_MOVED"));
  EXPECT_FALSE(directTypeFromWire("session"));
  EXPECT_EQ(toString(DirectType::tableImagesChanged), "DirectType.tableImagesChanged");
}

TEST(SessionInfo, ReadsAndWritesWithANullActiveScene) {
  // The input has no "activeSceneId" at all, yet the output must name it with null.
  const auto info = SessionInfo::fromJson(Json::parse(R"({"role":"GM","online":[]})"));
  EXPECT_EQ(info.role(), "GM");
  EXPECT_FALSE(info.activeSceneId());
  EXPECT_TRUE(info.online().empty());
  EXPECT_EQ(info.toJson().dump(), R"({"role":"GM","activeSceneId":null,"online":[]})");
  // With all three keys set nothing is filled in, so the output must equal the input exactly.
  const Json full = Json::parse(R"({"role":"PLAYER","activeSceneId":"s1","online":["u1","u2"]})");
  EXPECT_EQ(SessionInfo::fromJson(full).toJson().dump(), full.dump());

  // A missing "online" is an error, unlike the empty list above.
  EXPECT_THROW(SessionInfo::fromJson(Json::parse(R"({"role":"PLAYER"})")), base::TypeError);
  EXPECT_THROW(SessionInfo::fromJson(Json::parse(R"({"role":"GM","online":["u1",2]})")), base::TypeError);
  EXPECT_THROW(SessionInfo::fromJson(Json::object()), base::TypeError);  // a SESSION without payload
}

TEST(MemberProfileChanged, WritesNullsForWhatIsUnset) {
  const auto profile = MemberProfileChanged::fromJson(Json::parse(R"({"userId":"u1","displayName":"Player"})"));
  EXPECT_FALSE(profile.avatarUrl());
  EXPECT_FALSE(profile.tableColor());
  EXPECT_EQ(profile.toJson().dump(), R"({"userId":"u1","displayName":"Player","avatarUrl":null,"tableColor":null})");
  const Json full =
      Json::parse(R"({"userId":"u1","displayName":"P","avatarUrl":"https://x/a.png","tableColor":"#AA3300"})");
  EXPECT_EQ(MemberProfileChanged::fromJson(full).toJson().dump(), full.dump());
  // The number 7 must be refused, not converted to the text "7".
  EXPECT_THROW(MemberProfileChanged::fromJson(Json::parse(R"({"userId":"u1","displayName":7})")), base::TypeError);
}

TEST(CampaignNotices, ReadsTheSmallPayloads) {
  const Json rules = Json::parse(R"({"rules":{"criticalHits":"maxFirst"}})");
  EXPECT_EQ(TableRulesChanged::fromJson(rules).rules()["criticalHits"], "maxFirst");
  EXPECT_EQ(TableRulesChanged::fromJson(rules).toJson().dump(), rules.dump());
  // Valid JSON of the wrong shape: the rules must be an object, so even an empty array fails.
  EXPECT_THROW(TableRulesChanged::fromJson(Json::parse(R"({"rules":[]})")), base::TypeError);

  EXPECT_EQ(BookChanged::fromJson(Json::parse(R"({"userId":"u1"})")).toJson().dump(), R"({"userId":"u1"})");
  EXPECT_THROW(BookChanged::fromJson(Json::object()), base::TypeError);

  EXPECT_EQ(CampaignNotices::playerUserId(Json::parse(R"({"userId":"u2"})")), "u2");
  EXPECT_THROW(CampaignNotices::playerUserId(Json::object()), base::TypeError);
  EXPECT_EQ(CampaignNotices::activeSceneId(Json::parse(R"({"sceneId":"s2"})")), "s2");
  // An absent key and an explicit null must both mean no active scene.
  EXPECT_FALSE(CampaignNotices::activeSceneId(Json::object()));
  EXPECT_FALSE(CampaignNotices::activeSceneId(Json::parse(R"({"sceneId":null})")));
}

}  // namespace
}  // namespace protocol
