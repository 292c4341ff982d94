/*
 * Exercises the option picker at two levels. The first tests call the pick, point, text and
 * follow-up functions directly, with no window. The later ones put a real picker in a test window,
 * drive it by presses, clicks and keys, and compare the pick lists it reports and the texts it
 * shows. The harness plays the owner: it records each reported list, and its store step writes the
 * newest one into the options and rebuilds the picker. A test that builds on an earlier change
 * therefore has to store it first. The last test checks how a list of decisions over a sheet is
 * wired to the owner's callbacks.
 */
#include "vtt_app/characters/decision_picker.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/richtext/brindle_rich_view.h"
#include "vtt_rules/sheet/character_sheet.h"

namespace app::characters {
namespace {

using Picks = std::vector<std::string>;

// Leaves the kind at its default, so the count and the number of options decide which form a
// picker takes. The fixed key matters: tests look up child widgets by names that end in it, such
// as "create-class:fighter/style".
rules::Decision pickerDecision(int count, Picks picks, std::vector<rules::DecisionOption> options = {}) {
  return {.key = "class:fighter/style",
          .name = "Fighting style",
          .source = "Fighter",
          .count = count,
          .options = std::move(options),
          .picks = std::move(picks)};
}

// Keys and names carry the option's index, so plainOptions(9) gives "o0" to "o8" and the option at
// index 4 reads "Option 4".
std::vector<rules::DecisionOption> plainOptions(int n) {
  std::vector<rules::DecisionOption> options;
  for (int i = 0; i < n; ++i) options.push_back({.key = "o" + std::to_string(i), .name = "Option " + std::to_string(i)});
  return options;
}

TEST(DecisionPicking, PickingDropsTheOldestPicksAndANoPickDecisionKeepsNone) {
  struct Case {
    int count;
    Picks picks;
    std::string option;
    bool on;
    std::optional<Picks> after;
  };
  // The first row traces the rule for a full decision: with a count of 2 and picks a, b, picking c
  // drops a, the oldest, and leaves b, c. The fourth row shows that unpicking removes every take
  // of an option: a, b, a becomes just b. A count of zero or less must give no list at all, which
  // differs from an empty list.
  const Case cases[] = {
      {2, {"a", "b"}, "c", true, Picks{"b", "c"}},
      {1, {"a"}, "b", true, Picks{"b"}},
      {3, {"a"}, "b", true, Picks{"a", "b"}},
      {3, {"a", "b", "a"}, "a", false, Picks{"b"}},
      {0, {}, "a", true, std::nullopt},  // would keep "the newest −1 picks": nothing is picked
      {-2, {"a"}, "b", true, std::nullopt},
  };
  for (const Case& c : cases) {
    // The rows share this one expectation, so the count and option are printed to tell which row
    // failed.
    EXPECT_EQ(pickedWith(pickerDecision(c.count, c.picks), c.option, c.on), c.after) << c.count << " " << c.option;
  }

  // The other pick, b, holds one of the three places, so asking for three takes of x yields only
  // two.
  const rules::Decision three = pickerDecision(3, {"b"});
  EXPECT_EQ(withTakes(three, "x", 3), (Picks{"b", "x", "x"}));  // cut to the room left
  // Lowering the takes removes the later x and leaves the order of the rest alone: x, b, x becomes
  // x, b.
  EXPECT_EQ(withTakes(pickerDecision(3, {"x", "b", "x"}), "x", 1), (Picks{"x", "b"}));
  EXPECT_EQ(withTakes(pickerDecision(3, {}), "x", 3), (Picks{"x", "x", "x"}));

  // Blank means only spaces as well as empty. A text that counts keeps its outer spaces, so "
  // Elvish " is not trimmed.
  EXPECT_EQ(picksFromTexts({"", "  Elvish ", "   ", "Dwarvish"}), (Picks{"  Elvish ", "Dwarvish"}));
}

TEST(DecisionPicking, FollowUpsAreTheLastDecisionUnderEachOption) {
  rules::Decision invocations = pickerDecision(2, {}, {{.key = "adept", .name = "Adept"}, {.key = "sight", .name = "Sight"}});
  // The prefix for the first option becomes "class:warlock/inv/adept/". Its closing slash is what
  // keeps "adeptness" from matching "adept".
  invocations.key = "class:warlock/inv";
  const std::vector<rules::Decision> all{{.key = "class:warlock/inv/adept/1", .name = "first", .source = {}},
                                         {.key = "class:warlock/inv/adeptness/1", .name = "other option", .source = {}},
                                         {.key = "class:warlock/inv/adept/2", .name = "second", .source = {}}};
  const auto found = followUps(invocations, all);
  // Only adept has an entry: sight has no decision under its key and must be absent, not mapped to
  // an empty decision. Of the two that match adept, the later one wins.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.at("adept").name, "second");
}

TEST(DecisionPicking, AShortLineIsASummaryAndAnythingElseABodyWithItsPrerequisite) {
  // Exactly 80 characters is the longest text that still counts as a summary; one more moves the
  // whole text into the body and leaves no summary.
  const std::string eighty(80, 'a');
  EXPECT_EQ(optionText(eighty).summary, eighty);
  EXPECT_TRUE(optionText(eighty).body.empty());
  const OptionText longer = optionText(eighty + "b");
  EXPECT_EQ(longer.summary, std::nullopt);
  EXPECT_EQ(longer.body, eighty + "b");
  // Two lines can't be a summary however short they are. The single break is doubled because
  // markdown would otherwise join both lines into one paragraph.
  EXPECT_EQ(optionText("Line one\nline two").body, "Line one\n\nline two");

  // Covers the underscore and plural spelling. The space before the closing underscore is trimmed,
  // and the prerequisite line no longer appears in the body.
  const OptionText feat = optionText("_Prerequisites: Strength 13 _\nYou hit hard.");
  EXPECT_EQ(feat.prerequisite, "Strength 13");
  EXPECT_EQ(feat.body, "You hit hard.");
  EXPECT_EQ(splitPrerequisite("*Prerequisite: 4th level*").prerequisite, "4th level");
  // The marker has to open the first line; in the middle of a sentence it stays ordinary text.
  EXPECT_EQ(splitPrerequisite("Text *Prerequisite: none*").prerequisite, std::nullopt);
}

// A picker in a shown column, with what it handed its owner.
struct PickerHarness {
  // Replaces any onChanged the test passed in. The callback captures this, so a harness must stay
  // where it was built and not be copied or moved.
  explicit PickerHarness(DecisionPickerOptions options) : kit({720, 600}, ReduceMotion::on) {
    options.onChanged = [this](Picks picks) { changes.push_back(std::move(picks)); };
    auto page = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(page.get());
    picker = new DecisionPicker(std::move(options), page.get());
    column->addWidget(picker);
    column->addStretch(1);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page)));
    // Runs the event loop briefly so that pending show and layout events are handled before a test
    // inspects the widgets.
    QTest::qWait(10);
  }

  template <class T = QWidget>
  T* keyed(const QString& key) const {
    return picker->findChild<T*>(key);
  }

  // Stores the last change as the owner does and rebuilds the picker.
  void store() {
    // Works on a copy, because options() returns a reference to the picker's own state. The copy
    // also carries the recording callback along, so changes after the rebuild are still caught.
    DecisionPickerOptions next = picker->options();
    // Needs at least one recorded change, since back() on an empty vector is undefined.
    next.decision.picks = changes.back();
    picker->rebuild(std::move(next));
    QTest::qWait(5);
  }

  KitTestWindow kit;
  DecisionPicker* picker = nullptr;
  std::vector<Picks> changes;
};

