/*
 * Checks the repository against a local test service, and the edit and equality rules of
 * `ContentScope` without one. The fixture answers every request with one stored entry unless a
 * test scripts a path, so the request test can look only at what was sent and the answer test only
 * at how replies are read. Requests are compared as whole strings, which also pins the order of
 * the body's keys.
 */
#include "vtt_app/content/content_repository.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;

// Complete enough to be read both as a whole entry and as a summary, since the entry and the list
// tests share it.
const base::Json kStoredEntry = {{"id", "e1"}, {"source", "CUSTOM"}, {"kind", "ITEM"},
                                 {"key", "rope"}, {"name", "Rope"}, {"data", {{"category", "GEAR"}}}};

// The name changes with the role on purpose: scopes made from the two records must still be equal,
// as only the campaign id counts.
Campaign ashCampaign(CampaignRole role) {
  CampaignFields fields;
  fields.id = "c1";
  fields.name = role == CampaignRole::gm ? "Ash" : "Ash (as a player)";
  fields.role = role;
  return Campaign(std::move(fields));
}

// Members are destroyed in reverse order, so the repository and the client go before the service,
// the network manager and the log that the client was given. Keep that order when adding members.
class ContentRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here ends SetUp, and gtest then skips the test body.
    ASSERT_TRUE(service.start());
    // Every request not scripted otherwise is answered with one stored entry.
    service.onOther([](const RecordedRequest&) { return Reply::json(kStoredEntry); });
    api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    repository = std::make_unique<ContentRepository>(api);
  }

  // The last request as "<method> <path> <body>".
  std::string lastRequest() const {
    // Needs at least one request, so call it only after a call has been awaited. A request without
    // a body leaves a trailing blank, as in "GET /api/homebrew/content/e1 ".
    const RecordedRequest& last = service.requests().back();
    return (last.method + ' ' + last.path.toUtf8() + ' ' + last.body).toStdString();
  }

  AppLog log;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  testing_support::TestService service;
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<ContentRepository> repository;
  const ContentScope homebrew = ContentScope::homebrew();
  const ContentScope ash = ContentScope::ofCampaign(ashCampaign(CampaignRole::gm));
};

// The exact text shows what is left out as well as what is sent: "parentId" appears only when
// given, and "kind" only on create.
TEST_F(ContentRepositoryTest, SendsEachCallToItsPathWithItsBodyInOrder) {
  const base::Json data = {{"category", "GEAR"}};
  await(repository->create(homebrew, data, rules::ContentKind::item, "Rope", std::nullopt));
  EXPECT_EQ(lastRequest(), R"(POST /api/homebrew/content {"kind":"ITEM","name":"Rope","data":{"category":"GEAR"}})");
  await(repository->create(ash, data, rules::ContentKind::subclass, "Hunter", QString("ranger")));
  EXPECT_EQ(lastRequest(),
            R"(POST /api/campaigns/c1/content {"kind":"SUBCLASS","name":"Hunter","parentId":"ranger","data":{"category":"GEAR"}})");
  await(repository->update(ash, "e1", data, "Rope", QString("p")));
  EXPECT_EQ(lastRequest(), R"(PUT /api/campaigns/c1/content/e1 {"name":"Rope","parentId":"p","data":{"category":"GEAR"}})");
  await(repository->get(homebrew, "e1"));
  EXPECT_EQ(lastRequest(), "GET /api/homebrew/content/e1 ");
  await(repository->remove(ash, "e1"));
  EXPECT_EQ(lastRequest(), "DELETE /api/campaigns/c1/content/e1 ");

  // The same arguments are sent from both scopes; only the campaign scope turns the flag into a
  // key.
  await(repository->copy(homebrew, "e1", std::nullopt, true));
  EXPECT_EQ(lastRequest(), "POST /api/homebrew/content/e1/copy {}") << "no homebrew flag in the homebrew";
  await(repository->copy(ash, "e1", std::nullopt, true));
  EXPECT_EQ(lastRequest(), R"(POST /api/campaigns/c1/content/e1/copy {"homebrew":true})");
  await(repository->copy(ash, "e1", QString("c9")));
  EXPECT_EQ(lastRequest(), R"(POST /api/campaigns/c1/content/e1/copy {"campaignId":"c9"})");
  // The expected text ends in a blank, not in {}: a move has no body, unlike a copy.
  await(repository->moveToHomebrew("c1", "e1"));
  EXPECT_EQ(lastRequest(), "POST /api/campaigns/c1/content/e1/move-to-homebrew ");

  await(repository->link("c1", "u2"));
  EXPECT_EQ(lastRequest(), "PUT /api/campaigns/c1/homebrew/u2 ");
  // An id is one segment, whatever it holds.
  await(repository->unlink("c1", "../u2/x"));
  EXPECT_EQ(lastRequest(), "DELETE /api/campaigns/c1/homebrew/..%2Fu2%2Fx ");
}

