/*
 * Checks how the chat log joins stored pages, pushed messages and rolls into one list. A scripted
 * HTTP service answers the page requests, and plain feed objects stand in for the session, so a
 * test pushes an entry by emitting the feed's signal. Message ids carry their second, as in m55 at
 * second 55, which makes the expected order and page cursors easy to work out. A test scripts its
 * answers first, then starts the load by listening, and holds that subscription because the log is
 * released without one.
 */
#include "vtt_app/chat/chat_providers.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QUrlQuery>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/dice_testing.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using protocol::ChatFeedEntry;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

// The second is an offset from 10:00:00 and may pass 59: 70 gives 10:01:10. Author and body are
// the same throughout, so id and time are what tell two messages apart.
protocol::ChatMessage logMessage(const std::string& id, int second) {
  return protocol::ChatMessage(id, "c1", "u1", "Ada", "hi", {},
                               base::Timestamp::parse("2024-05-01T10:00:00Z").plusMicros(second * 1'000'000LL));
}

// `count` messages, newest first, at seconds `newest`, `newest` - 1, ...
base::Json logPage(int newest, int count) {
  base::Json page = base::Json::array();
  for (int i = 0; i < count; ++i) page.push_back(ChatFeedEntry(logMessage("m" + std::to_string(newest - i), newest - i)).toJson());
  return page;
}

// Keeps the feed's own order, so a comparison checks the sorting as well as the content.
std::vector<std::string> logIds(const ChatLogState& state) {
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < state.entries().size(); ++i) ids.push_back(state.entries()[i].id());
  return ids;
}

// One campaign's chat log over scripted REST answers, with feeds the test pushes messages and rolls on.
class ChatLogTest : public ::testing::Test {
 protected:
  ChatLogTest() {
    EXPECT_TRUE(rest.start());
    // The log listens to the roll history, which loads from this path. An empty answer keeps rolls
    // out of the list unless a test adds them.
    rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"), Reply::json(base::Json::array()));
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    // Both feed overrides return the fixture's own objects, so the log connects to the very `chat`
    // the tests emit on.
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(apiClientProvider, [this](platform::Ref&) { return api; }),
        platform::override(chatFeedProvider,
                           [this](platform::Ref&, const QString&) -> std::shared_ptr<ChatFeed> { return chat; }),
        platform::override(diceFeedProvider,
                           [this](platform::Ref&, const QString&) -> std::shared_ptr<DiceFeed> { return dice; })});
  }
  // The subscription belongs to the container's log, so it is dropped before the container goes.
  ~ChatLogTest() override {
    watching = {};
    container.reset();
  }

  ChatLog& chatLog() { return container->read(chatLogProvider(QStringLiteral("c1")).notifier()); }
  const platform::AsyncValue<ChatLogState>& value() { return container->read(chatLogProvider(QStringLiteral("c1"))); }
  ChatLogState loaded() {
    // Starts or joins the load and keeps the log alive afterwards through `watching`. It also
    // counts in `told` how often listeners hear of a change, which the test on duplicates relies
    // on.
    watching = container->listen(chatLogProvider(QStringLiteral("c1")), [this](const auto&) { ++told; });
    return await(container->read(chatLogProvider(QStringLiteral("c1")).future()));
  }
  // Counts chat pages alone; the request for the roll history has its own path and is not among
  // them.
  std::vector<testing_support::RecordedRequest> pages() const {
    return rest.requests("GET", QStringLiteral("/api/campaigns/c1/chat"));
  }

  // Declared ahead of the client that is given its address, so it is destroyed after it.
  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<ChatFeed> chat = std::make_shared<ChatFeed>();
  std::shared_ptr<DiceFeed> dice = std::make_shared<DiceFeed>();
  std::unique_ptr<platform::ProviderContainer> container;
  platform::Subscription watching;
  int told = 0;
};

TEST_F(ChatLogTest, TheFirstPageSetsReachedStartOnlyWhenItIsShort) {
  for (const int count : {50, 49, 0}) {
    // Each round scripts the path anew: a full page, one entry short of it, and an empty one. Only
    // the full page leaves the start open.
    rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), Reply::json(logPage(100, count)));
    const ChatLogState state = loaded();
    EXPECT_EQ(state.entries().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(state.reachedStart(), count < 50) << count;
    EXPECT_FALSE(state.loadingOlder());
    watching = {};
    QCoreApplication::processEvents();  // the log is released and loads afresh next time
  }
  EXPECT_EQ(pages().front().query, QStringLiteral("limit=50"));
}

