// Chat and rolls end to end: three members of one campaign, each in a container of their own, against the
// local service's realtime side and REST.
#include <gtest/gtest.h>

#include <set>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_protocol/dice_notation.h"

namespace app {
namespace {

using protocol::RollVisibility;
using testing_support::await;
using testing_support::waitUntil;

// The GM's user id at the service. Whispers and dropped connections are addressed by such ids, not
// by display names; Pat is `dev-player` and Bea `dev-bea` below.
const QString kGm = QStringLiteral("dev-game-master");

// "Game Master"'s campaign, which the players "Pat" (local user "player") and "Bea" joined by invitation.
class ChatOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Both players use the same invite, so it must allow more than one acceptance. The order of
  // joining (GM, Pat, Bea) matters: the long-history test relies on it to know who wrote which
  // entry.
  ChatOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(pat().read(membershipRepositoryProvider)->accept(invite.code()));
    await(bea().read(membershipRepositoryProvider)->accept(invite.code()));
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  platform::ProviderContainer& pat() { return signedIn("Pat", QStringLiteral("player")); }
  platform::ProviderContainer& bea() { return signedIn("Bea", QStringLiteral("bea")); }

  // The user's session, chat log and roll history held as a chat panel holds them, once live and loaded.
  void sitDown(platform::ProviderContainer& user) {
    // The empty listeners are there only to keep the three providers in use, and their
    // subscriptions stay in `holding` until the test ends. The container's address is the key, so
    // `signedIn` has to return the same container for a user at each call.
    auto& held = holding[&user];
    held.push_back(user.listen(campaignSessionProvider(campaign), [](const auto&) {}));
    held.push_back(user.listen(chatLogProvider(campaign), [](const auto&) {}));
    held.push_back(user.listen(rollHistoryProvider(campaign), [](const auto&) {}));
    EXPECT_TRUE(waitUntil([&] { return settled(user); }));
  }
  // A log that is being read again may still hold its old value, so `hasValue` alone could pass
  // too early. The history is asked only whether it is loading.
  bool settled(platform::ProviderContainer& user) {
    const auto& log = user.read(chatLogProvider(campaign));
    return user.read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live && log.hasValue() &&
           !log.isLoading() && !user.read(rollHistoryProvider(campaign)).isLoading();
  }
  // The user's connection drops (`whileAway` runs before the client's back-off of at least 500 ms has
  // passed); true once it is live again and the log has read its newest page again.
  bool reconnected(platform::ProviderContainer& user, const QString& userId, const std::function<void()>& whileAway = {}) {
    local.dropTablesOf(userId);
    // Waits for the loss to show first. Without this step the state from before the drop would
    // count as the new connection, and the function could return true at once.
    if (!waitUntil([&] { return !settled(user); })) return false;
    if (whileAway) whileAway();
    return waitUntil([&] { return settled(user); });
  }

  protocol::ChatMessage sent(platform::ProviderContainer& user, const char* body, std::vector<QString> to = {}) {
    const protocol::ChatMessage message = await(
        user.read(chatSenderProvider)(campaign, QString::fromUtf8(body), {.card = {}, .contentId = {}, .whisperTo = std::move(to)}));
    // The sender only returns the stored message; listing it is the caller's part, done here as
    // `ChatPanel::submit` does it. An entry in the sender's own log right after this call
    // therefore proves the answer, not the push.
    user.read(chatLogProvider(campaign).notifier()).add(protocol::ChatFeedEntry(message));
    return message;
  }
  protocol::DiceRoll rolled(platform::ProviderContainer& user, const char* expression, RollVisibility visibility) {
    const protocol::DiceRoll roll =
        await(user.read(diceRollerProvider)(campaign, QString::fromUtf8(expression), visibility, std::nullopt));
    user.read(rollHistoryProvider(campaign).notifier()).add(roll);
    return roll;
  }
  // How often the id is in the user's chat log.
  int inLog(platform::ProviderContainer& user, const std::string& id) {
    const auto& log = user.read(chatLogProvider(campaign)).value();
    int count = 0;
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) count += log->entries()[i].id() == id ? 1 : 0;
    return count;
  }
  bool inHistory(platform::ProviderContainer& user, const std::string& id) {
    const auto& history = user.read(rollHistoryProvider(campaign)).value();
    return history && history->contains(id);
  }
  static bool inPage(const std::vector<protocol::ChatFeedEntry>& page, const std::string& id) {
    return std::any_of(page.begin(), page.end(), [&](const auto& entry) { return entry.id() == id; });
  }
  std::vector<protocol::ChatFeedEntry> pageOf(platform::ProviderContainer& user) {
    return await(user.read(chatRepositoryProvider)->page(campaign));
  }
  template <class T>
  static protocol::Problem failure(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const protocol::Problem& problem) {
      return problem;
    }
    return protocol::Problem("NONE", "it did not fail");
  }

  QString campaign;
  std::map<platform::ProviderContainer*, std::vector<platform::Subscription>> holding;
};

