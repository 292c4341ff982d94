// The Book tab and the Journal at two live tables on the local service's sample: the GM reveals, hides,
// shows, rolls and pins from the tab; the player's Journal follows with its dot and diamonds.
#include <gtest/gtest.h>

#include <QTest>

#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_chat_card.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/journal_controller.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/book_tab_testing.h"
#include "vtt_app/book_pages/journal_tab.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/pins/table_pins.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// Fixture for the tests below. The constructor starts the service and adds the sample before it
// makes the tables, which need the service's URL. SetUp then brings both tables live, loads the
// GM's book and puts the two sidebars in the state the tests start from: Chat for the player, Book
// for the GM.
class BookTabAtTwoTables : public ::testing::Test {
 protected:
  BookTabAtTwoTables() {
    // An EXPECT, since gtest's fatal assertions return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(local.start());
    local.addSample();
    tables = std::make_unique<testing_support::TwoTables>(local.url(), QSize(1280, 800), bookTabViewsOverride(),
                                                          bookTabViewsOverride());
  }
  void SetUp() override {
    await(tables->openSample(), 20s);
    ASSERT_TRUE(tables->gmTable && tables->playerTable);
    for (SceneTableScreen* table : {tables->gmTable.data(), tables->playerTable.data()}) {
      // Both sides must be live before a test begins, or its own waits would also have to cover
      // the connecting.
      ASSERT_TRUE(waitUntil([&] { return table->session().status()->value() == RealtimeStatus::live; }, 10s));
    }
    holding.push_back(tables->gm.listen(bookProvider(id()), [](const auto&) {}));
    book = await(tables->gm.read(bookProvider(id()).future()));
    // Keeps the first block of each type in book order; the empty check stops a later one from
    // replacing it.
    for (const BookBlock& block : book.blocks()) {
      if (block.type() == BlockType::readAloud && !readAloud) readAloud = block;
      if (block.type() == BlockType::text && !text) text = block;
      if (block.type() == BlockType::statBlock && !statBlock) statBlock = block;
    }
    // A missing stat block is no failure here: the one test that uses it passes over that step.
    ASSERT_TRUE(readAloud && text);
    // The player starts with the Journal out of view, which the first test needs for the dot to
    // rise.
    tables->playerTable->showTab(QStringLiteral("Chat"), false);
    tables->gmTable->showTab(QStringLiteral("Book"), false);
    // gmTab() gives null until the sidebar has made the panel, and the tests use it without a
    // check of their own.
    ASSERT_TRUE(waitUntil([&] { return gmTab() != nullptr; }, 5s));
  }
  QString id() const { return tables->campaign->id(); }
  BookTab* gmTab() const { return bookTabOf(*tables->gmTable); }
  JournalTab* playerJournal() const {
    QWidget* panel = tables->playerTable->sidebar().panelOf(QStringLiteral("Journal"));
    return panel ? qobject_cast<JournalTab*>(panel) : nullptr;
  }
  // The shown row: one made again leaves the old one hidden until it goes.
  RevealableBlock* gmRow(const QString& blockId) const {
    if (!gmTab()) return nullptr;
    for (RevealableBlock* row : gmTab()->findChildren<RevealableBlock*>(QStringLiteral("book-revealable-") + blockId)) {
      // Visibility is asked relative to the tab, so a row still counts while the tab itself is out
      // of view.
      if (row->isVisibleTo(gmTab())) return row;
    }
    return nullptr;
  }
  bool gmShowsRevealed(const QString& blockId) const {
    // A missing row also gives false. A test that wants "there, but not revealed" must check gmRow
    // as well.
    RevealableBlock* row = gmRow(blockId);
    return row && row->revealed();
  }
  // Turns the tab to the block's section and presses its eye.
  void pressEye(const BookBlock& block) {
    // Since the eye toggles, the same call reveals a hidden block and hides a revealed one. A
    // failed wait returns only from this helper; the test that called it goes on.
    tables->gmTable->book().bookTab().show(block.nodeId());
    ASSERT_TRUE(waitUntil([&] { return gmRow(block.id()) != nullptr; }));
    QTest::mouseClick(&gmRow(block.id())->eye(), Qt::LeftButton);
  }
  bool playerHolds(const QString& blockId) const {
    return tables->playerTable->revealed().value().blocks().contains(blockId.toStdString());
  }
  bool playerDot() const { return tables->playerTable->book().journalAttention()->value(); }
  QWidget* inPlayerJournal(const QString& key) const {
    JournalTab* journal = playerJournal();
    // Null stands for no Journal as well as for no such entry, so an EXPECT_FALSE on this also
    // passes before the Journal is made.
    if (!journal) return nullptr;
    for (QWidget* found : journal->findChildren<QWidget*>(key)) {
      if (found->isVisibleTo(journal)) return found;
    }
    return nullptr;
  }