// Two points with at most one per ability, so they must go to different abilities, and no score
// may be raised past 20.
rules::Decision abilityPointsDecision() {
  return {.key = "feat:resilient/abilities",
          .name = "Ability points",
          .source = "Resilient",
          .kind = rules::DecisionKind::abilityPoints,
          .count = 2,
          .options = {{.key = "STR", .name = "Strength"}, {.key = "DEX", .name = "Dexterity"}},
          .maxPerAbility = 1,
          .limit = 20,
          .topic = rules::DecisionTopic::abilities};
}

TEST(DecisionPickerForms, PointsStopAtTheLimitTheCapAndTheCount) {
  PickerHarness harness({.decision = abilityPointsDecision(),
                         .scores = {{rules::Ability::strength, 20}, {rules::Ability::dexterity, 14}}});
  EXPECT_EQ(harness.picker->countText(), "0 of 2 points");
  BrindleIconButton* moreStrength = nullptr;
  BrindleIconButton* moreDexterity = nullptr;
  for (BrindleIconButton* button : harness.picker->findChildren<BrindleIconButton*>()) {
    // The stepper buttons are told apart by their accessible names, so this also checks that
    // screen readers get the ability's name.
    const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    if (name == "More Strength") moreStrength = button;
    if (name == "More Dexterity") moreDexterity = button;
  }
  ASSERT_TRUE(moreStrength && moreDexterity);
  // Strength already stands at the limit of 20, so its button is off although no point has been
  // spent.
  EXPECT_FALSE(moreStrength->isEnabledPress());
  moreDexterity->press();
  EXPECT_EQ(harness.changes.back(), Picks{"DEX"});
  harness.store();
  EXPECT_EQ(harness.picker->countText(), "1 of 2 points");
  EXPECT_TRUE(visibleTexts(*harness.picker).contains("Dexterity +1"));
  // One of the two points is still free and Dexterity is far below 20, so only the per-ability cap
  // can switch this button off. The pointer was taken before the rebuild, so the rebuild has to
  // keep the steppers rather than create new ones.
  EXPECT_FALSE(moreDexterity->isEnabledPress());  // one point per ability at most
  testing_support::saveSnapshot(harness.kit.window(), "decision-picker-points");

  // A key such as the rules' spell it by name works too.
  rules::Decision named = abilityPointsDecision();
  // With no picks yet, neither the count nor the cap can refuse. Only the limit decides, and it
  // can do so only if "strength" is matched to its score: 20 is refused, 19 is allowed.
  named.options = {{.key = "strength", .name = "Strength"}};
  EXPECT_FALSE(mayAddPoint(named, named.options[0], {{rules::Ability::strength, 20}}));
  EXPECT_TRUE(mayAddPoint(named, named.options[0], {{rules::Ability::strength, 19}}));
}

