/*
 * Checks what the class, subclass, species and background overviews put on screen and what comes
 * back from clicks on them. Two helpers read a view back as plain text: one looks up a fact by its
 * label, the other lists the accessible names of the feature rows, so a row's tag is checked
 * together with its name. Some tests put the view in a window, for clicks and snapshots, while
 * others build it on the stack and only inspect its child widgets. The entries come from the
 * shared test support, and the last test calls the feat name lookup with no widget at all.
 */
#include "vtt_app/characters/wizard/option_overviews.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/level_table.h"
#include "vtt_app/characters/wizard/option_cards.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/class_data.h"

namespace app::characters {
namespace {

using namespace builder_test;

// Returns the value of the first fact with this label. An absent fact gives "<missing>" and not an
// empty string, so a test can tell it from a fact that is there with an empty value.
QString overviewFact(const std::vector<std::pair<QString, QString>>& facts, const QString& label) {
  for (const auto& [name, value] : facts) {
    if (name == label) return value;
  }
  return QStringLiteral("<missing>");
}

// The names come in the order of the widget tree, so comparing the whole list checks the order of
// the rows as well as their text. A tag is part of the name, as in "Keen Senses, Level 3".
QStringList overviewRowNames(const QWidget& overview) {
  QStringList names;
  for (const FeatureRow* row : overview.findChildren<FeatureRow*>()) names << row->header()->semantics()->label;
  return names;
}

// Each case parses an entry and compares one fact. The first two differ only in the flag that
// turns "Strength and Dexterity" into "Strength or Dexterity"; an empty skill list with a count of
// 2 reads as "any skill".
TEST(ClassOverview, FactsFollowTheClassData) {
  struct Case {
    rules::ContentEntry entry;
    const char* label;
    // An empty value expects the fact to be listed with nothing in it; a fact that was dropped
    // would read "<missing>" and fail the case.
    QString value;
  };
  const std::vector<Case> cases{
      {fighterEntry(true), "Primary ability", QStringLiteral("Strength and Dexterity")},
      {fighterEntry(false), "Primary ability", QStringLiteral("Strength or Dexterity")},
      {fighterEntry(false, "[]", 2), "Skills", QStringLiteral("Pick 2 from any skill")},
      {fighterEntry(false, R"(["ATHLETICS","SLEIGHT_OF_HAND"])", 2), "Skills",
       QStringLiteral("Pick 2 from Athletics, Sleight of Hand")},
      {fighterEntry(false, R"(["ATHLETICS"])", 0), "Skills", QString()},  // left out
      {fighterEntry(), "Hit die", QStringLiteral("d10")},
      {fighterEntry(), "Saving throws", QStringLiteral("Strength, Constitution")},
      {fighterEntry(), "Armor", QStringLiteral("Light, Medium, Heavy, Shields")},
      {fighterEntry(), "Tools", QString()},
      {fighterEntry(), "Spellcasting", QString()},
      {wizardEntry(), "Armor", QStringLiteral("None")},
      {wizardEntry(), "Spellcasting", QStringLiteral("Intelligence")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overviewFact(classFacts(*c.entry.parsedAs<rules::ClassData>()), QString::fromLatin1(c.label)), c.value)
        << c.label;
  }
  // The fact list keeps "Skills" with an empty value when the count is 0, so leaving it out is the
  // widget's work and has to be checked on its labels.
  ClassOverview noSkills({.entry = fighterEntry(false, R"(["ATHLETICS"])", 0)});
  for (const QLabel* label : noSkills.findChildren<QLabel*>()) EXPECT_NE(label->text(), QStringLiteral("Skills"));
}

TEST(ClassOverview, FirstLevelFeaturesClosedThenTheTableBehindItsButton) {
  auto* extra = new QLabel(QStringLiteral("The class card goes here"));
  auto* overview = new ClassOverview({.entry = fighterEntry(), .extra = extra});
  BuilderViewWindow shown(overview, {760, 1100});
  EXPECT_EQ(overviewRowNames(*overview), (QStringList{"Fighting Style", "Second Wind"}));
  for (const FeatureRow* row : overview->findChildren<FeatureRow*>()) EXPECT_FALSE(row->isOpen());
  EXPECT_TRUE(extra->isVisible());
  auto* table = overview->findChild<LevelTable*>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->showButton()->label(), QStringLiteral("Show the class table"));
  // The table is opened through its button, as a user would, and the short wait lets the event
  // loop handle whatever the click queued before the state is read.
  QTest::mouseClick(table->showButton(), Qt::LeftButton);
  QTest::qWait(10);
  EXPECT_TRUE(table->isOpen());
  shown.snapshot(QStringLiteral("class-overview-table-open"));

