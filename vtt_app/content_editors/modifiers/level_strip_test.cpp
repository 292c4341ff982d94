/*
 * Tests the carry rule on plain value lists, then the widget in a window with a host that answers
 * every change. `StripPage` plays that host: a key press reaches the strip, the strip's callback
 * stores the new values, and `setOptions` is called again before the key press returns. The widget
 * tests can therefore look at texts, carets and the change count straight after typing.
 */
#include "vtt_app/content_editors/modifiers/level_strip.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

// Pairs are level and text, with levels from 1 to 20; levels not named stay empty.
QStringList twenty(std::initializer_list<std::pair<int, const char*>> cells) {
  QStringList values;
  for (int i = 0; i < kStripLevels; ++i) values.push_back(QString());
  for (const auto& cell : cells) values[cell.first - 1] = QString::fromUtf8(cell.second);
  return values;
}

TEST(LevelStripValues, TheTypedValueCarriesOverTheRunOfEqualLaterValues) {
  // Besides the plain runs, the rows cover clearing a run with empty text, filling all twenty
  // empty levels from level 1, retyping the same value, and trimming only the outer spaces of "
  // 1d6 + 2 ".
  const struct {
    QStringList values;
    int level;
    const char* typed;
    QStringList next;
  } cases[] = {
      {{"2", "2", "2", "3"}, 1, "4", twenty({{1, "4"}, {2, "4"}, {3, "4"}, {4, "3"}})},
      {twenty({{10, "2"}, {11, "2"}, {12, "2"}, {13, "4"}}), 10, "3",
       twenty({{10, "3"}, {11, "3"}, {12, "3"}, {13, "4"}})},
      {{"2", "2"}, 1, "", twenty({})},
      {twenty({}), 1, "5", QStringList(kStripLevels, QStringLiteral("5"))},
      {{"1", "2", "3", "4", "5"}, 1, "1", twenty({{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}})},
      {{"1", "1"}, 2, " 1d6 + 2 ", twenty({{1, "1"}, {2, "1d6 + 2"}})},
      {QStringList(25, QStringLiteral("9")), 20, "8", [] {
         // Twenty-five values go in and twenty come out; level 20 has no later level to carry to.
         QStringList next(kStripLevels, QStringLiteral("9"));
         next[19] = QStringLiteral("8");
         return next;
       }()},
  };
  for (const auto& c : cases) EXPECT_EQ(stripValuesAfter(c.values, c.level, c.typed), c.next) << c.typed;
}

// A strip on a kit window page whose host stores every change and rebuilds the strip with it, as the counter
// editor does.
struct StripPage {
  // `options` reads `values`, so the member must be filled before the strip is made in the body.
  // The route takes ownership of the page, and the strip becomes the page's child through the
  // layout.
  explicit StripPage(QStringList start, int firstLevel = 1, bool numbers = false) : values(std::move(start)) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    strip = new LevelStrip(options(firstLevel, numbers));
    column->addWidget(strip);
    column->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  // The callback holds `this`, so a `StripPage` must stay where it was built. It also asks for
  // fresh options on each change, which gives the strip a new callback every time.
  LevelStripOptions options(int firstLevel, bool numbers) {
    return {.firstLevel = firstLevel,
            .label = QStringLiteral("Rages"),
            .values = values,
            .onChanged =
                [this, firstLevel, numbers](const QStringList& next) {
                  // Stored before `setOptions`, because `options` copies `values` into what it
                  // returns.
                  values = next;
                  ++changes;
                  strip->setOptions(options(firstLevel, numbers));
                },
            .numbers = numbers};
  }
  // The keys go in at the caret or replace the selection, so a test sets either one first where it
  // matters.
  void typeAt(int level, const QString& text) {
    strip->cell(level)->setFocus();
    QTest::keyClicks(strip->cell(level), text);
  }

  KitTestWindow kit{{720, 320}};
  QStringList values;
  int changes = 0;
  LevelStrip* strip = nullptr;
};