TEST(DecisionPickerForms, TextFieldsHandTheirCurrentTextsLeavingBlanksOut) {
  rules::Decision languages{.key = "species/languages",
                            .name = "Languages",
                            .source = "Elf",
                            .kind = rules::DecisionKind::text,
                            .count = 2,
                            .picks = {}};
  PickerHarness harness({.decision = languages});
  auto* first = harness.keyed<QLineEdit>("species/languages/0");
  auto* second = harness.keyed<QLineEdit>("species/languages/1");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->placeholderText(), "Choice 2");
  QTest::keyClicks(first, "   ");
  // Typing spaces still reports a change, but one with an empty list.
  EXPECT_EQ(harness.changes.back(), Picks{});
  first->clear();
  // With the first field empty, two edits of the second store only the second's text.
  QTest::keyClicks(second, "E");
  // The stored list is now just E, at index 0, although it was typed into the second field. If a
  // rebuild filled the fields by index, E would land in the first field and the next letter would
  // report E and El instead of El alone.
  harness.store();
  QTest::keyClicks(second, "l");
  EXPECT_EQ(harness.changes.back(), Picks{"El"});
  harness.store();
  EXPECT_EQ(second->text(), "El");  // a rebuild keeps what is typed
  testing_support::saveSnapshot(harness.kit.window(), "decision-picker-text");
}

// One option for each kind of row: a description of exactly 80 characters shown inline, one with a
// prerequisite and a body, and a repeatable one with no description.
rules::Decision featDecision(int count, Picks picks) {
  return {.key = "class:wizard/feat",
          .name = "Feat",
          .source = "Wizard",
          .count = count,
          .options = {{.key = "alert", .name = "Alert", .description = std::string(80, 'x')},
                      {.key = "tough",
                       .name = "Tough",
                       .description = "*Prerequisite: Constitution 13*\nYour hit point maximum rises by twice your "
                                      "level. ![map](file:///etc/passwd) [a site](https://example.com)"},
                      {.key = "adept", .name = "Elemental Adept", .repeatable = true}},
          .picks = std::move(picks)};
}

