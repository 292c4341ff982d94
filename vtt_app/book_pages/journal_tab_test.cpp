/*
 * Feeds a JournalTab the way the table does and checks which entries, headings, marks and
 * distances it shows to the GM and to a player. The fixture holds the revealed state, the shown
 * handouts and the controller, and open() hands all three to the tab it builds. After that a test
 * changes the state and waits for the widgets to follow. The controller learns ids only through
 * feed(), which open() and reveal() call, so which of the two runs first decides what counts as
 * already known.
 */
#include "vtt_app/book_pages/journal_tab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "testing/local_service_users.h"
#include "vtt_app/book_pages/journal_column.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// The copies share the path start 0, 0, so `at` alone sets their place among each other. Without
// an area key the field is left out instead of being null.
base::Json journalCopy(const std::string& id, const std::string& chapter, const std::string& section,
                       std::optional<std::string> areaKey, int at, const std::string& text = "A line of the book.") {
  base::Json copy{{"id", id}, {"type", "TEXT"}, {"body", {{"markdown", text}}}, {"chapterTitle", chapter},
                  {"sectionTitle", section}, {"path", {0, 0, at}}};
  if (areaKey) copy["areaKey"] = *areaKey;
  return copy;
}

// Copies long enough that `count` of them scroll well past one page, three to a room, at even places so
// that one can be put between two.
std::vector<base::Json> journalLongCopies(int count) {
  std::vector<base::Json> copies;
  for (int i = 0; i < count; ++i) {
    // For i = 15 this gives e15 in Room 5 at place 30; the odd places stay free for a copy put in
    // later.
    copies.push_back(journalCopy("e" + std::to_string(i), "The mill", "Room " + std::to_string(i / 3), std::nullopt, 2 * i,
                                 "A longer paragraph of the book, so that thirty of them need the list to scroll well past one page."));
  }
  return copies;
}

// The players' revealed state with these copies.
table_state::RevealedBook journalRevealed(const std::vector<base::Json>& copies) {
  base::Json blocks = base::Json::array();
  for (const base::Json& copy : copies) blocks.push_back(copy);
  return table_state::RevealedBook::fromSnapshot({{"blocks", blocks}});
}

// A Journal in a sidebar-wide page, fed as the table feeds it: the revealed state, the shown handouts and
// the controller's updates with their ids.
class JournalOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  JournalOnLocalService() {
    campaign = await(signedIn("Game Master").read(campaignRepositoryProvider)->create("Ash")).id();
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The route takes ownership of the page here, and with it the column and the journal, so the
    // fixture's plain pointers must not be deleted as a matter of course.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }

  // Builds the tab over whatever state is set by now. It overwrites `journal`, so a test that
  // opens a second one deletes the first, or both would stand in the column.
  JournalTab* open(bool gm) {
    platform::ProviderContainer& container = gm ? signedIn("Game Master") : signedIn("Pat");
    if (gm) {
      // The GM's tab is built only once the campaign's book has loaded; a player's container loads
      // no book here.
      keepWatching(container, bookProvider(campaign));
      await(container.read(bookProvider(campaign).future()));
    }
    journal = new JournalTab(container,
                             {.campaignId = campaign,
                              .gm = gm,
                              .revealed = revealed,
                              .controller = controller,
                              .shownHandouts = shown,
                              .openHandout = [this](QWidget*, const protocol::ShownHandoutDto& handout) {
                                openedHandouts.push_back(QString::fromStdString(handout.id()));
                              }},
                             page);
    // A fixed width keeps line breaks, and with them the row heights, the same from run to run.
    journal->setFixedWidth(320);
    column->addWidget(journal, 1, Qt::AlignLeft);
    journal->show();
    // Unless reveal() ran earlier, this is the controller's first update, so everything set before
    // open() counts as known, not new.
    feed();
    return journal;
  }
  // What the table hands the controller at every change: the revealed copies' ids, then the handouts'.
  void feed() {
    std::vector<QString> ids;
    for (const auto& [id, block] : revealed->value().blocks()) ids.push_back(QString::fromStdString(id));
    for (const protocol::ShownHandoutDto& handout : shown->value().list()) ids.push_back(QString::fromStdString(handout.id()));
    controller->update(ids);
  }
  // Takes the whole list, not an addition: a copy left out is hidden again. The state is set
  // before feed(), which reads its ids from it.
  void reveal(std::vector<base::Json> copies) {
    revealed->set(journalRevealed(copies));
    feed();
  }
  // Several children may bear one name, some of them hidden, so the first that is not hidden
  // inside the journal counts. The window itself need not be on screen for this. Null means
  // nothing is shown under that name.
  QWidget* find(const QString& key) const {
    for (QWidget* found : journal->findChildren<QWidget*>(key)) {
      if (found->isVisibleTo(journal)) return found;
    }
    return nullptr;
  }
  QStringList headings() const {
    QStringList texts;
    for (QLabel* label : journal->findChildren<QLabel*>(QStringLiteral("journal-heading"))) {
      if (label->isVisibleTo(journal)) texts << label->text();
    }
    return texts;
  }

