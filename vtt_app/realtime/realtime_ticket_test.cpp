/*
 * Runs the ticket call against a local test service and checks the JSON it posts and the way bad
 * answers reach the caller.
 */
#include "vtt_app/realtime/realtime_ticket.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::Reply;

class RealtimeTicketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start());
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
  }

  // First, so it outlives the calls that the HTTP client ends when it goes.
  AppLog log;
  testing_support::EventDrain drain;
  // Members go in reverse order: `api` first, then the service, then `http`, so the network
  // manager outlives the fixture's hold on the client built on it.
  QNetworkAccessManager http;
  testing_support::TestService service;
  std::shared_ptr<const ApiClient> api;
};

TEST_F(RealtimeTicketTest, AsksForTheCampaignAndSendsAsOnlyWhenActingAsSomeone) {
  // Registered once, this reply serves both calls below.
  service.on("POST", "/api/realtime/ticket", Reply::json({{"ticket", "t-1"}}));
  EXPECT_EQ(await(realtimeTicket(api, "c/1", std::nullopt)), "t-1");
  EXPECT_EQ(await(realtimeTicket(api, "c1", QString("player-2"))), "t-1");

  const auto requests = service.requests("POST", "/api/realtime/ticket");
  ASSERT_EQ(requests.size(), 2u);
  // With no user to act as, the key is left out altogether, not sent as null.
  EXPECT_EQ(requests[0].json().dump(), R"({"campaignId":"c/1"})");
  EXPECT_EQ(requests[1].json().dump(), R"({"campaignId":"c1","as":"player-2"})");
}

TEST_F(RealtimeTicketTest, ErrorAnswersAndAnswersWithoutATicketFail) {
  // Used up in order, one for each call: a 403 problem, a ticket that is a number, and an array in
  // place of an object.
  service.on("POST", "/api/realtime/ticket",
             {Reply::problem(403, "FORBIDDEN", "Not a member"), Reply::json({{"ticket", 5}}), Reply::json({1})});
  try {
    await(realtimeTicket(api, "c1", std::nullopt));
    ADD_FAILURE() << "no problem";
  } catch (const ApiProblem& problem) {
    EXPECT_EQ(problem.status(), 403);
    EXPECT_EQ(problem.code(), "FORBIDDEN");
  }
  EXPECT_THROW(await(realtimeTicket(api, "c1", std::nullopt)), base::TypeError);
  EXPECT_THROW(await(realtimeTicket(api, "c1", std::nullopt)), base::TypeError);
}

}  // namespace
}  // namespace app
