// The chat and dice panels end to end: the GM and the players Pat and Bo, each in a container of their own
// with the panels open, against the local service.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/chat/chat_repository.h"
#include "vtt_app/dice/dice_panel.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Seats up to three signed-in users at one campaign and drives their real widgets with key presses
// and mouse clicks, then checks what each user's own log received. A test calls `sitDown` for a
// user first, since `say` and `idle` look the panel up with `at()` and throw without it. `say`
// returns before the send has finished, so tests poll with `waitUntil` on `idle`, `shows` or
// `settled` before they assert. The maps are keyed by container address, which works only while
// `signedIn` returns the same container for the same user.
class ChatPanelOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  ChatPanelOnLocalService() {
    // The GM creates the campaign, and both players join on one invite code, so the invite has to
    // stay usable after Pat has accepted it.
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(pat().read(membershipRepositoryProvider)->accept(invite.code()));
    await(bo().read(membershipRepositoryProvider)->accept(invite.code()));
  }
  ~ChatPanelOnLocalService() override {
    // Panels go before the subscriptions in `holding`, so no widget is left running on a session
    // that is no longer held.
    panels.clear();
    dice.clear();
    holding.clear();
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  platform::ProviderContainer& pat() { return signedIn("Pat", QStringLiteral("player")); }
  platform::ProviderContainer& bo() { return signedIn("Bo", QStringLiteral("bo")); }

  // The user's table: the session held, the chat panel open, live and loaded.
  ChatPanel& sitDown(platform::ProviderContainer& user) {
    // The callback is empty because only the subscription matters: it keeps the session in use for
    // as long as `holding` stores it.
    holding[&user].push_back(user.listen(campaignSessionProvider(campaign), [](const auto&) {}));
    auto& panel = panels[&user];
    panel = std::make_unique<ChatPanel>(user, ChatPanelConfig{.campaignId = campaign,
                                                              .emptyText = QStringLiteral("No messages yet"),
                                                              .showRollVisibility = true});
    panel->resize(280, 600);
    panel->show();
    // `ASSERT_TRUE` needs a function returning void, so a timeout here is recorded as a failure
    // but the test carries on with an unsettled panel.
    EXPECT_TRUE(waitUntil([&] { return settled(user); }));
    return *panel;
  }
  bool settled(platform::ProviderContainer& user) {
    const auto& log = user.read(chatLogProvider(campaign));
    // A log that has a value but is still loading does not count as settled.
    return user.read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live && log.hasValue() &&
           !log.isLoading();
  }
  void say(platform::ProviderContainer& user, const char* text) {
    ChatPanel& panel = *panels.at(&user);
    panel.box()->setPlainText(QString::fromUtf8(text));
    panel.box()->setFocus();
    QTest::keyClick(panel.box(), Qt::Key_Return);
  }
  // Whether the user's chat shows a message with this body, or a roll of this expression.
  int shows(platform::ProviderContainer& user, const std::string& text) {
    const auto& log = user.read(chatLogProvider(campaign)).value();
    // A count rather than a yes or no, so `== 1` in the tests also fails on a duplicate. The text
    // must match exactly, and a log without a value gives 0.
    int count = 0;
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const protocol::ChatFeedEntry& entry = log->entries()[i];
      if (const auto* message = entry.message()) count += message->body() == text ? 1 : 0;
      if (const auto* roll = entry.roll()) count += roll->expression() == text ? 1 : 0;
    }
    return count;
  }
  // Also true after a failed send, so the outcome needs a check of its own.
  bool idle(platform::ProviderContainer& user) { return !panels.at(&user)->sending(); }

  QString campaign;
  std::map<platform::ProviderContainer*, std::vector<platform::Subscription>> holding;
  std::map<platform::ProviderContainer*, std::unique_ptr<ChatPanel>> panels;
  std::map<platform::ProviderContainer*, std::unique_ptr<DicePanel>> dice;
};