  KitTestWindow kit{{360, 720}, ReduceMotion::on};
  QString campaign;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  // Null until open(), so find() and headings() need it to have run; reveal() does not.
  JournalTab* journal = nullptr;
  // These three exist before any tab does, so state can be set ahead of open(), and a second tab
  // in one test reads the same state.
  std::shared_ptr<JournalController> controller = std::make_shared<JournalController>();
  std::shared_ptr<platform::ObservableValue<table_state::RevealedBook>> revealed =
      std::make_shared<platform::ObservableValue<table_state::RevealedBook>>(table_state::RevealedBook());
  std::shared_ptr<platform::ObservableValue<table_state::ShownHandouts>> shown =
      std::make_shared<platform::ObservableValue<table_state::ShownHandouts>>(table_state::ShownHandouts());
  std::vector<QString> openedHandouts;
};

TEST_F(JournalOnLocalService, EachRoleSeesItsOwnEmptyJournal) {
  open(true);
  EXPECT_TRUE(find(QStringLiteral("journal-hint")));
  EXPECT_EQ(static_cast<QLabel*>(find(QStringLiteral("journal-empty")))->text(),
            QStringLiteral("Nothing revealed yet. Reveal blocks from the Book tab and show handouts there."));
  testing_support::saveSnapshot(*journal, QStringLiteral("journal-empty-gm"));
  delete journal;
  open(false);
  EXPECT_FALSE(find(QStringLiteral("journal-hint")));
  EXPECT_FALSE(find(QStringLiteral("guide-note-journal-your-journal"))) << "the note waits for something to read";
  EXPECT_EQ(static_cast<QLabel*>(find(QStringLiteral("journal-empty")))->text(),
            QStringLiteral("Nothing yet. When your GM shows you part of the adventure or a handout, it appears here."));
  testing_support::saveSnapshot(*journal, QStringLiteral("journal-empty-player"));
}

