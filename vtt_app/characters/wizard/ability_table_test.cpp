/*
 * Checks the ability table at two levels: the free text and rule functions are called directly
 * with plain values, and the widget is driven through presses, keys and resizes inside a test
 * window. The widget tests go through an owner that answers `onChange` by storing the new build,
 * deriving the sheet again and handing both back with `rebuild`, so an expectation after a press
 * sees the whole round trip. A taken number is only recorded, which leaves the build and the held
 * scores as they were. Controls are looked up by object name, and a changed owner field reaches
 * the table only with the next `rebuild(options())`.
 */
#include "vtt_app/characters/wizard/ability_table.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

using rules::Ability;
using rules::AbilityMethod;
using rules::PointBuyRules;
constexpr Ability kStr = Ability::strength, kDex = Ability::dexterity, kCon = Ability::constitution,
                  kInt = Ability::intelligence, kWis = Ability::wisdom, kCha = Ability::charisma;

// The values follow `kAbilityOrder`, so {15, 14, 13, 12, 10, 8} gives Strength 15, Dexterity 14
// and so on down to Charisma 8.
std::map<Ability, int> tableScores(std::array<int, 6> values) {
  std::map<Ability, int> scores;
  for (std::size_t i = 0; i < values.size(); ++i) scores[kAbilityOrder[i]] = values[i];
  return scores;
}

// The entries overlap on purpose of the expectations: both classes lean on STR, only the Paladin
// on CHA and neither on INT, while the background may raise INT, WIS and CHA but not STR.
rules::ContentLibrary tableLibrary() {
  using rules::sheet_test::entryOf;
  return rules::ContentLibrary(
      {entryOf("CLASS", "fighter-id", "Fighter", R"({"primaryAbility":{"abilities":["STR","DEX"]},"skills":{}})"),
       entryOf("CLASS", "paladin-id", "Paladin", R"({"primaryAbility":{"abilities":["STR","CHA"]},"skills":{}})"),
       entryOf("BACKGROUND", "acolyte-id", "Acolyte", R"({"abilityScores":["INT","WIS","CHA"],"feat":{"key":""}})")});
}

// The owner a table expects: it keeps the build, derives the sheet again and rebuilds the table.
struct TableOwner {
  // The table is made in the body because `options()` reads the library, the build and the fields
  // declared after them, which all have to be initialised first. The callbacks it gets hold
  // `this`, so an owner has to stay at the address where it was built. `table` is a plain pointer;
  // its parent widget owns it.
  explicit TableOwner(rules::CharacterBuild start, int width = 720, ReduceMotion motion = ReduceMotion::off)
      : kit({1280, 720}, motion), build(std::move(start)) {
    auto page = std::make_unique<QWidget>();
    QWidget* host = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    table = new AbilityTable(options(), host);
    resize(width);
    table->show();
  }
  // The first resize sets only the width that matters, so the table can choose its wide or narrow
  // arrangement; the second asks for the height of that arrangement. `heightForWidth` is -1 for a
  // widget without such a dependency, and the size hint then wins. The short wait lets queued
  // layout events run before a test measures.
  void resize(int width) {
    table->resize(width, 10);
    table->resize(width, std::max(table->heightForWidth(width), table->sizeHint().height()));
    QTest::qWait(1);
  }

  // Each call derives a fresh sheet from the current build, so the two handed to the table always
  // agree. `increase` stays empty when the sheet has no "background/abilities" decision.
  AbilityTableOptions options() {
    const rules::CharacterSheet sheet = rules::deriveSheet(build, library);
    std::optional<rules::Decision> increase;
    for (const rules::Decision& decision : sheet.fields().decisions) {
      if (decision.key == "background/abilities") increase = decision;
    }
    // `onChange` closes the loop through `keep`, whereas `onTake` only appends to `taken`: no
    // numbers are swapped, so a test can press further cells against the same scores.
    return {.build = build,
            .sheet = sheet,
            .increase = increase,
            .onChange = [this](rules::CharacterBuild next) { keep(std::move(next)); },
            .onTake = [this](Ability ability, int value) { taken.emplace_back(ability, value); },
            .pointBuy = pointBuy,
            .offered = offered,
            .swapped = swapped,
            .swapCount = swapCount};
  }
  // The build has to be stored before `options()` is called, since the sheet is derived from it.
  // This runs inside the press that caused the change, so the pressed control is still in use
  // while the table rebuilds.
  void keep(rules::CharacterBuild next) {
    build = std::move(next);
    ++changes;
    table->rebuild(options());
  }
  // Searches all descendants, hidden ones too, and gives null when no widget has both the name and
  // the type. The type matters because "score-<ability>" names a cell row, a stepper or a dash
  // label, depending on how scores are set.
  template <class W = QWidget>
  W* find(const QString& key) const {
    return table->findChild<W*>(key);
  }
  BrindlePress* cell(const QString& key) const { return find<BrindlePress>(key); }

