/*
 * Tests the guide as a user meets it: inside a real window, with mouse clicks, and over a store
 * that writes to a temporary folder. The fixture sets up the page, and each test makes its
 * controller, waits for it to load, and only then shows a guide over it. One test walks a book
 * from nothing done to finished and on through the optional step; the other checks that closing
 * lasts beyond the controller and holds for one campaign only.
 */
#include "vtt_app/book_pages/run_guide_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::waitUntil;

// One chapter with one section, to which a read-aloud block "b1" and a pin "p1" can be added. The
// reveals in the tests mark these same ids.
Book runGuideBook(bool block, bool pin) {
  std::vector<BookNode> nodes{BookNode({.id = "c1", .isChapter = true, .title = "Chapter 1"}),
                              BookNode({.id = "s1", .parentId = "c1", .sectionKind = SectionKind::area,
                                        .title = "Cellar", .areaKey = "B3"})};
  std::vector<BookBlock> blocks;
  if (block) blocks.emplace_back("b1", "s1", BlockType::readAloud, base::Json{{"markdown", "Dark."}}, 0);
  std::vector<AreaPin> pins;
  if (pin) pins.emplace_back("p1", "s1", "scene-1", "B3", 10, 20);
  return Book(true, BookHeader(), std::move(nodes), std::move(blocks), std::move(pins));
}

// An empty string stands for a label that is missing or hidden, so a comparison with real text
// fails in both cases. Visibility is asked relative to the guide, whatever the state of the window
// around it.
QString runGuideText(RunGuide& guide, const QString& key) {
  auto* label = guide.findChild<QLabel*>(key);
  return label && label->isVisibleTo(&guide) ? label->text() : QString();
}

// The guide over a real "run_guide.json" in a folder of its own.
class RunGuideOnFile : public ::testing::Test {
 protected:
  RunGuideOnFile() {
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, and show() inserts the guide above it at index 0, so the
    // guide stays at the top.
    column->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }
  std::shared_ptr<RunGuideStore> store() {
    // Each call makes a new store over the same folder, so two controllers share nothing but what
    // was written there.
    return std::make_shared<FileRunGuideStore>([path = folder.path()] { return path; });
  }
  RunGuide* show(RunGuideController& controller) {
    // pin and reveal are left empty, which the guide accepts: its button checks the action before
    // it calls it.
    auto* guide = new RunGuide(controller, {.write = [this] { ++writes; }, .see = [this] { ++sees; }}, page);
    guide->setFixedWidth(300);
    column->insertWidget(0, guide);
    guide->show();
    return guide;
  }
  bool visible(RunGuide& guide, const QString& key) {
    QWidget* found = guide.findChild<QWidget*>(key);
    return found && found->isVisibleTo(&guide);
  }

  // Declared before the window, so the folder is destroyed after it.
  QTemporaryDir folder;
  KitTestWindow kit{{320, 480}};
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  int writes = 0;
  int sees = 0;
};