TEST_F(ChatLogTest, LiveEntriesDuringTheFirstLoadShowOnceInTheirPlace) {
  // The delay leaves time to push entries while the page is still on its way.
  rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), Reply::json(logPage(60, 50)).after(200ms));
  // Listening starts the load. The messages below can follow at once because `build` connects to
  // the feed ahead of its first wait.
  watching = container->listen(chatLogProvider(QStringLiteral("c1")), [](const auto&) {});
  emit chat->messages(logMessage("m55", 55));  // also in the page
  emit chat->messages(logMessage("m70", 70));
  emit chat->messages(logMessage("m70", 70));
  chatLog().add(ChatFeedEntry(testRoll("roll", 65)));
  const ChatLogState state = await(container->read(chatLogProvider(QStringLiteral("c1")).future()));
  const std::vector<std::string> ids = logIds(state);
  // The page's 50 entries plus m70 and the roll. The second m70 is stopped by the buffer's ids,
  // and m55 merges with its copy in the page.
  ASSERT_EQ(ids.size(), 52u);
  // The roll at second 65 falls between the message at 70 and the page's newest at 60, so the
  // order comes from the times and not from the arrival.
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
            (std::vector<std::string>{"m70", "roll", "m60", "m59"}));
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "m55"), 1);
}

TEST_F(ChatLogTest, AnEntryAlreadyThereChangesNothingAndTheHistorysRollsJoinOnce) {
  rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), Reply::json(logPage(60, 10)));
  const ChatLogState first = loaded();
  const int before = told;
  // A known id with a different time: the id alone decides, so the entry neither moves nor appears
  // twice.
  chatLog().add(ChatFeedEntry(logMessage("m55", 1)));
  EXPECT_TRUE(value().value()->entries().isSameAs(first.entries()));
  EXPECT_EQ(told, before);

  // The ack of an own message and its push, in either order: once.
  chatLog().add(ChatFeedEntry(logMessage("own", 61)));
  emit chat->messages(logMessage("own", 61));
  emit chat->messages(logMessage("pushed", 62));
  chatLog().add(ChatFeedEntry(logMessage("pushed", 62)));
  // Four offers but two new ids, so listeners hear twice. The second offer of an id ends before
  // the state is set.
  EXPECT_EQ(told, before + 2);

  // Each change of the roll history offers all its rolls again.
  auto& history = container->read(rollHistoryProvider(QStringLiteral("c1")).notifier());
  // The history has to finish its own load before the rolls are added to it.
  ASSERT_TRUE(waitUntil([&] { return container->read(rollHistoryProvider(QStringLiteral("c1"))).hasValue(); }));
  history.add(testRoll("r1", 63));
  // This change offers r1 again along with r2, and r1 is dropped as known.
  history.add(testRoll("r2", 64));
  const std::vector<std::string> ids = logIds(*value().value());
  EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4), (std::vector<std::string>{"r2", "r1", "pushed", "own"}));
  // Ten from the page, two messages and two rolls.
  EXPECT_EQ(value().value()->entries().size(), 14u);
}

TEST_F(ChatLogTest, OlderPagesLoadOneAtATimeAndAFailureLeavesTheFeedAsItWas) {
  // Three answers: without a cursor m100 to m51, from cursor m51 the entries m50 to m1 after a
  // delay, and an error for other cursors. The third read of the chat, with cursor m1, thus fails.
  rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), [](const testing_support::RecordedRequest& request) {
    const QUrlQuery query(request.query);
    if (!query.hasQueryItem(QStringLiteral("before"))) return Reply::json(logPage(100, 50));
    if (query.queryItemValue(QStringLiteral("beforeId")) == QLatin1String("m51"))
      return Reply::json(logPage(50, 50)).after(100ms);
    return Reply::problem(503, QStringLiteral("UNAVAILABLE"));
  });
  loaded();
  // Runs up to its request before returning, so `loadingOlder` is already set when the second call
  // checks it.
  auto first = chatLog().loadOlder();
  auto second = chatLog().loadOlder();  // while the first runs: nothing
  EXPECT_TRUE(value().value()->loadingOlder());
  await(std::move(second));
  await(std::move(first));
  // The newest page and one older page; the second call made no request.
  ASSERT_EQ(pages().size(), 2u);
  // The cursor is the oldest entry held, m51, sent with both its time and its id.
  EXPECT_EQ(QUrlQuery(pages()[1].query).queryItemValue(QStringLiteral("before"), QUrl::FullyDecoded),
            QStringLiteral("2024-05-01T10:00:51.000Z"));
  EXPECT_EQ(value().value()->entries().size(), 100u);
  // The older page was full, so the log cannot know yet that m1 is the last one.
  EXPECT_FALSE(value().value()->reachedStart());
  EXPECT_FALSE(value().value()->loadingOlder());

  const ChatFeedList before = value().value()->entries();
  EXPECT_ANY_THROW(await(chatLog().loadOlder()));
  // The failed read must clear the loading flag as well, or later calls would return without
  // reading.
  EXPECT_TRUE(value().value()->entries().isSameAs(before));
  EXPECT_FALSE(value().value()->reachedStart());
  EXPECT_FALSE(value().value()->loadingOlder());
}

