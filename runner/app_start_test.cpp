#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

#include "platform/channel/method_channel.h"
#include "runner/main_window.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/hall/campaign_grid.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/root/vtt_app.h"
#include "vtt_app/startup/start_sequence.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"

namespace runner {
namespace {

// The program's own start (as main.cpp runs it) against the local service: the sign-in gate comes up,
// the developer signs in on the sign-in screen and reaches the hall. With BRINDLE_SNAPSHOT_DIR set
// the window is saved as "sign-in.png", "hall-empty.png" and "hall.png" (under Xvfb: QT_QPA_PLATFORM=xcb xvfb-run
// build/runner/runner_tests). Under a real display server, what the server shows of the window (frame and all), next to
// the widget snapshots.
void saveScreenshot(QWidget& window, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb") || !window.screen()) return;
  const QPixmap shot = window.screen()->grabWindow(window.winId());
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

// The program's start with the given arguments after "--server <local service>". ctest runs these tests in
// parallel processes (offscreen and under Xvfb): each gets a support folder of its own.
struct AppStartTest : ::testing::Test {
  AppStartTest() : appName(QCoreApplication::applicationName()) {
    QCoreApplication::setApplicationName(appName + QStringLiteral("-") +
                                         QString::number(QCoreApplication::applicationPid()));
    QStandardPaths::setTestModeEnabled(true);
    support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(support).removeRecursively();
  }
  ~AppStartTest() override {
    window.setContent(nullptr);
    QDir(support).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setApplicationName(appName);
  }

  void start(std::vector<std::string> more = {}) {
    ASSERT_TRUE(local.start());
    std::vector<std::string> arguments{"--server", local.url().toString().toStdString()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    app::startApp({.arguments = arguments, .showRoot = [this](QWidget* content) {
                     root = content;
                     window.setContent(content);
                   }});
    window.showAfterFirstFrame();
    ASSERT_TRUE(testing_support::waitUntil([&] { return root != nullptr; }));
  }

  const QString appName;
  QString support;
  testing_support::LocalService local;
  MainWindow window{platform::Messenger::shared()};
  QWidget* root = nullptr;

  void showTheHall();
};

TEST_F(AppStartTest, TheDeveloperSignsInOnTheLocalService) {
  ASSERT_NO_FATAL_FAILURE(start());

  // The local service offers only the developer sign-in: its section shows at once.
  app::BrindleButton* signIn = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    signIn = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
    return signIn && signIn->isVisible() && signIn->isEnabledPress();
  }));
  auto* name = root->findChild<QLineEdit*>(QStringLiteral("dev-name"));
  ASSERT_TRUE(name);
  ASSERT_TRUE(name->isVisible());
  ASSERT_TRUE(testing_support::waitUntil([&] {  // the panel has settled in
    const auto settling = root->findChildren<app::TitleSettleIn*>();
    return !settling.empty() && std::all_of(settling.begin(), settling.end(),
                                            [](const app::TitleSettleIn* settle) { return settle->progress() == 1.0; });
  }));
  QTest::qWait(50);  // and is drawn
  testing_support::saveSnapshot(window, QStringLiteral("sign-in"));
  saveScreenshot(window, QStringLiteral("window-sign-in"));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Developer"));
  QTest::keyClick(name, Qt::Key_Return);  // submitting the name signs in
  ASSERT_NO_FATAL_FAILURE(showTheHall());
  EXPECT_EQ(local.service().requests("POST", "/api/auth/dev-login").size(), 1u);
}

// The hall the developer reaches: empty on a fresh service ("window-hall-empty"), then with two campaigns
// ("window-hall").
void AppStartTest::showTheHall() {
  app::HallScreen* hall = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    hall = root->findChild<app::HallScreen*>();
    return hall && hall->isVisible() && hall->isEmptyHall();
  }));
  auto* welcome = hall->findChild<QLabel*>(QStringLiteral("hall.welcome"));
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->text(), QStringLiteral("Welcome, Developer."));
  QTest::qWait(400);  // the page transition and the panel settle
  testing_support::saveSnapshot(window, QStringLiteral("hall-empty"));
  saveScreenshot(window, QStringLiteral("window-hall-empty"));

  auto* started = qobject_cast<app::StartedApp*>(root);
  ASSERT_TRUE(started);
  platform::ProviderContainer& container = started->container();
  auto& campaigns = container.read(app::campaignsProvider.notifier());
  testing_support::await(campaigns.create(QStringLiteral("The Crimson Keep")));
  testing_support::await(campaigns.create(QStringLiteral("Moonfall")));
  ASSERT_TRUE(testing_support::waitUntil([&] { return !hall->isEmptyHall() && hall->grid()->cards().size() == 2; }));
  QTest::qWait(400);
  testing_support::saveSnapshot(window, QStringLiteral("hall"));
  saveScreenshot(window, QStringLiteral("window-hall"));
}

// "--table-demo" pushes the stand-alone table view over the gate, signed in or not.
TEST_F(AppStartTest, TheTableDemoOpensOverTheGate) {
  ASSERT_NO_FATAL_FAILURE(start({"--table-demo"}));
  app::TabletopScreen* screen = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    screen = root->findChild<app::TabletopScreen*>();
    return screen && screen->isVisible();
  }));
  auto* started = qobject_cast<app::StartedApp*>(root);
  ASSERT_TRUE(started);
  ASSERT_TRUE(started->root().routeStack().top());
  EXPECT_EQ(started->root().routeStack().top()->settings().name, QStringLiteral("table-demo"));
  EXPECT_TRUE(screen->standAlone());
  QTest::qWait(400);  // the route's entrance settles and the game draws
  testing_support::saveSnapshot(window, QStringLiteral("table-demo"));
  saveScreenshot(window, QStringLiteral("window-table-demo"));

  // "?" opens the shortcut sheet over the table.
  QTest::keyClick(&screen->cameraControls(), Qt::Key_Question, Qt::ShiftModifier);
  QWidget* sheet = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    sheet = root->findChild<QWidget*>(QStringLiteral("shortcut-sheet"));
    return sheet && sheet->isVisible();
  }));
  QTest::qWait(400);  // the dialog's entrance settles
  testing_support::saveSnapshot(window, QStringLiteral("shortcut-sheet"));
  saveScreenshot(window, QStringLiteral("window-shortcut-sheet"));
}

}  // namespace
}  // namespace runner
