/*
 * Pins down how the campaign records are read from JSON: which fields may be missing, which wrong
 * values are tolerated, and which error the others raise. The campaign tests start from one small
 * valid record and change single keys, so a failure points at the key that was changed. Further
 * tests cover equality, dates with and without a zone, members, invites, early access, table rules
 * impact and last played. They need no network, since each record is parsed from JSON written in
 * the test.
 */
#include "vtt_app/campaigns/campaign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDateTime>
#include <functional>

#include "base/errors.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/campaigns/last_played.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/campaigns/table_rules_impact.h"

namespace app {
namespace {

// Holds the fields a campaign cannot be read without, plus a null active scene. A fresh object is
// returned on each call, so one case's changes never reach another.
base::Json completeCampaignJson() {
  return base::Json::parse(R"({"id": "c1", "name": "Ash", "ownerId": "u1", "activeSceneId": null, "role": "GM",
      "createdAt": "2026-01-02T10:00:00Z"})");
}

// Replaces the key if the record has it and adds it if not.
base::Json campaignWith(const char* key, base::Json value) {
  base::Json json = completeCampaignJson();
  json[key] = std::move(value);
  return json;
}

// Takes the key out altogether, which is a different case from setting it to null.
base::Json campaignWithout(const char* key) {
  base::Json json = completeCampaignJson();
  json.erase(key);
  return json;
}

TEST(CampaignRecord, ReadsACompleteCampaignAndItsOptionalFields) {
  const Campaign plain = Campaign::fromJson(completeCampaignJson());
  EXPECT_EQ(plain.id(), "c1");
  EXPECT_EQ(plain.role(), CampaignRole::gm);
  // Equality of RecordTime looks at the UTC or local kind as well as the instant, so the expected
  // value has to be made as UTC.
  EXPECT_EQ(plain.createdAt(), RecordTime::utc(base::Timestamp::parse("2026-01-02T10:00:00Z")));
  EXPECT_FALSE(plain.activeSceneId());
  EXPECT_FALSE(plain.nextSessionAt());
  EXPECT_FALSE(plain.summary());
  // Without "tableRules" in the record, the campaign carries the default rules rather than none.
  EXPECT_EQ(plain.tableRules(), rules::TableRules());

  base::Json full = completeCampaignJson();
  full["activeSceneId"] = "s1";
  full["coverAssetId"] = "a1";
  full["nextSessionAt"] = "2026-02-01T19:30:00.000Z";
  full["tableRules"] = {{"hitPoints", "FIXED"}};
  // A key the reader does not know must be ignored, whatever its value.
  full["unknown"] = {1, 2};
  const Campaign campaign = Campaign::fromJson(full);
  EXPECT_EQ(campaign.activeSceneId(), "s1");
  EXPECT_EQ(campaign.coverAssetId(), "a1");
  ASSERT_TRUE(campaign.nextSessionAt());
  EXPECT_EQ(campaign.nextSessionAt()->instant(), base::Timestamp::parse("2026-02-01T19:30:00Z"));
  EXPECT_EQ(campaign.tableRules().hitPoints(), rules::HitPointRule::fixed);
}

// A typeError is a missing field or a value of the wrong JSON type; a formatError is a text of the
// right type that cannot be understood.
enum class CampaignReadOutcome { reads, typeError, formatError };

// Optional fields are not equally lenient. A next session that is not a text counts as absent, yet
// a text there must be a date. A numeric active scene fails although null is fine. Table rules
// that are not an object never fail the record.
TEST(CampaignRecord, FollowsTheReaderRulesFieldByField) {
  using enum CampaignReadOutcome;
  const struct {
    const char* what;
    base::Json json;
    CampaignReadOutcome outcome;
  } cases[] = {
      {"a number for the next session", campaignWith("nextSessionAt", 5), reads},
      {"a null next session", campaignWith("nextSessionAt", nullptr), reads},
      {"a next session that is no date", campaignWith("nextSessionAt", "soon"), formatError},
      {"a created date that is no date", campaignWith("createdAt", "yesterday"), formatError},
      {"no created date", campaignWithout("createdAt"), typeError},
      {"no name", campaignWithout("name"), typeError},
      {"a null id", campaignWith("id", nullptr), typeError},
      {"a numeric owner", campaignWith("ownerId", 3), typeError},
      {"a numeric active scene", campaignWith("activeSceneId", 3), typeError},
      {"a lower-case role", campaignWith("role", "gm"), formatError},
      {"no role", campaignWithout("role"), typeError},
      {"a null table rules", campaignWith("tableRules", nullptr), reads},
      {"a list for table rules", campaignWith("tableRules", base::Json::array({1})), reads},
      {"a text for table rules", campaignWith("tableRules", "house"), reads},
      {"a summary without its date", campaignWith("sceneCount", 2), typeError},
      {"a summary with a text count", [] {
         base::Json j = campaignWith("sceneCount", "2");
         // The date is supplied so that the text count is the one thing left that can fail.
         j["updatedAt"] = "2026-01-03T00:00:00Z";
         return j;
       }(), typeError},
      {"a face that is no object", [] {
         base::Json j = campaignWith("sceneCount", 2);
         j["updatedAt"] = "2026-01-03T00:00:00Z";
         // The first face is complete and the second is a bare text, so this shows that one bad
         // entry fails the whole campaign.
         j["members"] = base::Json::array({{{"userId", "u1"}, {"displayName", "Ann"}}, "u2"});
         return j;
       }(), typeError},
  };
  for (const auto& c : cases) {
    switch (c.outcome) {
      case CampaignReadOutcome::reads:
        EXPECT_NO_THROW(Campaign::fromJson(c.json)) << c.what;
        break;
      case CampaignReadOutcome::typeError:
        EXPECT_THROW(Campaign::fromJson(c.json), base::TypeError) << c.what;
        break;
      case CampaignReadOutcome::formatError:
        EXPECT_THROW(Campaign::fromJson(c.json), base::FormatError) << c.what;
        break;
    }
  }
  // The table proves just that these values do not throw; here the results are checked: no next
  // session, and the default rules.
  EXPECT_FALSE(Campaign::fromJson(campaignWith("nextSessionAt", 5)).nextSessionAt());
  EXPECT_EQ(Campaign::fromJson(campaignWith("tableRules", "house")).tableRules(), rules::TableRules());
  // The role case in the table already shows that this throws. Here the message is checked, which
  // must quote the role as it was sent.
  try {
    Campaign::fromJson(campaignWith("role", "gm"));
  } catch (const base::FormatError& e) {
    EXPECT_STREQ(e.what(), "Unknown campaign role: gm");
  }
}

// The scene count decides whether there is a summary at all. Without it the other summary fields
// are not even looked at, so an unreadable "updatedAt" does no harm; with it "updatedAt" must be
// present.
TEST(CampaignRecord, ReadsTheSummaryOnlyWithASceneCount) {
  base::Json noCount = completeCampaignJson();
  noCount["updatedAt"] = "not even a date";
  noCount["coverUrl"] = "https://cdn/cover.png";
  EXPECT_FALSE(Campaign::fromJson(noCount).summary());

  base::Json listed = campaignWith("sceneCount", 2);
  listed["updatedAt"] = "2026-01-03T00:00:00Z";
  // Null members read as an empty list. With no "memberCount" either, the member count is 1 and
  // the player count 0.
  listed["members"] = nullptr;
  const Campaign campaign = Campaign::fromJson(listed);
  ASSERT_TRUE(campaign.summary());
  EXPECT_EQ(campaign.summary()->sceneCount(), 2);
  EXPECT_EQ(campaign.summary()->memberCount(), 1);
  EXPECT_EQ(campaign.summary()->playerCount(), 0);
  EXPECT_FALSE(campaign.summary()->playersOnline());
  EXPECT_TRUE(campaign.summary()->members().empty());

  listed["members"] = base::Json::parse(R"([{"userId": "u1", "displayName": "Ann", "avatarUrl": "https://a"},
      {"userId": "u2", "displayName": "Bo", "tableColor": "#ff0000"}])");
  listed["memberCount"] = 2;
  listed["playersOnline"] = true;
  // The summary is copied out, because the campaign it comes from is a temporary that ends with
  // this statement.
  const CampaignSummary summary = *Campaign::fromJson(listed).summary();
  ASSERT_EQ(summary.members().size(), 2u);
  EXPECT_EQ(summary.members()[1], CampaignFace("u2", "Bo", std::nullopt, "#ff0000"));
  EXPECT_EQ(summary.memberCount(), 2);
  EXPECT_TRUE(summary.playersOnline());
}

