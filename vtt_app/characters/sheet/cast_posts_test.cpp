// The chat's line for a cast: its wording, and the post to a campaign's chat through the local service.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/cast_posts.h"
#include "vtt_app/characters/sheet/character_rolls.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/dice/roll_settings.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

TEST(CastPosts, LinesAndSourcesBySlot) {
  struct Case {
    rules::CastSlot slot;
    const char* line;
    const char* source;
  };
  const Case cases[] = {
      {{.level = 0}, "Wren cast Fire Bolt", "Cantrip"},
      {{.level = 3, .free = true}, "Wren cast Fire Bolt without a slot", "Without a slot"},
      {{.level = 2, .pact = true}, "Wren cast Fire Bolt with a 2nd-level pact slot", "2nd-level pact slot"},
      {{.level = 3}, "Wren cast Fire Bolt at 3rd level", "3rd-level slot"},
      {{.level = 1}, "Wren cast Fire Bolt at 1st level", "1st-level slot"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(castLine(QStringLiteral("Wren"), QStringLiteral("Fire Bolt"), c.slot), QString::fromUtf8(c.line));
    EXPECT_EQ(castSource(c.slot), QString::fromUtf8(c.source));
  }
  EXPECT_TRUE(isCardRefusal(protocol::Problem("INVALID", "Only spells or items can be shown as cards")));
  EXPECT_FALSE(isCardRefusal(protocol::Problem("INVALID", "Too long")));
  EXPECT_FALSE(isCardRefusal(protocol::Problem("FORBIDDEN", "spells or items")));
}

// Gail's campaign, which Pat joined; both hold its session and chat log as a chat panel would.
class CastPostsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  CastPostsOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
    await(pat().read(membershipRepositoryProvider)->accept(invite.code()));
    for (platform::ProviderContainer* user : {&gm(), &pat()}) {
      holding.push_back(user->listen(campaignSessionProvider(campaign), [](const auto&) {}));
      holding.push_back(user->listen(chatLogProvider(campaign), [](const auto&) {}));
      EXPECT_TRUE(waitUntil([&] {
        const auto& log = user->read(chatLogProvider(campaign));
        return user->read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live &&
               log.hasValue() && !log.isLoading();
      }));
    }
  }
  platform::ProviderContainer& gm() { return signedIn("Gail"); }
  platform::ProviderContainer& pat() { return signedIn("Pat", QStringLiteral("player")); }
  // The cast lines in the user's chat log, oldest first (join notices and the like left out).
  std::vector<protocol::ChatMessage> casts(platform::ProviderContainer& user) {
    std::vector<protocol::ChatMessage> found;
    const auto& log = user.read(chatLogProvider(campaign)).value();
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      const protocol::ChatMessage* message = log->entries()[i].message();
      if (message && message->body().find(" cast ") != std::string::npos) found.push_back(*message);
    }
    return found;
  }

  QString campaign;
  std::vector<platform::Subscription> holding;
};

TEST_F(CastPostsOnLocalService, ACastGoesToEveryoneAsATextCardAndAGmCastOfTheOnlyGmPostsNothing) {
  const Character brannoc = await(gm().read(characterRepositoryProvider)->list(std::nullopt)).at(0);
  holding.push_back(gm().listen(rollSettingsProvider(brannoc.id()), [](const auto&) {}));  // as the sheet holds them
  QWidget page;
  const CharacterRolls rolls{
      .context = &page, .container = &gm(), .campaignId = campaign, .character = brannoc, .sheet = rules::CharacterSheet({})};
  rules::SheetSpell spell;
  spell.key = "fireball";
  spell.name = "Fireball";  // no library entry: sent as text

  await(rolls.postCast(spell, {.level = 3}));
  ASSERT_TRUE(waitUntil([&] { return casts(pat()).size() == 1; }));
  const protocol::ChatMessage posted = casts(pat())[0];
  EXPECT_EQ(QString::fromStdString(posted.body()), brannoc.name() + QStringLiteral(" cast Fireball at 3rd level"));
  ASSERT_TRUE(posted.card().has_value());
  EXPECT_EQ(QString::fromStdString((*posted.card())["source"].get<std::string>()),
            brannoc.name() + QStringLiteral(" \u00B7 3rd-level slot"));
  EXPECT_EQ((*posted.card())["text"].get<std::string>(), "Fireball");
  EXPECT_TRUE(posted.whisperTo().empty());
  EXPECT_EQ(casts(gm()).size(), 1u) << "the sender's own log holds it once";

  // Whispered to the GMs by the only GM, and private: nothing goes. A public cantrip after them shows it.
  for (const protocol::RollVisibility visibility : {protocol::RollVisibility::gm, protocol::RollVisibility::self}) {
    gm().read(rollSettingsProvider(brannoc.id()).notifier()).setVisibility(visibility);
    await(rolls.postCast(spell, {.level = 3}));
  }
  gm().read(rollSettingsProvider(brannoc.id()).notifier()).setVisibility(protocol::RollVisibility::public_);
  await(rolls.postCast(spell, {.level = 0}));
  ASSERT_TRUE(waitUntil([&] { return casts(pat()).size() >= 2; }));
  ASSERT_EQ(casts(pat()).size(), 2u);
  // The feed orders messages of one moment by id: look for the cantrip's line, not at its place.
  const std::vector<protocol::ChatMessage> both = casts(pat());
  EXPECT_TRUE(std::ranges::any_of(both, [](const protocol::ChatMessage& m) { return m.body().ends_with("cast Fireball"); }));
  EXPECT_EQ(casts(gm()).size(), 2u);
}

}  // namespace
}  // namespace app::characters