TEST_F(JournalOnLocalService, WhatArrivedWhileHiddenIsMarkedThroughTheNextViewing) {
  // Set without reveal(), so that the update inside open() is the first one and makes "a" the
  // baseline.
  revealed->set(journalRevealed({journalCopy("a", "The mill", "Yard", "M1", 0)}));
  open(false);
  EXPECT_FALSE(controller->hasNew().value()) << "the first update is the baseline";

  // Shown: what arrives gets no diamond and raises no dot.
  controller->showing(true);
  const int madeBefore = journal->list().madeInAll();
  // "a" is repeated because a list without it would hide it; only "b" is new, and the count below
  // shows that the view of "a" is kept.
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0), journalCopy("b", "The mill", "Yard", "M1", 1)});
  EXPECT_FALSE(controller->hasNew().value());
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("journal-revealed-b")) != nullptr; }));
  EXPECT_FALSE(find(QStringLiteral("journal-new-b")));
  EXPECT_EQ(journal->list().madeInAll() - madeBefore, 1) << "one view for the one new entry";

  // Revealed and hidden again while hidden: the dot stays, and the next viewing marks nothing.
  controller->showing(false);
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0), journalCopy("b", "The mill", "Yard", "M1", 1),
          journalCopy("c", "The mill", "Cellar", "M2", 2)});
  // "c" is gone again, so no id is left to mark, yet the dot still tells that something arrived.
  // Only the next showing(true) clears it.
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0), journalCopy("b", "The mill", "Yard", "M1", 1)});
  EXPECT_TRUE(controller->hasNew().value());
  controller->showing(true);
  EXPECT_FALSE(controller->hasNew().value());
  EXPECT_TRUE(controller->newIds().empty());

  // Revealed while hidden: the diamond through the next viewing.
  controller->showing(false);
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0), journalCopy("b", "The mill", "Yard", "M1", 1),
          journalCopy("d", "The mill", "Cellar", "M2", 3)});
  EXPECT_TRUE(controller->hasNew().value());
  controller->showing(true);
  EXPECT_TRUE(waitUntil([&] { return find(QStringLiteral("journal-new-d")) != nullptr; }));
  EXPECT_FALSE(find(QStringLiteral("journal-new-a")));
  // Runs the event loop for a moment so that pending layout and painting are done before the
  // picture is taken.
  QTest::qWait(50);
  testing_support::saveSnapshot(*journal, QStringLiteral("journal-player-new"));
}

TEST_F(JournalOnLocalService, BlocksOfOneSectionShareOneHeadingAndStandTwelveApart) {
  // "a" and "b" agree in chapter, section and area key and so form one run; "c" has none of these
  // and starts another.
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0), journalCopy("b", "The mill", "Yard", "M1", 1),
          journalCopy("c", "", "", std::nullopt, 2)});
  open(false);
  EXPECT_EQ(headings(), (QStringList{QStringLiteral("The mill · M1 · Yard"), QStringLiteral("Untitled section")}))
      << "a copy without titles still names its section";
  QTest::qWait(50);
  QWidget* first = find(QStringLiteral("journal-revealed-a"));
  QWidget* second = find(QStringLiteral("journal-revealed-b"));
  ASSERT_TRUE(first && second);
  // A point at the full height lies just below the block, so the difference is the bare gap: a
  // block at 40 of height 30 gives 70, and a next one at 82 leaves 12.
  const int firstBottom = first->mapTo(journal, QPoint(0, first->height())).y();
  const int secondTop = second->mapTo(journal, QPoint(0, 0)).y();
  EXPECT_EQ(secondTop - firstBottom, 12);
  // The headings keep their insets once shown: their text stands in line with the blocks'.
  const QList<QLabel*> heads = journal->findChildren<QLabel*>(QStringLiteral("journal-heading"));
  ASSERT_EQ(heads.size(), 2);
  for (QLabel* head : heads) {
    EXPECT_EQ(head->mapTo(journal, head->contentsRect().topLeft()).x(), first->mapTo(journal, QPoint(0, 0)).x());
  }
  const QWidget* lastOfFirstRun = second;
  // The lower heading is picked by its position, so the order in which the labels are children
  // does not matter.
  const QLabel* secondHead = heads.at(0)->y() > heads.at(1)->y() ? heads.at(0) : heads.at(1);
  EXPECT_EQ(secondHead->mapTo(journal, secondHead->contentsRect().topLeft()).y() -
                lastOfFirstRun->mapTo(journal, QPoint(0, lastOfFirstRun->height())).y(),
            20);
}