TEST(CampaignRecord, WithRoleKeepsEverythingElseAndEqualityFollowsTheFields) {
  // The scene count and the non-default critical hit rule are here so that dropping the summary or
  // resetting the rules below really changes the campaign.
  base::Json listed = campaignWith("sceneCount", 1);
  listed["updatedAt"] = "2026-01-03T00:00:00Z";
  listed["tableRules"] = {{"criticalHits", "MAX_FIRST"}};
  const Campaign campaign = Campaign::fromJson(listed);
  const Campaign player = campaign.withRole(CampaignRole::player);
  EXPECT_EQ(player.role(), CampaignRole::player);
  EXPECT_EQ(player.summary(), campaign.summary());
  EXPECT_EQ(player.tableRules(), campaign.tableRules());
  EXPECT_NE(player, campaign);
  // The record already has the GM role, so setting it again must give an equal campaign, and equal
  // campaigns must have equal hashes.
  EXPECT_EQ(campaign.withRole(CampaignRole::gm), campaign);
  EXPECT_EQ(std::hash<Campaign>{}(campaign.withRole(CampaignRole::gm)), std::hash<Campaign>{}(campaign));
  EXPECT_EQ(Campaign::fromJson(listed), campaign);
  EXPECT_NE(campaign.withSummary(std::nullopt), campaign);
  EXPECT_NE(campaign.withTableRules(rules::TableRules()), campaign);
}