TEST_F(ChatOnLocalService, AWhisperAndHiddenRollsReachOnlyThoseWhoMaySeeThem) {
  for (auto* user : {&gm(), &pat(), &bea()}) sitDown(*user);
  const protocol::ChatMessage whisper = sent(pat(), "Psst, the idol is fake", {kGm});
  const protocol::DiceRoll forGms = rolled(pat(), "1d20 + 2", RollVisibility::gm);
  const protocol::DiceRoll forSelf = rolled(pat(), "1d6", RollVisibility::self);
  const protocol::DiceRoll forAll = rolled(pat(), "2d8", RollVisibility::public_);
  const protocol::ChatMessage shout = sent(gm(), "Roll initiative");
  // The shout goes out last and to everyone. Once Bea's log holds it, she has had time to receive
  // the earlier entries too, so finding none of the hidden ones below says something.
  ASSERT_TRUE(waitUntil([&] {
    return inLog(bea(), shout.id()) && inLog(pat(), shout.id()) && inLog(gm(), whisper.id()) && inHistory(gm(), forGms.id()) &&
           inHistory(bea(), forAll.id());
  }));
  // The service answers with its own form of the expression: `1d20 + 2` comes back without spaces
  // and with two terms, the die and the constant. A 14 on the die must give a total of 16.
  EXPECT_EQ(forGms.expression(), "1d20+2");
  EXPECT_EQ(forGms.result().terms().size(), 2u);
  EXPECT_EQ(forGms.result().total(), forGms.result().terms()[0].value() + 2);
  EXPECT_EQ(whisper.whisperTo(), (std::vector<std::string>{kGm.toStdString()}));
  EXPECT_EQ(whisper.authorName(), "Pat");

  // Pushed, in the history and in the pages: the author everything, the GM the whisper and the GM roll.
  for (const std::string& id : {whisper.id(), forGms.id(), forSelf.id(), forAll.id()}) EXPECT_EQ(inLog(pat(), id), 1) << id;
  EXPECT_EQ(inLog(gm(), whisper.id()), 1);
  EXPECT_EQ(inLog(gm(), forGms.id()), 1);
  // A roll for oneself is hidden from the GM as well; only Pat's own page, read below, holds it.
  EXPECT_EQ(inLog(gm(), forSelf.id()), 0);
  EXPECT_FALSE(inHistory(gm(), forSelf.id()));
  const auto gmPage = pageOf(gm());
  EXPECT_TRUE(inPage(gmPage, whisper.id()) && inPage(gmPage, forGms.id()) && inPage(gmPage, forAll.id()));
  EXPECT_FALSE(inPage(gmPage, forSelf.id()));
  EXPECT_TRUE(inPage(pageOf(pat()), forSelf.id()));

  // Bea never: not pushed, not in her pages or stored rolls, not after she reconnects.
  const auto beaSees = [&] {
    const auto page = pageOf(bea());
    const auto rolls = await(bea().read(diceRepositoryProvider)->history(campaign));
    const bool rollStored = std::any_of(rolls.begin(), rolls.end(), [&](const protocol::DiceRoll& r) {
      return r.id() == forGms.id() || r.id() == forSelf.id();
    });
    return inLog(bea(), whisper.id()) + inLog(bea(), forGms.id()) + inLog(bea(), forSelf.id()) + inPage(page, whisper.id()) +
           inPage(page, forGms.id()) + inPage(page, forSelf.id()) + inHistory(bea(), forGms.id()) +
           inHistory(bea(), forSelf.id()) + rollStored;
  };
  EXPECT_EQ(beaSees(), 0);
  EXPECT_EQ(inLog(bea(), forAll.id()), 1);
  // After a reconnect the log reads its newest page again, a second way in for what wasn't pushed.
  // The shout must still be listed once, so that reading again doesn't double entries.
  ASSERT_TRUE(reconnected(bea(), QStringLiteral("dev-bea")));
  EXPECT_EQ(beaSees(), 0);
  EXPECT_EQ(inLog(bea(), shout.id()), 1);
}