  KitTestWindow kit;
  rules::ContentLibrary library = tableLibrary();
  rules::CharacterBuild build;
  PointBuyRules pointBuy;
  std::optional<std::vector<int>> offered;
  std::optional<Ability> swapped;
  int swapCount = 0;
  AbilityTable* table = nullptr;
  std::vector<std::pair<Ability, int>> taken;
  int changes = 0;
};

// `extra` is spliced in before the closing brace, so it has to start with a comma, as in
// `,"backgroundId":"acolyte-id"`. The method and scores are then set over whatever the parsed
// build holds.
rules::CharacterBuild tableBuild(AbilityMethod method, std::array<int, 6> scores, const char* extra = "") {
  rules::CharacterBuild build = rules::CharacterBuild::fromJson(
      base::Json::parse(std::string(R"({"classes":[{"classId":"fighter-id"}])") + extra + "}"));
  return build.copyWith({.abilityMethod = method, .scores = tableScores(scores)});
}

// Saved once the queued shows and layouts of the last rebuild have run, as a user would see it.
void tableShot(QWidget& widget, const QString& name) {
  QTest::qWait(5);
  testing_support::saveSnapshot(widget, name);
}

// The costs cover both sides of the bend at 14: 9 costs 9 − 8 = 1, 14 costs 2·14 − 21 = 7 and 18
// costs 2·18 − 21 = 15. A 16 shows a dash only because the standard rules end at 15. Scores below
// 8 cost less than nothing when the rules allow them, so 7 gives a point back.
TEST(AbilityTableText, PointCostsModifiersAndLabels) {
  const PointBuyRules standard;
  EXPECT_EQ(pointCostText(9, standard), "1 pt");
  EXPECT_EQ(pointCostText(14, standard), "7 pts");
  EXPECT_EQ(pointCostText(8, standard), "0 pts");
  EXPECT_EQ(pointCostText(16, standard), "\u2014");
  EXPECT_EQ(pointCostText(7, PointBuyRules(27, 7, 15)), "\u22121 pt");
  EXPECT_EQ(pointCostText(6, PointBuyRules(27, 6, 15)), "\u22122 pts");
  EXPECT_EQ(pointCostText(18, PointBuyRules(27, 8, 18)), "15 pts");
  EXPECT_EQ(modifierText(15), "+2");
  EXPECT_EQ(modifierText(10), "+0");
  // The half is rounded down, not towards zero: (9 − 10) / 2 is −0.5 and becomes −1.
  EXPECT_EQ(modifierText(9), "\u22121");

  const rules::ContentLibrary library = tableLibrary();
  const rules::CharacterSheet sheet = rules::deriveSheet(
      rules::CharacterBuild::fromJson(base::Json::parse(R"({"classes":[{"classId":"fighter-id","level":1},
        {"classId":"paladin-id","level":1}]})")),
      library);
  // The classes are named in the order the build lists them.
  EXPECT_EQ(mainAbilityLabel(sheet, kStr), "Fighter's and Paladin's main");
  EXPECT_EQ(mainAbilityLabel(sheet, kCha), "Paladin's main");
  EXPECT_EQ(mainAbilityLabel(sheet, kInt), std::nullopt);
  EXPECT_EQ(abilityHelp(sheet, kInt), "Reasoning and memory");
  EXPECT_EQ(abilityHelp(sheet, kCon), "Health and stamina · your hit points");
  // Only the start is compared, as the rest depends on what the sheet uses Dexterity for; the full
  // text is printed on a failure.
  EXPECT_TRUE(abilityHelp(sheet, kDex).startsWith("Agility and reflexes · your ")) << abilityHelp(sheet, kDex).toStdString();
}

