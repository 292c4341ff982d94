// The campaign's chat beside a campaign character's sheet page, where the window has room for it.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>

#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/chat/chat_panel.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::characters {
namespace {

using testing_support::await;
using testing_support::waitUntil;

class SheetPageChat : public testing_support::LocalServiceUsers {};

// Opens the sheet as a page in a 1300 wide window, where the chat panel has to appear, then
// narrows the window below the limit, where the panel has to go again.
TEST_F(SheetPageChat, ACampaignCharactersSheetPageShowsTheChatFrom1212Wide) {
  platform::ProviderContainer& gail = signedIn("Gail");
  const Campaign ash = await(gail.read(campaignsProvider.notifier()).create("Ash"));
  const Character wren = await(gail.read(characterRepositoryProvider)
                                   ->create(ash.id(), "Wren", rules::CharacterBuild::fromJson(base::Json::parse(
                                                                  R"({"classes":[{"classId":"fighter","level":1}]})"))));
  KitTestWindow kit({1300, 800}, ReduceMotion::on);
  // An empty page goes on the stack first, so that the sheet's route opens above another page.
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  Route* route = CharacterSheetScreen::open(&kit.stack(), gail, CharacterHome::inCampaign(ash), wren.id());
  ASSERT_NE(route, nullptr);
  auto* screen = qobject_cast<CharacterSheetScreen*>(route->page());
  // The && asks the panel for its visibility only once there is a chat, so the poll can start
  // while the chat is still null.
  ASSERT_TRUE(waitUntil([&] { return screen->chat() && screen->chatPanel()->isVisible(); }));
  EXPECT_EQ(screen->chatPanel()->width(), SheetScreenLayout::chatWidth);
  EXPECT_EQ(screen->chat()->rollVisibilityMenu(), nullptr);
  EXPECT_NE(screen->chat()->findChild<BrindleConnectionBadge*>(), nullptr) << "the connection badge in its header";
  EXPECT_EQ(screen->chat()->box()->placeholderText(), QStringLiteral("Message, /r 1d20, /w Name …"));
  // The chat can be up before the character has loaded, so the picture waits until the placeholder
  // is gone.
  ASSERT_TRUE(waitUntil([&] { return !screen->sheet()->showsPlaceholder(); }));
  QTest::qWait(100);
  testing_support::saveSnapshot(kit.window(), QStringLiteral("sheet-page-chat"));

  // 1200 is 12 short of the 1212 in the test's name, so the panel has to hide; the 1300 above was
  // 88 over it.
  kit.window().resize(1200, 800);
  ASSERT_TRUE(waitUntil([&] { return !screen->chatPanel()->isVisible(); }));
  while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
}

}  // namespace
}  // namespace app::characters
