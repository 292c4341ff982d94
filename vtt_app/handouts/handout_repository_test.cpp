// The handout, roll table and table picture resources as sent over loopback: each call's method, path and
// body, the records read from the answers, and answers of the wrong shape.
#include "vtt_app/handouts/handout_repository.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/handouts/table_images_repository.h"

namespace app {
namespace {

using base::Json;
using testing_support::await;
using testing_support::Reply;

// A client of the scripted service, and the base of the campaign "c/1", whose id needs escaping.
class HandoutResourcesOnService : public ::testing::Test {
 protected:
  // A non-fatal check, as gtest's fatal assertions can't be used in a constructor. The members are
  // initialised before this body runs, so the start has already been tried here.
  HandoutResourcesOnService() { EXPECT_TRUE(started); }

  // The one request of that method and path, as JSON.
  Json sentBody(const QByteArray& method, const QString& path) const {
    const std::vector<testing_support::RecordedRequest> sent = service.requests(method, path);
    // Demands exactly one match. A test that calls the same method and path twice has to go
    // through requests() itself, as the one with two PATCH calls does.
    EXPECT_EQ(sent.size(), 1u) << method.toStdString() << " " << path.toStdString();
    // An empty list has already failed the check above. The null value keeps front() off an empty
    // vector, and the test runs on.
    return sent.empty() ? Json() : sent.front().json();
  }

  testing_support::TestService service;
  bool started = service.start();  // before the client takes the address
  QNetworkAccessManager http;
  // Members are initialised in declaration order, so the service, its start and `http` must stay
  // above the client, and the client above the two repositories built from it.
  std::shared_ptr<const ApiClient> api =
      std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = service.url()});
  HandoutRepository handouts{api};
  TableImagesRepository images{api};
  const QString campaign = QStringLiteral("c/1");
  // The form in which the id must arrive. Left unescaped, the slash in "c/1" would split the id
  // into two path segments and the request would miss the scripted routes.
  const QString root = QStringLiteral("/api/campaigns/c%2F1");
};

TEST_F(HandoutResourcesOnService, HandoutCallsSendTheirBodiesAndReadTheAnswer) {
  const Json stored = {{"id", "h1"}, {"title", ""}, {"body", ""}, {"shown", false}, {"sortOrder", 2}};
  service.on("POST", root + "/handouts", Reply::json(stored, 201));
  // Equality covers all the fields, so this also checks that the missing "imageAssetId" reads as
  // no picture and that the sort order 2 is kept.
  EXPECT_EQ(await(handouts.addHandout(campaign)), Handout({.id = QStringLiteral("h1"), .sortOrder = 2}));
  EXPECT_EQ(sentBody("POST", root + "/handouts"), (Json{{"title", ""}, {"body", ""}}));

  // Echoes the sent body with an id added, so the picture read from the answer is the one that was
  // sent.
  service.on("PATCH", root + "/handouts/h1", [](const testing_support::RecordedRequest& request) {
    Json answer = request.json();
    answer["id"] = "h1";
    return Reply::json(answer);
  });
  const Handout withPicture = await(handouts.changeHandout(campaign, QStringLiteral("h1"), QStringLiteral("Letter"),
                                                           QStringLiteral("Dear"), QStringLiteral("a1"), false));
  EXPECT_EQ(withPicture.imageAssetId(), QStringLiteral("a1"));
  // No id but clearImage set: the second body must carry "imageAssetId" as an explicit null, not
  // leave the key out.
  await(handouts.changeHandout(campaign, QStringLiteral("h1"), QStringLiteral("Letter"), QStringLiteral("Dear"),
                               std::nullopt, true));
  const std::vector<testing_support::RecordedRequest> patches = service.requests("PATCH", root + "/handouts/h1");
  ASSERT_EQ(patches.size(), 2u);
  EXPECT_EQ(patches[0].json(), (Json{{"title", "Letter"}, {"body", "Dear"}, {"imageAssetId", "a1"}}));
  EXPECT_EQ(patches[1].json(), (Json{{"title", "Letter"}, {"body", "Dear"}, {"imageAssetId", nullptr}}));

  // The record id holds a slash as well, which shows that it is escaped separately from the
  // campaign id.
  service.on("DELETE", root + "/handouts/h%2F2", Reply::empty());
  await(handouts.deleteHandout(campaign, QStringLiteral("h/2")));
  EXPECT_EQ(service.requests("DELETE", root + "/handouts/h%2F2").size(), 1u);
}

