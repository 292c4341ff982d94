#include "vtt_app/tabletop/status/status_line.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// A line for the game's tools in a shown window, with a hint the test words.
struct StatusLineFixture {
  explicit StatusLineFixture(int width = 900) : kit({width, 60}, ReduceMotion::on) {
    auto page = std::make_unique<QWidget>();
    line = new StatusLine(game.tools(), game.toolContext().refusal, [this] { ++hides; }, page.get());
    line->setGeometry(0, 16, width, StatusLine::barHeight);
    line->setHintOf([this](const TabletopTool&) { return hint; });
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("line"), {}}));
    QTest::qWait(20);
  }

  void setHint(StatusHint next) {
    hint = std::move(next);
    game.tools().active().hintChanged();
  }
  QString shown() const { return line->findChild<QLabel*>(QStringLiteral("status-line-message"))->text(); }

  TabletopGame game;
  KitTestWindow kit;
  StatusHint hint{QStringLiteral("Click a token to select it"),
                  {{QStringLiteral("Shift"), QStringLiteral("add to the selection")},
                   {QStringLiteral("Alt"), QStringLiteral("ignore the grid")}}};
  StatusLine* line = nullptr;
  int hides = 0;
};

TEST(StatusLineTest, ShowsTheToolTheHintAndItsKeysAndRebuildsOnlyForADifferentHint) {
  StatusLineFixture fixture;
  fixture.line->setHintOf([&](const TabletopTool&) { return fixture.hint; });
  EXPECT_EQ(fixture.shown(), QStringLiteral("Click a token to select it"));
  EXPECT_EQ(fixture.line->shownKeys(), 2);
  EXPECT_EQ(fixture.line->accessibleName(),
            QStringLiteral("Select. Click a token to select it. Shift: add to the selection. Alt: ignore the grid"));
  testing_support::saveSnapshot(fixture.kit.window(), QStringLiteral("status-line-hint"));
  const int builds = fixture.line->buildCount();
  fixture.setHint(fixture.hint);  // equal by value
  EXPECT_EQ(fixture.line->buildCount(), builds);
  fixture.setHint({QStringLiteral("Drag to move"), {}});
  EXPECT_EQ(fixture.line->buildCount(), builds + 1);
  EXPECT_EQ(fixture.shown(), QStringLiteral("Drag to move"));
  fixture.game.tools().activate("draw");  // a new tool is adopted
  EXPECT_EQ(fixture.line->findChild<QLabel*>(QStringLiteral("status-line-label"))->text(), QStringLiteral("Draw"));
}

TEST(StatusLineTest, ARefusalReplacesTheHintForTwoSecondsFromEachRefusalEvenWhenRepeated) {
  StatusLineFixture fixture;
  fixture.game.toolContext().refuse("Locked");
  EXPECT_EQ(fixture.shown(), QStringLiteral("Locked"));
  const int changes = fixture.line->changeCount();
  testing_support::saveSnapshot(fixture.kit.window(), QStringLiteral("status-line-refusal"));
  QTest::qWait(1200);
  fixture.game.toolContext().refuse("Locked");  // the same text again starts its own two seconds
  EXPECT_EQ(fixture.line->changeCount(), changes);
  QTest::qWait(1200);
  EXPECT_TRUE(fixture.line->refusing());
  EXPECT_EQ(fixture.shown(), QStringLiteral("Locked"));
  EXPECT_TRUE(testing_support::waitUntil([&] { return !fixture.line->refusing(); }, std::chrono::milliseconds(2000)));
  EXPECT_EQ(fixture.shown(), QStringLiteral("Click a token to select it"));
}

struct FitCase {
  const char* what;
  double available;
  int fits;
};

TEST(StatusLineTest, KeyHintsGoFromTheRightBeforeTheMessageIsCut) {
  // Label 40 and message 200 take 40 + 24 + 51 + 200 = 315; each key needs 12 + 38 + 4 + 60 = 114.
  const std::vector<std::pair<double, double>> keys{{30, 60}, {30, 60}, {30, 60}};
  const FitCase cases[] = {{"room for all", 315 + 342, 3}, {"one short", 315 + 341, 2}, {"room for one", 315 + 114, 1},
                           {"no room", 300, 0}};
  for (const FitCase& c : cases) EXPECT_EQ(StatusLine::keysThatFit(c.available, 40, 200, keys), c.fits) << c.what;
  // A narrow key cap still takes 18.
  EXPECT_EQ(StatusLine::keysThatFit(315 + 12 + 18 + 4 + 10, 40, 200, {{2, 10}}), 1);
  StatusLineFixture narrow(420);
  EXPECT_LT(narrow.line->shownKeys(), 2);
  // As laid out: at every width the message stands whole while any key shows.
  const QLabel* message = narrow.line->findChild<QLabel*>(QStringLiteral("status-line-message"));
  int widest = 0;
  for (int width = 900; width >= 300; --width) {
    narrow.line->resize(width, StatusLine::barHeight);
    QTest::qWait(1);  // the keys' own row, then the line, lay out again
    if (narrow.line->shownKeys() == 0) continue;
    widest = std::max(widest, width);
    ASSERT_GE(message->width(), message->sizeHint().width()) << "at " << width << " with " << narrow.line->shownKeys();
  }
  EXPECT_EQ(widest, 900) << "the keys show where there is room";
  // With every key gone, a message still too long ends in an ellipsis and keeps its whole text in the tooltip.
  narrow.line->resize(180, StatusLine::barHeight);
  QTest::qWait(1);
  EXPECT_EQ(narrow.line->shownKeys(), 0);
  EXPECT_TRUE(message->text().endsWith(QChar(0x2026))) << message->text().toStdString();
  EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->width());
  EXPECT_EQ(message->toolTip(), QStringLiteral("Click a token to select it"));
}

TEST(StatusLineTest, HidingCallsTheHostAndNothingElse) {
  StatusLineFixture fixture;
  QTest::mouseClick(fixture.line->findChild<BrindleIconButton*>(QStringLiteral("status-line-hide")), Qt::LeftButton);
  EXPECT_EQ(fixture.hides, 1);
  EXPECT_TRUE(fixture.line->isVisible());
  EXPECT_TRUE(fixture.game.statusLine.value());
}

TEST(DockSlideInTest, SlidesInOnceAndJumpsToTheEndUnderReducedMotion) {
  KitTestWindow kit({800, 400}, ReduceMotion::on);
  auto page = std::make_unique<QWidget>();
  auto* panel = new QWidget;
  auto* slide = new DockSlideIn(340, panel, page.get());
  slide->setGeometry(0, 0, 340, 400);
  EXPECT_TRUE(slide->shadowed());
  kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("dock"), {}}));
  QTest::qWait(20);
  EXPECT_TRUE(slide->hasRun());
  EXPECT_EQ(slide->progress(), 1.0);
  EXPECT_EQ(panel->geometry(), QRect(0, 0, 340, 400));
  // In place, it casts no shadow.
  EXPECT_FALSE(slide->shadowed());
}

}  // namespace
}  // namespace app