TEST(LevelStrip, ShowsTwentyKeyedCellsAndDisablesTheLevelsBelowTheFirst) {
  StripPage page({"2", "2", "3", "3", "4"}, 3);
  for (int level = 1; level <= kStripLevels; ++level) {
    QLineEdit* cell = page.strip->findChild<QLineEdit*>(QStringLiteral("Rages-%1").arg(level));
    ASSERT_NE(cell, nullptr) << level;
    EXPECT_EQ(cell->accessibleName(), QStringLiteral("Rages at level %1").arg(level));
    EXPECT_EQ(cell->parentWidget()->width(), LevelStrip::cellWidth);
    EXPECT_EQ(cell->isEnabled(), level >= 3) << level;
    // Only five values were given; from level 6 on the cells must be empty.
    EXPECT_EQ(cell->text(), level <= 5 ? page.values[level - 1] : QString()) << level;
  }
  // Levels 11 to 20 stand on a row of their own.
  EXPECT_GT(page.strip->cell(11)->mapTo(page.strip, QPoint()).y(), page.strip->cell(10)->mapTo(page.strip, QPoint()).y());
  EXPECT_EQ(page.strip->cell(11)->mapTo(page.strip, QPoint()).x(), page.strip->cell(1)->mapTo(page.strip, QPoint()).x());
  testing_support::saveSnapshot(page.kit.window(), "level-strip-from-level-3");

  // Level 1 lies below the first level 3, so its cell is disabled and the key must not reach the
  // host.
  QTest::keyClicks(page.strip->cell(1), QStringLiteral("7"));
  EXPECT_EQ(page.changes, 0);
}

TEST(LevelStrip, TypingHandsTwentyValuesAndTheRebuildKeepsTheCaretOfTheCellTypedIn) {
  StripPage page(twenty({{10, "2"}, {11, "2"}, {12, "2"}, {13, "4"}}));
  testing_support::saveSnapshot(page.kit.window(), "level-strip-before-carry");
  // A caret at 0 shows whether the cell was rewritten: `setText` would move it to 1.
  page.strip->cell(13)->setCursorPosition(0);
  // Selected, so that the 3 replaces the 2 and doesn't make it 23.
  page.strip->cell(10)->selectAll();
  page.typeAt(10, QStringLiteral("3"));
  EXPECT_EQ(page.changes, 1);
  EXPECT_EQ(page.values, twenty({{10, "3"}, {11, "3"}, {12, "3"}, {13, "4"}}));
  for (int level : {10, 11, 12}) EXPECT_EQ(page.strip->cell(level)->text(), "3") << level;
  EXPECT_EQ(page.strip->cell(11)->cursorPosition(), 1);
  EXPECT_EQ(page.strip->cell(13)->cursorPosition(), 0);  // unchanged, so left alone
  testing_support::saveSnapshot(page.kit.window(), "level-strip-after-carry");

  // A space typed at the end goes at once; a space inside stays.
  page.typeAt(10, QStringLiteral(" "));
  EXPECT_EQ(page.strip->cell(10)->text(), "3");
  page.typeAt(10, QStringLiteral("d6"));
  // The cell holds "3d6" here; the caret goes between the 3 and the d.
  page.strip->cell(10)->setCursorPosition(1);
  QTest::keyClicks(page.strip->cell(10), QStringLiteral(" "));
  EXPECT_EQ(page.strip->cell(10)->text(), "3 d6");
  EXPECT_EQ(page.values[11], "3 d6");
  // Just after the typed space. Had the rebuild set the text again, the caret would stand at the
  // end, at 4.
  EXPECT_EQ(page.strip->cell(10)->cursorPosition(), 2);
}

TEST(LevelStrip, NumberCellsRefuseEverythingButDigits) {
  StripPage page(twenty({}), 1, true);
  testing_support::saveSnapshot(page.kit.window(), "level-strip-from-level-1");
  page.typeAt(1, QStringLiteral("-a1x2"));
  // A key event that carries the dash as its text, with no known key, tests the validator on a
  // character outside ASCII.
  QKeyEvent dash(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\u2014"));
  QApplication::sendEvent(page.strip->cell(1), &dash);
  EXPECT_EQ(page.strip->cell(1)->text(), "12");
  // The 1 first fills all twenty empty levels, then 12 replaces that whole run of 1s.
  EXPECT_EQ(page.values, QStringList(kStripLevels, QStringLiteral("12")));
}

}  // namespace
}  // namespace app::content_editors