TEST(DecisionPickerForms, OptionRowsOpenTheirBodyByChevronAndArrowKeys) {
  PickerHarness harness({.decision = featDecision(1, {"alert"})});
  auto* alert = harness.keyed("option-class:wizard/feat-alert");
  auto* tough = harness.keyed("option-class:wizard/feat-tough");
  ASSERT_TRUE(alert && tough);
  EXPECT_TRUE(visibleTexts(*alert).contains(QString(80, 'x')));  // one line of 80: inline, no body
  // The view for the body exists even when the text is shown inline, so the check is that it is
  // hidden, not that it is missing.
  EXPECT_TRUE(alert->findChild<BrindleRichView*>()->isHidden());
  EXPECT_TRUE(visibleTexts(*tough).contains("Constitution 13"));

  // The radio of the one pick is not cleared.
  auto* radio = harness.keyed<BrindlePress>("pick-class:wizard/feat-alert");
  QTest::mouseClick(radio, Qt::LeftButton);
  EXPECT_TRUE(harness.changes.empty());
  QTest::mouseClick(harness.keyed<BrindlePress>("pick-class:wizard/feat-tough"), Qt::LeftButton);
  EXPECT_EQ(harness.changes.back(), Picks{"tough"});

  auto* body = tough->findChild<BrindleRichView*>();
  BrindlePress* content = nullptr;
  // Finds the part of the row that opens the body by its reported expanded state, which is what
  // assistive tools see too.
  for (BrindlePress* press : tough->findChildren<BrindlePress*>()) {
    if (press->semantics() && press->semantics()->expanded) content = press;
  }
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(content)->text(QAccessible::Name), "Tough, Constitution 13");
  content->setFocus();
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(content, &right);
  EXPECT_TRUE(right.isAccepted());
  EXPECT_TRUE(body->isVisible());
  EXPECT_FALSE(body->document()->toHtml().contains("<img"));  // other people's text names no picture we load
  // A fresh event, because the accepted flag belongs to the event. Qt offers an unaccepted key to
  // the parent widgets, so a row that has nothing to open must leave it unaccepted.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(content, &again);
  EXPECT_FALSE(again.isAccepted());  // nothing changed, so it is not handled
  testing_support::saveSnapshot(harness.kit.window(), "decision-picker-rows-open");
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(content, &left);
  EXPECT_TRUE(left.isAccepted());
  EXPECT_FALSE(body->isVisible());

  // The open state lives with the row across the owner's rebuilds.
  content->press();
  // The press reopened the body that the left arrow had closed. Storing then moves the pick from
  // alert to tough, and the row has to come through that change still open.
  harness.store();
  EXPECT_TRUE(tough->findChild<BrindleRichView*>()->isVisible());
}

TEST(DecisionPickerForms, ARepeatableOptionCountsItsTakesAndStopsWhenThePicksAreFull) {
  PickerHarness harness({.decision = featDecision(3, {"adept"})});
  auto* repeat = harness.keyed<NumberStepper>("repeat-class:wizard/feat-adept");
  ASSERT_NE(repeat, nullptr);
  EXPECT_EQ(repeat->accessibleName(), "Elemental Adept, taken 1 time");
  repeat->raiseButton()->press();
  // Each take is its own entry in the list, so an option taken twice appears twice and uses two of
  // the three picks.
  EXPECT_EQ(harness.changes.back(), (Picks{"adept", "adept"}));
  harness.store();
  EXPECT_EQ(harness.keyed<QLabel>("taken-class:wizard/feat-adept")->text(), "Taken twice.");
  repeat->raiseButton()->press();
  harness.store();
  EXPECT_EQ(harness.picker->countText(), "3 of 3");
  EXPECT_FALSE(repeat->raiseButton()->isEnabledPress());
  EXPECT_EQ(repeat->raiseButton()->toolTip(), "No picks left");
  EXPECT_EQ(repeat->accessibleName(), "Elemental Adept, taken 3 times");

  // Keeps the three stored takes and adds only a follow-up, so the changed label can come from
  // nothing else. With a follow-up named for cantrips, the label also says what to pick for each
  // take.
  DecisionPickerOptions withSpells = harness.picker->options();
  withSpells.followUps = {{"adept", rules::Decision{.key = "class:wizard/feat/adept/1", .name = "Adept: cantrips", .source = {}}}};
  harness.picker->rebuild(std::move(withSpells));
  EXPECT_EQ(harness.keyed<QLabel>("taken-class:wizard/feat-adept")->text(), "Taken 3 times: pick a cantrip for each.");
  testing_support::saveSnapshot(harness.kit.window(), "decision-picker-repeat");
}

