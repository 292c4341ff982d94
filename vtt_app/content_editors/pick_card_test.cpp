/*
 * Checks the card on a page in a test window: its sizes, pixels, accessibility, taps and change of
 * look. `CardsPage` lays the cards out in a wrapping row, and `settle` has to run before they are
 * measured, clicked or grabbed. To change a card, a test copies its options, alters one field and
 * hands them back through `setOptions`, as a caller would.
 */
#include "vtt_app/content_editors/pick_card.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTest>

#include "testing/animation_clock.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app::content_editors {
namespace {

// Cards in a wrapping row on a kit window page.
struct CardsPage {
  explicit CardsPage(ReduceMotion motion = ReduceMotion::off) : kit({720, 360}, motion) {
    page = new QWidget;
    row = new WrapLayout(8, 8, page);
    row->setContentsMargins(16, 16, 16, 16);
    // The route takes the page over, so `page` and `row` are plain pointers, good only while the
    // route lives.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  // The page owns the card; the pointer returned is for looking only.
  PickCard* add(PickCardOptions options) {
    auto* card = new PickCard(std::move(options), page);
    row->addWidget(card);
    return card;
  }
  // Lays out right away instead of waiting for the posted request, then lets pending events run.
  void settle() {
    page->layout()->activate();
    QTest::qWait(10);
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
  WrapLayout* row = nullptr;
};

// The point is in the widget's own coordinates, which equal image pixels at a device pixel ratio
// of 1.
QColor pixelAt(QWidget& widget, QPoint point) { return widget.grab().toImage().pixelColor(point); }

TEST(PickCard, DrawsEitherLookAtItsFixedWidthAndGrowsOnlyInHeight) {
  CardsPage page;
  PickCard* on = page.add({.title = QStringLiteral("Lineages"),
                           .subtitle = QStringLiteral("Players pick one of the lineages you write."),
                           .selected = true,
                           .onTap = [] {},
                           .width = 300});
  PickCard* off = page.add({.title = QStringLiteral("One kind"), .onTap = [] {}, .width = 300});
  PickCard* icon = page.add({.title = QStringLiteral("Attack roll"), .onTap = [] {}, .width = 180, .icon = icons::flame});
  PickCard* wraps = page.add({.title = QStringLiteral("A title far too long to stand on one line of this card"),
                              .subtitle = QStringLiteral("Wraps too."),
                              .width = 180});
  page.settle();

  EXPECT_EQ(on->width(), 300);
  EXPECT_EQ(wraps->width(), 180);
  // No second line without a subtitle; a wrapped title makes the card taller.
  EXPECT_EQ(off->height(), icon->height() + 0);
  EXPECT_LT(off->height(), on->height());
  EXPECT_GT(wraps->height(), on->height());
  // Twice 12 of padding plus one title line. This holds while the line is at least as high as the
  // 16 px mark, and the equal height of the icon card needs it to reach the icon's 18.
  EXPECT_EQ(off->height(), 2 * PickCardStyle::standard().padding +
                               static_cast<int>(std::ceil(PickCardStyle::standard().title.lineHeight())));

  // Fill and border of each look, away from the text.
  const QPoint inside(off->width() - 4, off->height() - 4);
  // Four pixels from the corner is inside the 6 px rounding yet within the 12 px padding, so
  // neither border nor text touches it. On the taller card the same point falls in the right
  // padding.
  EXPECT_EQ(pixelAt(*on, inside), argb(0xFF3B332E));
  EXPECT_EQ(pixelAt(*off, inside), argb(0xFF27221F));
  EXPECT_EQ(pixelAt(*on, QPoint(on->width() / 2, 0)), argb(0xFFE6DCC8));
  EXPECT_EQ(pixelAt(*off, QPoint(off->width() / 2, 0)), argb(0xFF3B342E));

  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(on);
  EXPECT_EQ(node->role(), QAccessible::Button);
  EXPECT_TRUE(node->state().selected);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(off)->state().selected);
  EXPECT_EQ(node->text(QAccessible::Name), "Lineages");
  // This card was given no `onTap`, which leaves it inert.
  EXPECT_FALSE(wraps->isEnabledPress());
  testing_support::saveSnapshot(page.kit.window(), "pick-cards");
}

TEST(PickCard, ATapRunsTheCallbackAndTheLookChangesOnlyWhenTheCallerSaysSo) {
  testing_support::AnimationClock clock;
  CardsPage page;
  int taps = 0;
  PickCard* card = page.add({.title = QStringLiteral("Spellcasting"), .selected = true, .onTap = [&] { ++taps; }});
  page.settle();
  QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
  QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
  EXPECT_EQ(taps, 2);
  // Two taps reached the callback, yet the look stays: the card does not toggle itself.
  EXPECT_EQ(card->look(), 1.0);

  PickCardOptions off = card->options();
  off.selected = false;
  card->setOptions(off);
  // 100 of the 200 ms leaves the look between its ends; the next 120 make 220, past the end.
  clock.advance(100);
  EXPECT_GT(card->look(), 0.0);
  EXPECT_LT(card->look(), 1.0);
  clock.advance(120);
  EXPECT_EQ(card->look(), 0.0);
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(card)->state().selected);
}

TEST(PickCard, ChangesAtOnceUnderReducedMotion) {
  CardsPage page(ReduceMotion::on);
  PickCard* card = page.add({.title = QStringLiteral("Fixed feat"), .onTap = [] {}});
  page.settle();
  PickCardOptions on = card->options();
  on.selected = true;
  card->setOptions(on);
  // Read straight after the call, with no wait in between.
  EXPECT_EQ(card->look(), 1.0);
}

}  // namespace
}  // namespace app::content_editors
