// The badge and the AI marks.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_ai_mark.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {
namespace {

// A row of widgets on a page of a kit window, 40 px in from the page's corner.
struct MarksPage {
  MarksPage() : kit({640, 200}) {
    page = new QWidget;
    row = new QHBoxLayout(page);
    row->setContentsMargins(40, 40, 40, 40);
    // A pill reaches 6 px beyond its child, so this gap keeps it clear of the next widget.
    row->setSpacing(24);
  }
  // Returns the widget in its own type, so a test can make, place and keep it in one statement.
  // Top alignment stops the row from stretching it in height, which the size checks rely on.
  template <class Widget>
  Widget* add(Widget* widget) {
    row->addWidget(widget, 0, Qt::AlignTop);
    return widget;
  }
  // Call once, after the last `add`: the stretch must come behind the widgets, and the route takes
  // over the page. The short wait lets the layout run before sizes are read.
  void show() {
    row->addStretch();
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    QTest::qWait(10);
  }
  // The mark is a sibling of its badge, so both positions share the same coordinates, and the
  // result is relative to the badge: a mark at (74, 40) for a badge at (40, 40) gives (34, 0).
  QRect markInPage(BrindleBadge* badge) const { return badge->mark()->geometry().translated(-badge->pos()); }

  KitTestWindow kit;
  QWidget* page = nullptr;
  QHBoxLayout* row = nullptr;
};

BrindleBadge* badgeOverAButton() { return new BrindleBadge(new BrindleIconButton(icons::players)); }

TEST(BrindleBadge, DrawsADotOrAPillOverTheChildsCornerAndNothingWhenNotShown) {
  MarksPage page;
  BrindleBadge* hidden = page.add(badgeOverAButton());
  hidden->setLabel(QStringLiteral("3"));  // a label alone shows nothing
  BrindleBadge* dot = page.add(badgeOverAButton());
  dot->setShow(true);
  BrindleBadge* one = page.add(badgeOverAButton());
  one->setLabel(QStringLiteral("3"));
  one->setShow(true);
  BrindleBadge* many = page.add(badgeOverAButton());
  many->setLabel(QStringLiteral("128"));
  many->setShow(true);
  page.show();

  EXPECT_FALSE(hidden->mark()->isVisible());
  const int width = dot->width();
  EXPECT_EQ(dot->size(), dot->child()->size());  // the child is laid out as it is
  EXPECT_TRUE(dot->mark()->isVisible());
  // The dot stays inside the child's corner: over a child 40 px wide it covers x 33 to 39.
  EXPECT_EQ(page.markInPage(dot), QRect(width - 7, 0, 7, 7));
  // 4 px above the child and 6 px beyond its end edge, a 14 × 14 circle for one digit.
  EXPECT_EQ(page.markInPage(one), QRect(width + 6 - 14, -4, 14, 14));
  const QRect wide = page.markInPage(many);
  EXPECT_GT(wide.width(), 14);
  // QRect::right() is the last pixel inside, hence the 1. A longer label keeps this end edge and
  // widens the pill the other way.
  EXPECT_EQ(wide.right(), width + 6 - 1);
  EXPECT_EQ(wide.height(), 14);
  // Not clipped by the badge: the pill lies beside it in the page.
  EXPECT_EQ(many->mark()->parentWidget(), many->parentWidget());

  many->setShow(false);
  EXPECT_FALSE(many->mark()->isVisible());
  many->setShow(true);
  testing_support::saveSnapshot(page.kit.window(), "badges");
}

TEST(BrindleBadge, PicksTheLabelColourThatReadsOnItsFill) {
  BrindleBadge badge(nullptr);
  const std::vector<std::pair<QColor, QColor>> cases = {
      {argb(0xFFB3382F), argb(0xFFFFFFFF)},
      {argb(0xFFC9AA71), argb(0xFF141211)},
      {argb(0xFF5BB974), argb(0xFFE6DCC8)},
  };
  for (const auto& [fill, label] : cases) {
    // One badge takes the fills in turn, so the label colour must follow the latest one.
    badge.setColor(fill);
    EXPECT_EQ(badge.labelColor(), label) << fill.name().toStdString();
  }
}

TEST(BrindleAiMarks, AreReadOutAsMadeWithAiAndExplainThemselves) {
  MarksPage page;
  auto* glyph = page.add(new BrindleAiGlyph);
  auto* withText = page.add(new BrindleAiGlyph(true));
  auto* tinted = page.add(new BrindleAiGlyph(true, appTheme().text.labelLarge.withColor(palette::primary)));
  auto* mark = page.add(new BrindleAiMark);
  page.show();

  for (QWidget* widget : std::vector<QWidget*>{glyph, withText, tinted, mark}) {
    EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), "Made with AI");
    EXPECT_EQ(widget->toolTip(), "Made or edited with an AI assistant through Connected apps.");
  }
  EXPECT_EQ(glyph->size(), QSize(14, 14));
  EXPECT_EQ(glyph->glyphColor(), argb(0xFFB3A893));
  // Wider than the 14 px glyph and 4 px more, which leaves room for text beside it.
  EXPECT_GT(withText->width(), 14 + 4);
  EXPECT_EQ(withText->glyphColor(), argb(0xFFB3A893));  // the body small text's own colour
  // The glyph follows the colour of the text style it was given.
  EXPECT_EQ(tinted->glyphColor(), palette::primary);
  EXPECT_EQ(mark->height(), 28);
  EXPECT_EQ(mark->size(), mark->sizeHint());
  testing_support::saveSnapshot(page.kit.window(), "ai-marks");
}

}  // namespace
}  // namespace app