TEST_F(RunGuideOnFile, TheTicksFollowTheBookAndTheReveals) {
  RunGuideController controller(QStringLiteral("c1"), store());
  ASSERT_TRUE(waitUntil([&] { return controller.loaded(); }));
  RunGuide* guide = show(controller);
  guide->setInputs(Book(), table_state::RevealedBook());
  EXPECT_EQ(runGuideText(*guide, QStringLiteral("run-guide-count")), QStringLiteral("0 of 3"));
  EXPECT_EQ(guide->openStep(), RunStep::write);
  auto* showMe = guide->findChild<BrindleButton*>(QStringLiteral("run-guide-show-me-1"));
  ASSERT_TRUE(showMe);
  EXPECT_EQ(showMe->kind(), BrindleButtonKind::primary);
  testing_support::saveSnapshot(*page, QStringLiteral("run-guide-new-book"));
  QTest::mouseClick(showMe, Qt::LeftButton);
  EXPECT_EQ(writes, 1);

  // The block alone ticks the write step, which makes one of three and moves the open step on to
  // pin.
  guide->setInputs(runGuideBook(true, false), table_state::RevealedBook());
  EXPECT_EQ(runGuideText(*guide, QStringLiteral("run-guide-count")), QStringLiteral("1 of 3"));
  EXPECT_EQ(guide->openStep(), RunStep::pin);
  const int builds = guide->builds();
  guide->setInputs(runGuideBook(true, false), table_state::RevealedBook());
  EXPECT_EQ(guide->builds(), builds) << "nothing changed, nothing made";

  // A revealed pin alone ticks the reveal step.
  guide->setInputs(runGuideBook(true, false), table_state::RevealedBook().mark("p1", true));
  // The block and the revealed id make two, though this book holds no pin: the pin step stays
  // undone.
  EXPECT_EQ(runGuideText(*guide, QStringLiteral("run-guide-count")), QStringLiteral("2 of 3"));
  testing_support::saveSnapshot(*page, QStringLiteral("run-guide-two-done"));

  guide->setInputs(runGuideBook(true, true), table_state::RevealedBook().mark("b1", true));
  EXPECT_TRUE(visible(*guide, QStringLiteral("run-guide-ready")));
  EXPECT_FALSE(visible(*guide, QStringLiteral("run-guide-step-1"))) << "the finished guide folds its steps";
  testing_support::saveSnapshot(*page, QStringLiteral("run-guide-ready"));
  // The finished guide's ready label is also its toggle; the click sets the expanded flag and the
  // rows are made.
  QTest::mouseClick(guide->findChild<QWidget*>(QStringLiteral("run-guide-ready")), Qt::LeftButton);
  ASSERT_TRUE(visible(*guide, QStringLiteral("run-guide-step-4")));
  EXPECT_EQ(guide->openStep(), std::nullopt) << "the optional step never opens by itself";
  QTest::mouseClick(guide->findChild<QWidget*>(QStringLiteral("run-guide-step-4")), Qt::LeftButton);
  ASSERT_TRUE(guide->findChild<BrindleButton*>(QStringLiteral("run-guide-show-me-4")));
  QTest::mouseClick(guide->findChild<BrindleButton*>(QStringLiteral("run-guide-show-me-4")), Qt::LeftButton);
  EXPECT_TRUE(controller.seen());
  EXPECT_EQ(sees, 1);
  // Looked up again and not kept from before the click, because markSeen() changes a tick and so
  // replaces the rows.
  EXPECT_EQ(guide->findChild<RunStepRow*>(QStringLiteral("run-guide-step-4"))->accessibleName(),
            QStringLiteral("Step 4 of 4, See what they see, done"));
}

TEST_F(RunGuideOnFile, ClosingIsRememberedForTheNextOpening) {
  {
    RunGuideController controller(QStringLiteral("c1"), store());
    ASSERT_TRUE(waitUntil([&] { return controller.loaded(); }));
    EXPECT_FALSE(controller.closed());
    RunGuide* guide = show(controller);
    guide->setInputs(Book(), table_state::RevealedBook());
    QTest::mouseClick(guide->findChild<QWidget*>(QStringLiteral("run-guide-close")), Qt::LeftButton);
    EXPECT_TRUE(controller.closed());
    // The guide holds a reference to the controller, so it has to go before the scope ends.
    delete guide;
    // Runs the event loop for a moment, so that pending work can finish before a second controller
    // reads the folder.
    QTest::qWait(100);
  }
  RunGuideController again(QStringLiteral("c1"), store());
  ASSERT_TRUE(waitUntil([&] { return again.loaded(); }));
  EXPECT_TRUE(again.closed());
  RunGuideController other(QStringLiteral("c2"), store());
  ASSERT_TRUE(waitUntil([&] { return other.loaded(); }));
  EXPECT_FALSE(other.closed()) << "per campaign";
}

}  // namespace
}  // namespace app
