/*
 * Drives a sidebar in a test window with mouse clicks, button presses and hand-made drag events,
 * then checks what it marks, what it reports through `onShown` and what its controller stores. The
 * fixture joins an in-memory store, a controller and two observable values to the sidebar, so a
 * test can start from chosen bytes and change the count or the dot later. Reports pile up in
 * `told` in the order they come. The stored text is an `open` or `closed` line followed by a tab's
 * label, and it is read only after pending saves are awaited. Motion is reduced except in the test
 * of the fade.
 */
#include "vtt_app/scenes/table_sidebar.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// A sidebar of the player's four tabs (or the GM's six) over a controller whose store starts with `bytes`,
// in a window of its own; each tab's panel holds a text field.
struct SidebarOnScreen {
  // Returns after a 30 ms turn of the event loop, so a test begins with the first report already
  // in `told`, if there is one.
  explicit SidebarOnScreen(std::optional<QByteArray> bytes = std::nullopt, bool gm = false,
                           ReduceMotion motion = ReduceMotion::on,
                           std::function<void(const std::optional<QString>&)> overBook = nullptr)
      : kit(QSize(600, 500), motion) {
    // Set before the controller is made over the store, so its first read finds these bytes
    // whenever it happens; nullopt stands for no file.
    store->bytes = std::move(bytes);
    controller = std::make_unique<SidebarController>(store);
    // The order is part of what is tested: the first tab is the fallback, and the place gives the
    // shortcut, Ctrl+1 for Chat and Ctrl+4 for Journal.
    std::vector<SidebarTab> tabs{
        {.label = QStringLiteral("Chat"), .icon = icons::chat, .unread = unread},
        {.label = QStringLiteral("Party"), .icon = icons::players},
        {.label = QStringLiteral("Library"), .icon = icons::library},
        {.label = QStringLiteral("Journal"), .icon = icons::scroll, .attention = attention},
    };
    // Appended after the player's four, so those keep their places and shortcuts.
    if (gm) {
      tabs.push_back({.label = QStringLiteral("Book"), .icon = icons::book});
      tabs.push_back({.label = QStringLiteral("Scene"), .icon = icons::scene});
    }
    for (SidebarTab& tab : tabs) {
      // The label is copied into the builder because `tabs` is moved into the sidebar below; a
      // captured reference to `tab` would dangle.
      tab.builder = [label = tab.label] {
        auto* panel = new QWidget;
        auto* field = new QLineEdit(panel);
        field->setObjectName(QStringLiteral("field-") + label);
        (new QVBoxLayout(panel))->addWidget(field);
        return panel;
      };
    }
    auto* page = new QWidget;
    // `onShown` keeps `this`, so the fixture must stay at the address where it was made.
    sidebar = new TableSidebar({.controller = controller.get(),
                                .tabs = std::move(tabs),
                                .onPressedOverBook = std::move(overBook),
                                .onShown = [this](const std::optional<QString>& label) { told.push_back(label); }},
                               page);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // The page has no layout, so the size is set by hand: 340 + 56 = 396 wide, enough for the
    // strip and an open panel.
    sidebar->setGeometry(0, 0, TableSidebar::panelWidth + TableSidebar::stripWidth, 480);
    // The file is read and the first frame drawn, after which the sidebar tells what shows.
    QTest::qWait(30);
  }

  // The label must be one of this fixture's tabs, since the pointer is dereferenced unchecked;
  // Book and Scene exist only with `gm`.
  SidebarStripTab& tab(const char* label) const { return *sidebar->stripTab(QString::fromUtf8(label)); }
  void click(const char* label) { QTest::mouseClick(&tab(label), Qt::LeftButton); }
  QByteArray stored() {
    await(controller->saved());
    return store->bytes.value_or(QByteArray("<none>"));
  }
  // Collects every marked tab rather than the first, so a second mark left behind by a switch
  // would fail the comparison. Empty means that no tab is marked.
  std::vector<QString> selected() const {
    std::vector<QString> labels;
    for (SidebarStripTab* tab : sidebar->findChildren<SidebarStripTab*>())
      if (tab->selected()) labels.push_back(tab->label());
    return labels;
  }