TEST_F(ChatOnLocalService, TheServiceRollsItsOwnDiceAndRefusesWhatItCannotTake) {
  sitDown(pat());
  // Seeded before the first roll, since the checks on the big roll depend on how the dice fall.
  local.seedDice(11);
  // The largest count taken here: 100 dice pass and `101d6` is refused below. The hundred dice
  // form one term, and the same roll is expected to be both critical and fumble.
  const protocol::DiceRoll many = rolled(pat(), "100d20", RollVisibility::public_);
  ASSERT_EQ(many.result().terms().size(), 1u);
  EXPECT_TRUE(many.result().critical());
  EXPECT_TRUE(many.result().fumble());
  const protocol::DiceRoll best = rolled(pat(), "1d20 adv", RollVisibility::public_);
  const protocol::DiceTerm* pair = best.result().terms()[0].dice();
  ASSERT_TRUE(pair);
  // `adv` is shorthand that the service writes out as two dice of which the highest is kept. With
  // 7 and 15 the 7 is dropped and the total is 15; both dice stay in the result so that the
  // dropped one can be shown.
  EXPECT_EQ(best.expression(), "2d20kh1");
  // Adding the two flags checks that exactly one die is dropped, whichever it is, even when both
  // show the same value.
  EXPECT_EQ(pair->dice()[0].dropped() + pair->dice()[1].dropped(), 1);
  EXPECT_EQ(best.result().total(),
            std::max(pair->dice()[0].value(), pair->dice()[1].value()));

  const auto roll = [&](const char* expression) {
    return failure(pat().read(diceRollerProvider)(campaign, QString::fromUtf8(expression), RollVisibility::public_, std::nullopt));
  };
  for (const char* bad : {"1d20+", "101d6", "hello"}) {
    // The refusal carries the same words as the local check in `DiceNotation`, so a user reads one
    // message whether the client or the service finds the mistake.
    EXPECT_EQ(roll(bad).detail(), protocol::DiceNotation::check(bad)->message()) << bad;
  }
  const auto send = [&](QString body, std::vector<QString> to) {
    return failure(pat().read(chatSenderProvider)(campaign, std::move(body), {.card = {}, .contentId = {}, .whisperTo = std::move(to)}));
  };
  // Tests the limit from both sides: 2001 characters are refused here, and 2000 are stored whole
  // two lines further down.
  EXPECT_EQ(send(QString(2001, QLatin1Char('x')), {}).code(), "VALIDATION_FAILED");
  // A whisper to somebody who isn't a member is refused as a whole, not sent without that
  // recipient.
  EXPECT_EQ(send(QStringLiteral("hi"), {QStringLiteral("dev-stranger")}).code(), "VALIDATION_FAILED");
  EXPECT_EQ(sent(pat(), std::string(2000, 'x').c_str()).body().size(), 2000u);
}