TEST_F(ChatPanelOnLocalService, WhispersAndGmRollsReachOnlyThoseWhoMaySeeThem) {
  for (auto* user : {&gm(), &pat(), &bo()}) sitDown(*user);
  say(pat(), "/w Bo see you");
  // The command and the name are stripped: "/w Bo see you" arrives as the body "see you", in the
  // sender's log as well as Bo's.
  ASSERT_TRUE(waitUntil([&] { return shows(pat(), "see you") == 1 && shows(bo(), "see you") == 1 && idle(pat()); }));
  EXPECT_EQ(panels.at(&pat())->box()->toPlainText(), QString());
  say(bo(), "/gmr 1d20");
  ASSERT_TRUE(waitUntil([&] { return idle(bo()); }));
  ASSERT_TRUE(waitUntil([&] { return shows(gm(), "1d20") == 1 && shows(bo(), "1d20") == 1; }));

  // A grid roll from Pat's dice panel, to everyone.
  auto& panel = dice[&pat()];
  panel = std::make_unique<DicePanel>(pat(), campaign, pat().read(campaignSessionProvider(campaign))->status());
  panel->show();
  // The click below is made only once, so the panel must be able to roll before it.
  ASSERT_TRUE(waitUntil([&] { return panel->canRoll(); }));
  QTest::mouseClick(panel->findChild<QWidget*>(QStringLiteral("dice-d8-2")), Qt::LeftButton);
  for (auto* user : {&gm(), &pat(), &bo()}) {
    ASSERT_TRUE(waitUntil([&] { return shows(*user, "2d8") == 1; })) << "the roll in everyone's chat";
    const auto& history = user->read(rollHistoryProvider(campaign)).value();
    ASSERT_TRUE(history);
    EXPECT_TRUE(std::ranges::any_of(history->rolls(), [](const auto& roll) { return roll.expression() == "2d8"; }));
  }
  // Sent after the whisper and the GM roll. Once everyone shows it, a count of 0 below means an
  // entry was withheld, not merely late.
  say(gm(), "Onwards");
  for (auto* user : {&gm(), &pat(), &bo()}) ASSERT_TRUE(waitUntil([&] { return shows(*user, "Onwards") == 1; }));
  testing_support::saveSnapshot(*panels.at(&pat()), QStringLiteral("chat-panel-log"));
  testing_support::saveSnapshot(*panel, QStringLiteral("dice-panel-after-roll"));
  EXPECT_EQ(shows(gm(), "see you"), 0) << "the third client never hears the whisper";
  EXPECT_EQ(shows(pat(), "1d20"), 0) << "nor a player another's GM roll";
}

TEST_F(ChatPanelOnLocalService, NothingTypedIsLostWhileDisconnected) {
  sitDown(gm());
  ChatPanel& panel = sitDown(pat());
  local.dropTablesOf(QStringLiteral("dev-player"));
  // The client must have noticed the drop before Pat types, or the message could still go out.
  ASSERT_TRUE(waitUntil([&] { return !settled(pat()); }));
  say(pat(), "Hello?");
  ASSERT_TRUE(waitUntil([&] { return idle(pat()); }));
  EXPECT_EQ(panel.inputError(), QStringLiteral("Not connected to the server"));
  EXPECT_EQ(panel.box()->toPlainText(), QStringLiteral("Hello?"));
  EXPECT_TRUE(panel.box()->isEnabled());

  // The test does nothing to reconnect; the client has to come back by itself. Return then sends
  // the text still in the box, without retyping.
  ASSERT_TRUE(waitUntil([&] { return settled(pat()); }));
  QTest::keyClick(panel.box(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shows(gm(), "Hello?") == 1 && panel.box()->toPlainText().isEmpty(); }));
  EXPECT_FALSE(panel.inputError());
  // Reads the page through the repository instead of the GM's live log, so a second stored copy
  // would be counted.
  const auto page = await(gm().read(chatRepositoryProvider)->page(campaign));
  EXPECT_EQ(std::ranges::count_if(page, [](const auto& entry) { return entry.message() && entry.message()->body() == "Hello?"; }), 1)
      << "sent once: nothing left while away";

  // Set before the send it affects. Without the acknowledgement the client can't tell whether the
  // message arrived, so the error leaves that open and the text stays in the box.
  local.loseNextTalkAck();
  say(pat(), "Did this go?");
  ASSERT_TRUE(waitUntil([&] { return idle(pat()); }));
  EXPECT_EQ(panel.inputError(), QStringLiteral("No answer from the server; if the message was sent, it will show in the chat"));
  EXPECT_EQ(panel.box()->toPlainText(), QStringLiteral("Did this go?"));
}

}  // namespace
}  // namespace app