  KitTestWindow kit;
  std::shared_ptr<MemorySidebarStore> store = std::make_shared<MemorySidebarStore>();
  std::unique_ptr<SidebarController> controller;
  // Shared with the Chat tab, so `set` here reaches the badge; Journal's `attention` works the
  // same way.
  std::shared_ptr<platform::ObservableValue<int>> unread = std::make_shared<platform::ObservableValue<int>>(0);
  std::shared_ptr<platform::ObservableValue<bool>> attention = std::make_shared<platform::ObservableValue<bool>>(false);
  // One entry per `onShown` call, nullopt where no panel is on screen.
  std::vector<std::optional<QString>> told;
  TableSidebar* sidebar = nullptr;
};

TEST(TableSidebarTest, WithNoFileThePanelOpensOnTheFirstTabAndTheFirstClicksStoreThenClose) {
  SidebarOnScreen open;
  // Compared as a whole list, so a second report during start-up would fail too.
  EXPECT_EQ(open.told, (std::vector<std::optional<QString>>{QStringLiteral("Chat")}));
  EXPECT_TRUE(open.sidebar->panelShown());
  EXPECT_EQ(open.sidebar->panel()->objectName(), QStringLiteral("sidebar-panel"));
  EXPECT_EQ(open.selected(), (std::vector<QString>{QStringLiteral("Chat")}));
  EXPECT_EQ(open.sidebar->sizeHint().width(), 396);
  EXPECT_EQ(open.tab("Chat").toolTip(), QStringLiteral("Chat (Ctrl+1)"));
  EXPECT_EQ(open.tab("Journal").toolTip(), QStringLiteral("Journal (Ctrl+4)"));
  EXPECT_EQ(open.sidebar->toggleButton().toolTip(), QStringLiteral("Hide the panel (Ctrl+\\)"));
  EXPECT_EQ(cardStyleFor(open.sidebar->panelOf(QStringLiteral("Chat"))), flatPanelTheme(CardStyle::standard()));

  // Chat shows only by default so far. This press on the shown tab therefore picks and stores it
  // and leaves the panel open; the next one closes it.
  open.click("Chat");
  EXPECT_TRUE(open.sidebar->panelShown());
  EXPECT_EQ(open.stored(), "open\nChat");
  open.click("Chat");
  EXPECT_FALSE(open.sidebar->panelShown());
  // Closing changes only the first line; the label stays so the panel button can return to it.
  EXPECT_EQ(open.stored(), "closed\nChat");
  EXPECT_EQ(open.sidebar->sizeHint().width(), TableSidebar::stripWidth);
  EXPECT_TRUE(open.selected().empty());
  EXPECT_EQ(open.told.back(), std::nullopt);
  EXPECT_EQ(open.sidebar->toggleButton().toolTip(), QStringLiteral("Show the panel (Ctrl+\\)"));
  // The panel button opens it again on the same tab.
  open.sidebar->toggleButton().press();
  EXPECT_EQ(open.stored(), "open\nChat");
  EXPECT_EQ(open.told.back(), QStringLiteral("Chat"));
}

TEST(TableSidebarTest, AClosedFileShowsNoTabAndAStoredTabThePlayerLacksShowsTheFirstAndStays) {
  SidebarOnScreen closed(QByteArray("closed\nJournal"));
  EXPECT_FALSE(closed.sidebar->panelShown());
  EXPECT_TRUE(closed.selected().empty());
  // A panel that starts closed gives no report at all, unlike one closed later, which reports
  // nullopt.
  EXPECT_EQ(closed.told, (std::vector<std::optional<QString>>{}));
  closed.click("Journal");
  EXPECT_EQ(closed.told.back(), QStringLiteral("Journal"));
  EXPECT_EQ(closed.stored(), "open\nJournal");

  // A player's table reads the GM's "Scene": Chat shows, and the file keeps "Scene" until another pick.
  SidebarOnScreen player(QByteArray("open\nScene"));
  EXPECT_EQ(player.told, (std::vector<std::optional<QString>>{QStringLiteral("Chat")}));
  EXPECT_EQ(player.selected(), (std::vector<QString>{QStringLiteral("Chat")}));
  // Closing and reopening makes the controller save, which would overwrite "Scene" if the fallback
  // had been taken as a pick.
  player.sidebar->toggleButton().press();
  player.sidebar->toggleButton().press();
  EXPECT_EQ(player.stored(), "open\nScene");
  player.click("Party");
  EXPECT_EQ(player.stored(), "open\nParty");
}