TEST_F(ChatOnLocalService, AnOwnMessageOrRollByAckAndByPushInEitherOrderIsListedOnce) {
  sitDown(pat());
  int pushes = 0;
  const auto feed = pat().read(chatFeedProvider(campaign));
  const auto dice = pat().read(diceFeedProvider(campaign));
  // Counting the signals tells when a push has arrived, which the log can't show: after an answer
  // the entry is already there.
  QObject::connect(feed.get(), &ChatFeed::messages, [&](const auto&) { ++pushes; });
  QObject::connect(dice.get(), &DiceFeed::rolls, [&](const auto&) { ++pushes; });

  // Ack first: `sent` adds it at once, the push comes after.
  const protocol::ChatMessage first = sent(pat(), "Ack first");
  const protocol::DiceRoll firstRoll = rolled(pat(), "1d4", RollVisibility::public_);
  // Two pushes, one for the message and one for the roll. Until both have come, a count of 1 in
  // the log would prove only the first of the two paths.
  ASSERT_TRUE(waitUntil([&] { return pushes == 2; }));
  // Push first: the caller adds it only after the push was listed.
  const protocol::ChatMessage second =
      await(pat().read(chatSenderProvider)(campaign, QStringLiteral("Push first"), {}));
  const protocol::DiceRoll secondRoll =
      await(pat().read(diceRollerProvider)(campaign, QStringLiteral("1d4"), RollVisibility::public_, std::nullopt));
  // Here nothing was added by the caller yet, so the entries in the log can only come from the
  // push. The two `add` calls after it then play the late answer and must change nothing.
  ASSERT_TRUE(waitUntil([&] { return pushes == 4 && inLog(pat(), second.id()) && inLog(pat(), secondRoll.id()); }));
  pat().read(chatLogProvider(campaign).notifier()).add(protocol::ChatFeedEntry(second));
  pat().read(rollHistoryProvider(campaign).notifier()).add(secondRoll);
  for (const std::string& id : {first.id(), firstRoll.id(), second.id(), secondRoll.id()}) EXPECT_EQ(inLog(pat(), id), 1) << id;
  // Two rolls were made and each arrived twice, so a history that didn't compare ids would hold
  // four.
  EXPECT_EQ(pat().read(rollHistoryProvider(campaign)).value()->size(), 2u);
}

TEST_F(ChatOnLocalService, NothingIsLostWhileDisconnected) {
  // Not live: refused at once, and nothing reaches the service.
  EXPECT_EQ(failure(bea().read(chatSenderProvider)(campaign, QStringLiteral("hello?"), {})).detail(),
            "Not connected to the server");
  // Bea never sits down in this test, so her container has no live session to send over. A roll is
  // refused with its own code, `NOT_CONNECTED`, and not with the `UNKNOWN` of a lost answer.
  EXPECT_EQ(failure(bea().read(diceRollerProvider)(campaign, QStringLiteral("1d20"), RollVisibility::public_, std::nullopt))
                .code(),
            "NOT_CONNECTED");
  for (auto* user : {&gm(), &pat()}) sitDown(*user);
  for (const auto& entry : pageOf(gm())) EXPECT_TRUE(!entry.message() || entry.message()->notice()) << entry.id();

  // What the GM said while Pat was away shows once when Pat is back.
  std::optional<protocol::ChatMessage> meanwhile;
  // The GM speaks after Pat's loss has shown and before the client tries again, so no push can
  // reach Pat. The message has to come from the page read after the reconnect.
  ASSERT_TRUE(reconnected(pat(), QStringLiteral("dev-player"), [&] { meanwhile = sent(gm(), "While you were out"); }));
  ASSERT_TRUE(waitUntil([&] { return inLog(pat(), meanwhile->id()) == 1; }));

  // Stored, but the ack was lost to the dropped connection: "UNKNOWN", then listed once after the reconnect.
  local.loseNextTalkAck();
  const protocol::Problem lost = failure(pat().read(chatSenderProvider)(campaign, QStringLiteral("Did this go?"), {}));
  EXPECT_EQ(lost.code(), "UNKNOWN");
  EXPECT_EQ(lost.detail(), "No answer from the server; if the message was sent, it will show in the chat");
  ASSERT_TRUE(waitUntil([&] { return settled(pat()); }));
  // Counts by text, because the failed send returned no id to look for.
  const auto shown = [&] {
    const auto& log = pat().read(chatLogProvider(campaign)).value();
    int count = 0;
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const auto* message = log->entries()[i].message();
      count += message && message->body() == "Did this go?" ? 1 : 0;
    }
    return count;
  };
  ASSERT_TRUE(waitUntil([&] { return shown() == 1; }));
  EXPECT_EQ(inLog(gm(), meanwhile->id()), 1);

  // The same for a roll. It is the only one of this test that reaches the service, since Bea's was
  // refused, so the history must end with exactly one.
  local.loseNextTalkAck();
  const protocol::Problem lostRoll =
      failure(pat().read(diceRollerProvider)(campaign, QStringLiteral("1d20"), RollVisibility::public_, std::nullopt));
  EXPECT_EQ(lostRoll.detail(), "No answer from the server; if the roll was made, it will show in the history");
  ASSERT_TRUE(waitUntil([&] {
    const auto& history = pat().read(rollHistoryProvider(campaign)).value();
    return settled(pat()) && history && history->size() == 1;
  }));
}

