// The quick action values: counts, the reserved list height and the filter.
#include <gtest/gtest.h>

#include "vtt_app/tabletop/tokens/quick_items.h"
#include "vtt_app/tabletop/tokens/quick_list.h"

namespace app {
namespace {

QuickItem quickNamed(const QString& label) { return QuickItem{.id = label.toLower(), .label = label}; }

// The middle section has pips but no rows, so the filter must drop it, while the last one fills
// every heading field to show that filtering keeps them.
std::vector<QuickItemSection> spellSections() {
  return {QuickItemSection{.title = "Cantrips", .items = {quickNamed("Fire Bolt"), quickNamed("Light")}},
          QuickItemSection{.title = "1st level", .items = {}, .pips = QuickUses{.total = 2, .spent = 1}},
          QuickItemSection{.title = "2nd level",
                           .items = {quickNamed("Scorching Ray"), quickNamed("Misty Step")},
                           .pips = QuickUses{.total = 3, .spent = 0},
                           .pipLabel = "3rd",
                           .pipHint = "3 of 3 slots left"}};
}

// Flattens the sections, so a case can compare the rows in order and check the number of sections
// apart from them.
std::vector<QString> quickLabelsOf(const std::vector<QuickItemSection>& sections) {
  std::vector<QString> labels;
  for (const QuickItemSection& section : sections) {
    for (const QuickItem& item : section.items) labels.push_back(item.label);
  }
  return labels;
}

TEST(QuickItems, CountAndReservedHeight) {
  const QuickItemGroup three = QuickItemGroup::flat("Attacks", {quickNamed("A"), quickNamed("B"), quickNamed("C")});
  EXPECT_EQ(three.count(), 3);
  ASSERT_EQ(three.sections().size(), 1u);
  EXPECT_FALSE(three.sections()[0].title.has_value());
  EXPECT_FALSE(three.now());
  // Two pads make 8, three rows of 32 make 96 and the filter line adds 33, counted although
  // nothing is typed. The untitled section adds no heading.
  EXPECT_EQ(QuickList::heightOf(three), 8 + 96 + 33);

  std::vector<QuickItemSection> many;
  for (int i = 0; i < 14; ++i) {
    many.push_back(QuickItemSection{.title = QString::number(i), .items = {quickNamed("A"), quickNamed("B"), quickNamed("C")}});
  }
  // The rows alone need 14 * 3 * 32 = 1344, so the result is the style's greatest height.
  EXPECT_EQ(QuickList::heightOf(QuickItemGroup("Spells", many)), 420);
  // Two, none and two items.
  EXPECT_EQ(QuickItemGroup("Spells", spellSections(), true).count(), 4);
}

TEST(QuickItems, UsesLeftNeverGoBelowNothing) {
  EXPECT_EQ((QuickUses{.total = 4, .spent = 1}).left(), 3);
  // 2 - 5 is below zero and is cut off at 0.
  EXPECT_EQ((QuickUses{.total = 2, .spent = 5}).left(), 0);
}

TEST(QuickItems, FilterKeepsSectionsWhoseLabelsHoldEveryWord) {
  const std::vector<QuickItemSection> sections = spellSections();
  struct Case {
    QString query;
    std::vector<QString> labels;
    std::size_t sections;
  };
  // Words may come in any order, case or spacing. "st" finds only "Misty Step", although one title
  // reads "1st level", because titles are not searched; "i" occurs in all four labels.
  const std::vector<Case> cases = {
      {"", {"Fire Bolt", "Light", "Scorching Ray", "Misty Step"}, 2},  // the empty section goes
      {"   ", {"Fire Bolt", "Light", "Scorching Ray", "Misty Step"}, 2},
      {"fi bo", {"Fire Bolt"}, 1},
      {"BOLT  fire", {"Fire Bolt"}, 1},
      {"i", {"Fire Bolt", "Light", "Scorching Ray", "Misty Step"}, 2},
      {"st", {"Misty Step"}, 1},
      {"zap", {}, 0},
  };
  for (const Case& c : cases) {
    const std::vector<QuickItemSection> kept = filterQuickSections(sections, c.query);
    EXPECT_EQ(quickLabelsOf(kept), c.labels) << c.query.toStdString();
    EXPECT_EQ(kept.size(), c.sections) << c.query.toStdString();
  }
  // A section keeps its heading's parts while it loses rows.
  const std::vector<QuickItemSection> step = filterQuickSections(sections, "step");
  ASSERT_EQ(step.size(), 1u);
  EXPECT_EQ(step[0].title, "2nd level");
  // The pips stay as they were: they count the section's uses, not the rows left in it.
  EXPECT_EQ(step[0].pips, (QuickUses{.total = 3, .spent = 0}));
  EXPECT_EQ(step[0].pipLabel, "3rd");
  EXPECT_EQ(step[0].pipHint, "3 of 3 slots left");
}

}  // namespace
}  // namespace app