TEST(TableSidebarTest, BadgesShowCountsAndTheDotOnlyOnTabsNotShown) {
  SidebarOnScreen sidebar;
  SidebarStripTab& chat = sidebar.tab("Chat");
  struct Case {
    int count;
    std::optional<QString> badge;
  };
  sidebar.click("Party");  // Chat is no longer the shown tab
  // 9 is the last count shown as itself and 10 the first shortened one; 0 and the negative count
  // give no badge.
  for (const Case& c : std::vector<Case>{{0, std::nullopt},
                                         {-3, std::nullopt},
                                         {1, QStringLiteral("1")},
                                         {9, QStringLiteral("9")},
                                         {10, QStringLiteral("9+")},
                                         {250, QStringLiteral("9+")}}) {
    sidebar.unread->set(c.count);
    EXPECT_EQ(chat.unreadBadge()->isShown(), c.badge.has_value()) << c.count;
    if (c.badge) {
      EXPECT_EQ(chat.unreadBadge()->label(), c.badge) << c.count;
    }
  }
  EXPECT_EQ(chat.unreadBadge()->objectName(), QStringLiteral("sidebar-unread-Chat"));
  sidebar.attention->set(true);
  EXPECT_TRUE(sidebar.tab("Journal").attentionDot()->isVisible());
  EXPECT_EQ(sidebar.tab("Journal").attentionDot()->objectName(), QStringLiteral("sidebar-attention-Journal"));
  testing_support::saveSnapshot(*sidebar.sidebar, QStringLiteral("sidebar-open-with-count-and-dot"));
  sidebar.sidebar->toggleButton().press();
  QTest::qWait(20);
  testing_support::saveSnapshot(*sidebar.sidebar, QStringLiteral("sidebar-closed-with-count-and-dot"));
  sidebar.sidebar->toggleButton().press();

  // The shown tab carries neither.
  sidebar.click("Chat");
  EXPECT_FALSE(chat.unreadBadge()->isShown());
  // The count is still 250 from the last case and is not set again: showing Chat only hid its
  // badge, and leaving it brings "9+" back.
  sidebar.click("Journal");
  EXPECT_FALSE(sidebar.tab("Journal").attentionDot()->isVisible());
  EXPECT_TRUE(chat.unreadBadge()->isShown());
  EXPECT_EQ(chat.unreadBadge()->label(), QStringLiteral("9+"));
}

TEST(TableSidebarTest, EveryPanelStaysBuiltWithWhatWasTypedAndOnlyTheShownOneIsVisible) {
  SidebarOnScreen sidebar;
  auto* chatField = sidebar.sidebar->findChild<QLineEdit*>(QStringLiteral("field-Chat"));
  ASSERT_NE(chatField, nullptr);
  ASSERT_NE(sidebar.sidebar->findChild<QLineEdit*>(QStringLiteral("field-Journal")), nullptr);
  chatField->setText(QStringLiteral("half a message"));
  EXPECT_TRUE(chatField->isVisible());
  sidebar.click("Party");
  EXPECT_FALSE(chatField->isVisible());
  EXPECT_TRUE(sidebar.sidebar->findChild<QLineEdit*>(QStringLiteral("field-Party"))->isVisible());
  // This second press on Party closes the panel, so the half-typed text has to survive a closed
  // panel as well as a switch.
  sidebar.click("Party");
  sidebar.click("Chat");
  // The same pointer shows that the panel was kept, not rebuilt with its text restored.
  EXPECT_EQ(sidebar.sidebar->findChild<QLineEdit*>(QStringLiteral("field-Chat")), chatField);
  EXPECT_EQ(chatField->text(), QStringLiteral("half a message"));
  EXPECT_TRUE(chatField->isVisible());
}

