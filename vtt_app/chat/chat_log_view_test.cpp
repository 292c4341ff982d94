/*
 * Checks `ChatLogView` against a scripted REST service and feeds that the test drives by hand. The
 * fixture overrides the API client and both live feeds, so the container's other providers run as
 * they are. The one test follows a chat from loaded and empty to its first pushed message.
 */
#include "vtt_app/chat/chat_log_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QNetworkAccessManager>

#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

using testing_support::Reply;
using testing_support::waitUntil;

// A campaign's log view over scripted REST answers and a feed the test pushes messages on.
class ChatLogViewTest : public ::testing::Test {
 protected:
  ChatLogViewTest() {
    EXPECT_TRUE(rest.start());
    // Both histories answer with an empty array, so the log reaches its start with no entries,
    // which is what the empty text needs.
    rest.on("GET", QStringLiteral("/api/campaigns/c1/rolls"), Reply::json(base::Json::array()));
    rest.on("GET", QStringLiteral("/api/campaigns/c1/chat"), Reply::json(base::Json::array()));
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = rest.url(), .log = &log});
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(apiClientProvider, [this](platform::Ref&) { return api; }),
        platform::override(chatFeedProvider, [this](platform::Ref&, const QString&) -> std::shared_ptr<ChatFeed> { return chat; }),
        platform::override(diceFeedProvider, [this](platform::Ref&, const QString&) -> std::shared_ptr<DiceFeed> { return dice; })});
  }
  ~ChatLogViewTest() override {
    // The view keeps a reference to the container and subscriptions in it, so it goes first.
    view.reset();
    container.reset();
  }

  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService rest;
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<ChatFeed> chat = std::make_shared<ChatFeed>();
  std::shared_ptr<DiceFeed> dice = std::make_shared<DiceFeed>();
  std::unique_ptr<platform::ProviderContainer> container;
  std::unique_ptr<ChatLogView> view;
};

TEST_F(ChatLogViewTest, AnEmptyChatShowsTheEmptyTextUntilSomethingIsSaid) {
  view = std::make_unique<ChatLogView>(*container, ChatLogViewConfig{.campaignId = QStringLiteral("c1"),
                                                                     .emptyText = QStringLiteral("Nothing said yet")});
  view->resize(280, 500);
  view->show();
  ASSERT_TRUE(waitUntil([&] { return view->showsEmptyText(); }));
  // The message comes through the feed and not from REST, so the view must swap the label for the
  // list without loading again.
  emit chat->messages(protocol::ChatMessage("m1", "c1", "u1", "Ada", "Hello", {}, base::Timestamp::parse("2024-05-01T10:00:00Z")));
  ASSERT_TRUE(waitUntil([&] { return !view->showsEmptyText(); }));
  EXPECT_EQ(view->list()->blocks().size(), 1u);
  // The start marker shows that `reachedStart` still holds: the label left because an entry came,
  // not because the log went back to loading.
  EXPECT_NE(view->list()->findChild<QWidget*>(QStringLiteral("chat-log-start")), nullptr) << "fully loaded, not empty";
}

}  // namespace
}  // namespace app