TEST(DecisionPickerForms, OnePickOfNineIsASelectAndFewerAreChips) {
  int created = 0;
  PickerHarness select({.decision = pickerDecision(1, {"o4"}, plainOptions(9)), .onCreate = [&] { ++created; }});
  auto* menu = select.picker->findChild<BrindleSelect*>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->shownText(), "Option 4");
  testing_support::saveSnapshot(select.kit.window(), "decision-picker-select");
  // Its last item creates and picks nothing.
  menu->press();
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->menu().list() != nullptr; }, 2000));
  // The nine options fill positions 0 to 8, so position 9 is the create entry.
  menu->menu().list()->pickShown(9);
  ASSERT_TRUE(QTest::qWaitFor([&] { return created == 1; }, 2000));
  EXPECT_TRUE(select.changes.empty());
  // Both harnesses count in the same variable, so it is reset before the second one.
  created = 0;

  PickerHarness chips({.decision = pickerDecision(2, {"o1"}, plainOptions(8)), .onCreate = [&] { ++created; }});
  EXPECT_EQ(chips.picker->findChild<BrindleSelect*>(), nullptr);
  std::vector<BrindleChip*> shown;
  for (BrindleChip* chip : chips.picker->findChildren<BrindleChip*>()) shown.push_back(chip);
  // Eight options plus the create chip. The options come first and in order, so shown[1] is o1 and
  // shown[2] is o2.
  ASSERT_EQ(shown.size(), 9u);
  EXPECT_TRUE(shown[1]->isSelected());
  shown[2]->press();
  // A count of 2 leaves room for o2 beside o1, so nothing is dropped.
  EXPECT_EQ(chips.changes.back(), (Picks{"o1", "o2"}));
  chips.keyed<BrindleChip>("create-class:fighter/style")->press();
  EXPECT_EQ(created, 1);
  testing_support::saveSnapshot(chips.kit.window(), "decision-picker-chips");
}

TEST(DecisionPickerForms, WithoutOptionsItShowsTheHintOrOnlyTheCreateChip) {
  rules::Decision none = pickerDecision(1, {});
  PickerHarness bare({.decision = none});
  EXPECT_EQ(bare.keyed<QLabel>("empty-class:fighter/style")->text(), "Nothing to pick from yet.");
  // A decision's own short note takes the place of the general hint.
  none.shortNote = "Learn a spell first.";
  PickerHarness hinted({.decision = none});
  EXPECT_EQ(hinted.keyed<QLabel>("empty-class:fighter/style")->text(), "Learn a spell first.");
  PickerHarness create({.decision = none, .createLabel = QStringLiteral("Create a custom feat…"), .onCreate = [] {}});
  // With a create entry to offer, the hint is left out altogether, not merely hidden.
  EXPECT_EQ(create.keyed("empty-class:fighter/style"), nullptr);
  EXPECT_EQ(create.keyed<BrindleChip>("create-class:fighter/style")->label(), "Create a custom feat…");
}

TEST(DecisionPickers, MakeOnePickerPerDecisionOverTheSheet) {
  rules::Decision style = pickerDecision(1, {}, plainOptions(2));
  rules::Decision points = abilityPointsDecision();
  // Its key is the style decision's key followed by "/o1/", which makes it the follow-up of option
  // o1. It is only in the sheet and not in the list passed below, so it gets no picker of its own.
  rules::Decision followUp{.key = "class:fighter/style/o1/1", .name = "Spells: spells", .source = {}};
  const rules::CharacterSheet sheet(
      rules::CharacterSheet::Fields{.scores = {{rules::Ability::strength, 20}}, .decisions = {style, points, followUp}});
  std::vector<std::pair<std::string, Picks>> chosen;
  std::string created;
  const auto pickers = decisionPickers(
      {style, points}, sheet, [&](const std::string& key, Picks picks) { chosen.emplace_back(key, picks); },
      QStringLiteral("Create…"), [&](const rules::Decision& decision) { created = decision.key; });
  ASSERT_EQ(pickers.size(), 2u);
  EXPECT_EQ(pickers[0]->objectName(), "class:fighter/style");
  EXPECT_EQ(pickers[0]->options().followUps.count("o1"), 1u);
  EXPECT_EQ(pickers[1]->options().scores.at(rules::Ability::strength), 20);
  // Calls the callback directly to show that each picker's callback carries its own decision's
  // key, which the picker itself does not pass.
  pickers[0]->options().onChanged({"o0"});
  EXPECT_EQ(chosen, (std::vector<std::pair<std::string, Picks>>{{"class:fighter/style", {"o0"}}}));
  pickers[1]->options().onCreate();
  EXPECT_EQ(created, "feat:resilient/abilities");
  // The pickers were created without a parent here, so no other widget deletes them.
  for (DecisionPicker* picker : pickers) delete picker;
}

}  // namespace
}  // namespace app::characters
