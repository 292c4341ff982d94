/*
 * Drives the builder's pick-one page and the widgets shown with it (the class row, option cards,
 * feature rows and level table) with mouse clicks in a window, and checks the plain functions
 * behind the cards and the table by value. A widget test builds its widget, hands it to a
 * `BuilderViewWindow`, finds the parts by their keys and presses them. Callbacks write into locals
 * of the test, which are then compared with the expected calls. Where a step depends on a resize,
 * a rebuild or a late layout, a short wait runs the event loop before the next lookup.
 */
#include "vtt_app/characters/wizard/choice_step.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/class_overview.h"
#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/level_table.h"
#include "vtt_app/characters/wizard/option_cards.h"
#include "vtt_app/characters/wizard/option_overviews.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/class_data.h"

namespace app::characters {
namespace {

using namespace builder_test;

// Two entries, so a test can have one chosen and one not. Their ids are "fighter-id" and
// "wizard-id", while the rows are keyed "option-fighter" and "option-wizard".
std::vector<rules::ContentEntry> choiceClasses() { return {fighterEntry(false, "[]", 2, "CUSTOM"), wizardEntry()}; }

TEST(ChoiceStep, ListsItsOptionsAndCallsBackOnlyOnAPress) {
  std::vector<std::string> chosen;
  int created = 0;
  auto* step = new ChoiceStep({.options = choiceClasses(),
                               .chosenId = "wizard-id",
                               .onChoose = [&](const std::string& id) { chosen.push_back(id); },
                               .createLabel = QStringLiteral("Create a custom class…"),
                               .onCreate = [&] { ++created; },
                               .placeholder = QStringLiteral("Pick a class.")});
  BuilderViewWindow shown(step, {1100, 600});
  // Building the step with a chosen id must not report that id as a fresh choice.
  EXPECT_TRUE(chosen.empty());
  auto* fighter = shown.keyed<BrindlePress>(QStringLiteral("option-fighter"));
  auto* wizard = shown.keyed<BrindlePress>(QStringLiteral("option-wizard"));
  auto* create = shown.keyed<BrindlePress>(QStringLiteral("option-custom"));
  ASSERT_TRUE(fighter && wizard && create);
  EXPECT_EQ(fighter->height(), 40);
  EXPECT_EQ(wizard->semantics()->selected, true);
  EXPECT_EQ(fighter->semantics()->selected, false);
  QTest::mouseClick(fighter, Qt::LeftButton);
  // The step only reports presses and leaves the choice to its owner. No `rebuild` follows the
  // fighter press, so the wizard is still the chosen entry here, and pressing it must call back
  // all the same.
  QTest::mouseClick(wizard, Qt::LeftButton);  // the chosen one again
  QTest::mouseClick(create, Qt::LeftButton);
  // Ids arrive in press order. The create row goes to its own callback and so adds nothing to this
  // list.
  EXPECT_EQ(chosen, (std::vector<std::string>{"fighter-id", "wizard-id"}));
  EXPECT_EQ(created, 1);
  // An id is chosen but no overview was given, and it is the missing overview that brings up the
  // placeholder.
  EXPECT_EQ(shown.keyed<QLabel>(QStringLiteral("choice-placeholder"))->text(), QStringLiteral("Pick a class."));
}

TEST(ChoiceStep, AnEmptyListWithoutCreateShowsOnlyThePlaceholder) {
  auto* step = new ChoiceStep({.onChoose = [](const std::string&) {}, .placeholder = QStringLiteral("Nothing here.")});
  BuilderViewWindow shown(step, {1100, 400});
  // With no options and no `onCreate` there is neither an option row nor a create row, so the page
  // holds nothing to press.
  EXPECT_TRUE(shown.window().findChildren<BrindlePress*>().isEmpty());
  // Without a chosen id the pane is still keyed, with "null" standing where the id would be.
  EXPECT_NE(shown.keyed(QStringLiteral("overview-null")), nullptr);
}

TEST(ChoiceStep, NarrowIsOneColumnAndWideGivesAFreshPaneForEachChoice) {
  auto* step = new ChoiceStep({.options = choiceClasses(),
                               .onChoose = [](const std::string&) {},
                               .overview = nullptr,
                               .placeholder = QStringLiteral("Pick a class.")});
  // 700 is under the limit of 760, so the step starts as one column: one scroll area for the whole
  // page and none for the list alone.
  BuilderViewWindow shown(step, {700, 700});
  EXPECT_TRUE(step->isNarrow());
  EXPECT_NE(shown.keyed(QStringLiteral("choice-scroll")), nullptr);
  EXPECT_EQ(shown.keyed(QStringLiteral("choice-list-scroll")), nullptr);
  shown.snapshot(QStringLiteral("choice-step-700-placeholder"));

  // Growing past 760 must rearrange the step that is already shown. The wait lets the resize and
  // any deferred deletion run before the keys are looked up.
  shown.window().resize(1100, 700);
  QTest::qWait(20);
  EXPECT_FALSE(step->isNarrow());
  EXPECT_EQ(shown.keyed(QStringLiteral("choice-list-scroll"))->width(), ChoiceStep::listWidth);
  // `rebuild` takes a whole new set of options, so the callback and the placeholder are passed
  // again along with the new choice.
  step->rebuild({.options = choiceClasses(),
                 .chosenId = "fighter-id",
                 .onChoose = [](const std::string&) {},
                 .overview = new ClassOverview({.entry = fighterEntry()}),
                 .placeholder = QStringLiteral("Pick a class.")});
  QTest::qWait(20);
  auto* row = shown.window().findChild<FeatureRow*>();
  ASSERT_NE(row, nullptr);
  // Opens a row in the fighter's overview, so that there is an open state which the next choice
  // must not carry over.
  QTest::mouseClick(row->header(), Qt::LeftButton);
  EXPECT_TRUE(row->isOpen());
  EXPECT_NE(shown.keyed(QStringLiteral("overview-fighter-id")), nullptr);
  shown.snapshot(QStringLiteral("choice-step-1100-class"));

  // The chosen id goes from "fighter-id" to "wizard-id", which calls for a new pane: the old key
  // must be gone and the wizard's rows must start closed.
  step->rebuild({.options = choiceClasses(),
                 .chosenId = "wizard-id",
                 .onChoose = [](const std::string&) {},
                 .overview = new ClassOverview({.entry = wizardEntry()}),
                 .placeholder = QStringLiteral("Pick a class.")});
  QTest::qWait(20);
  EXPECT_EQ(shown.keyed(QStringLiteral("overview-fighter-id")), nullptr);
  ASSERT_NE(shown.keyed(QStringLiteral("overview-wizard-id")), nullptr);
  for (FeatureRow* fresh : shown.keyed(QStringLiteral("overview-wizard-id"))->findChildren<FeatureRow*>()) {
    EXPECT_FALSE(fresh->isOpen());
  }
  // Crosses the limit the other way, this time with an overview in place instead of the
  // placeholder.
  shown.window().resize(700, 700);
  QTest::qWait(20);
  EXPECT_TRUE(step->isNarrow());
  shown.snapshot(QStringLiteral("choice-step-700-class"));
}

TEST(ChoiceStep, EachOverviewBesideTheListAtBothWidths) {
  const rules::ContentLibrary library = builderLibrary();
  struct Case {
    const char* name;
    rules::ContentEntry entry;
    // A factory rather than a widget, because the step takes the overview it is given. Each case
    // is shown at two widths and needs a new overview for each, six in all.
    std::function<QWidget*()> overview;
  };
  const std::vector<Case> cases{
      {"subclass", champion(), [] { return new SubclassOverview({.entry = champion(), .fromLevel = 3}); }},
      {"species", elfEntry(),
       [] { return new SpeciesOverview({.entry = elfEntry(), .size = rules::Size::medium}); }},
      {"background", sageEntry(), [library] { return new BackgroundOverview({.entry = sageEntry(), .library = library}); }},
  };
  for (const Case& c : cases) {
    // One width on each side of 760, so each overview is laid out both in the single column and in
    // the pane beside the list.
    for (const int width : {700, 1100}) {
      auto* step = new ChoiceStep({.options = {c.entry},
                                   .chosenId = c.entry.id(),
                                   .onChoose = [](const std::string&) {},
                                   .overview = c.overview(),
                                   .placeholder = QString()});
      BuilderViewWindow shown(step, {width, 900});
      EXPECT_NE(shown.keyed(QStringLiteral("overview-") + QString::fromStdString(c.entry.id())), nullptr) << c.name;
      // Every card of a trait's choice is laid out whole, the wrapped row included.
      for (BrindlePress* press : shown.window().findChildren<BrindlePress*>()) {
        // The step's option rows are presses too, so the name picks out the cards. A card cut off
        // by a parent or a scroll area would have a visible region smaller than its own size.
        if (!press->objectName().startsWith(QStringLiteral("card-"))) continue;
        EXPECT_EQ(press->visibleRegion().boundingRect().size(), press->size()) << press->objectName().toStdString();
      }
      shown.snapshot(QStringLiteral("choice-step-%1-%2").arg(width).arg(QString::fromLatin1(c.name)));
    }
  }
}

TEST(ClassRow, IsDrawnAsAnOptionRowWithItsNote) {
  int tapped = 0;
  QWidget* row = classRow({.label = QStringLiteral("Fighter"), .note = QStringLiteral("Level 3"), .selected = true,
                           .onTap = [&] { ++tapped; }});
  BuilderViewWindow shown(row, {300, 80});
  // `classRow` returns a plain `QWidget`, but the row is itself the press, so the cast must
  // succeed.
  auto* press = qobject_cast<BrindlePress*>(row);
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->semantics()->selected, true);
  QTest::mouseClick(press, Qt::LeftButton);
  EXPECT_EQ(tapped, 1);
  // Without `onTap` the row can't be pressed. It has no parent and is never put in a window, so
  // the test deletes it.
  QWidget* inert = classRow({.label = QStringLiteral("Wizard")});
  EXPECT_FALSE(qobject_cast<BrindlePress*>(inert)->isEnabledPress());
  delete inert;
}

TEST(OptionCards, PressingACardGivesThePicksTheCountAllows) {
  rules::Decision two{.key = "d", .name = "Two", .source = "Test", .count = 2, .options = {{.key = "a", .name = "A"}, {.key = "b", .name = "B"}, {.key = "c", .name = "C"}}, .picks = {"a", "b"}};
  rules::Decision one{.key = "e", .name = "One", .source = "Test", .count = 1, .options = {{.key = "a", .name = "A"}, {.key = "b", .name = "B"}}, .picks = {"a"}};
  struct Case {
    // A reference, so the decisions above must outlive the list of cases.
    const rules::Decision& decision;
    const char* pressed;
    std::vector<std::string> picks;
  };
  // With two picks allowed and "a" and "b" taken, pressing "c" drops the oldest and gives "b",
  // "c"; pressing "b" takes it back and leaves "a". With one allowed, "b" replaces "a", and
  // pressing the picked "a" leaves none.
  const std::vector<Case> cases{
      {two, "c", {"b", "c"}}, {two, "b", {"a"}}, {one, "b", {"b"}}, {one, "a", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(cardPicks(c.decision, c.pressed), c.picks) << c.decision.key << c.pressed;

  std::vector<std::vector<std::string>> changes;
  auto* cards = new OptionCards(
      {.decision = two, .onChanged = [&](std::vector<std::string> picks) { changes.push_back(picks); }, .cardWidth = 240});
  BuilderViewWindow shown(cards, {800, 200});
  auto* card = shown.keyed<BrindlePress>(QStringLiteral("card-d-c"));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->width(), 240);
  EXPECT_EQ(shown.keyed<BrindlePress>(QStringLiteral("card-d-a"))->semantics()->selected, true);
  QTest::mouseClick(card, Qt::LeftButton);
  // The callback gets the complete new list of picks, not just the card pressed, and is called
  // once for the press.
  EXPECT_EQ(changes, (std::vector<std::vector<std::string>>{{"b", "c"}}));
}

TEST(FeatureRow, OpensOnlyWithADescription) {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  auto* described = new FeatureRow({.name = QStringLiteral("Rage"), .description = "You **rage**.", .tag = QStringLiteral("Level 1")});
  auto* empty = new FeatureRow({.name = QStringLiteral("Unarmored")});
  layout->addWidget(described);
  layout->addWidget(empty);
  BuilderViewWindow shown(column, {500, 300});
  EXPECT_FALSE(empty->canOpen());
  EXPECT_FALSE(empty->header()->isEnabledPress());
  // A click on the header of a row without a description must leave it closed, while the described
  // row opens on one click and closes on the next.
  QTest::mouseClick(empty->header(), Qt::LeftButton);
  EXPECT_FALSE(empty->isOpen());
  QTest::mouseClick(described->header(), Qt::LeftButton);
  ASSERT_TRUE(described->isOpen());
  EXPECT_NE(described->descriptionView(), nullptr);
  QTest::mouseClick(described->header(), Qt::LeftButton);
  EXPECT_FALSE(described->isOpen());
}

TEST(LevelTable, RowsFromTheFirstLevelWithTheBonusWorkedOut) {
  const rules::ContentEntry fighterClass = fighterEntry();
  const auto* fighter = fighterClass.parsedAs<rules::ClassData>();
  ASSERT_NE(fighter, nullptr);
  // One header row and the levels 1 to 20 make 21 rows. As the table starts at level 1, `rows[n]`
  // is the row of level n.
  const std::vector<QStringList> rows = levelTableRows(fighter->features(), fighter->table(), 1);
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[0], (QStringList{"Level", "Bonus", "Features", "Second Wind"}));  // never "Proficiency Bonus"
  EXPECT_EQ(rows[1], (QStringList{"1", "+2", "Fighting Style, Second Wind", "2"}));
  EXPECT_EQ(rows[2][2], QStringLiteral("Action Surge"));
  // The bonus starts at +2 and grows by one every four levels, so level 5 is the first with +3 and
  // level 17 the first with +6.
  EXPECT_EQ(rows[5][1], QStringLiteral("+3"));
  EXPECT_EQ(rows[10][3], QStringLiteral("4"));
  EXPECT_EQ(rows[11][3], QString());  // the column has ten values
  EXPECT_EQ(rows[17], (QStringList{"17", "+6", "Action Surge", ""}));
  const rules::ContentEntry championSubclass = champion();
  const auto* sub = championSubclass.parsedAs<rules::SubclassData>();
  const std::vector<QStringList> subRows = levelTableRows(sub->features(), sub->table(), 3);
  ASSERT_EQ(subRows.size(), 19u);  // the header and levels 3 to 20
  // Starting at level 3 shifts the rows: index 1 is now level 3, not level 1.
  EXPECT_EQ(subRows[1][0], QStringLiteral("3"));
}

TEST(LevelTable, OpensOnceAndNeverCloses) {
  const rules::ContentEntry fighterClass = fighterEntry();
  const auto* fighter = fighterClass.parsedAs<rules::ClassData>();
  auto* table = new LevelTable({.features = fighter->features(), .columns = fighter->table(), .label = QStringLiteral("Show the class table")});
  BuilderViewWindow shown(table, {700, 900});
  ASSERT_NE(table->showButton(), nullptr);
  // The table isn't built until it is asked for; before that only the button is there.
  EXPECT_EQ(shown.keyed(QStringLiteral("level-table")), nullptr);
  QTest::mouseClick(table->showButton(), Qt::LeftButton);
  QTest::qWait(10);
  EXPECT_TRUE(table->isOpen());
  // The button goes away once pressed, which leaves nothing to close the table with.
  EXPECT_EQ(table->showButton(), nullptr);
  EXPECT_NE(shown.keyed(QStringLiteral("level-table")), nullptr);
  shown.snapshot(QStringLiteral("level-table-open"));
}

}  // namespace
}  // namespace app::characters