TEST_F(JournalOnLocalService, HandoutsShowThumbnailsWhenAnyHasAPictureAndOpenOnAPress) {
  // Only h2 has a picture, which is enough to give both rows a thumbnail; h1 has no title either
  // and so tests the fallback name.
  shown->set(table_state::ShownHandouts({protocol::ShownHandoutDto("h1", "", "Read me", std::nullopt),
                                         protocol::ShownHandoutDto("h2", "The map", "", "asset-1")}));
  reveal({journalCopy("a", "The mill", "Yard", "M1", 0)});
  open(false);
  auto* untitled = journal->findChild<JournalHandout*>(QStringLiteral("journal-handout-h1"));
  auto* map = journal->findChild<JournalHandout*>(QStringLiteral("journal-handout-h2"));
  ASSERT_TRUE(untitled && map);
  EXPECT_TRUE(untitled->thumb() && map->thumb()) << "the placeholder for the one without a picture";
  EXPECT_EQ(untitled->accessibleName(), QStringLiteral("Untitled handout"));
  QTest::mouseClick(untitled, Qt::LeftButton);
  EXPECT_EQ(openedHandouts, std::vector<QString>{QStringLiteral("h1")});
  QTest::qWait(50);
  testing_support::saveSnapshot(*journal, QStringLiteral("journal-handouts-thumbnails"));

  // Only the observed value changes, with no feed() after it: the rows follow the handouts
  // themselves, not the controller's ids.
  shown->set(table_state::ShownHandouts({protocol::ShownHandoutDto("h1", "", "Read me", std::nullopt)}));
  EXPECT_TRUE(waitUntil([&] {
    // Looked up again on every try, because the row found before may have been replaced.
    untitled = qobject_cast<JournalHandout*>(find(QStringLiteral("journal-handout-h1")));
    return untitled && !untitled->thumb();
  })) << "no picture among them, no thumbnails";
}

TEST_F(JournalOnLocalService, AFocusedEntryScrollsTenPercentDownTheList) {
  reveal(journalLongCopies(30));
  open(false);
  QTest::qWait(50);
  // An entry from the middle has enough content above and below it that neither end of the list
  // stops the scroll short of its goal.
  controller->focus(QStringLiteral("e15"));
  // The controller drops the id once the request is taken up; the scroll position is waited for
  // separately.
  ASSERT_TRUE(waitUntil([&] { return !controller->focusId(); }));
  QScrollArea& scroll = journal->list().scroll();
  QWidget* entry = journal->list().viewOf(QStringLiteral("e15"));
  ASSERT_TRUE(entry);
  ASSERT_TRUE(waitUntil([&] { return scroll.verticalScrollBar()->value() > 0; }));
  // Measured in the viewport, so it already includes the scrolling: in a viewport 600 high the
  // entry should stand at 60, give or take 2.
  const int onScreen = entry->mapTo(scroll.viewport(), QPoint(0, 0)).y();
  EXPECT_NEAR(onScreen, scroll.viewport()->height() / 10, 2);
}

