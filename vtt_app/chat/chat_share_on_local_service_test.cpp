// Sharing into the chat against the local service: what the sharer sends, where it goes, and what a reader
// gets back.
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/chat/chat_recipients.h"
#include "vtt_app/chat/chat_share.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The id and key are fixed, so tests vary only the name and the JSON data, which decides what text
// the card gets.
rules::ContentEntry sharedFeat(const char* name, const char* data) {
  return rules::ContentEntry({.id = "feat-1", .kind = rules::ContentKind::feat, .key = "feat", .name = name}, base::Json::parse(data));
}

// Two signed-in users, a GM and a player, in one fresh campaign, each with a live session, a
// loaded chat log and a loaded member list before the test body starts.
class ShareOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The order matters: the invite needs the campaign's id, Pat needs the invite's code, and the
  // listening starts only once both belong to the campaign, so that both are members when the
  // lists load.
  ShareOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(pat().read(membershipRepositoryProvider)->accept(invite.code()));
    for (platform::ProviderContainer* user : {&gm(), &pat()}) {
      held.push_back(user->listen(campaignSessionProvider(campaign), [](const auto&) {}));
      held.push_back(user->listen(chatLogProvider(campaign), [](const auto&) {}));
      held.push_back(user->listen(membersProvider(campaign), [](const auto&) {}));
      // Waiting for all three conditions keeps later steps from failing for timing reasons: a send
      // needs the live session, and choosing the GMs needs the members. EXPECT is used because the
      // ASSERT macros can't be used in a constructor.
      EXPECT_TRUE(waitUntil([&] {
        const auto& log = user->read(chatLogProvider(campaign));
        return user->read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live && log.hasValue() &&
               !log.isLoading() && user->read(membersProvider(campaign)).hasValue();
      }));
    }
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  platform::ProviderContainer& pat() { return signedIn("Pat", QStringLiteral("player")); }

  // The newest message of the user's chat log.
  const protocol::ChatMessage* newest(platform::ProviderContainer& user) {
    const auto& log = user.read(chatLogProvider(campaign)).value();
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      // Takes the first match, so it relies on the log keeping its newest entry first. Entries
      // without a message, and notices, are passed over; the result is null when nothing is left
      // or the log has no value.
      if (const protocol::ChatMessage* message = log->entries()[i].message(); message && !message->notice()) return message;
    }
    return nullptr;
  }

  QString campaign;
  // Holds the subscriptions for the whole test. As a member of the derived class it is destroyed
  // before the base class and what that owns.
  std::vector<platform::Subscription> held;
};

// Sends twice as Pat: first with no choice made, so the message is for everyone, then with the GMs
// chosen, so the same kind of share becomes a whisper.
TEST_F(ShareOnLocalService, ATextCardGoesWithItsTitleAsBodyToTheChosenRecipients) {
  await(shareTextInChat(pat(), campaign, protocol::TextCard("Ember Ward", "", "A warm glow.")));
  const protocol::ChatMessage* mine = newest(pat());
  ASSERT_NE(mine, nullptr) << "added to the sharer's log at once";
  EXPECT_EQ(mine->body(), "Ember Ward");
  EXPECT_TRUE(mine->whisperTo().empty());
  ASSERT_TRUE(mine->card().has_value());
  EXPECT_EQ(protocol::TextCard::fromJson(*mine->card())->text(), "A warm glow.");
  // The sharer's log is filled by the send itself, while the GM's copy has to arrive over the
  // realtime channel, hence the wait. Equal ids show that it is the same stored message.
  ASSERT_TRUE(waitUntil([&] { return newest(gm()) && newest(gm())->id() == mine->id(); }));

  pat().read(chatToProvider(campaign).notifier()).pick(chatToGms);
  // The data has neither a description nor benefits, so the card's text falls back to the name,
  // and the body joins the title and the source "Feat".
  await(shareInChat(pat(), campaign, sharedFeat("Alert", R"({"category": "ORIGIN"})")));
  const protocol::ChatMessage* feat = newest(pat());
  ASSERT_NE(feat, nullptr);
  EXPECT_EQ(feat->body(), "Alert (Feat)");
  // Pat is a player and also the local user, so the GM's id is the only one in the list.
  EXPECT_EQ(feat->whisperTo(), std::vector<std::string>{"dev-game-master"}) << "a share while the GMs are chosen is whispered";
  const std::optional<protocol::TextCard> card = protocol::TextCard::fromJson(*feat->card());
  EXPECT_EQ(card->title(), "Alert");
  EXPECT_EQ(card->source(), "Feat");
  EXPECT_EQ(card->text(), "Alert") << "no description nor benefit text: the name";
}

// Needs no service: the override supplies an empty send function, so requireSender throws before
// the recipients are read.
TEST(ShareInChat, FailsWithoutTheRealtimeChannelAndAddsNothing) {
  platform::ProviderContainer container({platform::override(chatSenderProvider, [](platform::Ref&) { return ChatSender(); })});
  try {
    await(shareTextInChat(container, QStringLiteral("c1"), protocol::TextCard("Ember Ward", "", "")));
    ADD_FAILURE() << "no failure";
  } catch (const protocol::Problem& problem) {
    EXPECT_EQ(problem.code(), "NOT_CONNECTED");
    EXPECT_EQ(problem.detail(), "Chat needs the realtime channel");
  }
}

// Checks the text building alone, without a container or a send.
TEST(ShareInChat, AFeatGoesAsItsTextWithItsBenefits) {
  std::string longName(130, 'w');
  const std::optional<protocol::TextCard> card = featTextCard(sharedFeat(longName.c_str(), R"({"category": "GENERAL",
      "description": "  Always ready.  ", "benefits": [{"key": "a", "name": "Quick", "description": " +5 initiative "},
      {"key": "b", "name": "Silent", "description": "   "}]})"));
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(QString::fromStdString(card->title()).size(), 120);
  // 130 letters are cut to 120 units with the ellipsis counted in, which leaves 119 letters.
  EXPECT_EQ(QString::fromStdString(card->title()), QString(119, QLatin1Char('w')) + QChar(0x2026));
  // The outer spaces are trimmed, and "Silent" is missing because its text is only spaces.
  EXPECT_EQ(card->text(), "Always ready.\n\nQuick\n+5 initiative");
  EXPECT_EQ(textCardBody(protocol::TextCard("Ember Ward", "Spell", "")), QStringLiteral("Ember Ward (Spell)"));
  EXPECT_FALSE(featTextCard(rules::ContentEntry({.id = "s", .kind = rules::ContentKind::spell, .key = "s", .name = "S"},
                                                base::Json::parse(R"({"school": "EVOCATION"})"))));
}

}  // namespace
}  // namespace app
