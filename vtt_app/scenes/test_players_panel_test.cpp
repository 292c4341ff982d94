// The GM's test players panel: its rows, the add button's limit, the question before removing, and how a
// failure shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/scenes/test_player_table.h"
#include "vtt_app/scenes/test_players_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// The number goes into the id, so member 1 has the row "test-player.test-player-1". An empty name
// becomes "Test player 1".
CampaignMember testPlayerNamed(int n, QString name = {}) {
  return CampaignMember(CampaignMemberFields{.userId = QStringLiteral("test-player-%1").arg(n),
                                             .displayName = name.isEmpty() ? QStringLiteral("Test player %1").arg(n) : name,
                                             .test = true});
}

std::vector<CampaignMember> testPlayersUpTo(int count) {
  std::vector<CampaignMember> players;
  for (int n = 1; n <= count; ++n) players.push_back(testPlayerNamed(n));
  return players;
}

// The panel on a page of a kit window, recording what it was asked to do.
struct TestPlayersPanelPage {
  // The callbacks capture this page and write into its fields, so the page has to stay where it
  // was built.
  explicit TestPlayersPanelPage(std::vector<CampaignMember> players) {
    auto* home = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    panel = new TestPlayersPanel(
        {.testPlayers = std::move(players),
         .onAdd = [this]() -> QCoro::Task<> {
           ++adds;
           // Thrown inside the coroutine, so it surfaces at the panel's co_await and not at the
           // press.
           if (failAdd) throw std::runtime_error("The campaign has too many test players.");
           co_return;
         },
         .onPlay = [this](const CampaignMember& member) { played.push_back(member.userId()); },
         .onRemove = [this](const CampaignMember& member) -> QCoro::Task<> {
           removed.push_back(member.userId());
           co_return;
         }},
        home);
    panel->move(20, 20);
    panel->show();
    // The home widget has no layout to size the panel, so adjustSize() applies the size hint by
    // hand. The tests repeat it before a snapshot when the number of rows has changed.
    panel->adjustSize();
  }

  template <class T>
  T* find(const QString& name) const {
    return panel->findChild<T*>(name);
  }

  // Waits until the top route is a dialog and its animation has ended, so that a click meets a
  // button at rest. Gives null after 3 seconds, which callers assert on before using the result.
  BrindleDialog* question() {
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); }, 3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }

  // Gives the first button with exactly this label, or null when there is none.
  static BrindleButton* buttonOf(QWidget* in, const QString& label) {
    for (BrindleButton* found : in->findChildren<BrindleButton*>())
      if (found->label() == label) return found;
    return nullptr;
  }

  KitTestWindow kit{QSize(400, 520)};
  TestPlayersPanel* panel = nullptr;
  int adds = 0;
  bool failAdd = false;
  std::vector<QString> played;
  std::vector<QString> removed;
};

TEST(TestPlayersPanelTest, ShowsARowPerTestPlayerAndPlaysTheOnePressed) {
  TestPlayersPanelPage page({testPlayerNamed(1, QStringLiteral("Ada")), testPlayerNamed(2, QStringLiteral("Bram"))});
  EXPECT_EQ(page.panel->width(), TestPlayersPanel::panelWidth);
  const QStringList texts = visibleTexts(*page.panel);
  EXPECT_TRUE(texts.contains(QStringLiteral("Test players")));
  EXPECT_TRUE(texts.contains(QStringLiteral(
      "Stand-ins you play to see what a player sees. Give them tokens from the HUD. They go when you leave.")));
  ASSERT_NE(page.find<QWidget>(QStringLiteral("test-player.test-player-1")), nullptr);
  EXPECT_EQ(page.find<QWidget>(QStringLiteral("test-player.test-player-2"))->height(), TestPlayersPanel::rowHeight);
  EXPECT_EQ(page.find<BrindleIconButton>(QStringLiteral("remove-test-player.test-player-2"))->toolTip(),
            QStringLiteral("Remove Bram"));

  // onPlay is a plain function and not a task, so the result can be checked without waiting.
  page.find<BrindleButton>(QStringLiteral("play-test-player.test-player-2"))->press();
  EXPECT_EQ(page.played, std::vector<QString>{QStringLiteral("test-player-2")});
  testing_support::saveSnapshot(*page.panel, QStringLiteral("test-players-panel-two"));

  page.panel->setTestPlayers({});
  // The old rows were handed to deleteLater(); this carries out those deletions without running
  // the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(page.find<QWidget>(QStringLiteral("test-player.test-player-1")), nullptr);
  page.panel->adjustSize();
  testing_support::saveSnapshot(*page.panel, QStringLiteral("test-players-panel-none"));
}