TEST_F(JournalOnLocalService, OneMoreRevealInALongJournalMeasuresItsRowAloneAndTheListEndsAtItsLastEntry) {
  std::vector<base::Json> copies = journalLongCopies(30);
  reveal(copies);
  open(false);
  QTest::qWait(50);
  JournalColumn& rows = journal->list().rows();
  QScrollArea& scroll = journal->list().scroll();
  // Measured in the scrolled content, so the result stays the same wherever the list is scrolled
  // to.
  const auto bottomOf = [&](const QString& key) {
    QWidget* row = rows.row(key);
    return row->mapTo(scroll.widget(), QPoint(0, row->height())).y();
  };
  // The content ends at its bottom margin below the last entry, not at heights measured before the rows
  // had their width; the rows are measured in batches over frames, which a loaded machine spreads out.
  const auto endsAtLastEntry = [&] {
    // A scroll bar's maximum is the content height less the viewport height: a last row ending at
    // 2000 in a viewport of 700 gives 2000 + 16 - 700 = 1316.
    return scroll.verticalScrollBar()->maximum() ==
           bottomOf(QStringLiteral("block-e29")) + 16 - scroll.viewport()->height();
  };
  EXPECT_TRUE(waitUntil(endsAtLastEntry)) << "the list ends at " << scroll.verticalScrollBar()->maximum()
                                          << ", its last entry at "
                                          << bottomOf(QStringLiteral("block-e29")) + 16 - scroll.viewport()->height();

  controller->showing(true);
  const int measured = rows.measuredInAll();
  const int made = journal->list().madeInAll();
  // Place 21 falls between e10 at 20 and e11 at 22. Both are in Room 3 as well, so the new copy
  // joins their run and needs no heading, and exactly one view and one measurement are expected.
  copies.insert(copies.begin() + 11, journalCopy("new", "The mill", "Room 3", std::nullopt, 21, "Between two."));
  reveal(copies);
  QTest::qWait(50);
  EXPECT_EQ(journal->list().madeInAll() - made, 1);
  EXPECT_EQ(rows.measuredInAll() - measured, 1) << "the other rows keep their heights";
  QWidget* added = rows.row(QStringLiteral("block-new"));
  ASSERT_TRUE(added);
  // QRect's bottom() is the last pixel inside, so + 1 means the rows touch: one at 100 of height
  // 50 has its bottom at 149, and the next starts at 150. The gaps seen between blocks must
  // therefore lie inside the rows.
  EXPECT_EQ(added->y(), rows.row(QStringLiteral("block-e10"))->geometry().bottom() + 1);
  EXPECT_EQ(rows.row(QStringLiteral("block-e11"))->y(), added->geometry().bottom() + 1);
  EXPECT_EQ(scroll.verticalScrollBar()->maximum(), bottomOf(QStringLiteral("block-e29")) + 16 - scroll.viewport()->height());
  // A new child widget joins at the end of its parent's children, so correct geometry alone would
  // not pass; the row must also be moved to its place in this order.
  const QObjectList order = rows.children();
  EXPECT_EQ(order.indexOf(added), order.indexOf(rows.row(QStringLiteral("block-e10"))) + 1)
      << "read between the two it stands between";
}

TEST_F(JournalOnLocalService, TheGmReadsTheRevealedBlocksOfTheOwnBookWithTheHint) {
  base::Json nodes = base::Json::array();
  nodes.push_back({{"id", "c1"}, {"parentId", nullptr}, {"kind", "CHAPTER"}, {"chapterKind", nullptr}, {"sectionKind", nullptr},
                   {"anchor", "c1"}, {"title", "The mill"}, {"areaKey", nullptr}, {"levelUp", nullptr}, {"sortOrder", 0}});
  // An area with a key but no title: the heading must take its chapter from the parent node and
  // fill in the missing title.
  nodes.push_back({{"id", "s1"}, {"parentId", "c1"}, {"kind", "SECTION"}, {"chapterKind", nullptr}, {"sectionKind", "AREA"},
                   {"anchor", "s1"}, {"title", ""}, {"areaKey", "M1"}, {"levelUp", nullptr}, {"sortOrder", 0}});
  base::Json blocks = base::Json::array();
  blocks.push_back({{"id", "b1"}, {"nodeId", "s1"}, {"type", "TEXT"}, {"body", {{"markdown", "The wheel turns."}}}, {"sortOrder", 0}});
  // Stored before open(), which waits for the book to load.
  local.setBook(campaign, {{"exists", true}, {"nodes", nodes}, {"blocks", blocks}});
  // Only the id is marked, without text or titles, so what the GM reads has to come from the book.
  revealed->set(table_state::RevealedBook().mark("b1", true));
  open(true);
  ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("journal-revealed-b1")) != nullptr; }));
  EXPECT_TRUE(find(QStringLiteral("journal-hint")));
  EXPECT_EQ(headings(), QStringList{QStringLiteral("The mill · M1 · Untitled section")});
  QTest::qWait(50);
  testing_support::saveSnapshot(*journal, QStringLiteral("journal-gm"));
}

}  // namespace
}  // namespace app