TEST(AbilityTableText, PointBuyBlocksARaiseThatCostsMoreThanIsLeftAndStretchesOutOfRangeScores) {
  const PointBuyRules standard;
  // Three scores of 15 cost 9 each, which uses up all 27 points, so even the single point from 8
  // to 9 cannot be paid.
  const std::map<Ability, int> spentAll = tableScores({15, 15, 15, 8, 8, 8});
  const PointBuyControl eight = pointBuyControl(spentAll, kInt, standard);
  EXPECT_FALSE(eight.canRaise);
  EXPECT_EQ(eight.hint, "1 point needed, none left");
  // This raise is blocked by the highest score of the rules, not only by the empty budget.
  const PointBuyControl fifteen = pointBuyControl(spentAll, kStr, standard);
  EXPECT_FALSE(fifteen.canRaise);
  EXPECT_EQ(fifteen.max, 15);

  // A 13 costs 5 and leaves 22 of 27. The step to 14 takes 2 points because the cost goes from 5
  // to 7.
  const PointBuyControl roomy = pointBuyControl(tableScores({13, 8, 8, 8, 8, 8}), kStr, standard);
  EXPECT_TRUE(roomy.canRaise);
  EXPECT_EQ(roomy.hint, "2 points needed, 22 left");

  // A 16 left by a change of the rules: shown, its range stretched, nothing counted as left.
  const std::map<Ability, int> over = tableScores({16, 8, 8, 8, 8, 8});
  // The maximum grows from 15 to 16 so that the stepper can hold the score it shows, but it still
  // may not go up. Dexterity at 8 is not held back by it, and a score of 5 stretches the minimum
  // the same way.
  const PointBuyControl high = pointBuyControl(over, kStr, standard);
  EXPECT_EQ(high.max, 16);
  EXPECT_FALSE(high.canRaise);
  EXPECT_TRUE(pointBuyControl(over, kDex, standard).canRaise);
  EXPECT_EQ(pointBuyControl(tableScores({5, 8, 8, 8, 8, 8}), kStr, standard).min, 5);
}

TEST(AbilityTableText, IncreaseSegmentsSayWhyTheyAreBlocked) {
  // Three points in all, at most two on one ability. The calls below pass the points wanted, the
  // points this ability has now, the points placed elsewhere and the score without its own points.
  const rules::Decision decision{.key = "background/abilities", .name = "", .source = "Acolyte", .count = 3,
                                 .maxPerAbility = 2};
  EXPECT_EQ(increaseBlocked(decision, 1, 0, 3, 12), "All 3 are placed");
  // With 3 of 3 elsewhere nothing is left; with 2 elsewhere one is left, too few for a 2. On a
  // base of 19 a 2 would reach 21, while a 1 lands exactly on the allowed 20.
  EXPECT_EQ(increaseBlocked(decision, 2, 0, 2, 12), "Only 1 left to place");
  EXPECT_EQ(increaseBlocked(decision, 2, 0, 0, 19), "That would make it 21; 20 is the most");
  EXPECT_EQ(increaseBlocked(decision, 1, 0, 0, 19), std::nullopt);
  // Taking the points back is possible whatever lies elsewhere, and the 2 already held stays open,
  // since 2 here and 1 elsewhere make exactly 3.
  EXPECT_EQ(increaseBlocked(decision, 0, 2, 1, 12), std::nullopt);
  EXPECT_EQ(increaseBlocked(decision, 2, 2, 1, 12), std::nullopt);
}