TEST(CampaignRecord, DatesWithoutAZoneAreLocalAndEqualOnlyToLocalDates) {
  const RecordTime local = RecordTime::parse("2026-03-01T19:30:00");
  EXPECT_FALSE(local.isUtc());
  // The expected instant is worked out in the zone of the machine running the test, so the check
  // holds wherever it runs.
  const QDateTime expected(QDate(2026, 3, 1), QTime(19, 30), Qt::LocalTime);
  EXPECT_EQ(local.instant().millis(), expected.toMSecsSinceEpoch());
  EXPECT_FALSE(RecordTime::parse("2026-03-01").isUtc());
  // The remainder keeps just the part below one second, which the local zone cannot shift, and
  // shows that microseconds survive the parse.
  EXPECT_EQ(RecordTime::parse("2026-03-01T19:30:00.123456").instant().micros() % 1'000'000, 123456);

  const RecordTime utc = RecordTime::parse("2026-03-01T19:30:00Z");
  EXPECT_TRUE(utc.isUtc());
  // An explicit offset makes the date UTC: 20:30 at +01:00 is 19:30Z, equal to the value above.
  EXPECT_TRUE(RecordTime::parse("2026-03-01T20:30:00+01:00").isUtc());
  EXPECT_EQ(RecordTime::parse("2026-03-01T20:30:00+01:00"), utc);
  // The same instant of the other kind is another date, and so is another campaign.
  EXPECT_NE(utc.toLocal(), utc);
  EXPECT_EQ(utc.toLocal().toUtc(), utc);
  const Campaign a = Campaign::fromJson(campaignWith("createdAt", "2026-03-01T19:30:00Z"));
  // Changes nothing but the kind of the created date in a copy of the fields; the instant stays
  // the same, and still the campaigns differ.
  CampaignFields localCreated = a.fields();
  localCreated.createdAt = utc.toLocal();
  EXPECT_NE(Campaign(localCreated), a);
  EXPECT_THROW(RecordTime::parse("19:30"), base::FormatError);
}

