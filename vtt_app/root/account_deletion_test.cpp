// Deleting an account from the settings page, in the whole app against the local service.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/local_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/root/sign_in_gate.h"
#include "vtt_app/root/vtt_app.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/settings_page/account_section.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/updates/update_test_support.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Signs in, opens the account settings, confirms the deletion by typing the name, and then checks
// the page shown, the toast, the service's data and the sign-in state.
TEST(AccountDeletionInApp, DeletesTheAccountThenSignsOutOnTheFirstPage) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  // The starting count, without which the zero at the end would prove nothing.
  ASSERT_EQ(local.campaignCount(), 1u);
  UpdateTestRig rig;
  auto container = rig.container(std::vector<platform::Override>{
      platform::override(serverUrlProvider, local.url()),
      platform::override(refreshTokenStoreProvider,
                         std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>())),
      platform::override(tableFilesRememberedProvider, false)});
  QWidget window;
  auto* root = new VttApp(*container, {.pages = defaultGatePages()});
  window.resize(1280, 720);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes `window` the parent of the root widget.
  layout->addWidget(root);
  window.show();
  // The provider must have finished its first load before signing in, so that the two do not
  // overlap.
  ASSERT_TRUE(waitUntil([&] { return !container->read(authProvider).isLoading(); }));
  await(container->read(authProvider.notifier()).signInDev("Game Master"));
  ASSERT_TRUE(waitUntil([&] { return root->gate().shown() == SignedInGate::Shown::home; }));

  SettingsScreen::open(root->stack().current()->page(), *container, SettingsSection::account);
  BrindleButton* remove = nullptr;
  // Looked up afresh on every round, as the button may not exist yet, and it must also be enabled
  // before it is pressed.
  ASSERT_TRUE(waitUntil([&] {
    remove = window.findChild<BrindleButton*>(QStringLiteral("settings.delete"));
    return remove && remove->isEnabledPress();
  }));
  remove->press();
  DeleteAccountDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    dialog = window.findChild<DeleteAccountDialog*>();
    // Asks whether the field would show if the dialog did, so it waits for the dialog's own state
    // and not for the window's.
    return dialog && dialog->nameField()->isVisibleTo(dialog);
  }));
  // Differs from "Game Master" in case and by a trailing space; the deletion is expected to go
  // ahead all the same.
  QTest::keyClicks(dialog->nameField(), QStringLiteral("game master "));
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);

  ASSERT_TRUE(waitUntil([&] { return root->gate().shown() == SignedInGate::Shown::signIn; }));
  // The settings page opened above must be gone from the stack too.
  EXPECT_EQ(root->stack().routes().size(), 1u) << "back on the first page";
  ASSERT_NE(BrindleToast::current(&root->stack()), nullptr);
  EXPECT_EQ(BrindleToast::current(&root->stack())->message(), "Your account is deleted.");
  EXPECT_EQ(local.campaignCount(), 0u) << "the campaign the user ran went with the account";
  // Holds when the provider has no value, or has one that is an empty optional.
  EXPECT_FALSE(container->read(authProvider).value() && container->read(authProvider).value()->has_value());
  // Deleting a child takes it out of its parent, so `window` does not delete it a second time.
  delete root;
}

}  // namespace
}  // namespace app
