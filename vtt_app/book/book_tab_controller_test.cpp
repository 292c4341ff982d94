/*
 * Checks which node the book tab shows, how it steps between sections, how it points at one block,
 * and how it labels repeated placements. The book is passed in with the call rather than held, so
 * a remembered node id may no longer exist in it, and the tests cover that. Where announcements
 * matter, a listener counts them, since a missing or surplus one would not show in the state
 * alone.
 */
#include "vtt_app/book/book_tab_controller.h"

#include <gtest/gtest.h>

namespace app {
namespace {

BookNode chapter(const QString& id) { return BookNode(BookNodeFields{.id = id, .isChapter = true, .title = id}); }
BookNode section(const QString& id, const QString& parent) {
  return BookNode(BookNodeFields{.id = id, .parentId = parent, .title = id});
}
BookBlock statBlock(const QString& id, const QString& nodeId, base::Json body) {
  return BookBlock(id, nodeId, BlockType::statBlock, std::move(body), 0);
}

// ch1, s1, s2, ch2, s3: chapters between the sections, as the outline stores them.
Book outline() {
  // b1 sits in s2, not in the default s1, so a pulse to it has to move the shown node.
  return Book(true, BookHeader(),
              {chapter("ch1"), section("s1", "ch1"), section("s2", "ch1"), chapter("ch2"), section("s3", "ch2")},
              {BookBlock("b1", "s2", BlockType::readAloud, {{"markdown", "Hush."}}, 0),
               BookBlock("b2", "s3", BlockType::text, {{"markdown", ""}}, 0)},
              {});
}

// Member order matters: the subscription comes last, so it is made after the controller and the
// counter exist and is destroyed before them. The listener captures this, so an instance must stay
// where it was built.
struct Counted {
  BookTabController tab;
  int heard = 0;
  platform::Subscription listening = tab.listen([this] { ++heard; });
};

TEST(BookTabController, CurrentFallsBackToTheFirstSectionThenTheFirstNode) {
  struct Case {
    const char* name;
    Book book;
    std::optional<QString> shown;
    std::optional<QString> current;
  };
  const std::vector<Case> cases = {
      {"no nodes", Book(), std::nullopt, std::nullopt},
      {"nothing chosen: the first section, not the first chapter", outline(), std::nullopt, "s1"},
      {"a chosen chapter", outline(), "ch2", "ch2"},
      {"a chosen section", outline(), "s3", "s3"},
      {"a chosen node since deleted", outline(), "gone", "s1"},
      {"chapters only", Book(true, BookHeader(), {chapter("ch1"), chapter("ch2")}, {}, {}), std::nullopt, "ch1"},
  };
  for (const Case& c : cases) {
    BookTabController tab;
    // Without a value nothing is chosen at all, which differs from choosing a node that is
    // missing.
    if (c.shown) tab.show(*c.shown);
    const std::optional<BookNode> current = tab.current(c.book);
    EXPECT_EQ(current ? std::optional<QString>(current->id()) : std::nullopt, c.current) << c.name;
  }
}

TEST(BookTabController, StepWalksSectionsInStoredOrderAndStopsAtTheEnds) {
  struct Case {
    const char* name;
    std::optional<QString> from;
    int delta;
    std::optional<QString> shown;  // afterwards
    int notified;
  };
  const std::vector<Case> cases = {
      {"next from the default section", std::nullopt, +1, "s2", 1},
      {"the first section never steps back", std::nullopt, -1, std::nullopt, 0},
      {"a chapter is skipped forward", "s2", +1, "s3", 1},
      {"a chapter is skipped back", "s3", -1, "s2", 1},
      {"from a chapter forward", "ch2", +1, "s3", 1},
      {"from a chapter back", "ch2", -1, "s2", 1},
      {"a chapter with no section before it", "ch1", -1, "ch1", 0},
      {"the last section never steps forward", "s3", +1, "s3", 0},
      {"a deleted node steps from the first section", "gone", +1, "s2", 1},
      {"no direction", "s2", 0, "s2", 0},
  };
  // With ch2 shown, the stored order ch1, s1, s2, ch2, s3 gives s3 for +1 and s2 for -1: the step
  // starts at the chapter's own place.
  for (const Case& c : cases) {
    Counted counted;
    if (c.from) counted.tab.show(*c.from);
    // Choosing the starting node announces a change too, so the count restarts to leave the step's
    // own.
    counted.heard = 0;
    counted.tab.step(outline(), c.delta);
    // shown() is the raw choice without the fallback: a refused step from nothing leaves nullopt,
    // though current() would give s1.
    EXPECT_EQ(counted.tab.shown(), c.shown) << c.name;
    EXPECT_EQ(counted.heard, c.notified) << c.name;
  }
  Counted empty;
  empty.tab.step(Book(), +1);
  EXPECT_EQ(empty.tab.shown(), std::nullopt);
  EXPECT_EQ(empty.heard, 0);
}

TEST(BookTabController, ShowAndShowListNotifyOnlyOnChange) {
  Counted counted;
  counted.tab.show("s1");
  counted.tab.show("s1");
  EXPECT_EQ(counted.heard, 1);
  counted.tab.show("s2");
  EXPECT_EQ(counted.heard, 2);
  counted.tab.showList(BookTabList::book);  // the starting list
  EXPECT_EQ(counted.heard, 2);
  counted.tab.showList(BookTabList::tables);
  EXPECT_EQ(counted.tab.list(), BookTabList::tables);
  EXPECT_EQ(counted.heard, 3);
}

TEST(BookTabController, PulseShowsTheBlocksSectionOnceAndPulsedClearsSilently) {
  Counted counted;
  // An unknown block id changes neither the node nor the count.
  counted.tab.pulse(outline(), "missing");
  EXPECT_EQ(counted.heard, 0);
  EXPECT_EQ(counted.tab.shown(), std::nullopt);

  counted.tab.pulse(outline(), "b1");
  EXPECT_EQ(counted.tab.shown(), QString("s2"));
  EXPECT_EQ(counted.tab.highlight(), QString("b1"));
  // Node and highlight both changed, yet listeners hear it once.
  EXPECT_EQ(counted.heard, 1);

  counted.tab.pulsed();
  EXPECT_EQ(counted.tab.highlight(), std::nullopt);
  EXPECT_EQ(counted.heard, 1);
  // The same block again pulses again, though the section is already shown.
  counted.tab.pulse(outline(), "b1");
  EXPECT_EQ(counted.tab.highlight(), QString("b1"));
  EXPECT_EQ(counted.heard, 2);
}

TEST(BookTabController, PlaceLabelCountsTheCreaturesOfTheBlock) {
  struct Case {
    const char* name;
    base::Json body;
    std::vector<QString> labels;  // before each placement, then after the last
  };
  const std::vector<Case> cases = {
      {"no count", {{"monsterKey", "goblin"}}, {"Place", "Place another", "Place another"}},
      {"a count of one", {{"monsterKey", "goblin"}, {"count", 1}}, {"Place", "Place another"}},
      {"a count of three",
       {{"monsterKey", "goblin"}, {"count", 3}},
       {"Place (1 of 3)", "Place (2 of 3)", "Place (3 of 3)", "Place another"}},
  };
  for (const Case& c : cases) {
    Counted counted;
    const BookBlock block = statBlock("sb", "s1", c.body);
    // Here i is the number already placed. For a count of three, i = 0 reads "Place (1 of 3)", i =
    // 2 reads "Place (3 of 3)" and i = 3 has passed the count, so "Place another".
    for (std::size_t i = 0; i < c.labels.size(); ++i) {
      EXPECT_EQ(counted.tab.placeLabel(block), c.labels[i]) << c.name << " after " << i;
      EXPECT_EQ(counted.tab.placed("sb"), static_cast<int>(i));
      counted.tab.countPlaced("sb");
    }
    // The loop also places after the last label, so the announcements equal the number of labels.
    EXPECT_EQ(counted.heard, static_cast<int>(c.labels.size()));
    EXPECT_EQ(counted.tab.placed("other"), 0);
  }
}

}  // namespace
}  // namespace app
