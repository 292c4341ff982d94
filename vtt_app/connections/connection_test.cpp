/*
 * Checks how grants are read from JSON, which input makes a read throw, and how the copying
 * methods change one set and leave the rest alone. Most single-grant cases start from grantJson,
 * which supplies a valid minimal grant and lets a test append keys; the failure cases and the
 * whole list spell out their JSON.
 */
#include "vtt_app/connections/connection.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace app {
namespace {

// The text in `more` goes just before the closing brace, so it must be empty or start with a
// comma. The base has no scopes, host or last use, which leaves those defaults visible to the
// tests.
base::Json grantJson(const char* more = "") {
  return base::Json::parse(std::string(R"({"id": "g1", "clientName": "Claude Code", "createdAt": "2026-03-01T10:00:00Z",
                                           "campaignIds": ["c1"])") +
                           more + "}");
}

TEST(ConnectionTest, ReadsAGrantWithItsDefaultsAndDropsKeysItDoesNotName) {
  const Connection full = Connection::fromJson(grantJson(
      R"(, "clientHost": "127.0.0.1", "lastUsedAt": "2026-03-02T08:30:00Z", "scopes": ["book", "scenes", "book", "paint"],
         "accessToken": "never-kept")"));
  EXPECT_EQ(full.id(), "g1");
  EXPECT_EQ(full.clientName(), "Claude Code");
  EXPECT_EQ(full.clientHost(), QString("127.0.0.1"));
  EXPECT_EQ(full.createdAt(), base::Timestamp::parse("2026-03-01T10:00:00Z"));
  EXPECT_EQ(full.lastUsedAt(), base::Timestamp::parse("2026-03-02T08:30:00Z"));
  // The second "book" is dropped and the first keeps its place ahead of "scenes", so the order is
  // that of the input and not of the app's scope table.
  EXPECT_EQ(full.scopes(), (std::vector<QString>{"book", "scenes"})) << "a set in the order read";
  EXPECT_EQ(full.unknownScopes(), std::vector<QString>{"paint"});
  EXPECT_EQ(full.campaignIds(), std::vector<QString>{"c1"});

  // The rows are: keys missing, keys null, and an empty scope list with a number as last use. Only
  // the first two get the default scope.
  const struct {
    const char* more;
    std::vector<QString> scopes;
    bool lastUse;
  } defaults[] = {
      {"", {"scenes"}, false},
      {R"(, "scopes": null, "lastUsedAt": null)", {"scenes"}, false},
      {R"(, "scopes": [], "lastUsedAt": 12)", {}, false},
  };
  for (const auto& c : defaults) {
    const Connection grant = Connection::fromJson(grantJson(c.more));
    EXPECT_EQ(grant.scopes(), c.scopes) << c.more;
    EXPECT_EQ(grant.lastUsedAt().has_value(), c.lastUse) << c.more;
    EXPECT_EQ(grant.clientHost(), std::nullopt);
  }
}

TEST(ConnectionTest, AMissingOrMistypedKeyFailsTheRead) {
  // In order: no id, no campaignIds, a number as clientName, a text in place of the scope list,
  // and a number inside campaignIds.
  for (const char* text : {R"({"clientName": "A", "createdAt": "2026-03-01T10:00:00Z", "campaignIds": []})",
                           R"({"id": "g1", "clientName": "A", "createdAt": "2026-03-01T10:00:00Z"})",
                           R"({"id": "g1", "clientName": 4, "createdAt": "2026-03-01T10:00:00Z", "campaignIds": []})",
                           R"({"id": "g1", "clientName": "A", "createdAt": "2026-03-01T10:00:00Z", "campaignIds": [],
                               "scopes": "scenes"})",
                           R"({"id": "g1", "clientName": "A", "createdAt": "2026-03-01T10:00:00Z", "campaignIds": [3]})"}) {
    EXPECT_THROW(Connection::fromJson(base::Json::parse(text)), base::TypeError) << text;
  }
  // A last use of the wrong type is ignored, but a text is always parsed, so a bad one throws
  // FormatError instead of TypeError.
  EXPECT_THROW(Connection::fromJson(grantJson(R"(, "lastUsedAt": "yesterday")")), base::FormatError);
  EXPECT_THROW(Connections::fromJson(base::Json::parse(R"({"grants": []})")), base::TypeError);
  EXPECT_THROW(Connections::fromJson(base::Json::parse(R"({"campaigns": []})")), base::TypeError);
  // nullptr becomes a JSON null, which is refused because the answer must be an object.
  EXPECT_THROW(Connections::fromJson(nullptr), base::TypeError);
}

TEST(ConnectionTest, TogglingAddsAtTheEndKeepsAMemberInPlaceAndRemoves) {
  const Connection grant = Connection::fromJson(grantJson(R"(, "scopes": ["scenes", "book"])"));
  EXPECT_EQ(grant.withScope("library", true).scopes(), (std::vector<QString>{"scenes", "book", "library"}));
  // Switching on a scope already held must not move it to the end.
  EXPECT_EQ(grant.withScope("scenes", true).scopes(), (std::vector<QString>{"scenes", "book"}));
  EXPECT_EQ(grant.withScope("scenes", false).scopes(), std::vector<QString>{"book"});
  // Compares whole grants, so an unknown scope may change no field at all.
  EXPECT_EQ(grant.withScope("paint", false), grant);
  // The base grant covers c1, so c2 lands after it; the scopes must come through untouched.
  const Connection covered = grant.withCampaign("c2", true);
  EXPECT_EQ(covered.campaignIds(), (std::vector<QString>{"c1", "c2"}));
  EXPECT_EQ(covered.scopes(), grant.scopes());
  // Taking c1 out of the copy that covers both leaves c2, which shows that changes can be chained.
  EXPECT_EQ(covered.withCampaign("c1", false).campaignIds(), std::vector<QString>{"c2"});
}

// Both lists are given out of id order, g2 before g1 and c9 before c1, so any sorting during the
// read would show up.
TEST(ConnectionTest, TheListKeepsTheServicesOrderAndSwapsGrantsOnly) {
  const Connections all = Connections::fromJson(base::Json::parse(R"({
      "grants": [{"id": "g2", "clientName": "B", "createdAt": "2026-03-01T10:00:00Z", "campaignIds": []},
                 {"id": "g1", "clientName": "A", "createdAt": "2026-03-01T10:00:00Z", "campaignIds": []}],
      "campaigns": [{"id": "c9", "name": "Ash"}, {"id": "c1", "name": "Birch"}]})"));
  // ASSERT stops the test here on a wrong size, since the lines below index into the list.
  ASSERT_EQ(all.grants().size(), 2u);
  EXPECT_EQ(all.grants()[0].id(), "g2");
  EXPECT_EQ(all.campaigns(), (std::vector<ConnectionCampaign>{{"c9", "Ash"}, {"c1", "Birch"}}));
  EXPECT_EQ(all.grant("g1")->clientName(), "A");
  EXPECT_EQ(all.grant("g3"), nullptr);
  // Keeps only the second grant, g1; the campaigns are copied from the old list.
  const Connections fewer = all.withGrants({all.grants()[1]});
  EXPECT_EQ(fewer.grants().size(), 1u);
  EXPECT_EQ(fewer.campaigns(), all.campaigns());
}

}  // namespace
}  // namespace app
