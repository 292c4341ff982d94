/*
 * Checks the controller's bookkeeping through its two kinds of listener, then the entries built
 * for the GM and for a player. The controller tests feed id lists and tab changes in order and
 * compare the id sets, the dot and the number of notices. The entry tests give blocks out of
 * order, so the expected order has to come from the sorting.
 */
#include "vtt_app/book/journal_controller.h"

#include <gtest/gtest.h>

#include "table_state/revealed_book.h"

namespace app {
namespace {

// A controller with both listeners attached from the start: `heard` counts change notices and
// `dots` records each value the dot is told to take. The subscriptions come last because their
// callbacks write to the members above, which must be built before them and outlive them.
struct Journal {
  JournalController journal;
  int heard = 0;
  std::vector<bool> dots;
  platform::Subscription listening = journal.listen([this] { ++heard; });
  platform::Subscription dot = journal.hasNew().listen([this](bool on) { dots.push_back(on); });
};

using Ids = JournalController::Ids;

TEST(JournalController, TheFirstUpdateIsTheBaseline) {
  Journal j;
  j.journal.update({"b1", "b2", "h1"});
  EXPECT_FALSE(j.journal.hasNew().value());
  EXPECT_EQ(j.heard, 0);
  EXPECT_EQ(j.journal.knownIds(), (Ids{"b1", "b2", "h1"}));
  // Showing the tab would move unseen ids to the new ones, so an empty result proves the baseline
  // left none unseen.
  j.journal.showing(true);
  EXPECT_TRUE(j.journal.newIds().empty());
}

TEST(JournalController, ARevealWhileHiddenIsNewThroughTheNextViewing) {
  Journal j;
  j.journal.update({"b1"});
  j.journal.update({"b1", "b2"});
  EXPECT_TRUE(j.journal.hasNew().value());
  EXPECT_EQ(j.journal.unseenIds(), Ids{"b2"});
  EXPECT_EQ(j.heard, 1);

  j.journal.showing(true);
  EXPECT_FALSE(j.journal.hasNew().value());
  EXPECT_EQ(j.journal.newIds(), Ids{"b2"});
  EXPECT_TRUE(j.journal.unseenIds().empty());
  EXPECT_EQ(j.heard, 2);

  // Still new after the tab is hidden, until it is shown again with nothing new.
  j.journal.showing(false);
  // Hiding neither clears the marks nor gives a notice, so the count stays at 2.
  EXPECT_EQ(j.journal.newIds(), Ids{"b2"});
  EXPECT_EQ(j.heard, 2);
  j.journal.showing(true);
  EXPECT_TRUE(j.journal.newIds().empty());
  // The second showing sets the dot to false again, and a value that does not change is not told.
  EXPECT_EQ(j.dots, (std::vector<bool>{true, false}));
}

TEST(JournalController, WhatArrivesWhileShownIsNeverNew) {
  Journal j;
  j.journal.showing(true);
  // An empty baseline: it uses up the first update, so that "b1" below counts as an arrival.
  j.journal.update({});
  j.journal.update({"b1"});
  EXPECT_FALSE(j.journal.hasNew().value());
  EXPECT_TRUE(j.journal.newIds().empty());
  EXPECT_TRUE(j.journal.unseenIds().empty());
  EXPECT_EQ(j.heard, 2);  // the showing and the new item, which the list draws without a mark
}

TEST(JournalController, AnItemHiddenAgainBeforeTheViewingLeavesTheDotButMarksNothing) {
  Journal j;
  j.journal.update({"b1"});
  j.journal.update({"b1", "b2"});
  j.journal.update({"b1"});  // nothing added: nobody hears of it
  // Taking "b2" back empties the unseen ids, but only a showing lowers the dot.
  EXPECT_TRUE(j.journal.hasNew().value());
  EXPECT_TRUE(j.journal.unseenIds().empty());
  EXPECT_EQ(j.heard, 1);
  j.journal.showing(true);
  EXPECT_FALSE(j.journal.hasNew().value());
  EXPECT_TRUE(j.journal.newIds().empty());
}

TEST(JournalController, FocusIsToldAndItsEndIsNot) {
  Journal j;
  j.journal.focus("b1");
  EXPECT_EQ(j.journal.focusId(), QString("b1"));
  EXPECT_EQ(j.heard, 1);
  j.journal.focusDone();
  EXPECT_EQ(j.journal.focusId(), std::nullopt);
  EXPECT_EQ(j.heard, 1);

  // Without the disposal, the second update below would add "b2" to the baseline, giving a notice
  // and raising the dot.
  j.journal.dispose();
  j.journal.update({"b1"});
  j.journal.update({"b1", "b2"});
  EXPECT_EQ(j.heard, 1);
  EXPECT_TRUE(j.dots.empty());
}

BookNode node(BookNodeFields fields) { return BookNode(std::move(fields)); }
// The block's markdown is its own id, which is enough to tell blocks apart.
BookBlock text(const QString& id, const QString& nodeId, int sortOrder) {
  return BookBlock(id, nodeId, BlockType::text, {{"markdown", id.toStdString()}}, sortOrder);
}

table_state::RevealedBook revealedBook(base::Json snapshot) { return table_state::RevealedBook::fromSnapshot(snapshot); }

TEST(JournalEntry, TheGmSeesRevealedSectionBlocksInBookOrderUnderTheirTitles) {
  const Book book(true, BookHeader(),
                  {
                      node({.id = "ch1", .isChapter = true, .title = "The Mine"}),
                      node({.id = "s1", .parentId = "ch1", .title = "", .areaKey = "B3", .sortOrder = 0}),
                      node({.id = "s2", .parentId = "s1", .title = "Nested"}),   // climbs two levels
                      node({.id = "s3", .parentId = "gone", .title = "Orphan"}),  // its own top
                  },
                  {text("in-chapter", "ch1", 0), text("late", "s1", 2), text("early", "s1", 1),
                   text("hidden", "s1", 0), text("deep", "s2", 0), text("lost", "s3", 0)},
                  {});
  // "pin-1" names no block of the book and must be passed over without an entry.
  const auto revealed = revealedBook({{"revealed", {"in-chapter", "late", "early", "deep", "lost", "pin-1"}}});

  const std::vector<JournalEntry> entries = JournalEntry::ofGm(book, revealed);
  std::vector<std::vector<QString>> seen;
  for (const JournalEntry& entry : entries) seen.push_back({entry.block().id(), entry.chapterTitle(), entry.sectionTitle()});
  EXPECT_EQ(seen, (std::vector<std::vector<QString>>{
                      {"early", "The Mine", "B3 · Untitled section"},
                      {"late", "The Mine", "B3 · Untitled section"},
                      {"deep", "The Mine", "Nested"},
                      {"lost", "Orphan", "Orphan"},
                  }));
  EXPECT_TRUE(JournalEntry::ofGm(book, table_state::RevealedBook()).empty());
}

TEST(JournalEntry, APlayerSeesTheCopiesInBookOrderWithTheirOwnTitles) {
  // The paths put "c" {1, 2} first, then "b" {1, 2, 0}, which lies beneath it, then "a" {1, 3}:
  // the reverse of the order given.
  const auto revealed = revealedBook({
      {"revealed", {"a", "b", "c"}},
      {"blocks",
       {
           {{"id", "a"}, {"type", "READ_ALOUD"}, {"body", {{"markdown", "Hush."}}}, {"chapterTitle", "The Mine"},
            {"sectionTitle", "Guard room"}, {"areaKey", "B3"}, {"path", {1, 3}}},
           {{"id", "b"}, {"type", "NO_SUCH_TYPE"}, {"body", base::Json::object()}, {"chapterTitle", ""},
            {"sectionTitle", ""}, {"path", {1, 2, 0}}},
           {{"id", "c"}, {"type", "TEXT"}, {"body", base::Json::object()}, {"chapterTitle", "The Mine"},
            {"sectionTitle", "Hall"}, {"path", {1, 2}}},
       }},
  });
  const std::vector<JournalEntry> entries = JournalEntry::ofPlayer(revealed);
  // Stops the test on a wrong count, as the lines below index into the entries.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].block().id(), "c");
  EXPECT_EQ(entries[1].block().id(), "b");
  EXPECT_EQ(entries[2].block().id(), "a");

  // A type name that is not known falls back to text rather than dropping the block.
  EXPECT_EQ(entries[1].block().type(), BlockType::text);
  // A player's copy is built with no node id, so its block belongs to no section.
  EXPECT_EQ(entries[1].block().nodeId(), "");
  EXPECT_EQ(entries[1].block().sortOrder(), 0);
  EXPECT_EQ(entries[1].chapterTitle(), "");
  EXPECT_EQ(entries[1].sectionTitle(), "Untitled section") << "its run's heading is never blank";

  EXPECT_EQ(entries[2].block().type(), BlockType::readAloud);
  EXPECT_EQ(entries[2].block().markdown(), "Hush.");
  // The last step of the path {1, 3}; for "b" above, {1, 2, 0} gave 0.
  EXPECT_EQ(entries[2].block().sortOrder(), 3);
  EXPECT_EQ(entries[2].sectionTitle(), "B3 · Guard room");
}

}  // namespace
}  // namespace app
