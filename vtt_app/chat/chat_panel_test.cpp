/*
 * Drives a chat panel as a signed-in member would and checks what it shows and what it asks to
 * send. Campaign, invite and membership go through the local service, while the sender and the
 * roller are replaced by functions that record the request in `calls` and then stay suspended
 * until the test settles or fails its `answer`. That lets a test look at the panel in the middle
 * of a send. Recipients and roll visibility are picked through their providers rather than by
 * clicking the menus. The usual order is to open a panel, type, submit, inspect the recorded call
 * and then answer it.
 */
#include "vtt_app/chat/chat_panel.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "platform/state/completion.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/chat/chat_card_drop.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/chat/chat_log_view.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/chat/chat_recipients.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/dice/dice_testing.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

using protocol::RollVisibility;
using testing_support::await;
using testing_support::waitUntil;

// What the composer handed to the send or roll function; the test answers it.
struct ComposerCall {
  QString text;  // the body or the expression
  std::vector<QString> whisperTo;
  std::optional<QString> contentId;
  std::optional<RollVisibility> visibility;  // set for a roll
  // Held by both the suspended function and the test. Settling it lets the function return its
  // message or roll; failing it makes the function throw that error to the panel.
  std::shared_ptr<platform::Completion<>> answer;
};

// Entries that are not items give a null pointer and are skipped, so the labels can be compared as
// one plain list in menu order.
QStringList chatMenuLabels(ChatMenuChip& chip) {
  QStringList labels;
  for (const BrindleMenuEntry& entry : chip.menu().entries()) {
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) labels << item->label;
  }
  return labels;
}

// The id and the name are what the drop test looks for: the id comes back as the call's
// `contentId`, the name in the highlight's text.
rules::ContentEntry chatTestSpell() {
  return rules::ContentEntry({.id = "spell-fire-bolt", .kind = rules::ContentKind::spell, .key = "fire-bolt", .name = "Fire Bolt"},
                             base::Json::parse(R"({"level":0,"school":"EVOCATION"})"));
}