  // Members go in reverse order: the subscriptions end before the tables whose containers they
  // listen to, and the service goes last.
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::vector<platform::Subscription> holding;
  Book book;
  std::optional<BookBlock> readAloud, text, statBlock;
};

TEST_F(BookTabAtTwoTables, RevealsFromTheTabReachThePlayersJournalWithItsMarks) {
  // Hidden Journal: a reveal raises the dot, and the next viewing shows its diamond.
  pressEye(*text);
  // The GM's mark gets one second because it should not wait for the round trip; the player's
  // copy, which has to arrive over the service, gets ten.
  EXPECT_TRUE(waitUntil([&] { return gmShowsRevealed(text->id()); }, 1s)) << "the GM's eye shows it at once";
  ASSERT_TRUE(waitUntil([&] { return playerHolds(text->id()); }, 10s)) << "the player's copy";
  ASSERT_TRUE(waitUntil([&] { return playerDot(); }, 5s));
  tables->playerTable->showTab(QStringLiteral("Journal"), false);
  ASSERT_TRUE(waitUntil([&] { return inPlayerJournal(QStringLiteral("journal-revealed-") + text->id()) != nullptr; }, 5s))
      << (playerJournal() ? "the Journal lacks it" : "no Journal");
  // Opening the Journal is what clears the dot, so this is checked only after the tab has been
  // shown.
  EXPECT_FALSE(playerDot());
  EXPECT_TRUE(inPlayerJournal(QStringLiteral("journal-new-") + text->id()));
  EXPECT_FALSE(inPlayerJournal(QStringLiteral("journal-new-") + readAloud->id())) << "revealed before the table opened";
  // With an empty list the loop below would pass without having checked a single handout.
  ASSERT_FALSE(tables->playerTable->shownHandouts().value().list().empty()) << "the sample's letter";
  for (const protocol::ShownHandoutDto& handout : tables->playerTable->shownHandouts().value().list()) {
    const QString handoutId = QString::fromStdString(handout.id());
    EXPECT_TRUE(inPlayerJournal(QStringLiteral("journal-handout-") + handoutId));
    EXPECT_FALSE(inPlayerJournal(QStringLiteral("journal-new-") + handoutId)) << "shown before the table opened";
  }
  // Lets pending layout and paint events run before the picture is taken.
  QTest::qWait(100);
  testing_support::saveSnapshot(*playerJournal(), QStringLiteral("journal-two-tables-player-new"));

  // Hidden again: it leaves the Journal; the card stays in the chat log.
  pressEye(*text);
  // The player's data loses the block first and the Journal follows it, so the two waits tell a
  // lost message from a view that did not update.
  ASSERT_TRUE(waitUntil([&] { return !playerHolds(text->id()); }, 10s));
  EXPECT_TRUE(waitUntil([&] { return inPlayerJournal(QStringLiteral("journal-revealed-") + text->id()) == nullptr; }));
  EXPECT_FALSE(playerDot());

  // The card's "Open in your Journal" brings the entry into view.
  tables->playerTable->showTab(QStringLiteral("Chat"), false);
  tables->playerTable->book().openInJournal(readAloud->id());
  EXPECT_EQ(tables->playerTable->shownTab(), QStringLiteral("Journal"));
  // The tab changes within the call, but the focus is cleared only once the entry has been brought
  // into view. Waiting here also leaves focusId empty for the check on the hidden block.
  EXPECT_TRUE(waitUntil([&] { return !tables->playerTable->book().journal().focusId(); }));
  tables->playerTable->book().openInJournal(text->id());
  EXPECT_FALSE(tables->playerTable->book().journal().focusId()) << "a hidden block is not opened";
}