TEST(TableSidebarTest, SwitchingTabsFadesInFromAQuarterAndClosingDoesNot) {
  SidebarOnScreen sidebar(std::nullopt, false, ReduceMotion::off);
  EXPECT_EQ(sidebar.sidebar->fade(), 1.0);
  sidebar.click("Library");
  EXPECT_DOUBLE_EQ(sidebar.sidebar->fade(), TableSidebar::fadeFrom);
  // `fade()` is the place in the range and the opacity is that place after the ease-out curve:
  // 0.26 comes out near 0.62, not 0.26.
  EXPECT_NEAR(sidebar.sidebar->contentOpacity(), 0.62, 0.03);
  EXPECT_TRUE(waitUntil([&] { return sidebar.sidebar->fade() == 1.0; }, std::chrono::milliseconds(1000)));
  // Library is the shown tab, so this press closes the panel and the fade stays at its end; the
  // press after it reopens the panel and starts the fade over.
  sidebar.click("Library");
  EXPECT_EQ(sidebar.sidebar->fade(), 1.0);
  sidebar.click("Library");
  EXPECT_DOUBLE_EQ(sidebar.sidebar->fade(), TableSidebar::fadeFrom);
}

TEST(TableSidebarTest, SomethingDraggedRestingHalfASecondOverATabOpensIt) {
  SidebarOnScreen sidebar;
  QMimeData dragged;
  dragged.setText(QStringLiteral("a library entry"));
  // Sends the event straight to the tab, with no real drag running. The event holds only a pointer
  // to `dragged`, which therefore has to outlive it.
  const auto enter = [&](SidebarStripTab& tab) {
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&tab, &event);
  };
  const auto leave = [&](SidebarStripTab& tab) {
    QDragLeaveEvent event;
    QCoreApplication::sendEvent(&tab, &event);
  };
  // The shown tab does not dwell; leaving after 400 ms does nothing.
  enter(sidebar.tab("Chat"));
  EXPECT_FALSE(sidebar.tab("Chat").dwelling());
  enter(sidebar.tab("Party"));
  // 400 ms is short of the 500 ms dwell. The 200 ms after leaving bring the total to 600, when a
  // timer that was not stopped would have fired.
  QTest::qWait(400);
  leave(sidebar.tab("Party"));
  QTest::qWait(200);
  EXPECT_EQ(sidebar.selected(), (std::vector<QString>{QStringLiteral("Chat")}));

  enter(sidebar.tab("Journal"));
  EXPECT_TRUE(waitUntil([&] { return sidebar.tab("Journal").selected(); }, std::chrono::milliseconds(1500)));
  // Opening by dwell is stored just as a click is.
  EXPECT_EQ(sidebar.stored(), "open\nJournal");

  // While the panel is closed every tab counts as not shown, so resting over one opens the panel.
  sidebar.sidebar->toggleButton().press();
  // Journal is still the controller's tab, but it is not marked while the panel is closed, so it
  // dwells where the shown Chat above did not.
  enter(sidebar.tab("Journal"));
  EXPECT_TRUE(waitUntil([&] { return sidebar.sidebar->panelShown(); }, std::chrono::milliseconds(1500)));
}

TEST(TableSidebarTest, OverTheBookTheBookTabIsMarkedAndEveryPressGoesToTheBook) {
  std::vector<std::optional<QString>> pressed;
  // Needs the GM's tabs, as the player's four have no Book to mark.
  SidebarOnScreen sidebar(std::nullopt, true, ReduceMotion::on,
                          [&](const std::optional<QString>& label) { pressed.push_back(label); });
  sidebar.sidebar->setOverBook(QStringLiteral("Book"));
  EXPECT_TRUE(sidebar.tab("Book").selected());
  EXPECT_FALSE(sidebar.sidebar->panelShown());
  EXPECT_EQ(sidebar.told.back(), std::nullopt);
  sidebar.click("Chat");
  sidebar.sidebar->toggleButton().press();
  EXPECT_EQ(pressed, (std::vector<std::optional<QString>>{QStringLiteral("Chat"), std::nullopt}));
  // The presses went to the callback alone: neither the tab nor the panel button changed the
  // controller, so nothing was ever saved.
  EXPECT_EQ(sidebar.stored(), "<none>");
}

}  // namespace
}  // namespace app