TEST_F(HandoutResourcesOnService, TableCallsAndTheRollSendTheirBodies) {
  service.on("POST", root + "/tables", Reply::json({{"id", "t1"}, {"name", ""}, {"rows", Json::array()}}, 201));
  EXPECT_EQ(await(handouts.addTable(campaign)), RollTable(QStringLiteral("t1"), QString(), {}));
  EXPECT_EQ(sentBody("POST", root + "/tables"), (Json{{"name", ""}, {"rows", Json::array()}}));

  // Used both as the scripted answer and as the expected body, so it pins the row order and the
  // key names in both directions.
  const Json rows = Json::array({{{"weight", 2}, {"text", "Rain"}}, {{"weight", 1}, {"text", "Sun"}}});
  service.on("PATCH", root + "/tables/t1", Reply::json({{"id", "t1"}, {"name", "Weather"}, {"rows", rows}}));
  const RollTable saved = await(handouts.changeTable(
      campaign, QStringLiteral("t1"), QStringLiteral("Weather"),
      {{.weight = 2, .text = QStringLiteral("Rain")}, {.weight = 1, .text = QStringLiteral("Sun")}}));
  EXPECT_EQ(saved.rowCount(), QStringLiteral("2 rows"));
  EXPECT_EQ(sentBody("PATCH", root + "/tables/t1"), (Json{{"name", "Weather"}, {"rows", rows}}));

  // Fits the rows above: weights 2 and 1 add up to a 1d3, where 1 and 2 give "Rain" and 3 gives
  // "Sun". The repository doesn't roll; it reads the total and the row text from the answer.
  const Json roll = {{"id", "r1"},
                     {"campaignId", "c/1"},
                     {"authorId", "u1"},
                     {"authorName", "Gail"},
                     {"expression", "1d3"},
                     {"result", {{"terms", Json::array()}, {"total", 3}}},
                     {"visibility", "SELF"},
                     {"tableRoll", {{"tableId", "t1"}, {"tableName", "Weather"}, {"rowText", "Sun"}}},
                     {"createdAt", "2026-12-19T12:00:00Z"}};
  service.on("POST", root + "/tables/t1/roll", Reply::json(roll));
  const protocol::DiceRoll rolled =
      await(handouts.roll(campaign, QStringLiteral("t1"), protocol::RollVisibility::self));
  EXPECT_EQ(rolled.result().total(), 3);
  ASSERT_TRUE(rolled.tableRoll());
  EXPECT_EQ(rolled.tableRoll()->rowText(), "Sun");
  // The audience is all that is sent, in its wire form "SELF"; the table is named by the path
  // alone.
  EXPECT_EQ(sentBody("POST", root + "/tables/t1/roll"), (Json{{"visibility", "SELF"}}));

  service.on("DELETE", root + "/tables/t1", Reply::empty());
  await(handouts.deleteTable(campaign, QStringLiteral("t1")));
  EXPECT_EQ(service.requests("DELETE", root + "/tables/t1").size(), 1u);
}

// No body, a list for a record, a record for a list, or a bad element fails the whole call.
TEST_F(HandoutResourcesOnService, AnswersOfTheWrongShapeFailTheCall) {
  // The status is a success, so the failure comes from the check of the answer's shape and not
  // from an HTTP error.
  service.on("POST", root + "/handouts", Reply::empty(200));
  EXPECT_THROW(await(handouts.addHandout(campaign)), base::TypeError);
  service.on("POST", root + "/tables", Reply::json(Json::array()));
  EXPECT_THROW(await(handouts.addTable(campaign)), base::TypeError);
  // The reverse case: an object where a list is due, which requireArray refuses before any element
  // is read.
  service.on("GET", root + "/handouts", Reply::json(Json::object()));
  EXPECT_THROW(await(handouts.handouts(campaign)), base::TypeError);
  // Element 1 is a number. It fails the whole call, so the caller doesn't get a shortened list.
  service.on("GET", root + "/tables", Reply::json(Json::array({{{"id", "t1"}}, 7})));
  EXPECT_THROW(await(handouts.tables(campaign)), base::TypeError);
  service.on("POST", root + "/tables/t1/roll", Reply::json(Json::array()));
  EXPECT_THROW(await(handouts.roll(campaign, QStringLiteral("t1"), protocol::RollVisibility::gm)), base::TypeError);
  // The outer list is right but its one element is a list instead of an object, so the check of
  // the elements has to catch it.
  service.on("GET", root + "/table/images", Reply::json(Json::array({Json::array()})));
  EXPECT_THROW(await(images.images(campaign)), base::TypeError);
  service.on("PATCH", root + "/table/images/i1", Reply::empty(200));
  EXPECT_THROW(await(images.rename(campaign, QStringLiteral("i1"), QStringLiteral("x"))), base::TypeError);
}

TEST_F(HandoutResourcesOnService, TablePictureCallsSendTheirBodies) {
  const Json picture = {{"id", "i1"}, {"name", "Old map"}, {"assetId", "a1"}, {"createdAt", "2026-12-01T10:00:00Z"}};
  service.on("GET", root + "/table/images", Reply::json(Json::array({picture})));
  const std::vector<TableImage> listed = await(images.images(campaign));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, QStringLiteral("Old map"));

  service.on("POST", root + "/table/images", Reply::json(picture, 201));
  // The same JSON read through the list and through the add must give equal records.
  EXPECT_EQ(await(images.add(campaign, QStringLiteral("a1"), QStringLiteral("Old map"))), listed[0]);
  EXPECT_EQ(sentBody("POST", root + "/table/images"), (Json{{"assetId", "a1"}, {"name", "Old map"}}));

  // A changed copy, so `picture` keeps the old name and the new one can come only from the PATCH
  // answer.
  Json renamed = picture;
  renamed["name"] = "New map";
  service.on("PATCH", root + "/table/images/i1", Reply::json(renamed));
  EXPECT_EQ(await(images.rename(campaign, QStringLiteral("i1"), QStringLiteral("New map"))).name,
            QStringLiteral("New map"));
  EXPECT_EQ(sentBody("PATCH", root + "/table/images/i1"), (Json{{"name", "New map"}}));

  // Answers with an unexpected object, where the other deletes get an empty reply. The call must
  // still complete, so a delete doesn't depend on what the body holds.
  service.on("DELETE", root + "/table/images/i1", Reply::json({{"unexpected", true}}));
  await(images.remove(campaign, QStringLiteral("i1")));
  EXPECT_EQ(service.requests("DELETE", root + "/table/images/i1").size(), 1u);
}

}  // namespace
}  // namespace app