// Scripting a path again is relied on to replace its earlier reply, so each bad answer is seen by
// a fresh call.
TEST_F(ContentRepositoryTest, ReadsLinksAndFailsOnAnyAnswerOfTheWrongShape) {
  // The count is written as 3.0 to show that a floating-point number is accepted. The time is
  // checked but not kept, so the expected link has three fields.
  const base::Json link = {{"ownerId", "u2"}, {"ownerName", "Pat"}, {"linkedAt", "2026-03-01T10:00:00Z"}, {"entries", 3.0}};
  service.on("GET", "/api/campaigns/c1/homebrew", Reply::json(base::Json::array({link})));
  EXPECT_EQ(await(repository->links("c1")), (std::vector<HomebrewLink>{{"u2", "Pat", 3}}));

  struct Case {
    const char* what;
    Reply reply;
  };
  // Each bad link is a copy of the good one with a single fault, so a failure can come only from
  // that fault.
  base::Json lateLink = link;
  lateLink["linkedAt"] = "yesterday";
  base::Json namelessLink = link;
  namelessLink.erase("ownerName");
  base::Json textCount = link;
  textCount["entries"] = "3";
  // The good link comes first here, which shows that one bad element fails the whole answer
  // instead of being skipped.
  const std::vector<Case> links{{"a bad time", Reply::json(base::Json::array({link, lateLink}))},
                                {"a missing name", Reply::json(base::Json::array({namelessLink}))},
                                {"a count as text", Reply::json(base::Json::array({textCount}))},
                                {"an object", Reply::json(link)}};
  for (const Case& bad : links) {
    service.on("GET", "/api/campaigns/c1/homebrew", bad.reply);
    // Any exception will do for the links; the list and entry answers below must fail as
    // `base::TypeError`.
    EXPECT_THROW(await(repository->links("c1")), std::exception) << bad.what;
  }

  service.on("GET", "/api/homebrew/content", Reply::json({{"id", "e1"}}));
  EXPECT_THROW(await(repository->list(homebrew)), base::TypeError) << "a list answer that is no list";
  // The first element is valid, so the failure has to come from the second, a bare string.
  service.on("GET", "/api/homebrew/content", Reply::json(base::Json::array({kStoredEntry, "e2"})));
  EXPECT_THROW(await(repository->list(homebrew)), base::TypeError) << "an element that is no object";
  service.on("GET", "/api/homebrew/content/e1", Reply::empty());
  EXPECT_THROW(await(repository->get(homebrew, "e1")), base::TypeError) << "an empty entry answer";
  service.on("POST", "/api/homebrew/content/e1/copy", Reply::json(base::Json::array()));
  EXPECT_THROW(await(repository->copy(homebrew, "e1", std::nullopt)), base::TypeError) << "an entry answer that is no object";

  // The same path now gives a good answer, so the failures above came from the replies and left
  // nothing behind in the repository.
  service.on("GET", "/api/homebrew/content", Reply::json(base::Json::array({kStoredEntry})));
  const ContentRepository::Summaries listed = await(repository->list(homebrew));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name(), "Rope");
}

// Needs no service, since `canEdit` works only on the scope, the summary and the user id.
TEST(ContentScopeEdit, FollowsWhoseEntryItIs) {
  // The arguments are owner, campaign and author, in that order; all three are optional texts, so
  // the compiler will not notice a swap.
  const auto summary = [](std::optional<std::string> ownerId, std::optional<std::string> campaignId,
                          std::optional<std::string> authorId) {
    rules::ContentSummary::Fields fields;
    fields.id = "e1";
    fields.ownerId = std::move(ownerId);
    fields.campaignId = std::move(campaignId);
    fields.authorId = std::move(authorId);
    return rules::ContentSummary(std::move(fields));
  };
  const ContentScope homebrew = ContentScope::homebrew();
  const ContentScope asGm = ContentScope::ofCampaign(ashCampaign(CampaignRole::gm));
  const ContentScope asPlayer = ContentScope::ofCampaign(ashCampaign(CampaignRole::player));

  EXPECT_TRUE(homebrew.canEdit(summary("u1", std::nullopt, std::nullopt), "u1"));
  EXPECT_FALSE(homebrew.canEdit(summary("u2", std::nullopt, std::nullopt), "u1"));
  // Being the author does not count in the homebrew scope; without an owner the scope has no
  // campaign to fall back on, and the answer is no.
  EXPECT_FALSE(homebrew.canEdit(summary(std::nullopt, std::nullopt, "u1"), "u1")) << "no owner";

  // An owner settles the question before campaign and role are looked at, so even the GM of the
  // matching campaign "c1" is refused.
  EXPECT_FALSE(asGm.canEdit(summary("u2", "c1", std::nullopt), "gm")) << "another user's linked homebrew";
  EXPECT_TRUE(asPlayer.canEdit(summary("u1", "c9", std::nullopt), "u1")) << "the owner, whatever else it says";
  EXPECT_FALSE(asGm.canEdit(summary(std::nullopt, "c9", std::nullopt), "gm")) << "another campaign's";
  // The GM is also the author here, yet an entry without a campaign is refused before role or
  // author is reached.
  EXPECT_FALSE(asGm.canEdit(summary(std::nullopt, std::nullopt, "gm"), "gm")) << "reference content";
  EXPECT_TRUE(asGm.canEdit(summary(std::nullopt, "c1", "u1"), "gm"));
  EXPECT_TRUE(asPlayer.canEdit(summary(std::nullopt, "c1", "u1"), "u1"));
  EXPECT_FALSE(asPlayer.canEdit(summary(std::nullopt, "c1", "u2"), "u1"));
  // A missing author equals no user, so a player cannot edit an entry that names none.
  EXPECT_FALSE(asPlayer.canEdit(summary(std::nullopt, "c1", std::nullopt), "u1"));

  EXPECT_EQ(asGm, asPlayer) << "one campaign, whatever the record says";
  // Equal scopes must hash alike, or a cache keyed by scope could miss an entry it holds.
  EXPECT_EQ(std::hash<ContentScope>()(asGm), std::hash<ContentScope>()(asPlayer));
  EXPECT_NE(asGm, homebrew);
}

}  // namespace
}  // namespace app