TEST_F(ChatLogTest, ALongEveningKeepsTheNewestEntriesAndLoadOlderReadsTheCutOnesAgain) {
  const int kept = static_cast<int>(ChatLog::keptEntries);
  const int page = ChatRepository::pageSize;
  rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), [&](const testing_support::RecordedRequest& request) {
    const QUrlQuery query(request.query);
    // Ten entries make a short page, so the log begins with the start reached and the cut below
    // has to take that back.
    if (!query.hasQueryItem(QStringLiteral("before"))) return Reply::json(logPage(10, 10));  // the whole chat
    // Strips the letter from the id: cursor m52 becomes 52 and the answer runs from m51 down to
    // m2. The script does not stop at m1, so older pages are full however far back they go.
    const int before = query.queryItemValue(QStringLiteral("beforeId")).mid(1).toInt();
    return Reply::json(logPage(before - 1, page));
  });
  EXPECT_TRUE(loaded().reachedStart());
  // Entries m11 and on, one at a time, as the service pushes them.
  int newest = 10;
  const auto push = [&](int count) {
    for (int i = 0; i < count; ++i, ++newest) emit chat->messages(logMessage("m" + std::to_string(newest + 1), newest + 1));
  };
  // 540 pushes on top of the first ten make 550 entries, the most the log holds before it cuts.
  push(kept + page - 10);
  EXPECT_EQ(value().value()->entries().size(), static_cast<std::size_t>(kept + page));
  EXPECT_TRUE(value().value()->reachedStart());
  // The 551st entry leaves 500, from m551 down to m52.
  push(1);  // past the kept entries by a page: cut back to them, the newest first
  ASSERT_EQ(value().value()->entries().size(), static_cast<std::size_t>(kept));
  EXPECT_EQ(value().value()->entries()[0].id(), "m" + std::to_string(newest));
  EXPECT_EQ(value().value()->entries().back().id(), "m" + std::to_string(newest - kept + 1));
  EXPECT_FALSE(value().value()->reachedStart());
  EXPECT_FALSE(value().value()->entries().contains("m1"));
  // The id m1 is free again after the cut, so it is the entry's age that keeps it out. Letting it
  // in would leave a gap between m52 and m1.
  emit chat->messages(logMessage("m1", 1));  // an entry older than the kept ones stays out
  EXPECT_FALSE(value().value()->entries().contains("m1"));

  // The oldest kept entry is the cursor of "Load older"; what the user paged in is kept while more comes.
  for (int i = 0; i < 2; ++i) await(chatLog().loadOlder());
  // The first read used m52 and brought m51 to m2, so the second one asks from m2.
  EXPECT_EQ(QUrlQuery(pages().back().query).queryItemValue(QStringLiteral("beforeId")),
            QString::fromStdString("m" + std::to_string(newest - kept - page + 1)));
  const std::size_t paged = value().value()->entries().size();
  EXPECT_EQ(paged, static_cast<std::size_t>(kept + 2 * page));
  // Two older pages raised the limit from 500 to 600. Fifty more make 650, which still stands, and
  // the next entry cuts back to 600 instead of 500.
  push(page);
  EXPECT_EQ(value().value()->entries().size(), paged + static_cast<std::size_t>(page));
  push(1);
  EXPECT_EQ(value().value()->entries().size(), paged);
}

TEST_F(ChatLogTest, GoingLiveReadsTheNewestPageAgain) {
  // Two answers in turn: m10 to m8 for the first load, m20 to m8 for the reload, as if ten
  // messages had come while the session was away.
  rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"),
          {Reply::json(logPage(10, 3)), Reply::json(logPage(20, 13))});
  loaded();
  emit chat->wentLive();
  // The old value can still be there while the reload runs, so the wait looks for the new size of
  // 13.
  ASSERT_TRUE(waitUntil([&] { return value().hasValue() && value().value()->entries().size() == 13; }));
  EXPECT_EQ(pages().size(), 2u);
}

}  // namespace
}  // namespace app
