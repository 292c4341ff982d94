/*
 * Checks the campaign's roll history against scripted REST answers and a feed on which the test
 * announces rolls. The fixture puts its own API client and feed into a provider container, so
 * loads and announcements meet in the history under test. Each case scripts the answer first, then
 * calls watch() to start the provider, and then awaits its future or looks at the value after more
 * rolls have arrived.
 */
#include "vtt_app/dice/dice_providers.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/dice_testing.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

base::Json rollAnswer(const std::vector<protocol::DiceRoll>& rolls) {
  base::Json answer = base::Json::array();
  for (const auto& roll : rolls) answer.push_back(roll.toJson());
  return answer;
}

// One campaign's roll history over scripted REST answers, with a feed the test announces rolls on.
class RollHistoryTest : public ::testing::Test {
 protected:
  // The service has to run before the client is built, because the client takes its address from
  // rest.url(). The overrides capture the fixture and hand out its own members.
  RollHistoryTest() {
    EXPECT_TRUE(rest.start());
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(apiClientProvider, [this](platform::Ref&) { return api; }),
        platform::override(diceFeedProvider,
                           [this](platform::Ref&, const QString&) -> std::shared_ptr<DiceFeed> { return feed; })});
  }
  // Dropped in the body, before the members go, so the providers end while the client, the feed
  // and the counter the listener writes to still exist.
  ~RollHistoryTest() override { container.reset(); }

  RollHistory& history() { return container->read(rollHistoryProvider(QStringLiteral("c1")).notifier()); }
  const platform::AsyncValue<RollList>& value() { return container->read(rollHistoryProvider(QStringLiteral("c1"))); }
  void watch() {
    // Counting the notifications lets a test show that an ignored roll also stays silent.
    watching = container->listen(rollHistoryProvider(QStringLiteral("c1")), [this](const auto&) { ++told; });
  }
  std::size_t loads() const { return rest.requests("GET", QStringLiteral("/api/campaigns/c1/rolls")).size(); }

  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<DiceFeed> feed = std::make_shared<DiceFeed>();
  std::unique_ptr<platform::ProviderContainer> container;
  platform::Subscription watching;
  int told = 0;
};

TEST_F(RollHistoryTest, RollsAnnouncedDuringTheLoadJoinTheStoredOnesOnceAndAheadNewestFirst) {
  // The delay keeps the load open, so the rolls emitted below arrive while it is still pending.
  rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"),
          Reply::json(rollAnswer({testRoll("r2", 20), testRoll("r1", 10)})).after(200ms));
  watch();
  // r1 is also in the stored answer and a1 comes twice, so four announcements add only two
  // entries. a1 and a2 share second 30, and a2 is expected first as the later arrival.
  for (const char* id : {"r1", "a1", "a2", "a1"}) emit feed->rolls(testRoll(id, 30));
  const RollList loaded = await(container->read(rollHistoryProvider(QStringLiteral("c1")).future()));
  EXPECT_EQ(rollIds(loaded), (std::vector<std::string>{"a2", "a1", "r2", "r1"}));
  EXPECT_EQ(rest.requests().front().query, QStringLiteral("limit=200"));

  // Announced once loaded, and the own copy of it: one entry.
  emit feed->rolls(testRoll("a3", 40));
  history().add(testRoll("a3", 40));
  EXPECT_EQ(rollIds(*value().value()).front(), "a3");
  EXPECT_EQ(value().value()->size(), 5u);
}

TEST_F(RollHistoryTest, AddKeepsTheCopyItHasAndTheNewestTwoHundred) {
  std::vector<protocol::DiceRoll> full;
  // Counts down so that the answer is newest first, r200 to r1, and fills the limit exactly.
  for (int i = 200; i > 0; --i) full.push_back(testRoll("r" + std::to_string(i), i));
  rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"), Reply::json(rollAnswer(full)));
  watch();
  const RollList loaded = await(container->read(rollHistoryProvider(QStringLiteral("c1")).future()));
  ASSERT_EQ(loaded.size(), 200u);

  const int before = told;
  // The id is already held but the time differs, so the checks can tell a kept copy from a
  // replaced one.
  protocol::DiceRoll changed = testRoll("r150", 999);
  history().add(changed);
  EXPECT_TRUE(value().value()->isSameAs(loaded));
  EXPECT_EQ(told, before);

  history().add(testRoll("new", 300));
  const std::vector<std::string> ids = rollIds(*value().value());
  EXPECT_EQ(ids.size(), 200u);
  EXPECT_EQ(ids.front(), "new");
  EXPECT_EQ(ids.back(), "r2");  // r1, the oldest, dropped
  EXPECT_EQ(told, before + 1);

  // More than 200 from a load are cut as well.
  EXPECT_EQ(RollHistory::joined({testRoll("x", 1), testRoll("y", 2)}, full).size(), 200u);
  // y leads although its second 2 is older than r200's 200: announced rolls go ahead of the stored
  // ones without a sort by time across both.
  EXPECT_EQ(rollIds(RollHistory::joined({testRoll("x", 1), testRoll("y", 2)}, full))[0], "y");
}

TEST_F(RollHistoryTest, AFailedLoadHoldsNoListAndTheNextLiveConnectionLoadsAgain) {
  // The first request gets the error and the second one the list.
  rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"),
          {Reply::problem(500, QStringLiteral("BROKEN")), Reply::json(rollAnswer({testRoll("r1", 10)}))});
  watch();
  EXPECT_ANY_THROW(await(container->read(rollHistoryProvider(QStringLiteral("c1")).future())));
  history().add(testRoll("own", 20));  // no list: nothing but the buffer
  EXPECT_FALSE(value().value());
  emit feed->rolls(testRoll("a1", 30));

  emit feed->wentLive();
  // A value alone is not enough: the wait ends when the reload has settled too.
  ASSERT_TRUE(waitUntil([&] { return value().hasValue() && !value().isLoading(); }));
  EXPECT_EQ(loads(), 2u);
  // The failed load's buffer ended with it; the reload started afresh.
  EXPECT_EQ(rollIds(*value().value()), (std::vector<std::string>{"r1"}));

  // Unreadable answers fail the load.
  for (const base::Json& bad : {base::Json(nullptr), base::Json::object(), base::Json::array({1}),
                                base::Json::array({{{"id", "r1"}}})}) {
    // In turn null, an object, a list holding a number, and a record with nothing but an id.
    EXPECT_ANY_THROW(DiceRepository::readHistory(bad)) << bad.dump();
  }
}

}  // namespace
}  // namespace app