// The GM's campaign with the players Pat and Bo, each signed in to the local service; sending and rolling
// go to functions the test answers.
class ChatPanelTest : public testing_support::LocalServiceUsers {
 protected:
  // Both players accept the same invite code, so the campaign has three members: the GM, Pat and
  // Bo. `open` waits for exactly that number, so a further member here means changing the count
  // there.
  ChatPanelTest() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(pat().read(membershipRepositoryProvider)->accept(invite.code()));
    await(bo().read(membershipRepositoryProvider)->accept(invite.code()));
  }
  // The panel goes while the fixture is still whole, ahead of `calls` and of the base class that
  // hands out the containers it works on.
  ~ChatPanelTest() override { panel.reset(); }

  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(chatSenderProvider,
                               [this](platform::Ref&) -> ChatSender {
                                 return [this](QString id, QString body, ChatSendOptions options) -> QCoro::Task<protocol::ChatMessage> {
                                   auto answer = std::make_shared<platform::Completion<>>();
                                   // Recorded before the wait, so a test sees the request while it
                                   // is still unanswered. The empty visibility marks it as a
                                   // message and not a roll.
                                   calls.push_back({body, options.whisperTo, options.contentId, std::nullopt, answer});
                                   co_await answer->wait();
                                   std::vector<std::string> to;
                                   for (const QString& user : options.whisperTo) to.push_back(user.toStdString());
                                   // The number is taken after the wait, so it is the count of
                                   // calls recorded by then: a first call answered on its own
                                   // gives m1.
                                   co_return protocol::ChatMessage("m" + std::to_string(calls.size()), id.toStdString(), "u", "Pat",
                                                                   body.toStdString(), to,
                                                                   base::Timestamp::parse("2024-05-01T10:00:00Z"));
                                 };
                               }),
            platform::override(diceRollerProvider, [this](platform::Ref&) -> DiceRoller {
              return [this](QString, QString expression, RollVisibility visibility,
                            std::optional<protocol::RollLabel>) -> QCoro::Task<protocol::DiceRoll> {
                auto answer = std::make_shared<platform::Completion<>>();
                // A roll records its visibility but no recipients; `text` holds the expression
                // that was passed on, not the whole command line.
                calls.push_back({expression, {}, std::nullopt, visibility, answer});
                co_await answer->wait();
                co_return testRoll("r" + std::to_string(calls.size()), 1);
              };
            })};
  }

  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  platform::ProviderContainer& pat() { return signedIn("Pat", QStringLiteral("player")); }
  platform::ProviderContainer& bo() { return signedIn("Bo", QStringLiteral("bo")); }
  // The user must be signed in, since the optional id is dereferenced without a check.
  QString userIdOf(platform::ProviderContainer& user) { return *signedInUserId(user); }

  // The user's table-side chat, once its members have loaded.
  ChatPanel& open(platform::ProviderContainer& user, bool waitForMembers = true) {
    // A second `open` replaces the panel: the new one is built first, then the assignment destroys
    // the old one. The recipients test uses this to go from the GM's view to Pat's.
    panel = std::make_unique<ChatPanel>(user, ChatPanelConfig{.campaignId = campaign,
                                                              .emptyText = QStringLiteral("No messages yet"),
                                                              .showRollVisibility = true});
    panel->resize(280, 600);
    panel->show();
    if (waitForMembers) {
      // An EXPECT, because ASSERT returns without a value and cannot stand in a function that
      // returns a reference. The count of three also rules out a list read before both players had
      // joined.
      EXPECT_TRUE(waitUntil([&] {
        const auto& members = user.read(membersProvider(campaign));
        return members.hasValue() && members.value()->size() == 3;
      }));
    }
    return *panel;
  }
  // Replaces whatever the box held, including text kept after a failed send, and gives it the
  // focus that the submit test checks again afterwards.
  void type(const QString& text) {
    panel->box()->setPlainText(text);
    panel->box()->setFocus();
  }
  void enter() { QTest::keyClick(panel->box(), Qt::Key_Return); }
  // For successful answers; a test that wants a failure calls `fail` on the completion itself. The
  // panel learns of the result when the suspended coroutine resumes, hence the wait for `sending`
  // to drop.
  void answer(std::size_t index) {
    calls.at(index).answer->settle();
    ASSERT_TRUE(waitUntil([&] { return !panel->sending(); }));
  }

  QString campaign;
  // In the order of the requests, and not cleared by `answer`, so indexes and counts run on
  // through a whole test.
  std::vector<ComposerCall> calls;
  std::unique_ptr<ChatPanel> panel;
};

TEST_F(ChatPanelTest, TheRecipientsMenuListsTheOthersAndWhisperingTintsTheChip) {
  open(gm());
  EXPECT_EQ(chatMenuLabels(*panel->toMenu()),
            (QStringList{QStringLiteral("To everyone"), QStringLiteral("Whisper to Pat"), QStringLiteral("Whisper to Bo")}))
      << "no other GM: no whisper to the GMs";
  EXPECT_EQ(panel->toMenu()->label(), QStringLiteral("To everyone"));
  EXPECT_EQ(panel->box()->placeholderText(), QStringLiteral("Message everyone, or /r 1d20+5"));
  EXPECT_EQ(panel->rollVisibilityMenu()->label(), QStringLiteral("Rolls: everyone"));

  // Seen from a player there is a GM among the others, so the entry for the GMs as a group appears
  // beside the one for the GM by name. The user's own name is missing from both menus.
  open(pat());
  EXPECT_EQ(chatMenuLabels(*panel->toMenu()),
            (QStringList{QStringLiteral("To everyone"), QStringLiteral("Whisper to the GMs"),
                         QStringLiteral("Whisper to Game Master"), QStringLiteral("Whisper to Bo")}));
  // The open panel follows the provider, so the chip and the placeholder change without a new
  // panel.
  pat().read(chatToProvider(campaign).notifier()).pick(chatToGms);
  EXPECT_EQ(panel->box()->placeholderText(), QStringLiteral("Whisper to the GMs…"));
  pat().read(chatToProvider(campaign).notifier()).pick(userIdOf(bo()));
  EXPECT_EQ(panel->toMenu()->label(), QStringLiteral("To Bo"));
  EXPECT_TRUE(panel->toMenu()->highlighted());
  EXPECT_EQ(panel->box()->placeholderText(), QStringLiteral("Whisper to Bo…"));
  type(QStringLiteral("see you"));
  enter();
  ASSERT_EQ(calls.size(), 1u);
  // The call carries Bo's user id, although the chip shows the name.
  EXPECT_EQ(calls[0].whisperTo, std::vector<QString>{userIdOf(bo())});
}