  // The same table can start open through the option, without a click.
  ClassOverview opened({.entry = wizardEntry(), .tableOpen = true});
  EXPECT_TRUE(opened.findChild<LevelTable*>()->isOpen());
}

// The rows are ordered by the level at which a feature first comes: 1, 3, 15. A subclass row names
// its level even when that is 1, unlike a species trait, and the level 1 feature is listed
// although the subclass starts from level 3.
TEST(SubclassOverview, FeaturesByFirstLevelAndItsOwnTable) {
  SubclassOverview overview({.entry = champion(), .fromLevel = 3});
  EXPECT_EQ(overviewRowNames(overview), (QStringList{"Remarkable Athlete, Level 1", "Improved Critical, Level 3",
                                                     "Superior Critical, Level 15"}));
  auto* table = overview.findChild<LevelTable*>();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->showButton()->label(), QStringLiteral("Show the subclass table"));

  // A second subclass, one that casts spells, must show its caster kind and its spellcasting
  // ability as label texts.
  SubclassOverview knight({.entry = knightEntry()});
  QStringList texts;
  for (const QLabel* label : knight.findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Third caster")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Intelligence")));
  EXPECT_EQ(knight.findChild<LevelTable*>(), nullptr);  // no columns, no table
}

TEST(SpeciesOverview, SizeChipsTraitTagsAndOptionCards) {
  // The callbacks write to these vectors by reference, so they are declared before the view and
  // its window and outlive both.
  std::vector<rules::Size> sizes;
  std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
  auto* overview = new SpeciesOverview({.entry = elfEntry(),
                                        .size = rules::Size::small,
                                        .onSize = [&](rules::Size size) { sizes.push_back(size); },
                                        .onChoose = [&](const std::string& key, std::vector<std::string> picks) {
                                          chosen.emplace_back(key, std::move(picks));
                                        }});
  BuilderViewWindow shown(overview, {760, 900});
  auto* small = shown.keyed<BrindleChip>(QStringLiteral("size-SMALL"));
  auto* medium = shown.keyed<BrindleChip>(QStringLiteral("size-MEDIUM"));
  ASSERT_TRUE(small && medium);
  EXPECT_TRUE(small->isSelected());
  EXPECT_FALSE(medium->isSelected());
  EXPECT_EQ(medium->label(), QStringLiteral("Medium"));
  // The click must report the size exactly once. The new size is not passed back to the view here,
  // so only the callback is checked.
  QTest::mouseClick(medium, Qt::LeftButton);
  EXPECT_EQ(sizes, std::vector<rules::Size>{rules::Size::medium});
  // A trait with no levels or first level 1 has no tag; the open choice is tagged "Pick one".
  EXPECT_EQ(overviewRowNames(*overview),
            (QStringList{"Darkvision", "Elven Lineage, Pick one", "Trance", "Keen Senses, Level 3"}));
  // The card's key is "card-", the decision's key, a hyphen and the option's key:
  // "species/lineage" and "high-elf" give "card-species/lineage-high-elf".
  auto* card = shown.keyed<BrindlePress>(QStringLiteral("card-species/lineage-high-elf"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->width(), 240);
  QTest::mouseClick(card, Qt::LeftButton);
  ASSERT_EQ(chosen.size(), 1u);
  // The callback gets the two halves of that key apart, the decision's key and a list of option
  // keys, which holds one entry here.
  EXPECT_EQ(chosen[0].first, "species/lineage");
  EXPECT_EQ(chosen[0].second, std::vector<std::string>{"high-elf"});
  shown.snapshot(QStringLiteral("species-overview-sizes-and-cards"));
}

// The sheet's decision offers only drow and wood elf, while the entry's own lineage also has a
// high elf, as the test above shows. A wood elf card without a high elf card therefore proves that
// the options were read from the sheet.
TEST(SpeciesOverview, WithASheetTheTraitsTakeTheSheetsDecisions) {
  rules::Decision lineage{.key = "species/lineage", .name = "Elven Lineage", .source = "Elf", .count = 1,
                          .options = {{.key = "drow", .name = "Drow"}, {.key = "wood-elf", .name = "Wood Elf"}},
                          .picks = {"drow"}, .topic = rules::DecisionTopic::species};
  // One pick for a count of 1 completes the decision, which is why the row loses its "Pick one"
  // tag below.
  const rules::CharacterSheet sheet(rules::CharacterSheet::Fields{.decisions = {lineage}});
  SpeciesOverview overview({.entry = elfEntry(), .sheet = sheet});
  EXPECT_EQ(overviewRowNames(overview).at(1), QStringLiteral("Elven Lineage"));  // picked: no tag
  EXPECT_NE(overview.findChild<QWidget*>(QStringLiteral("card-species/lineage-wood-elf")), nullptr);
  EXPECT_EQ(overview.findChild<QWidget*>(QStringLiteral("card-species/lineage-high-elf")), nullptr);
  // No decision on the sheet: the trait is a plain row.
  SpeciesOverview without({.entry = elfEntry(), .sheet = rules::CharacterSheet(rules::CharacterSheet::Fields{})});
  EXPECT_EQ(without.findChildren<OptionCards*>().size(), 0);
}

// The library supplies the feat and the names of the packed items. The feat row joins the feat's
// name and the chosen option, "Magic Initiate (Wizard)", and a package line shows a quantity above
// one as "Robe ×2".
TEST(BackgroundOverview, TheFeatRowAndOneLinePerPackage) {
  auto* overview = new BackgroundOverview({.entry = sageEntry(), .library = builderLibrary()});
  BuilderViewWindow shown(overview, {760, 700});
  auto* feat = shown.keyed<FeatureRow>(QStringLiteral("background-feat"));
  ASSERT_NE(feat, nullptr);
  EXPECT_EQ(feat->header()->semantics()->label, QStringLiteral("Magic Initiate (Wizard)"));
  EXPECT_TRUE(feat->canOpen());
  QStringList texts;
  for (const QLabel* label : overview->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("Constitution, Intelligence, Wisdom")));
  EXPECT_TRUE(texts.contains(QStringLiteral("Calligrapher's Supplies")));
  // All label texts are added to the failure message, since a failed contains alone would not show
  // what the line read instead.
  EXPECT_TRUE(texts.contains(QStringLiteral("A: Quarterstaff, Robe ×2, 8 GP"))) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("B: 50 GP"))) << texts.join(" | ").toStdString();
  shown.snapshot(QStringLiteral("background-overview-packages"));
}

