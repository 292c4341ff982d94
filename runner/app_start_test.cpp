#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "platform/channel/method_channel.h"
#include "runner/main_window.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/app/app_entry.h"

namespace runner {
namespace {

// The program's own start (as main.cpp runs it) against the local service: the sign-in gate comes up,
// the developer signs in and reaches the signed-in home. With BRINDLE_SNAPSHOT_DIR set the window is saved
// as "signed-in-home.png" (under Xvfb: QT_QPA_PLATFORM=xcb xvfb-run build/runner/runner_tests).
TEST(AppStartTest, TheDeveloperSignsInOnTheLocalService) {
  QStandardPaths::setTestModeEnabled(true);
  const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir(support).removeRecursively();
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());

  MainWindow window(platform::Messenger::shared());
  QWidget* root = nullptr;
  app::startApp({.arguments = {"--server", local.url().toString().toStdString()}, .showRoot = [&](QWidget* content) {
                   root = content;
                   window.setContent(content);
                 }});
  window.showAfterFirstFrame();
  ASSERT_TRUE(testing_support::waitUntil([&] { return root != nullptr; }));

  QPushButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root->findChild<QPushButton*>(QStringLiteral("sign-in.dev"));
    return signIn && signIn->isEnabled();
  }));
  testing_support::saveSnapshot(window, QStringLiteral("sign-in-stand-in"));
  signIn->click();
  QLabel* who = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    who = root->findChild<QLabel*>(QStringLiteral("home.user"));
    return who != nullptr;
  }));
  EXPECT_EQ(who->text(), QStringLiteral("Signed in as Developer"));
  EXPECT_EQ(local.service().requests("POST", "/api/auth/dev-login").size(), 1u);
  QTest::qWait(300);  // the page transition settles
  testing_support::saveSnapshot(window, QStringLiteral("signed-in-home"));

  window.setContent(nullptr);
  QDir(support).removeRecursively();
  QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
}  // namespace runner