TEST_F(ChatOnLocalService, AMembersFirstConnectionPostsTheirJoinNotice) {
  sitDown(gm());
  sitDown(pat());
  // Counts only notices with these exact words, so a member typing the same sentence wouldn't be
  // taken for one.
  const auto joined = [&](platform::ProviderContainer& user, const std::string& body) {
    const auto& log = user.read(chatLogProvider(campaign)).value();
    int count = 0;
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const auto* message = log->entries()[i].message();
      count += message && message->notice() && message->body() == body ? 1 : 0;
    }
    return count;
  };
  ASSERT_TRUE(waitUntil([&] { return joined(gm(), "Pat joined the table") == 1; }));
  // The GM's own notice dates from the GM's first connection, before Pat came, and Pat's arrival
  // must not repeat it.
  EXPECT_EQ(joined(gm(), "Game Master joined the table"), 1);
  EXPECT_EQ(joined(pat(), "Pat joined the table"), 1);
}

// Past thousands of entries, every page is read whole and in order: each entry once, newest first, across the
// pages' cursors, and none of another member's whispers.
TEST_F(ChatOnLocalService, ALongHistoryIsReadWholeAndInOrderPageByPage) {
  constexpr std::size_t kSaid = 6000;
  // Nobody sits down in this test: a first connection would post a join notice, and the totals
  // below would no longer match.
  local.addTalkHistory(campaign, kSaid);
  // The members in the order they joined (the GM, Pat, Bea) speak in turn; every third entry is a roll and
  // every seventh message a whisper to its author alone.
  const auto seenBy = [&](std::size_t member) {
    // An entry is seen if it is a roll, no whisper, or the member's own. The GM (0) misses those
    // with `i % 3 == 1` and `i % 7 == 0`, that is 7, 28, 49 and so on, one in 21: 286 of 6000,
    // which leaves 5714. Pat (1) misses 0, 21, 42 and so on, also 286.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < kSaid; ++i) seen += i % 3 == 2 || i % 7 != 0 || i % 3 == member ? 1 : 0;
    return seen;
  };
  const std::pair<platform::ProviderContainer*, std::size_t> readers[] = {{&gm(), 0}, {&pat(), 1}};
  for (const auto& [user, member] : readers) {
    std::vector<protocol::ChatFeedEntry> read;
    std::set<std::string> ids;
    std::optional<protocol::ChatFeedEntry> before;
    for (;;) {
      const std::vector<protocol::ChatFeedEntry> page = await(user->read(chatRepositoryProvider)->page(campaign, before));
      // Only an empty page ends the loop. A page shorter than `pageSize` doesn't, so one more
      // request follows the last entries.
      if (page.empty()) break;
      ASSERT_LE(page.size(), static_cast<std::size_t>(ChatRepository::pageSize));
      for (const protocol::ChatFeedEntry& entry : page) {
        // `read.back()` is the last entry of the page before when a new page starts, so the order
        // is checked across the cursor too.
        if (!read.empty()) ASSERT_TRUE(protocol::ChatFeedEntry::newestFirst(read.back(), entry)) << read.size();
        ASSERT_TRUE(ids.insert(entry.id()).second) << read.size();
        read.push_back(entry);
      }
      // The oldest entry of the page is the cursor for the next one. It must not come back itself,
      // which the set of ids would notice.
      before = page.back();
    }
    EXPECT_EQ(read.size(), seenBy(member)) << "member " << member;
  }
}

}  // namespace
}  // namespace app