TEST(CampaignRecord, MembersInvitesAndPreviewsRead) {
  // A null "test" and a missing avatar are accepted, but "owner" has to be there, as the second
  // member shows.
  const CampaignMember member = CampaignMember::fromJson(base::Json::parse(R"({"userId": "u2",
      "displayName": "Bo", "role": "PLAYER", "owner": false, "joinedAt": "2026-01-04T08:00:00Z", "test": null})"));
  EXPECT_EQ(member.role(), CampaignRole::player);
  EXPECT_FALSE(member.test());
  EXPECT_FALSE(member.avatarUrl());
  EXPECT_THROW(CampaignMember::fromJson(base::Json::parse(R"({"userId": "u2", "displayName": "Bo",
      "role": "PLAYER", "joinedAt": "2026-01-04T08:00:00Z"})")), base::TypeError);  // no "owner"

  // A number for the expiry reads as no expiry, and null for the maximum as no maximum.
  base::Json invite = base::Json::parse(R"({"id": "i1", "code": "ABCD1234", "expiresAt": 7, "maxUses": null,
      "uses": 2, "createdAt": "2026-01-04T08:00:00Z"})");
  const CampaignInvite read = CampaignInvite::fromJson(invite);
  EXPECT_EQ(read.displayCode(), "ABCD-1234");
  EXPECT_FALSE(read.expiresAt());
  EXPECT_FALSE(read.maxUses());
  EXPECT_EQ(read.uses(), 2);
  EXPECT_EQ(read.link(QUrl("https://vtt.example/app/")).toString(), "https://vtt.example/app/join/ABCD-1234");
  // The dash goes in after the fourth character of an eight-character code; codes of seven or nine
  // characters are shown unchanged.
  for (const char* code : {"ABCD123", "ABCD12345"}) {
    invite["code"] = code;
    EXPECT_EQ(CampaignInvite::fromJson(invite).displayCode(), code);
  }
  // The nine-character code left by the loop was just read without error, so the missing date is
  // what makes this throw.
  invite.erase("createdAt");
  EXPECT_THROW(CampaignInvite::fromJson(invite), base::TypeError);

  const InvitePreview preview = InvitePreview::fromJson(
      base::Json::parse(R"({"code": "ABCD1234", "campaignId": "c1", "campaignName": "Ash", "member": true})"));
  EXPECT_TRUE(preview.member());
  EXPECT_THROW(InvitePreview::fromJson(base::Json::parse(R"({"code": "ABCD1234", "campaignName": "Ash",
      "member": true})")), base::TypeError);

  EXPECT_TRUE(isInviteCode("0123ABYZ"));
  // The first two have seven and nine characters. The others have the right length and fail on a
  // character: the letter I, lower case, or path and query signs.
  for (const char* code : {"0123ABY", "0123ABYZ0", "0123ABYI", "0123aByz", "../ABCDE", "ABC?1234"}) {
    EXPECT_FALSE(isInviteCode(code)) << code;
  }
}

TEST(CampaignRecord, EarlyAccessImpactAndLastPlayedRead) {
  EXPECT_EQ(EarlyAccess::fromJson(nullptr), EarlyAccess());
  // A null "granted" reads as false, and a request that is not an object is dropped instead of
  // failing the standing.
  const base::Json textRequest = base::Json::parse(R"({"required": true, "granted": null, "request": "x"})");
  const EarlyAccess standing = EarlyAccess::fromJson(&textRequest);
  EXPECT_TRUE(standing.required());
  EXPECT_FALSE(standing.granted());
  EXPECT_FALSE(standing.request());

  for (const char* state : {"Granted", "GRANTED", "granted"}) {
    const base::Json request = {{"state", state}, {"requestedAt", "2026-01-04T08:00:00Z"}};
    const AccessRequest read = AccessRequest::fromJson(request);
    EXPECT_EQ(read.state(), AccessRequestState::granted) << state;
    // The time was sent with "Z" but is turned into a local one; the instant must not move.
    EXPECT_FALSE(read.requestedAt().isUtc());
    EXPECT_EQ(read.requestedAt().instant(), base::Timestamp::parse("2026-01-04T08:00:00Z"));
  }
  EXPECT_THROW(AccessRequest::fromJson({{"state", "maybe"}, {"requestedAt", "2026-01-04T08:00:00Z"}}),
               base::FormatError);
  EXPECT_EQ(toString(AccessRequestState::pending), "AccessRequestState.pending");

  const TableRulesImpact impact = TableRulesImpact::fromJson(base::Json::parse(R"({"affected": [
      {"characterId": "k1", "name": "Vex", "ownerName": "Bo", "problems": ["Point buy over budget"]}]})"));
  ASSERT_EQ(impact.affected().size(), 1u);
  EXPECT_EQ(impact.affected()[0].problems(), QStringList{"Point buy over budget"});
  EXPECT_TRUE(TableRulesImpact::fromJson({{"affected", base::Json::array()}}).affected().empty());
  // In turn: no list, an entry that is no object, a problem that is no text, and an entry without
  // its character id. An empty list, by contrast, is valid.
  for (const char* bad : {R"({})", R"({"affected": [1]})",
                          R"({"affected": [{"characterId": "k1", "name": "V", "ownerName": "B", "problems": [1]}]})",
                          R"({"affected": [{"name": "V", "ownerName": "B", "problems": []}]})"}) {
    EXPECT_THROW(TableRulesImpact::fromJson(base::Json::parse(bad)), base::TypeError) << bad;
  }

  EXPECT_THROW(LastPlayed("", std::nullopt), base::ArgumentError);
  EXPECT_EQ(LastPlayed("c1", std::nullopt).campaignId(), "c1");
}

}  // namespace
}  // namespace app
