#include "vtt_app/packs/pack_providers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::Reply;
using testing_support::waitUntil;

// Lets requests in flight arrive and their answers be read.
void turnPackEventLoop() {
  QDeadlineTimer until(100);
  while (!until.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Reply packJobReply(const char* state) { return Reply::json({{"id", "j1"}, {"state", state}}); }

class PackJobPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start());
    api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    auto repository = std::make_shared<const PackRepository>(api, http);
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(packRepositoryProvider, [repository](platform::Ref&) { return repository; }),
        platform::override(platform::clockProvider,
                           [clock = clock](platform::Ref&) -> std::shared_ptr<platform::Clock> { return clock; })});
  }
  std::size_t polls() const { return service.requests("GET", "/api/pack-jobs/j1").size(); }
  // Waits for the poll count, then lets the second before the next one pass.
  bool pollsReach(std::size_t count) {
    const bool reached = waitUntil([&] { return polls() >= count; });
    turnPackEventLoop();
    return reached;
  }
  platform::Subscription follow(std::vector<platform::AsyncValue<PackJob>>& seen) {
    return container->listen(packJobProvider(QStringLiteral("j1")),
                             [&seen](const platform::AsyncValue<PackJob>& value) { seen.push_back(value); });
  }

  AppLog log;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  testing_support::TestService service;
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PackJobPollTest, AJobDoneAtTheFirstAnswerIsAskedForOnce) {
  service.on("GET", "/api/pack-jobs/j1", packJobReply("SUCCEEDED"));
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().hasValue(); }));
  EXPECT_EQ(seen.back().requireValue().state, PackJobState::succeeded);
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 1u);
}

TEST_F(PackJobPollTest, TwoWatchersShareOnePollASecondUntilTheJobEnds) {
  service.on("GET", "/api/pack-jobs/j1",
             {packJobReply("QUEUED"), packJobReply("RUNNING"), packJobReply("SUCCEEDED")});
  std::vector<platform::AsyncValue<PackJob>> first;
  std::vector<platform::AsyncValue<PackJob>> second;
  const platform::Subscription a = follow(first);
  const platform::Subscription b = follow(second);
  ASSERT_TRUE(pollsReach(1));
  EXPECT_EQ(polls(), 1u);  // no second request before the second has passed
  clock->advance(1s);
  ASSERT_TRUE(pollsReach(2));
  clock->advance(1s);
  ASSERT_TRUE(pollsReach(3));
  ASSERT_TRUE(waitUntil([&] { return second.back().hasValue() && second.back().requireValue().ended(); }));
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 3u);
  EXPECT_EQ(first.back().requireValue().state, PackJobState::succeeded);
}

TEST_F(PackJobPollTest, NineMissesAreAbsorbedAndTheTenthInARowEndsTheStream) {
  std::vector<Reply> replies{packJobReply("RUNNING")};
  for (int i = 0; i < 9; ++i) replies.push_back(Reply::drop());
  replies.push_back(packJobReply("RUNNING"));
  for (int i = 0; i < 10; ++i) replies.push_back(Reply::drop());
  service.on("GET", "/api/pack-jobs/j1", replies);
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  for (std::size_t poll = 1; poll <= 20; ++poll) {
    ASSERT_TRUE(pollsReach(poll)) << poll;
    if (poll == 11) {
      ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
      EXPECT_FALSE(seen.back().hasError());  // the answer after nine misses keeps it going
    }
    clock->advance(1s);
  }
  ASSERT_TRUE(waitUntil([&] { return seen.back().hasError(); }));
  EXPECT_THROW(std::rethrow_exception(seen.back().exception()), ApiUnreachable);
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 21u);
}

TEST_F(PackJobPollTest, AServiceErrorEndsTheStreamAtOnce) {
  service.on("GET", "/api/pack-jobs/j1", {packJobReply("RUNNING"), Reply::problem(404, "NOT_FOUND", "No such job")});
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  ASSERT_TRUE(pollsReach(1));
  clock->advance(1s);
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().hasError(); }));
  EXPECT_THROW(std::rethrow_exception(seen.back().exception()), ApiProblem);
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 2u);
}

}  // namespace
}  // namespace app