TEST(AbilityTableWidget, StandardArrayCellsHandTheNumberOverAndMoveFocusWithoutChoosing) {
  TableOwner owner(tableBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}));
  ASSERT_NE(owner.find("ability-strength"), nullptr);
  EXPECT_GE(owner.find("ability-strength")->height(), 56);
  EXPECT_EQ(owner.find<BrindleChip>("main-strength")->label(), "Fighter's main");
  // The chip widget exists for every ability and is hidden when there is no label, so the test
  // asks for visibility, not for null.
  EXPECT_FALSE(owner.find<BrindleChip>("main-intelligence")->isVisibleTo(owner.table));
  EXPECT_EQ(owner.find<QLabel>("ability-help-strength")->text(), "Might and athletics");

  BrindlePress* fifteen = owner.cell("score-dexterity-15");
  ASSERT_NE(fifteen, nullptr);
  EXPECT_EQ(fifteen->semantics()->label, "15, Strength has it");
  EXPECT_EQ(fifteen->toolTip(), "Swap with Strength");
  EXPECT_EQ(fifteen->size(), QSize(32, 32));
  fifteen->press();
  ASSERT_EQ(owner.taken.size(), 1u);
  EXPECT_EQ(owner.taken[0], std::pair(kDex, 15));
  // Dexterity still holds 14 because the owner only recorded the take of 15, so this press must
  // add nothing to `taken`.
  owner.cell("score-dexterity-14")->press();  // the held number
  EXPECT_EQ(owner.taken.size(), 1u);
  EXPECT_EQ(owner.cell("score-dexterity-14")->semantics()->label, "14");
  EXPECT_TRUE(*owner.cell("score-dexterity-14")->semantics()->selected);

  // One Tab stop, at the held number; the keys move focus along the row and stop at its ends.
  auto* cells = owner.find<ArrayCells>("score-dexterity");
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells->accessibleName(), "Dexterity base score");
  EXPECT_EQ(cells->stop(), 1);
  // Keeping every other cell out of the Tab order lets Tab pass the whole row in one step; the
  // arrow keys reach the rest.
  for (std::size_t i = 0; i < cells->cells().size(); ++i) {
    EXPECT_EQ(cells->cells()[i]->focusPolicy(), i == 1 ? Qt::TabFocus : Qt::NoFocus) << i;
  }
  cells->cells()[1]->setFocus();
  // Sends the key to whatever has focus and returns the index of the cell focused afterwards. If
  // focus left the row, the result is the cell count, 6, which matches none of the expected
  // positions.
  const auto keyAndFocus = [&](Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    const auto at = std::find(cells->cells().begin(), cells->cells().end(), QApplication::focusWidget());
    return static_cast<int>(at - cells->cells().begin());
  };
  EXPECT_EQ(keyAndFocus(Qt::Key_Right), 2);
  EXPECT_EQ(keyAndFocus(Qt::Key_End), 5);
  EXPECT_EQ(keyAndFocus(Qt::Key_Right), 5);
  EXPECT_EQ(keyAndFocus(Qt::Key_Home), 0);
  EXPECT_EQ(keyAndFocus(Qt::Key_Left), 0);
  EXPECT_EQ(owner.taken.size(), 1u);  // moving never chose
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_EQ(owner.taken.back(), std::pair(kDex, 15));
  tableShot(*owner.table, "ability-table-standard-array-wide");
}

TEST(AbilityTableWidget, RolledValuesAreSortedAndASecondCellOfTheHeldValueDoesNothing) {
  TableOwner owner(tableBuild(AbilityMethod::manual, {15, 12, 12, 10, 9, 8}));
  // An empty list differs from no list: it means scores are rolled in the app but not yet rolled,
  // so a dash stands where typed scores would have a stepper.
  owner.offered = std::vector<int>{};
  owner.table->rebuild(owner.options());
  for (const Ability ability : kAbilityOrder) {
    auto* dash = owner.find<QLabel>("score-" + abilityKey(ability));
    ASSERT_NE(dash, nullptr);
    EXPECT_EQ(dash->text(), "\u2014");
  }

  // Handed over unsorted with 12 twice. The cells come out from high to low, and the second 12
  // gets the suffix "-2" so that its object name stays unique.
  owner.offered = std::vector<int>{9, 12, 15, 8, 12, 10};
  owner.table->rebuild(owner.options());
  auto* cells = owner.find<ArrayCells>("score-constitution");
  ASSERT_NE(cells, nullptr);
  QStringList keys;
  for (BrindlePress* cell : cells->cells()) keys << cell->objectName();
  EXPECT_EQ(keys.join(' '), "score-constitution-15 score-constitution-12 score-constitution-12-2 "
                            "score-constitution-10 score-constitution-9 score-constitution-8");
  // Constitution holds a single 12, so only the first of the equal cells counts as selected.
  // Pressing the other would take the value it already has, and nothing is handed over.
  EXPECT_TRUE(*owner.cell("score-constitution-12")->semantics()->selected);
  EXPECT_FALSE(*owner.cell("score-constitution-12-2")->semantics()->selected);
  owner.cell("score-constitution-12-2")->press();
  EXPECT_TRUE(owner.taken.empty());
  EXPECT_EQ(owner.cell("score-constitution-15")->semantics()->label, "15, Strength has it");
  EXPECT_EQ(owner.cell("score-constitution-15")->toolTip(), "Swap with Strength");
}