TEST_F(BookTabAtTwoTables, ALostRevealEndsOfflineAndTheMarkGoesAway) {
  // Set before the press, so that the reveal is the command that gets lost.
  local.loseNextShowCommand();
  pressEye(*text);
  // The mark appears although the command is lost: the tab shows the reveal before it is
  // confirmed.
  EXPECT_TRUE(waitUntil([&] { return gmShowsRevealed(text->id()); }, 1s));
  ASSERT_TRUE(waitUntil(
      [&] {
        BrindleToast* toast = BrindleToast::current(tables->gmTable);
        return toast && toast->message() == QStringLiteral("Couldn't reveal that: you're offline.");
      },
      20s));
  // The row is asked for too, because gmShowsRevealed is also false while the row is being made
  // again.
  EXPECT_TRUE(waitUntil([&] { return gmRow(text->id()) && !gmShowsRevealed(text->id()); }, 5s));
  EXPECT_FALSE(playerHolds(text->id()));
}

TEST_F(BookTabAtTwoTables, HandoutsTablesAndPinsFromTheTab) {
  BookTab* tab = gmTab();
  tables->gmTable->book().bookTab().showList(BookTabList::handouts);
  QString notice;
  // Looks for a handout the players have not been shown, so that its later arrival in the Journal
  // can only come from this click. The id is the object name without its 17-character prefix:
  // "book-tab-handout-h7" gives "h7".
  ASSERT_TRUE(waitUntil([&] {
    for (ShowableRow* row : tab->findChildren<ShowableRow*>()) {
      if (row->objectName().startsWith(QStringLiteral("book-tab-handout-")) && !row->shown()) {
        notice = row->objectName().mid(QStringLiteral("book-tab-handout-").size());
        return true;
      }
    }
    return false;
  }, 10s));
  QTest::mouseClick(tab->findChild<QWidget*>(QStringLiteral("handout-eye-") + notice), Qt::LeftButton);
  tables->playerTable->showTab(QStringLiteral("Journal"), false);
  ASSERT_TRUE(waitUntil([&] { return inPlayerJournal(QStringLiteral("journal-handout-") + notice) != nullptr; }, 10s));
  QTest::qWait(100);
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-two-tables-handouts"));

  // A public roll reaches both histories.
  holding.push_back(tables->gm.listen(rollHistoryProvider(id()), [](const auto&) {}));
  holding.push_back(tables->player.listen(rollHistoryProvider(tables->playerCampaign->id()), [](const auto&) {}));
  // Counts the rolls made on a table, leaving out other dice; a history not loaded yet counts as
  // 0.
  const auto rolls = [](platform::ProviderContainer& container, const QString& campaign) {
    const auto& history = container.read(rollHistoryProvider(campaign));
    std::size_t count = 0;
    if (history.value()) {
      for (const protocol::DiceRoll& roll : history.value()->rolls()) count += roll.tableRoll() ? 1 : 0;
    }
    return count;
  };
  // The history must be loaded before the count is taken. With two old table rolls and an early
  // count of 0, their loading alone would satisfy the check for a new one.
  ASSERT_TRUE(waitUntil([&] { return tables->player.read(rollHistoryProvider(tables->playerCampaign->id())).value().has_value(); }, 10s));
  const std::size_t before = rolls(tables->player, tables->playerCampaign->id());
  tables->gmTable->book().bookTab().showList(BookTabList::tables);
  QWidget* roll = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (QWidget* each : tab->findChildren<QWidget*>()) {
      if (each->objectName().startsWith(QStringLiteral("table-roll-")) && each->isVisibleTo(tab)) roll = each;
    }
    return roll != nullptr;
  }, 10s));
  // Reaches the player only while the GM's Rolls chip is at public; with another choice
  // bookTableRollVisibility sends the roll to the GM alone.
  QTest::mouseClick(roll, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return rolls(tables->gm, id()) >= 1; }, 10s)) << "the GM's history at once";
  EXPECT_TRUE(waitUntil([&] { return rolls(tables->player, tables->playerCampaign->id()) > before; }, 10s)) << "public";

  // A stat block places its creature at the view's centre and counts it.
  tables->gmTable->book().bookTab().showList(BookTabList::book);
  if (statBlock) {
    tables->gmTable->book().bookTab().show(statBlock->nodeId());
    BrindleButton* placeButton = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (BrindleButton* each : tab->findChildren<BrindleButton*>()) {
        if (each->objectName().startsWith(QStringLiteral("book-place-monster-")) && each->isVisibleTo(tab)) placeButton = each;
      }
      return placeButton != nullptr;
    }, 10s));
    EXPECT_TRUE(placeButton->label().startsWith(QStringLiteral("Place")));
    const std::size_t tokens = tables->gmTable->game().scene().value()->tokens().size();
    QTest::mouseClick(placeButton, Qt::LeftButton);
    // Read without a wait: the tab counts the creature during the click, while its token may reach
    // the scene later.
    EXPECT_EQ(tables->gmTable->book().bookTab().placed(statBlock->id()), 1);
    EXPECT_TRUE(waitUntil([&] { return tables->gmTable->game().scene().value()->tokens().size() == tokens + 1; }, 10s));
  }

  // A pin armed from the pin line lands where the GM clicks.
  tables->gmTable->book().bookTab().showList(BookTabList::book);
  // A new area section, not pinned yet.
  const std::optional<BookNode> area =
      await(tables->gm.read(bookProvider(id()).notifier()).addSection(book.chapters().front().id(), SectionKind::area), 10s);
  ASSERT_TRUE(area);
  tables->gmTable->book().bookTab().show(area->id());
  QWidget* place = nullptr;
  // The tab has to show the new section before its pin button exists; the assignment keeps the
  // button for the click.
  ASSERT_TRUE(waitUntil([&] { return (place = tab->findChild<QWidget*>(QStringLiteral("book-place-pin-") + area->id())) != nullptr; }));
  QTest::mouseClick(place, Qt::LeftButton);
  // Arming happens within the click and is checked at once. The tab's armed line follows on its
  // own time.
  ASSERT_TRUE(tables->gmTable->game().pins().armed.value());
  ASSERT_TRUE(waitUntil([&] { return tab->findChild<QWidget*>(QStringLiteral("book-pin-armed")) != nullptr; }));
  QTest::qWait(50);
  testing_support::saveSnapshot(*tab, QStringLiteral("book-tab-two-tables-pin-armed"));
  // Stands for the GM's click on the map. The two coordinates differ, so swapped axes would fail
  // the check below.
  EXPECT_TRUE(tables->gmTable->game().pins().drop(tabletop::WorldPoint(321, 123)));
  EXPECT_TRUE(waitUntil([&] {
    const platform::AsyncValue<Book>& now = tables->gm.read(bookProvider(id()));
    // A book without a value gives no pin, which keeps the wait going instead of reading an empty
    // value.
    const std::optional<AreaPin> pin = now.value() ? now.value()->pinOf(area->id()) : std::nullopt;
    return pin && pin->x() == 321 && pin->y() == 123;
  }, 10s));
}

}  // namespace
}  // namespace app
