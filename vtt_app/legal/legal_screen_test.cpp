/*
 * Drives the legal pages in a real test window with mouse and key events, and checks the title
 * screen's backdrop grid, panel width and settle-in animation. Tests that push pages wait for the
 * route count or a short delay before looking, because pages change through the event loop. Motion
 * is reduced except where the animation itself is under test. Snapshots are saved along the way,
 * but the checks rest on widgets and values.
 */
#include "vtt_app/legal/legal_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/licence_registry.h"

namespace app {
namespace {

using testing_support::waitUntil;

// Matches the exact label and returns null when there is none; callers that use the result
// directly rely on the button being there.
BrindleButton* legalButton(QWidget& page, const QString& label) {
  for (BrindleButton* button : page.findChildren<BrindleButton*>()) {
    if (button->label() == label) return button;
  }
  return nullptr;
}

TEST(LegalScreen, ListsEveryLicenceAndPopsOnEsc) {
  KitTestWindow kit({1280, 720}, ReduceMotion::on);
  // A plain bottom page, so the legal page is route 2 and the licence page route 3, and Esc has
  // something to return to.
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QWidget>()));
  LicenceRegistry registry;
  registry.add({"Alpha"}, [] { return std::optional<QString>("Alpha licence text"); });
  // A provider without a text: the expected list below has no "Broken" heading, so such an entry
  // must be skipped whole.
  registry.add({"Broken"}, [] { return std::optional<QString>(); });
  registry.add({"Beta", "Gamma"}, [] { return std::optional<QString>("Beta licence text"); });
  LegalScreen::open(kit.stack().current()->page(), registry);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 2; }));
  QWidget& legal = *kit.stack().current()->page();
  QTest::qWait(50);
  testing_support::saveSnapshot(kit.window(), "legal");
  for (const char* link : {"The SRD", "CC-BY-4.0", "Open5e"}) EXPECT_NE(legalButton(legal, link), nullptr) << link;

  QTest::mouseClick(legalButton(legal, "Open-source licences"), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 3; }));
  QStringList texts;
  for (QLabel* label : kit.stack().current()->page()->findChildren<QLabel*>()) texts << label->text();
  // Compares the full list in order, so a missing, extra or reordered label fails, as does a wrong
  // separator between package names.
  EXPECT_EQ(texts, (QStringList{"Alpha", "Alpha licence text", "Beta, Gamma", "Beta licence text"}));
  testing_support::saveSnapshot(kit.window(), "licences");

  QTest::qWait(50);
  // The key goes to whatever widget has the focus, so the wait above gives the new page time to
  // take it. Each Esc must pop exactly one route.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 2; }));
  QTest::qWait(50);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return kit.stack().routes().size() == 1; }));
}

TEST(LegalScreen, ANarrowWindowWrapsTheLinks) {
  // At 260 wide, the margins of 24 on both sides leave at most 212 for the links, too little for
  // all of them on one line.
  KitTestWindow kit({260, 600}, ReduceMotion::on);
  LicenceRegistry registry;
  kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<LegalScreen>(registry)));
  QTest::qWait(50);
  QWidget& legal = *kit.stack().current()->page();
  EXPECT_GT(legalButton(legal, "Open5e")->y(), legalButton(legal, "The SRD")->y());
  testing_support::saveSnapshot(kit.window(), "legal-narrow");
}

TEST(TitleViews, TheGridCrossesTheCentreAndThePanelFitsTheWindow) {
  // Lines lie 72 apart, counted from the centre: 150 gives 78 and 6 on one side, 222 and 294 on
  // the other. The next ones, -66 and 366, fall outside.
  EXPECT_EQ(TitleMapBackdrop::gridLines(300), (std::vector<int>{6, 78, 150, 222, 294}));
  // From the centre at 50 the neighbours would be -22 and 122, so only the centre line is left.
  EXPECT_EQ(TitleMapBackdrop::gridLines(100), (std::vector<int>{50}));
  TitleMapBackdrop missing(nullptr, QStringLiteral(":/no/such/picture.jpg"));
  EXPECT_FALSE(missing.hasPicture());

  KitTestWindow kit({400, 300}, ReduceMotion::on);
  auto page = std::make_unique<TitleScreen>(std::vector<QWidget*>{new QLabel(QStringLiteral("Hello"))}, 600);
  // Taken before the move, since `page` is empty afterwards; the pointer is good while the stack
  // keeps the page.
  TitleScreen* screen = page.get();
  openTitlePage(&kit.stack(), std::move(page), QStringLiteral("profile"));
  QTest::qWait(30);
  EXPECT_EQ(kit.stack().current()->settings().name, "profile");
  // The window allows 352, less than the 600 asked for, so the panel must shrink.
  EXPECT_EQ(screen->panel()->width(), 400 - 48);
  EXPECT_EQ(screen->settleIn()->progress(), 1.0);  // reduced motion: at once
  testing_support::saveSnapshot(kit.window(), "title-screen-narrow");
}

TEST(TitleViews, SettlesInAfterTheDelayWithAnEaseOut) {
  EXPECT_EQ(TitleSettleIn::progressAt(0, 60), 0.0);
  EXPECT_EQ(TitleSettleIn::progressAt(60, 60), 0.0);
  EXPECT_GT(TitleSettleIn::progressAt(60 + 125, 60), 0.5);  // ease-out: past half at half time
  // With half time at 125 after a delay of 60, the animation ends at 310, so 400 checks that the
  // value stays at 1.
  EXPECT_EQ(TitleSettleIn::progressAt(400, 60), 1.0);

  KitTestWindow kit({800, 600}, ReduceMotion::off);
  auto page = std::make_unique<TitleScreen>(std::vector<QWidget*>{new QLabel(QStringLiteral("Hello"))}, 440);
  TitleScreen* screen = page.get();
  openTitlePage(&kit.stack(), std::move(page));
  QTest::qWait(10);
  // Read soon after opening, while the animation must still be unfinished; a slow run could narrow
  // that margin.
  EXPECT_LT(screen->settleIn()->progress(), 1.0);
  ASSERT_TRUE(waitUntil([&] { return screen->settleIn()->progress() == 1.0; }));
}

}  // namespace
}  // namespace app