TEST_F(ChatPanelTest, ASubmitSendsOnceClearsTheBoxOnlyOnSuccessAndKeepsTheFocus) {
  open(pat());
  // The box is still empty here, so this submit ends in an error and no call; the size of one
  // checked further down counts from Hello.
  enter();
  EXPECT_EQ(panel->inputError(), QStringLiteral("Type a message"));
  type(QStringLiteral("Hello"));
  EXPECT_FALSE(panel->inputError()) << "typing clears the error";
  enter();
  // The first call is still unanswered at this point, so the second Return must not add another,
  // though the box still holds the text.
  enter();
  ASSERT_EQ(calls.size(), 1u) << "a second submit waits for the first";
  EXPECT_EQ(calls[0].text, QStringLiteral("Hello"));
  EXPECT_TRUE(calls[0].whisperTo.empty());
  EXPECT_TRUE(panel->sending());
  answer(0);
  EXPECT_EQ(panel->box()->toPlainText(), QString());
  EXPECT_TRUE(panel->box()->hasFocus());

  type(QStringLiteral("Again"));
  enter();
  ASSERT_EQ(calls.size(), 2u);
  // Failed directly instead of through `answer`, which would settle it as a success.
  calls[1].answer->fail(std::make_exception_ptr(protocol::Problem("NOT_CONNECTED", "Not connected to the server")));
  ASSERT_TRUE(waitUntil([&] { return !panel->sending(); }));
  EXPECT_EQ(panel->inputError(), QStringLiteral("Not connected to the server"));
  // The text stays after a failure, so the user can submit it again without retyping.
  EXPECT_EQ(panel->box()->toPlainText(), QStringLiteral("Again"));
}

TEST_F(ChatPanelTest, RollCommandsTakeTheirVisibility) {
  open(pat());
  struct Case {
    RollVisibility chosen;
    const char* input;
    RollVisibility sent;
  };
  // /r and /roll take the chosen visibility, while /gmr goes to the GM whatever was chosen. With
  // self chosen, "/gmr 1d20" is sent as gm but "/r 2d6+1" as self.
  for (const Case& c : {Case{RollVisibility::gm, "/r 1d20", RollVisibility::gm},
                        Case{RollVisibility::public_, "/gmr 1d20", RollVisibility::gm},
                        Case{RollVisibility::self, "/gmr 1d20", RollVisibility::gm},
                        Case{RollVisibility::self, "/r 2d6+1", RollVisibility::self},
                        Case{RollVisibility::public_, "/roll 1d8", RollVisibility::public_}}) {
    pat().read(rollVisibilityProvider(campaign).notifier()).pick(c.chosen);
    type(QString::fromUtf8(c.input));
    enter();
    // Guards the `back()` below, which has no defined result on an empty vector.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().visibility, c.sent) << c.input;
    // Answered inside the loop because a submit made while the last one is pending is dropped, and
    // the next case would then compare an old call.
    answer(calls.size() - 1);
    EXPECT_EQ(panel->box()->toPlainText(), QString());
  }
  // The last case picked public_, and the chip shows that choice.
  EXPECT_EQ(panel->rollVisibilityMenu()->label(), QStringLiteral("Rolls: everyone"));
  // The expression ends in a plus with no term after it. The panel reports this itself and the
  // roller is not called, so the count stays at the five cases above.
  type(QStringLiteral("/r 1d20+"));
  enter();
  EXPECT_TRUE(panel->inputError());
  EXPECT_EQ(calls.size(), 5u);
}