TEST(AbilityTableWidget, PointBuyShowsCostsAndBlocksTheRaiseItCannotPay) {
  TableOwner owner(tableBuild(AbilityMethod::pointBuy, {15, 15, 15, 8, 8, 8}));
  EXPECT_EQ(owner.find<QLabel>("point-cost-strength")->text(), "9 pts");
  EXPECT_EQ(owner.find<QLabel>("point-cost-intelligence")->text(), "0 pts");
  auto* raise = owner.find<BrindleIconButton>("wizard-point-raise-intelligence");
  ASSERT_NE(raise, nullptr);
  EXPECT_FALSE(raise->isEnabledPress());
  EXPECT_EQ(raise->toolTip(), "1 point needed, none left");
  EXPECT_FALSE(owner.find<BrindleIconButton>("wizard-point-raise-strength")->isEnabledPress());
  tableShot(*owner.table, "ability-table-point-buy-blocked-raise");

  // Lowering pays back; the owner's rebuild opens the raise again.
  auto* strength = qobject_cast<NumberStepper*>(owner.find<BrindleIconButton>("wizard-point-raise-strength")->parentWidget());
  ASSERT_NE(strength, nullptr);
  strength->lowerButton()->press();
  EXPECT_EQ(owner.build.scores().at(kStr), 14);
  // Strength going from 15 to 14 frees 9 − 7 = 2 points, enough for the 1 that Intelligence needs.
  // `raise` was looked up before the change, so this also relies on the rebuild keeping the same
  // button.
  EXPECT_TRUE(raise->isEnabledPress());
  EXPECT_EQ(owner.find<QLabel>("point-cost-strength")->text(), "7 pts");

  // Rules that no longer cover a score: "—" for its cost.
  owner.pointBuy = PointBuyRules(27, 8, 13);
  owner.table->rebuild(owner.options());
  EXPECT_EQ(owner.find<QLabel>("point-cost-strength")->text(), "\u2014");
  EXPECT_EQ(owner.find<QLabel>("point-cost-intelligence")->text(), "0 pts");
  tableShot(*owner.table, "ability-table-point-buy-out-of-range");
}

TEST(AbilityTableWidget, TypedScoresUseAStepperWhoseNumberCanBeTypedIn) {
  TableOwner owner(tableBuild(AbilityMethod::manual, {10, 10, 10, 10, 10, 30}));
  auto* stepper = owner.find<NumberStepper>("score-charisma");
  ASSERT_NE(stepper, nullptr);
  EXPECT_EQ(stepper->options().min, 1);
  EXPECT_EQ(stepper->options().max, 30);
  EXPECT_FALSE(stepper->raiseButton()->isEnabledPress());
  auto* strength = owner.find<NumberStepper>("score-strength");
  strength->raiseButton()->press();
  EXPECT_EQ(owner.build.scores().at(kStr), 11);
  EXPECT_EQ(owner.find<QLabel>("final-strength")->text(), "11");

  // The rolled score typed in, as the hint asks; one past the bounds keeps the score and says why.
  QLineEdit* field = strength->valueField();
  ASSERT_TRUE(field->isVisibleTo(owner.table));
  EXPECT_EQ(field->text(), "11");
  field->setFocus();
  // Selecting the text first makes the typed digits replace the "11" instead of being added to it.
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("17"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(owner.build.scores().at(kStr), 17);
  EXPECT_EQ(owner.find<QLabel>("final-strength")->text(), "17");
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("31"));
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(owner.build.scores().at(kStr), 17);
  EXPECT_EQ(field->text(), "17");
  EXPECT_EQ(strength->refusal(), "From 1 to 30.");
}

