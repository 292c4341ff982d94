/*
 * Checks the navigation log and the error capture by the lines they leave in the shared AppLog.
 * Both tests write to that same log, so each does its work first and then looks only at the newest
 * lines. The first drives a page stack with a NavLog attached; the second lets a coroutine fail
 * and then reports a Qt critical message.
 */
#include "vtt_app/root/nav_log.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QTest>
#include <stdexcept>

#include "testing/await.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// The tail keeps only the last 500 lines, so a test looks at its newest ones.
QStringList newestLines(qsizetype count) { return AppLog::shared().tail().mid(AppLog::shared().tail().size() - count); }

TEST(NavLogTest, LogsPushesPopsAndReplacementsByTheRoutesShortName) {
  KitTestWindow kit;
  NavLog navLog;
  // Pushed before the observer is added, so "home" leaves no line and the five lines read below
  // all come from later steps.
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"home", {}}));
  kit.stack().addObserver(&navLog);
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{"settings", {}}));
  kit.stack().pop();
  kit.stack().push(
      std::make_unique<BrindleRoute>(std::make_unique<QWidget>(), RouteSettings{}, BrindleTransition::descend));
  // Neither name nor transition is given, so this logs as "page"; its unnamed dialog replacement
  // logs as "popup".
  Route* page = kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  kit.stack().replace(*page, std::make_unique<DialogRoute>(std::make_unique<QWidget>(), DialogRouteOptions{}));
  Route* removed = kit.stack().current();
  // A removal must add no line: with a sixth one, the newest five would begin at "back from
  // settings" and the comparison would fail.
  kit.stack().removeRoute(*removed);
  kit.stack().removeObserver(&navLog);

  QStringList messages;
  for (const QString& line : newestLines(5)) {
    ASSERT_TRUE(line.contains(QStringLiteral(" nav  "))) << line.toStdString();
    messages << line.section(QStringLiteral(" nav  "), 1);
  }
  EXPECT_EQ(messages, (QStringList{"open settings", "back from settings", "open table", "open page", "swap to popup"}));
}

TEST(ErrorCaptureTest, UncaughtZoneErrorsAndQtCriticalsBecomeErrorLines) {
  installErrorCapture();
  runGuarded([]() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("lost in the woods");
  }());
  // The throw comes after a 1 ms sleep, so the test polls until the error line is the newest one.
  ASSERT_TRUE(testing_support::waitUntil([] {
    const QStringList tail = AppLog::shared().tail();
    return !tail.isEmpty() && tail.last().contains(QStringLiteral("ERROR error Uncaught in zone: lost in the woods"));
  }));

  qCritical("the painter is not active");
  ASSERT_FALSE(AppLog::shared().tail().isEmpty());
  const QString line = AppLog::shared().tail().last();
  EXPECT_TRUE(line.contains(QStringLiteral("ERROR error Qt reported an error")));
  EXPECT_TRUE(line.endsWith(QStringLiteral(": the painter is not active"))) << line.toStdString();
}

}  // namespace
}  // namespace app