TEST_F(ChatPanelTest, TheGmsChosenBeforeTheMembersLoadedRefuseEveryInput) {
  platform::ProviderContainer& user = pat();
  // Picked before the panel exists and without waiting for the members, so who belongs to the GMs
  // cannot be resolved yet.
  user.read(chatToProvider(campaign).notifier()).pick(chatToGms);
  open(user, false);
  // A roll command on purpose: the refusal covers it too, although a roll hands no recipients to
  // the roller.
  type(QStringLiteral("/r 1d20"));
  panel->submitBox();
  EXPECT_EQ(panel->inputError(), QStringLiteral("Who the GMs are isn't known yet: try again in a moment"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ChatPanelTest, AWhisperRecipientWhoLeftFallsBackToEveryone) {
  open(pat());
  pat().read(chatToProvider(campaign).notifier()).pick(userIdOf(bo()));
  // The GM removes Bo in the service. Pat's container still holds its earlier list, so it is
  // invalidated next to make it read the members again.
  await(gm().read(membershipRepositoryProvider)->remove(campaign, userIdOf(bo())));
  pat().invalidate(membersProvider(campaign));
  ASSERT_TRUE(waitUntil([&] {
    const auto& members = pat().read(membersProvider(campaign));
    // The old value may still be there during the reload, so having a value is not enough: the
    // load must be over and the list down to the GM and Pat.
    return members.hasValue() && !members.isLoading() && members.value()->size() == 2;
  }));
  EXPECT_EQ(panel->toMenu()->label(), QStringLiteral("To everyone"));
  EXPECT_FALSE(panel->toMenu()->highlighted());
  type(QStringLiteral("anyone there?"));
  enter();
  ASSERT_EQ(calls.size(), 1u);
  // No recipients means everyone. The stale choice of Bo must not reach the sender, where it would
  // address someone who is no longer a member.
  EXPECT_TRUE(calls[0].whisperTo.empty());
}

TEST_F(ChatPanelTest, ADroppedEntryIsSharedToTheChosenRecipients) {
  open(pat());
  pat().read(chatToProvider(campaign).notifier()).pick(userIdOf(bo()));
  // The drop area is looked up by object name, and the events are sent straight to it, so no real
  // drag with the mouse is needed.
  QWidget* drop = panel->findChild<QWidget*>(QStringLiteral("chat-drop"));
  ASSERT_NE(drop, nullptr);
  QWidget* highlight = panel->findChild<QWidget*>(QStringLiteral("chat-drop-target"));
  const QPoint middle = drop->rect().center();

  // Only the app's own payloads.
  QMimeData plain;
  // The same words as the card's name, to show that the payload's type decides and not its text.
  plain.setText(QStringLiteral("Fire Bolt"));
  QDragEnterEvent foreign(middle, Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(drop, &foreign);
  EXPECT_FALSE(foreign.isAccepted());
  EXPECT_TRUE(highlight->isHidden());

  // The event keeps a pointer to the payload and does not own it, so the card has to outlive the
  // events built on it.
  CardDrop card(chatTestSpell());
  QDragEnterEvent enterDrag(middle, Qt::CopyAction, &card, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(drop, &enterDrag);
  EXPECT_TRUE(enterDrag.isAccepted());
  EXPECT_FALSE(highlight->isHidden());
  // The highlight names the recipient, so the user sees who will get the card before letting go.
  EXPECT_EQ(highlight->findChild<QLabel*>()->text(), QStringLiteral("Show Fire Bolt to Bo"));
  testing_support::saveSnapshot(*panel, QStringLiteral("chat-drop-highlight"));
  QDragLeaveEvent leave;
  QApplication::sendEvent(drop, &leave);
  EXPECT_TRUE(highlight->isHidden());

  // The drag enters again because the leave ended the first one; a drop comes after an enter, as
  // in a real drag.
  QApplication::sendEvent(drop, &enterDrag);
  QDropEvent dropped(QPointF(middle), Qt::CopyAction, &card, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(drop, &dropped);
  EXPECT_TRUE(highlight->isHidden());
  // The drop may reach the sender after the event has returned, so the call is waited for and not
  // read at once.
  ASSERT_TRUE(waitUntil([&] { return calls.size() == 1; }));
  EXPECT_EQ(calls[0].contentId, QStringLiteral("spell-fire-bolt"));
  EXPECT_EQ(calls[0].whisperTo, std::vector<QString>{userIdOf(bo())});
  // The call is still unanswered here, so a share that counted as a send would show up as
  // `sending`.
  EXPECT_FALSE(panel->sending()) << "sharing leaves the send button alone";
  pat().read(chatToProvider(campaign).notifier()).pick(QString());
  EXPECT_EQ(panel->dropText(QStringLiteral("it")), QStringLiteral("Show it to everyone"));
}

// Without chat: the box and the menu are disabled, drops are refused, and the panel says why; while the feed
// loads a sheet-side panel (with a header view) shows its empty text, the table-side one the spinner.
TEST_F(ChatPanelTest, WithoutAChannelThePanelSaysSoAndRefusesDrops) {
  // Layers one override over Pat's container: an empty function in place of the sender, which
  // stands for chat being unavailable. It is declared before the panel, so the panel is destroyed
  // first.
  platform::ProviderContainer without(pat(), {platform::override(chatSenderProvider, [](platform::Ref&) { return ChatSender(); })});
  auto side = std::make_unique<ChatPanel>(without, ChatPanelConfig{.campaignId = campaign,
                                                                   .trailing = new QLabel(QStringLiteral("Live")),
                                                                   .emptyText = QStringLiteral("Rolls and messages land here.")});
  side->resize(296, 600);
  side->show();
  testing_support::saveSnapshot(*side, QStringLiteral("chat-sheet-side"));
  EXPECT_FALSE(side->findChild<QWidget*>(QStringLiteral("chat-waiting"))->isHidden());
  EXPECT_FALSE(side->findChild<QWidget*>(QStringLiteral("chat-no-channel"))->isHidden());
  EXPECT_FALSE(side->box()->isEnabled());
  EXPECT_EQ(side->box()->placeholderText(), QString());
  // This config leaves `showRollVisibility` unset, so there is no such menu, unlike in the panels
  // made by `open`.
  EXPECT_EQ(side->rollVisibilityMenu(), nullptr);
  CardDrop card(chatTestSpell());
  QWidget* drop = side->findChild<QWidget*>(QStringLiteral("chat-drop"));
  QDragEnterEvent enterDrag(drop->rect().center(), Qt::CopyAction, &card, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(drop, &enterDrag);
  // The payload is one that a panel with a channel accepts, so the refusal comes from the missing
  // sender.
  EXPECT_FALSE(enterDrag.isAccepted());
}

// Opened with a channel, the panel hides those notes and its log leaves its spinner once loaded: for the empty
// text, or for the list once the player's join notice has come (which of the two comes first is a race).
TEST_F(ChatPanelTest, WithAChannelThePanelHidesTheNoChannelNotesAndShowsItsLogOnceLoaded) {
  // Nothing checked here depends on the members, so their load is not waited for and the log can
  // be seen in its first state.
  open(pat(), false);
  EXPECT_FALSE(panel->log()->isHidden()) << "the log's spinner while loading";
  EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("chat-waiting"))->isHidden());
  EXPECT_TRUE(panel->findChild<QWidget*>(QStringLiteral("chat-no-channel"))->isHidden());
  ASSERT_TRUE(waitUntil([&] { return panel->log()->showsEmptyText() || panel->log()->list()->isVisible(); }));
}

}  // namespace
}  // namespace app
