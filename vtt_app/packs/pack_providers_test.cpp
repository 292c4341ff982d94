/*
 * Tests the job polling and the pack providers against a local test service, with real HTTP
 * requests but a fake clock. Requests need the Qt event loop to turn, while the pause between
 * polls passes only when a test advances the clock. The tests therefore wait for an answer to be
 * read and its pause timer to start, advance by a second, and then wait for the next request. Poll
 * counts come from the requests the service recorded.
 */
#include "vtt_app/packs/pack_providers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>

#include "platform/state/fake_clock.h"
#include "base/json.h"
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
  // Runs for a full 100 ms of real time, as there is no event to wait for when a test expects that
  // no request comes.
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
    // Only the repository and the clock are replaced; the providers under test are the real ones,
    // and see time pass only through `advance`.
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(packRepositoryProvider, [repository](platform::Ref&) { return repository; }),
        platform::override(platform::clockProvider,
                           [clock = clock](platform::Ref&) -> std::shared_ptr<platform::Clock> { return clock; })});
  }
  std::size_t polls() const { return service.requests("GET", "/api/pack-jobs/j1").size(); }
  // Waits for the poll count and for its answer to be read, which starts the pause before the next poll
  // (the one timer) unless the job `ends`: advancing the clock any sooner passes no pause. Then lets the
  // second before the next poll pass.
  bool pollsReach(std::size_t count, bool ends = false) {
    const bool reached = waitUntil([&] { return polls() >= count; }) &&
                         (ends || waitUntil([this] { return clock->activeTimers() == 1; }));
    // Turned even once the count is reached, so that a surplus request has time to arrive and show
    // up in `polls()`.
    turnPackEventLoop();
    return reached;
  }
  // The caller keeps both the returned subscription and `seen`: the provider is disposed without
  // watchers, and the listener writes into the vector by reference.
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
  // Being the last member, it is destroyed first, while the service, the clock and the log are
  // still there.
  std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(PackJobPollTest, AJobDoneAtTheFirstAnswerIsAskedForOnce) {
  service.on("GET", "/api/pack-jobs/j1", packJobReply("SUCCEEDED"));
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().hasValue(); }));
  EXPECT_EQ(seen.back().requireValue().state, PackJobState::succeeded);
  // Would release the pause of a loop still running; as the first answer was final, no loop was
  // started and the count stays at 1.
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 1u);
}

TEST_F(PackJobPollTest, TwoWatchersShareOnePollASecondUntilTheJobEnds) {
  // One reply for each poll in turn: the first goes to `build`, the other two to the loop, which
  // ends on the third.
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
  ASSERT_TRUE(pollsReach(3, true));
  // Checked on the second watcher and below on the first, which shows that both received the final
  // answer of the shared loop.
  ASSERT_TRUE(waitUntil([&] { return second.back().hasValue() && second.back().requireValue().ended(); }));
  clock->advance(5s);
  turnPackEventLoop();
  EXPECT_EQ(polls(), 3u);
  EXPECT_EQ(first.back().requireValue().state, PackJobState::succeeded);
}

TEST_F(PackJobPollTest, NineMissesAreAbsorbedAndTheTenthInARowEndsTheStream) {
  base::Json answer = {{"id", "j1"}, {"state", "RUNNING"}};
  bool dropping = false;
  int calls = 0;
  // The handler reads the locals by reference, so the test changes the reply between polls without
  // registering a new one.
  service.on("GET", "/api/pack-jobs/j1", [&answer, &dropping, &calls](const testing_support::RecordedRequest&) {
    ++calls;
    return dropping ? Reply::drop() : Reply::json(answer);
  });
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().hasValue(); }));
  // One poll: the second after the previous one ended (its pause is the one timer) passes.
  const auto nextPoll = [this, &calls] {
    // Without a running pause timer the advance would release nothing, and the wait for another
    // call would fail.
    const bool waiting = waitUntil([this] { return clock->activeTimers() == 1; });
    // Taken before the advance, so the request that the advance releases counts as the new one.
    const int before = calls;
    clock->advance(1s);
    return waiting && waitUntil([&calls, before] { return calls > before; });
  };
  dropping = true;
  // Nine misses leave the count one short of the limit of ten, so a further pause follows and the
  // next poll can still succeed.
  for (int miss = 1; miss <= 9; ++miss) ASSERT_TRUE(nextPoll()) << miss;
  // A changed progress marks this answer as new: waiting for 5 cannot be satisfied by the RUNNING
  // answer from before the misses.
  answer["progress"] = {{"done", 5}, {"total", 9}};
  dropping = false;
  ASSERT_TRUE(nextPoll());
  ASSERT_TRUE(waitUntil([&] { return seen.back().hasValue() && seen.back().requireValue().done == 5; }));
  EXPECT_FALSE(seen.back().hasError());
  dropping = true;
  // A full ten are needed again. Had the earlier nine still counted, the first miss here would end
  // the loop and the second `nextPoll` would find no timer.
  for (int miss = 1; miss <= 10; ++miss) ASSERT_TRUE(nextPoll()) << miss;
  ASSERT_TRUE(waitUntil([&] { return seen.back().hasError(); }));
  EXPECT_THROW(std::rethrow_exception(seen.back().exception()), ApiUnreachable);
  EXPECT_EQ(seen.back().value()->done, 5);  // the last answer stays beside the error
  EXPECT_EQ(clock->activeTimers(), 0u);     // nothing more is asked
}

TEST_F(PackJobPollTest, AServiceErrorEndsTheStreamAtOnce) {
  // The 404 arrives as an `ApiProblem`, which the retry does not catch, so it ends the loop on its
  // first occurrence.
  service.on("GET", "/api/pack-jobs/j1", {packJobReply("RUNNING"), Reply::problem(404, "NOT_FOUND", "No such job")});
  std::vector<platform::AsyncValue<PackJob>> seen;
  const platform::Subscription watching = follow(seen);
  ASSERT_TRUE(pollsReach(1));
  clock->advance(1s);
  ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back().hasError(); }));
  EXPECT_THROW(std::rethrow_exception(seen.back().exception()), ApiProblem);
  clock->advance(5s);
  turnPackEventLoop();
  // The two polls are the RUNNING answer and the 404; the five seconds advanced since then brought
  // no third.
  EXPECT_EQ(polls(), 2u);
}

TEST_F(PackJobPollTest, ThePackProvidersReadThroughTheRepository) {
  service.on("GET", "/api/packs", Reply::json(base::Json::array({{{"id", "p1"}, {"name", "Keep"}, {"bytes", 1}}})));
  service.on("GET", "/api/packs/p1",
             Reply::json({{"id", "p1"}, {"name", "Keep"}, {"bytes", 1}, {"preview", {{"into", base::Json::object()}}}}));
  EXPECT_EQ(testing_support::await(container->read(packsProvider.future())).size(), 1u);
  EXPECT_EQ(testing_support::await(container->read(packProvider(QStringLiteral("p1")).future())).id, "p1");
  // Looked at before the campaign read below, which asks the same path and would then be the
  // latest request. A plain read sends no query.
  EXPECT_EQ(service.requests("GET", "/api/packs/p1").back().query, "");
  const PackSummary into =
      testing_support::await(container->read(packIntoProvider(std::make_pair(QStringLiteral("p1"), QStringLiteral("c1"))).future()));
  // The reply's `into` is an empty object, which still counts as present.
  EXPECT_TRUE(into.preview->into);
  EXPECT_EQ(service.requests("GET", "/api/packs/p1").back().query, "campaign=c1");
}

}  // namespace
}  // namespace app
