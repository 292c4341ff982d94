/*
 * Checks how a LogBlock colours its heading lines and how it sizes itself, with a set height and
 * without one. The two layout tests put the box on a page of a test window's stack, let the event
 * loop run briefly, and then measure it, since Qt does its layout work there. Both also save a
 * snapshot of the window.
 */
#include "vtt_app/ui/log_block.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// What the feedback dialog shows: the three sections of the report details.
QString reportDetails(int logLines) {
  QStringList lines = {"App",
                       "Brindlemoor 0.18.0+21 on windows 10.0.22631",
                       "",
                       "Where",
                       "Route: settings",
                       "",
                       "Recent log (older lines dropped)"};
  // These lines follow the seven fixed ones, so 30 log lines make a report of 37, too high for the
  // 200-pixel box below.
  for (int i = 0; i < logLines; ++i) {
    lines << QStringLiteral(
                 "2026-12-15T22:10:%1.000Z INFO  api  GET /api/campaigns/{id}/scenes → 200 in 31 ms, "
                 "the longest line of the whole report by far")
                 .arg(i % 60, 2, 10, QLatin1Char('0'));
  }
  return lines.join('\n');
}

QWidget* pageWith(KitTestWindow& kit, QWidget* content) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(content);
  // The stretch takes the spare height of the column, so the box is not pulled taller than it asks
  // to be.
  column->addStretch();
  // The route now owns the page; the returned pointer is valid while that route lives.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  QTest::qWait(10);
  return page;
}

TEST(LogBlock, PicksOutOnlyTheHeadingsTheReportWrites) {
  // Headings match exactly: a colon, a leading space, another case or an extra letter makes an
  // ordinary line.
  const std::vector<std::pair<QString, bool>> cases = {
      {"App", true},         {"Where", true},        {"Recent log", true}, {"Recent log (older lines dropped)", true},
      {"App:", false},       {" App", false},        {"Where:", false},    {"Apps", false},
      {"recent log", false}, {" Recent log", false}, {"", false},
  };
  for (const auto& [line, heading] : cases) EXPECT_EQ(LogBlock::isHeading(line), heading) << line.toStdString();

  // The middle line begins with a heading's word but must keep the body colour, so the expected
  // order is heading, body, heading.
  LogBlock box(QStringLiteral("App\nApp: 1\nWhere"), palette::surfaceContainer);
  QTextBlock block = box.view()->document()->firstBlock();
  std::vector<QColor> colours;
  for (; block.isValid(); block = block.next()) colours.push_back(block.charFormat().foreground().color());
  EXPECT_EQ(colours, (std::vector<QColor>{argb(0xFFE6DCC8), argb(0xFFB3A893), argb(0xFFE6DCC8)}));
}

TEST(LogBlock, WithAHeightScrollsBothWaysAndCopiesTheExactLines) {
  KitTestWindow kit({640, 400});
  const QString text = reportDetails(30);
  auto* box = new LogBlock(text, palette::secondaryContainer);
  box->setBoxWidth(472);
  box->setBoxHeight(200);
  pageWith(kit, box);
  EXPECT_EQ(box->size(), QSize(472, 200));
  EXPECT_TRUE(box->view()->verticalScrollBar()->isVisible());
  EXPECT_TRUE(box->view()->horizontalScrollBar()->isVisible());
  EXPECT_EQ(box->view()->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_TRUE(box->view()->isReadOnly());
  EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name), "Details");
  testing_support::saveSnapshot(kit.window(), "log-block-fixed");

  // The selection includes lines scrolled out of sight, and the copy must bring back the empty
  // lines and the arrow unchanged.
  box->view()->selectAll();
  box->view()->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), text);
}

TEST(LogBlock, WithoutAHeightIsAsHighAsItsText) {
  KitTestWindow kit({640, 400});
  auto* few = new LogBlock(QStringLiteral("App\nBrindlemoor 0.18.0+21"), palette::surfaceContainer);
  auto* more =
      new LogBlock(QStringLiteral("App\nBrindlemoor 0.18.0+21\n\nWhere\nRoute: hall"), palette::surfaceContainer);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->addWidget(few);
  column->addWidget(more);
  column->addStretch();
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  QTest::qWait(10);
  EXPECT_FALSE(few->view()->verticalScrollBar()->isVisible());
  EXPECT_FALSE(few->view()->horizontalScrollBar()->isVisible());
  // Five lines are two and a half times as high as two, padding aside.
  EXPECT_NEAR((more->height() - 20) / double(few->height() - 20), 2.5, 0.05);
  // The ratio alone would also hold for squashed lines, so this sets a floor: two lines of 17
  // pixels, plus 20 of padding, make at least 54.
  EXPECT_GE(few->height() - 20, 2 * 17);
  testing_support::saveSnapshot(kit.window(), "log-block-auto");
}

}  // namespace
}  // namespace app
