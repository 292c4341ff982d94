// The chat log's roll action of a shared spell against the local service: Gail's level-20 wizard, moved into
// her campaign, rolls a spell she has prepared; a spell no own character prepares has no action.
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/chat_spell_rolls.h"
#include "vtt_app/characters/sheet/spell_roll_card.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

class ChatSpellRollsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Both the reads and the subscriptions have to go through the same user's container, because the
  // rolls depend on who is signed in there.
  platform::ProviderContainer& gail() { return signedIn("Gail"); }
};

TEST_F(ChatSpellRollsOnLocalService, ASharedSpellRollsForTheOwnCharacterThatHasItPrepared) {
  const QString campaign = await(gail().read(campaignRepositoryProvider)->create("Ash")).id();
  const std::vector<Character> roster = await(gail().read(characterRepositoryProvider)->list(std::nullopt));
  // The test moves the second character of the roster, so two are the minimum.
  ASSERT_GE(roster.size(), 2u);
  await(gail().read(characterRepositoryProvider)->move(roster.at(1).id(), CampaignKey(campaign)));
  // Holds the subscriptions until the test ends, so that the list and the library stay listened to
  // while the rollers read them.
  std::vector<platform::Subscription> holding;
  int changes = 0;
  const ChatSpellRolls rolls = chatSpellRolls();
  // The watch does not fire on registration, so the counter stays at zero until the list really
  // changes.
  holding.push_back(rolls.watch(gail(), campaign, [&] { ++changes; }));
  holding.push_back(gail().listen(contentLibraryProvider(campaign), [](const auto&) {}));
  // Without a loaded list `rollers` would return an empty roller, and the library is dereferenced
  // right after this wait.
  ASSERT_TRUE(waitUntil([&] {
    return gail().read(charactersProvider(CampaignKey(campaign))).value() && gail().read(contentLibraryProvider(campaign)).value();
  }));
  EXPECT_GE(changes, 1) << "the list's arrival is a change";
  // A copy, which keeps the entry pointers taken from it below independent of later provider
  // updates.
  const rules::ContentLibrary library = *gail().read(contentLibraryProvider(campaign)).value();
  const rules::ContentEntry* fireball = library.byKey(rules::ContentKind::spell, "fireball");
  ASSERT_NE(fireball, nullptr);
  const rules::ContentEntry* unprepared = nullptr;
  for (const rules::ContentEntry* spell : library.ofKind(rules::ContentKind::spell)) {
    // Takes the first spell outside these keys as the one without an action. If the library holds
    // no other spell, the pointer stays null and that check is skipped.
    if (spell->key() != "fireball" && spell->key() != "fire-bolt" && spell->key() != "magic-missile" &&
        spell->key() != "scorching-ray" && spell->key() != "cone-of-cold" && spell->key() != "cure-wounds" &&
        spell->key() != "hex") {
      unprepared = spell;
      break;
    }
  }

  KitTestWindow kit({1280, 800}, ReduceMotion::on);
  // The route owns the page through the unique_ptr; the bare pointer only serves as the context
  // for the roll card.
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  const ChatSpellRolls::Roller roller = rolls.rollers(gail(), campaign, library, page);
  ASSERT_TRUE(roller);
  if (unprepared) {
    EXPECT_FALSE(roller(*unprepared)) << unprepared->key();
  }
  const std::function<void()> roll = roller(*fireball);
  ASSERT_TRUE(roll);
  // The action merely starts a detached task, so the card has to be waited for rather than
  // expected at once.
  roll();
  ASSERT_TRUE(waitUntil([&] { return kit.stack().findChild<SpellRollCard*>("spell-roll-card") != nullptr; }));
  // Another user's view of the same campaign has no character of its own there: no action.
  const ChatSpellRolls::Roller others = rolls.rollers(signedIn("Pat", QStringLiteral("player")), campaign, library, page);
  // An empty roller and a roller without an action for the spell are both right here, so only the
  // second needs a check.
  if (others) {
    EXPECT_FALSE(others(*fireball));
  }
}

}  // namespace
}  // namespace app::characters
