// Sharing a sheet row's description in the campaign's chat through the local service: the text card and its
// source, an item as its entry's card, and the too-long refusal that sends nothing.
#include <gtest/gtest.h>

#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/characters/sheet/share_description.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A sheet with a single class, "Wizard", at the given level: enough for sharedSourceLabel to find
// a name to match.
rules::CharacterSheet wizardSheet(int level) {
  rules::SheetClass wizard{
      .entry = rules::sheet_test::entryOf("CLASS", "wizard-id", "Wizard", R"({"primaryAbility":{},"skills":{}})"),
      .subclass = std::nullopt,
      .level = level};
  return rules::CharacterSheet({.classes = {wizard}});
}

// Covers the three ways through the label: a class of that name, a kind that is no class, and no
// sheet at all.
TEST(SharedSourceLabel, TheKindTakesTheLevelOfTheClassOfItsName) {
  const rules::CharacterSheet sheet = wizardSheet(5);
  EXPECT_EQ(sharedSourceLabel(SheetDescription::text("Arcane Recovery", "Wizard", "x"), &sheet), "Wizard 5");
  EXPECT_EQ(sharedSourceLabel(SheetDescription::text("Alert", "Feat", "x"), &sheet), "Feat");
  EXPECT_EQ(sharedSourceLabel(SheetDescription::text("Arcane Recovery", "Wizard", "x"), nullptr), "Wizard");
}

// Gail's campaign "Ash", its session live and its chat log and library loaded, with a sheet page shown.
class ShareDescriptionOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Waits for all three providers before a test starts. shareDescription reads the library as it
  // stands and does not wait for it, so an item shared too early would be treated as plain text.
  ShareDescriptionOnLocalService() {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    holding.push_back(gm().listen(campaignSessionProvider(campaign), [](const auto&) {}));
    holding.push_back(gm().listen(chatLogProvider(campaign), [](const auto&) {}));
    holding.push_back(gm().listen(contentLibraryProvider(campaign), [](const auto&) {}));
    EXPECT_TRUE(waitUntil([&] {
      const auto& log = gm().read(chatLogProvider(campaign));
      return gm().read(campaignSessionProvider(campaign))->status()->value() == RealtimeStatus::live && log.hasValue() &&
             !log.isLoading() && gm().read(contentLibraryProvider(campaign)).value();
    }));
    // The route owns the page and the stack owns the route; `page` is a plain pointer for the
    // tests to use as context.
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  platform::ProviderContainer& gm() { return signedIn("Gail"); }

  std::vector<protocol::ChatMessage> messages() {
    std::vector<protocol::ChatMessage> found;
    const auto& log = gm().read(chatLogProvider(campaign)).value();
    // A log without a value gives an empty list rather than a crash, since the condition tests the
    // pointer before its size.
    for (std::size_t i = 0; log && i < log->entries().size(); ++i) {
      // Entries that hold no message, and messages that are notices, are left out, so the counts
      // in the tests are of what was shared.
      const protocol::ChatMessage* message = log->entries()[i].message();
      if (message && !message->notice()) found.push_back(*message);
    }
    return found;
  }
  QString toast() const {
    const BrindleToast* shown = BrindleToast::current(page);
    return shown ? shown->message() : QString();
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QString campaign;
  // Declared last and so destroyed first: the subscriptions end before the window goes, and before
  // the base class with its containers.
  std::vector<platform::Subscription> holding;
};

TEST_F(ShareDescriptionOnLocalService, AFeatureGoesAsATextCardAnItemAsItsCardAndTooLongATextNotAtAll) {
  const std::optional<rules::CharacterSheet> sheet = wizardSheet(5);
  SheetDescription feature = SheetDescription::text("Arcane Recovery", "Wizard", "Once a day, after a short rest.");
  // The spaces around the text make plain() do any tidying it does; the card is compared with
  // plain() and not with the raw parts.
  feature.parts.push_back({.name = QStringLiteral("Recovery"), .text = QStringLiteral("  Regain slots.  ")});
  await(shareDescription(page, gm(), campaign, feature, QStringLiteral("Wren"), sheet));
  ASSERT_EQ(messages().size(), 1u);
  const protocol::ChatMessage text = messages().back();
  ASSERT_TRUE(text.card().has_value());
  const std::optional<protocol::TextCard> card = protocol::TextCard::fromJson(*text.card());
  EXPECT_EQ(card->title(), "Arcane Recovery");
  EXPECT_EQ(QString::fromStdString(card->source()), QStringLiteral("Wren \u00B7 Wizard 5"));
  EXPECT_EQ(QString::fromStdString(card->text()), feature.plain());
  EXPECT_EQ(toast(), QStringLiteral("Shared Arcane Recovery in the chat"));

  // An item goes as its entry whatever the length of its text.
  const rules::ContentLibrary& library = *gm().read(contentLibraryProvider(campaign)).value();
  const std::vector<const rules::ContentEntry*> items = library.ofKind(rules::ContentKind::item);
  ASSERT_FALSE(items.empty());
  // The 9000 characters are over the limit on purpose: the share succeeds only if the entry is
  // looked up before the length is checked. The id is what leads to the entry.
  const SheetDescription item = SheetDescription::text(QString::fromStdString(items.front()->name()), "Item",
                                                       QString(9000, QLatin1Char('x')), items.front()->id());
  await(shareDescription(page, gm(), campaign, item, QStringLiteral("Wren"), sheet));
  ASSERT_EQ(messages().size(), 2u);
  bool asEntry = false;
  // Searches all messages instead of the last one, so the check does not depend on their order in
  // the log.
  for (const protocol::ChatMessage& message : messages()) asEntry = asEntry || message.contentId() == items.front()->id();
  EXPECT_TRUE(asEntry);

  // Anything else longer than 8000 characters: the toast, and nothing sent.
  await(shareDescription(page, gm(), campaign, SheetDescription::text("Lore", "Feat", QString(8001, QLatin1Char('y'))),
                         QStringLiteral("Wren"), sheet));
  // 8001 characters is one past the limit. The count staying at 2 shows that the refusal returned
  // before anything was sent.
  EXPECT_EQ(toast(), QStringLiteral("That's too long to share (8,000 characters at most)"));
  EXPECT_EQ(messages().size(), 2u);
}

TEST(ShareDescription, AFailureIsToastedWithTheTitle) {
  KitTestWindow kit;
  auto* page = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // The sender is a default-constructed ChatSender with no campaign session behind it, so the send
  // fails and the catch in shareDescription is reached. The description has no entry id, so the
  // library is not read.
  platform::ProviderContainer container({platform::override(chatSenderProvider, [](platform::Ref&) { return ChatSender(); })});
  await(shareDescription(page, container, QStringLiteral("c1"), SheetDescription::text("Alert", "Feat", "Ready."),
                         QStringLiteral("Wren"), std::nullopt));
  const BrindleToast* toast = BrindleToast::current(page);
  ASSERT_NE(toast, nullptr);
  // Only the start is compared, because the rest is whatever describeError makes of the exception.
  EXPECT_TRUE(toast->message().startsWith(QStringLiteral("Couldn\u2019t share Alert: "))) << toast->message().toStdString();
}

}  // namespace
}  // namespace app::characters