TEST(AbilityTableWidget, IncreasesPlaceThroughTheDecisionAndSayWhyASegmentIsOff) {
  TableOwner owner(tableBuild(AbilityMethod::standardArray, {8, 10, 12, 13, 14, 15}, R"(,"backgroundId":"acolyte-id")"));
  // Strength is not the background's to raise.
  auto* none = owner.find<QLabel>("increase-strength");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->text(), "\u2014");

  owner.find<BrindlePress>("increase-wisdom-2")->press();
  // The stored list holds an ability's code once per point, so an increase of 2 is "WIS" twice.
  EXPECT_EQ(owner.build.choices().at("background/abilities"), (std::vector<std::string>{"WIS", "WIS"}));
  EXPECT_EQ(owner.find<QLabel>("final-wisdom")->text(), "16");
  owner.find<BrindlePress>("increase-charisma-1")->press();
  // Charisma goes from 15 to 16 and takes the last of the 3 points, as Wisdom holds the other two.
  // That is why Intelligence is now blocked and Charisma cannot go on to 2.
  EXPECT_EQ(owner.find<QLabel>("final-charisma")->text(), "16");
  auto* blocked = owner.find<BrindlePress>("increase-intelligence-1");
  ASSERT_NE(blocked, nullptr);
  EXPECT_FALSE(blocked->isEnabledPress());
  EXPECT_EQ(blocked->toolTip(), "All 3 are placed");
  EXPECT_FALSE(owner.find<BrindlePress>("increase-charisma-2")->isEnabledPress());
  EXPECT_EQ(owner.find<BrindlePress>("increase-charisma-2")->toolTip(), "Only 1 left to place");
  tableShot(*owner.table, "ability-table-increases-disabled");

  // Back to none on Wisdom keeps Charisma's point.
  owner.find<BrindlePress>("increase-wisdom-0")->press();
  // A press replaces the whole pick list, so the picks of the other abilities have to be carried
  // over into it.
  EXPECT_EQ(owner.build.choices().at("background/abilities"), std::vector<std::string>{"CHA"});
}

TEST(AbilityTableWidget, BelowTheBreakpointTheHeaderGoesAndControlsWrapUnderTheName) {
  TableOwner owner(tableBuild(AbilityMethod::standardArray, {15, 14, 13, 12, 10, 8}, R"(,"backgroundId":"acolyte-id")"),
                   700);
  EXPECT_FALSE(owner.table->isNarrow());
  EXPECT_TRUE(owner.table->header()->isVisibleTo(owner.table));
  AbilityRow* row = owner.table->row(kWis);
  // Measured within the row, so the later comparison shows the control moving below the name and
  // not the row itself moving.
  const int wideTop = row->base()->mapTo(row, QPoint()).y();
  // The breakpoint is 640: 639 is already narrow, and 640 at the end is wide again.
  owner.resize(639);
  EXPECT_TRUE(owner.table->isNarrow());
  owner.resize(480);
  // Qt does not let a resize go below a widget's minimum size, so this fails if the contents force
  // the table wider than 480.
  EXPECT_EQ(owner.table->width(), 480);
  EXPECT_FALSE(owner.table->header()->isVisibleTo(owner.table));
  EXPECT_GT(row->base()->mapTo(row, QPoint()).y(), wideTop);
  EXPECT_GE(row->height(), 56);
  tableShot(*owner.table, "ability-table-standard-array-narrow");
  owner.resize(640);
  EXPECT_FALSE(owner.table->isNarrow());
}

TEST(AbilityTableWidget, TheSwappedScoreFlashesOncePerSwapAndNotUnderReducedMotion) {
  for (const ReduceMotion motion : {ReduceMotion::off, ReduceMotion::on}) {
    TableOwner owner(tableBuild(AbilityMethod::standardArray, {14, 15, 13, 12, 10, 8}), 720, motion);
    // The owner was built with no swap, so this rebuild is the first to report one. Only the named
    // ability flashes, not its partner in the swap.
    owner.swapped = kStr;
    owner.swapCount = 1;
    owner.table->rebuild(owner.options());
    Score* score = owner.table->row(kStr)->score();
    EXPECT_EQ(score->isFlashing(), motion == ReduceMotion::off);
    EXPECT_FALSE(owner.table->row(kDex)->score()->isFlashing());
    if (motion == ReduceMotion::off) tableShot(*owner.table, "ability-table-swap-flash");
    // The flash lasts 600 ms, well inside the limit; under reduced motion none runs and the wait
    // ends at once.
    EXPECT_TRUE(QTest::qWaitFor([score] { return !score->isFlashing(); }, 2000));
    owner.table->rebuild(owner.options());  // the same swap again: no second flash
    EXPECT_FALSE(score->isFlashing());
    // A higher count alone starts a new flash, though the ability and its score are the same as
    // before.
    owner.swapCount = 2;
    owner.table->rebuild(owner.options());
    EXPECT_EQ(score->isFlashing(), motion == ReduceMotion::off);
  }
}

}  // namespace
}  // namespace app::characters