TEST(TestPlayersPanelTest, TheAddButtonStopsAtSixTestPlayers) {
  TestPlayersPanelPage page(testPlayersUpTo(5));
  // The reference stays good across setTestPlayers(), because rebuilding replaces the rows and
  // keeps the add button.
  BrindleButton& add = page.panel->addButton();
  EXPECT_EQ(add.objectName(), QStringLiteral("add-test-player"));
  EXPECT_EQ(add.label(), QStringLiteral("Add test player"));
  add.press();
  // Gives the detached task a turn of the event loop before the count is read.
  QTest::qWait(1);
  EXPECT_EQ(page.adds, 1);

  // The press above only raised the counter. The list grows from 5 to 6 here, where the test plays
  // the owner and passes the new one.
  page.panel->setTestPlayers(testPlayersUpTo(6));
  EXPECT_EQ(add.label(), QStringLiteral("At most 6 test players"));
  EXPECT_FALSE(add.isEnabledPress());
  add.press();
  QTest::qWait(1);
  EXPECT_EQ(page.adds, 1) << "a seventh is never asked for";
  page.panel->adjustSize();
  testing_support::saveSnapshot(*page.panel, QStringLiteral("test-players-panel-six"));
}

TEST(TestPlayersPanelTest, AFailedAddIsAToastAndTheListStays) {
  TestPlayersPanelPage page(testPlayersUpTo(1));
  page.failAdd = true;
  page.panel->addButton().press();
  // The page sets no describeError, so the toast shows the exception's own message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return BrindleToast::current(page.panel) != nullptr; }, 3000));
  EXPECT_EQ(BrindleToast::current(page.panel)->message(), QStringLiteral("The campaign has too many test players."));
  EXPECT_EQ(page.panel->testPlayers().size(), 1u);
}

// Goes through the question twice on the same row, first declining and then agreeing, so the
// second half also shows that declining leaves the row usable.
TEST(TestPlayersPanelTest, RemovingAsksFirstAndDecliningRemovesNothing) {
  TestPlayersPanelPage page({testPlayerNamed(1, QStringLiteral("Ada"))});
  BrindleIconButton* remove = page.find<BrindleIconButton>(QStringLiteral("remove-test-player.test-player-1"));
  remove->press();
  BrindleDialog* dialog = page.question();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), QStringLiteral("Remove Ada?"));
  const QStringList texts = visibleTexts(*dialog);
  EXPECT_TRUE(texts.contains(QStringLiteral("Their tokens go with them. What they explored stays.")));
  QTest::mouseClick(TestPlayersPanelPage::buttonOf(dialog, QStringLiteral("Cancel")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.kit.stack().current()->isDialog(); }, 3000));
  // The dialog's route is gone before this point, but the waiting coroutine may not have resumed
  // yet. The extra turn gives a wrongful removal the chance to show up.
  QTest::qWait(1);
  EXPECT_TRUE(page.removed.empty());

  // The button pointer is still good: the list has not changed, so no row was rebuilt.
  remove->press();
  dialog = page.question();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(TestPlayersPanelPage::buttonOf(dialog, QStringLiteral("Remove")), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page.removed.empty(); }, 3000));
  // The page's onRemove records the id and leaves the list alone, so it is the request that is
  // checked here, not a vanished row.
  EXPECT_EQ(page.removed, std::vector<QString>{QStringLiteral("test-player-1")});
}

// The bar leaves the current player out of others(). With Ada alone nobody remains and
// "playing-as" is a plain label; with Ada and Bram one remains and the same object name belongs to
// a menu button.
TEST(PlayingAsBarTest, OffersTheOtherTestPlayersOrJustTheName) {
  const CampaignMember ada = testPlayerNamed(1, QStringLiteral("Ada"));
  const CampaignMember bram = testPlayerNamed(2, QStringLiteral("Bram"));
  // The callbacks hold references to these two, so they are declared before the bars and outlive
  // them.
  std::vector<QString> switched;
  int backs = 0;
  PlayingAsBar alone(ada, {ada}, [&](const CampaignMember& m) { switched.push_back(m.userId()); }, [&] { ++backs; });
  EXPECT_EQ(alone.height(), PlayingAsBar::barHeight);
  EXPECT_TRUE(alone.others().empty());
  ASSERT_NE(alone.findChild<QLabel*>(QStringLiteral("playing-as")), nullptr);
  EXPECT_EQ(alone.findChild<QLabel*>(QStringLiteral("playing-as"))->text(), QStringLiteral("Ada"));
  EXPECT_EQ(alone.findChild<BrindleMenuButton*>(), nullptr);
  alone.findChild<BrindleButton*>(QStringLiteral("back-to-gm"))->press();
  EXPECT_EQ(backs, 1);

  PlayingAsBar both(ada, {ada, bram}, [&](const CampaignMember& m) { switched.push_back(m.userId()); }, [&] { ++backs; });
  auto* menu = both.findChild<BrindleMenuButton*>(QStringLiteral("playing-as"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(both.others().size(), 1u);
  EXPECT_EQ(both.others().front().displayName(), QStringLiteral("Bram"));
  // choose() takes a user id, and the callback receives the member that goes with it.
  both.choose(QStringLiteral("test-player-2"));
  EXPECT_EQ(switched, std::vector<QString>{QStringLiteral("test-player-2")});
}

}  // namespace
}  // namespace app