// With an empty library the key "alert" finds no entry, so the row falls back to the key itself
// and has no details to open.
TEST(BackgroundOverview, AMissingFeatShowsItsKeyAndDoesNotOpen) {
  BackgroundOverview overview({.entry = sageEntry(R"({"key":"alert"})", "A *quill* and ink"), .library = {}});
  auto* feat = overview.findChild<FeatureRow*>(QStringLiteral("background-feat"));
  ASSERT_NE(feat, nullptr);
  EXPECT_EQ(feat->header()->semantics()->label, QStringLiteral("alert"));
  EXPECT_FALSE(feat->canOpen());
  EXPECT_FALSE(feat->header()->isEnabledPress());
  // The click checks the behaviour behind the two flags: the row has to stay closed.
  QTest::mouseClick(feat->header(), Qt::LeftButton);
  EXPECT_FALSE(feat->isOpen());
  QStringList texts;
  for (const QLabel* label : overview.findChildren<QLabel*>()) texts << label->text();
  // The starred word in the entry's text comes out without its stars, so the equipment text is
  // shown with its markup removed.
  EXPECT_TRUE(texts.contains(QStringLiteral("A quill and ink")));  // the text in place of the packages
  EXPECT_FALSE(texts.contains(QStringLiteral("B: 50 GP")));
}

// Only the first call finds an option and returns its name. The others cover an unknown option, a
// feat without that option, an entry that is an item, and no entry; each gives back the stored key
// unchanged.
TEST(FeatOptionName, TheOptionsNameElseTheStoredChoice) {
  const rules::ContentEntry initiate = magicInitiate();
  const rules::ContentEntry alert = alertFeat();
  const rules::ContentEntry robe = itemEntry("robe-id", "Robe");
  EXPECT_EQ(featOptionName(&initiate, "wizard"), "Wizard");
  EXPECT_EQ(featOptionName(&initiate, "bard"), "bard");
  EXPECT_EQ(featOptionName(&alert, "wizard"), "wizard");
  EXPECT_EQ(featOptionName(&robe, "wizard"), "wizard");
  EXPECT_EQ(featOptionName(nullptr, "wizard"), "wizard");
}

}  // namespace
}  // namespace app::characters
