#include "vtt_app/ui/roll_chip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTest>
#include <QToolTip>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

struct RollChipPage {
  RollChipPage() : kit({520, 160}) {
    page = new QWidget;
    row = new QHBoxLayout(page);
  }
  RollChip* add(const QString& label) {
    auto* chip = new RollChip(label);
    row->addWidget(chip);
    return chip;
  }
  void show() {
    row->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QHBoxLayout* row = nullptr;
};

void enter(QWidget* widget) {
  QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  QApplication::sendEvent(widget, &event);
}

void sendEnterKey(QWidget* widget) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

TEST(RollChip, LargeWinsOverSmallAndEachSizeHasItsHeightAndText) {
  struct Case {
    bool large, small;
    int height;
    TextStyle text;
  };
  const TextTheme& theme = appTheme().text;
  const std::vector<Case> cases = {{true, true, 36, theme.titleLarge},
                                   {true, false, 36, theme.titleLarge},
                                   {false, true, 24, theme.labelLarge},
                                   {false, false, 26, theme.bodyMedium}};
  for (const Case& c : cases) {
    RollChip chip(QStringLiteral("1d20+5"));
    chip.setLarge(c.large);
    chip.setSmall(c.small);
    EXPECT_EQ(chip.sizeHint().height(), c.height);
    EXPECT_EQ(chip.textStyle().size, c.text.size);
    EXPECT_EQ(chip.textStyle().weight, 600);
  }
}

TEST(RollChip, WithoutOnPressedIsPlainTextThatIgnoresHoverAndKeys) {
  RollChipPage page;
  RollChip* result = page.add(QStringLiteral("17"));
  result->setTooltip(QStringLiteral("Roll again"));
  result->setMinWidth(40);
  RollChip* wide = page.add(QStringLiteral("2d6+1d4+3"));
  page.show();

  EXPECT_FALSE(result->isPressable());
  EXPECT_EQ(result->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(result->width(), 40);  // at least the minimum width
  const double text = QFontMetricsF(wide->textStyle().font()).horizontalAdvance(wide->label());
  EXPECT_EQ(wide->width(), static_cast<int>(std::ceil(text)));  // no padding without a background
  enter(result);
  EXPECT_FALSE(result->isTooltipPending());
  EXPECT_TRUE(result->toolTip().isEmpty());
  sendEnterKey(result);  // nothing to run, nothing to crash
}

TEST(RollChip, WithOnPressedRollsOnAClickOrEnterAndShowsItsTooltipAfterAWhile) {
  RollChipPage page;
  int rolls = 0;
  RollChip* chip = page.add(QStringLiteral("1d20+5"));
  chip->setTooltip(QStringLiteral("Roll Athletics"));
  chip->setOnPressed([&] { ++rolls; });
  RollChip* accent = page.add(QStringLiteral("2d6"));
  accent->setOnPressed([] {});
  accent->setHighlighted(true);
  RollChip* small = page.add(QStringLiteral("+2"));
  small->setOnPressed([] {});
  small->setSmall(true);
  small->setMinWidth(48);
  RollChip* large = page.add(QStringLiteral("23"));
  large->setLarge(true);
  page.show();
  testing_support::saveSnapshot(page.kit.window(), "roll-chips");

  ASSERT_TRUE(chip->isPressable());
  QTest::mouseClick(chip->press(), Qt::LeftButton, {}, chip->press()->rect().center());
  chip->press()->setFocus(Qt::TabFocusReason);
  sendEnterKey(chip->press());
  EXPECT_EQ(rolls, 2);

  const double text = QFontMetricsF(chip->textStyle().font()).horizontalAdvance(chip->label());
  EXPECT_EQ(chip->width(), static_cast<int>(std::ceil(text)) + 16);
  EXPECT_EQ(small->width(), 48);
  EXPECT_TRUE(accent->isAccent());
  EXPECT_EQ(accent->textStyle().color, argb(0xFFEED9AE));
  EXPECT_EQ(chip->textStyle().color, argb(0xFFE6DCC8));

  enter(chip->press());
  EXPECT_TRUE(chip->isTooltipPending());
  EXPECT_FALSE(QToolTip::isVisible());
  ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
  EXPECT_EQ(QToolTip::text(), "Roll Athletics");
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(chip->press(), &leave);
  EXPECT_FALSE(chip->isTooltipPending());

  // A roll that turns its chip into plain text from its own press.
  chip->setOnPressed([chip] { chip->setOnPressed({}); });
  QTest::mouseClick(chip->press(), Qt::LeftButton, {}, chip->press()->rect().center());
  QTest::qWait(10);
  EXPECT_FALSE(chip->isPressable());
  EXPECT_EQ(chip->width(), static_cast<int>(std::ceil(text)));
}

}  // namespace
}  // namespace app
