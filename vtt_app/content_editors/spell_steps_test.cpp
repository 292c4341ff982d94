/*
 * Drives the spell pages through real widgets and checks the JSON they leave behind as well as
 * what they show. `SpellStepHost` stands in for the wizard: it owns the map, shows one page in a
 * test window and refreshes it whenever a step reports a change. A test builds a host from a
 * starting map, opens a step with one of the three `...On` helpers, then presses, types or picks
 * by object name. The object names are thus part of what is tested, and renaming one in a step
 * breaks the lookups here. The summary test needs no host, as it refreshes its widget directly.
 */
#include "vtt_app/content_editors/spell_steps.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/higher_levels.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/content_light_edit.h"

namespace app::content_editors {
namespace {

using base::Json;

// One spell step on a kit window page, refreshed after every change as the wizard does.
struct SpellStepHost {
  // The map is filled before a step is created, because the steps read it in their constructors.
  explicit SpellStepHost(Json start, QSize size = {760, 900}) : kit(size), data(std::move(start)) {}

  template <class Step>
  Step* show(Step* step) {
    // `find` searches below `page`, so it is set before anything else can look up a control. The
    // short wait lets pending events run before the test goes on.
    page = step;
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<characters::StepPage>(std::vector<QWidget*>{step})));
    QTest::qWait(10);
    return step;
  }
  template <class Widget = QWidget>
  Widget* find(const QString& key) {
    // Searches by object name and type together, so a control of another type counts as missing.
    // The expectation prints the key that was not found, but does not end the test by itself.
    auto* found = page->findChild<Widget*>(key);
    EXPECT_NE(found, nullptr) << key.toStdString();
    return found;
  }
  // Calls the control's own press, with no mouse position involved, so a test does not depend on
  // layout or scrolling.
  void press(const QString& key) { find<BrindlePress>(key)->press(); }
  // The object name sits on the field around the line edit, not on the line edit itself.
  QLineEdit* edit(const QString& key) { return find<SpellField>(key)->lineEdit(); }
  // Replaces the field's text key by key.
  void type(const QString& key, const QString& text) {
    // With all the text selected, the first key replaces it. An empty text needs the Backspace,
    // since clicking no keys would leave the old content. Every key is a change of its own: "300"
    // is stored as "3", "30" and "300".
    QLineEdit* line = edit(key);
    line->setFocus();
    line->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(line, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(line, text);
    }
  }
  // Picks the area's item at `index` through its menu.
  void pickArea(int index) {
    // Opening and closing are waited for, up to two seconds each, so the list exists before the
    // pick and is gone before the next check. Index 0 is None and 1 is Cone. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    auto* select = find<BrindleSelect>(QStringLiteral("area-shape"));
    select->press();
    ASSERT_TRUE(QTest::qWaitFor([select] { return select->menu().list() != nullptr; }, 2000));
    select->menu().list()->pickShown(index);
    ASSERT_TRUE(QTest::qWaitFor([select] { return select->menu().list() == nullptr; }, 2000));
  }
  // Visibility is asked relative to the page, so it tells whether the step hid the control or one
  // of its parents, whatever the state of the window.
  bool shows(const QString& key) { return find(key)->isVisibleTo(page); }
  bool selected(const QString& key) { return find<BrindleChip>(key)->isSelected(); }
  void snap(const char* name) {
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }

  KitTestWindow kit;
  Json data;
  rules::KeptLight kept;
  QString name;
  int changes = 0;
  QWidget* page = nullptr;
  std::function<void()> refreshPage;
  // The wizard's `touched`: count the change and rebuild the page in place.
  std::function<void()> touched() {
    // Looks up `refreshPage` when called, not when created. That lets a step be built with this
    // callback first and `refreshPage` be set to that step afterwards. It holds the host's
    // address, so the host must stay where it is.
    return [this] {
      ++changes;
      if (refreshPage) refreshPage();
    };
  }
};

// A typed name goes only to `host.name`: it counts as no change and triggers no refresh. Level and
// school go through `touched`. `refreshPage` is set before the page is shown and passes the
// current name, since the step does not keep it up to date.
SpellBasicsStep* basicsStepOn(SpellStepHost& host) {
  auto* step = new SpellBasicsStep({.name = host.name,
                                    .data = &host.data,
                                    .onName = [&host](const QString& typed) { host.name = typed; },
                                    .onChanged = host.touched()});
  host.refreshPage = [&host, step] { step->refresh(host.name); };
  return host.show(step);
}

// Also lends the host's kept light, so a light switched off in the step can be held outside the
// map.
SpellCastingStep* castingStepOn(SpellStepHost& host) {
  auto* step = new SpellCastingStep({.data = &host.data, .kept = &host.kept, .onChanged = host.touched()});
  host.refreshPage = [step] { step->refresh(); };
  return host.show(step);
}

// The same wiring for the grid of higher levels, which works on the "roll" part of the map.
HigherLevels* gridOn(SpellStepHost& host) {
  auto* grid = new HigherLevels({.data = &host.data, .onChanged = host.touched()});
  host.refreshPage = [grid] { grid->refresh(); };
  return host.show(grid);
}

// The starting map has a scaling step at 4 so that its removal can be seen. School chips are
// looked up by the JSON word, while label and tooltip are checked as shown to the user.
TEST(SpellBasicsStep, LevelsSchoolsAndTheCantripNote) {
  SpellStepHost host(Json::parse(R"({"level": 3, "school": "EVOCATION",
                                     "roll": {"damage": [{"expression": "8d6"}], "scaling": [{"at": 4}]}})"));
  host.name = QStringLiteral("Fireball");
  basicsStepOn(host);
  EXPECT_EQ(host.edit(QStringLiteral("spell-name"))->text(), "Fireball");
  EXPECT_EQ(host.find<BrindleSegmented>(QStringLiteral("spell-level"))->selected(), 3);
  EXPECT_FALSE(host.shows(QStringLiteral("cantrip-note")));
  EXPECT_TRUE(host.selected(QStringLiteral("school-EVOCATION")));
  EXPECT_EQ(host.find<BrindleChip>(QStringLiteral("school-NECROMANCY"))->toolTip(), "Necromancy: life and death");
  EXPECT_EQ(host.find<BrindleChip>(QStringLiteral("school-NECROMANCY"))->label(), "Necromancy");
  host.snap("spell-basics-3rd-level");

  // The level it has changes nothing; another removes the roll's steps.
  host.press(QStringLiteral("spell-level-3"));
  // Zero changes shows that the step returned before its callback, not merely that it stored the
  // same level again.
  EXPECT_EQ(host.changes, 0);
  EXPECT_TRUE(host.data["roll"].contains("scaling"));
  host.press(QStringLiteral("spell-level-0"));
  EXPECT_EQ(host.data["level"], 0);
  EXPECT_FALSE(host.data["roll"].contains("scaling"));
  EXPECT_TRUE(host.shows(QStringLiteral("cantrip-note")));
  // The press only stores the school; that Evocation is unselected afterwards proves the refresh
  // that followed.
  host.press(QStringLiteral("school-ILLUSION"));
  EXPECT_EQ(host.data["school"], "ILLUSION");
  EXPECT_TRUE(host.selected(QStringLiteral("school-ILLUSION")));
  EXPECT_FALSE(host.selected(QStringLiteral("school-EVOCATION")));
  host.snap("spell-basics-cantrip");

  // Typing keeps its text and caret through the rebuild after every key.
  host.type(QStringLiteral("spell-name"), QStringLiteral("Fire Bolt"));
  EXPECT_EQ(host.name, "Fire Bolt");
  QLineEdit* name = host.edit(QStringLiteral("spell-name"));
  // With the caret after "Fire", the key goes in at 4 and gives "Firex Bolt" with the caret at 5.
  // A caret sent to the end would show up as 10.
  name->setCursorPosition(4);
  QTest::keyClick(name, Qt::Key_X);
  EXPECT_EQ(host.name, "Firex Bolt");
  EXPECT_EQ(name->cursorPosition(), 5);
}

TEST(SpellBasicsStep, AStoredSchoolOutsideTheEightSelectsNone) {
  SpellStepHost host(Json::parse(R"({"school": "CHRONOMANCY"})"));
  basicsStepOn(host);
  for (const char* school : {"ABJURATION", "EVOCATION", "TRANSMUTATION"}) {
    EXPECT_FALSE(host.selected(QStringLiteral("school-") + QLatin1String(school)));
  }
  // The map has no level, and it is shown as 1 rather than as a cantrip.
  EXPECT_EQ(host.find<BrindleSegmented>(QStringLiteral("spell-level"))->selected(), 1);
}

// "1 action" is close to a preset but not equal to one, so it must land in the "other" field
// unchanged instead of being turned into Action.
TEST(SpellCastingStep, CastingTimePresetsOtherAndTheReactionTrigger) {
  SpellStepHost host(Json::parse(R"({"castingTime": "1 action", "range": "60 feet", "duration": "Instantaneous"})"));
  castingStepOn(host);
  EXPECT_TRUE(host.selected(QStringLiteral("castingTime-other")));
  EXPECT_FALSE(host.selected(QStringLiteral("castingTime-Action")));
  EXPECT_EQ(host.edit(QStringLiteral("castingTime-other-text"))->text(), "1 action");
  // The key uses the preset as stored, "Bonus Action", while the label has its own spelling.
  EXPECT_EQ(host.find<BrindleChip>(QStringLiteral("castingTime-Bonus Action"))->label(), "Bonus action");
  EXPECT_FALSE(host.shows(QStringLiteral("reaction-trigger")));

  host.press(QStringLiteral("castingTime-Action"));
  EXPECT_EQ(host.data["castingTime"], "Action");
  EXPECT_FALSE(host.shows(QStringLiteral("castingTime-other-text")));
  host.press(QStringLiteral("castingTime-Reaction"));
  EXPECT_EQ(host.data["castingTime"], "Reaction");
  EXPECT_TRUE(host.shows(QStringLiteral("reaction-trigger")));
  // The field takes only the words after "when"; the map receives the whole sentence, and the
  // field must read its own part back out of it.
  host.type(QStringLiteral("reaction-trigger"), QStringLiteral("you see a creature fall"));
  EXPECT_EQ(host.data["castingTime"], "Reaction, which you take when you see a creature fall");
  EXPECT_EQ(host.edit(QStringLiteral("reaction-trigger"))->text(), "you see a creature fall");
  host.snap("spell-casting-reaction-trigger");
  // Reaction chosen again keeps the trigger; an emptied trigger stores the bare reaction.
  host.press(QStringLiteral("castingTime-Reaction"));
  EXPECT_EQ(host.data["castingTime"], "Reaction, which you take when you see a creature fall");
  host.type(QStringLiteral("reaction-trigger"), {});
  EXPECT_EQ(host.data["castingTime"], "Reaction");

  // "Other" stores nothing until something is typed.
  const int before = host.changes;
  host.press(QStringLiteral("castingTime-other"));
  // No change also means no refresh, so the text field has to appear through the chip group
  // itself.
  EXPECT_EQ(host.changes, before);
  EXPECT_TRUE(host.shows(QStringLiteral("castingTime-other-text")));
  EXPECT_EQ(host.edit(QStringLiteral("castingTime-other-text"))->text(), "");
}

// Follows one range text through its kinds and its area, each step starting from what the one
// before left in the map.
TEST(SpellCastingStep, RangeKindsAndTheArea) {
  SpellStepHost host(Json::parse(R"({"castingTime": "Action", "range": "Self"})"));
  castingStepOn(host);
  EXPECT_TRUE(host.selected(QStringLiteral("range-self")));
  EXPECT_FALSE(host.shows(QStringLiteral("range-distance")));
  host.press(QStringLiteral("range-feet"));
  // "Self" has no distance, so the default of 60 is used.
  EXPECT_EQ(host.data["range"], "60 feet");
  EXPECT_EQ(host.edit(QStringLiteral("range-distance"))->text(), "60");
  host.type(QStringLiteral("range-distance"), {});
  // An emptied distance is stored as 30, not as the 60 a chip press would give. Typing 60
  // afterwards returns to a known value for the area checks.
  EXPECT_EQ(host.data["range"], "30 feet");
  host.type(QStringLiteral("range-distance"), QStringLiteral("60"));
  EXPECT_FALSE(host.shows(QStringLiteral("area-size")));

  host.pickArea(1);  // Cone
  // The first shape brings the default size of 15 with it, without touching the 60 feet.
  EXPECT_EQ(host.data["range"], "60 feet (15-foot Cone)");
  EXPECT_TRUE(host.shows(QStringLiteral("area-size")));
  EXPECT_EQ(host.find<QLabel>(QStringLiteral("area-note"))->text(), "Written as the SRD does: “60 feet (15-foot Cone)”.");
  host.type(QStringLiteral("area-size"), QStringLiteral("20"));
  EXPECT_EQ(host.data["range"], "60 feet (20-foot Cone)");
  host.snap("spell-casting-feet-cone");
  host.type(QStringLiteral("area-size"), {});
  // Emptying the size keeps the last number, in contrast to the distance above.
  EXPECT_EQ(host.data["range"], "60 feet (20-foot Cone)");
  host.pickArea(0);  // None
  EXPECT_EQ(host.data["range"], "60 feet");
  EXPECT_FALSE(host.shows(QStringLiteral("area-note")));
  // None has cleared the size, so the cone starts at 15 again and 20 has to be typed once more
  // before the change of kind.
  host.pickArea(1);
  host.type(QStringLiteral("area-size"), QStringLiteral("20"));

  host.press(QStringLiteral("range-touch"));
  EXPECT_EQ(host.data["range"], "Touch (20-foot Cone)");
  // Writing to the map directly bypasses the step's callback, so the page must be refreshed by
  // hand. It takes the area away before Other is pressed.
  host.data["range"] = "Touch";
  host.refreshPage();
  host.press(QStringLiteral("range-other"));
  EXPECT_EQ(host.data["range"], "");
  EXPECT_TRUE(host.selected(QStringLiteral("range-other")));
  host.type(QStringLiteral("range-text"), QStringLiteral("Sight"));
  EXPECT_EQ(host.data["range"], "Sight");
  EXPECT_EQ(host.edit(QStringLiteral("range-text"))->text(), "Sight");
}

// Starts from a text that has all three parts, so the parser fills description, cost and the box.
// `consumed` is held across the whole test, which works because the step updates its controls in
// place.
TEST(SpellCastingStep, MaterialPartsSurviveACostTypedWithoutGp) {
  SpellStepHost host(Json::parse(R"({"material": "a diamond worth 300 GP, which the spell consumes"})"));
  castingStepOn(host);
  EXPECT_TRUE(host.selected(QStringLiteral("component-M")));
  EXPECT_EQ(host.edit(QStringLiteral("material-what"))->text(), "a diamond");
  EXPECT_EQ(host.edit(QStringLiteral("material-cost"))->text(), "300 GP");
  auto* consumed = host.find<BrindleToggle>(QStringLiteral("material-consumed"));
  EXPECT_TRUE(consumed->value());
  EXPECT_TRUE(consumed->isEnabledPress());
  host.snap("spell-casting-material-cost");

  host.type(QStringLiteral("material-cost"), {});
  // Without a cost the clause about being consumed goes as well, and the box can no longer be
  // pressed.
  EXPECT_EQ(host.data["material"], "a diamond");
  EXPECT_FALSE(consumed->isEnabledPress());
  // Key by key, without " GP": every key stores the three parts as typed.
  host.type(QStringLiteral("material-cost"), QStringLiteral("300"));
  // "300" alone is not read back as a cost, so the description would become "a diamond worth 300"
  // if the step parsed its own text after each key.
  EXPECT_EQ(host.data["material"], "a diamond worth 300");
  EXPECT_EQ(host.edit(QStringLiteral("material-what"))->text(), "a diamond");
  host.type(QStringLiteral("material-cost"), QStringLiteral("300 GP"));
  // The box came back unticked with the new cost, so one press ticks it and restores the text of
  // the start.
  consumed->press();
  EXPECT_EQ(host.data["material"], "a diamond worth 300 GP, which the spell consumes");

  host.press(QStringLiteral("component-M"));
  EXPECT_FALSE(host.data.contains("material"));
  EXPECT_FALSE(host.shows(QStringLiteral("material-what")));
  host.press(QStringLiteral("component-M"));
  // Switching the component off and on begins an empty material; neither the diamond nor its cost
  // returns.
  EXPECT_EQ(host.data["material"], "");
  EXPECT_EQ(host.edit(QStringLiteral("material-cost"))->text(), "");
  host.press(QStringLiteral("component-V"));
  EXPECT_EQ(host.data["verbal"], true);
}

// The range holds twenty digits, more than a 64-bit integer can take, whose largest value has
// nineteen. It must stay as free text and not be cut or wrapped into a distance.
TEST(SpellCastingStep, DurationOtherConcentrationAndRitual) {
  SpellStepHost host(Json::parse(R"({"duration": "7 days", "range": "99999999999999999999 feet"})"));
  castingStepOn(host);
  EXPECT_TRUE(host.selected(QStringLiteral("duration-other")));
  EXPECT_EQ(host.edit(QStringLiteral("duration-other-text"))->text(), "7 days");
  EXPECT_TRUE(host.selected(QStringLiteral("range-other")));
  EXPECT_EQ(host.edit(QStringLiteral("range-text"))->text(), "99999999999999999999 feet");
  // Both keys are missing at first and read as off, so a single press stores true.
  host.find<BrindleToggleRow>(QStringLiteral("spell-concentration"))->press();
  host.find<BrindleToggleRow>(QStringLiteral("spell-ritual"))->press();
  EXPECT_EQ(host.data["concentration"], true);
  EXPECT_EQ(host.data["ritual"], true);
  EXPECT_EQ(host.find<BrindleToggleRow>(QStringLiteral("light-sheds"))->subtitle(),
            "On its caster's token, lit from the token");
  host.snap("spell-casting-other-duration");
  host.press(QStringLiteral("duration-1 hour"));
  EXPECT_EQ(host.data["duration"], "1 hour");
  // Choosing a preset replaces the typed duration and hides the field it came from.
  EXPECT_FALSE(host.shows(QStringLiteral("duration-other-text")));
}

// Cell keys are built as "scaling-", the damage part's index, then the level. Before any step
// exists the cells of higher levels show the base roll, so the second part reads "2d4 + 1" at 9,
// spaced for display only.
TEST(HigherLevels, TheGridOfALevelledSpellWithTwoParts) {
  SpellStepHost host(Json::parse(R"({"level": 3, "roll": {"damage": [{"expression": "8d6", "damageType": "FIRE"},
                                                                     {"expression": "2d4+1", "damageType": "WIND"}]}})"),
                     {760, 420});
  gridOn(host);
  EXPECT_EQ(host.edit(QStringLiteral("scaling-0-3"))->text(), "8d6");
  EXPECT_EQ(host.edit(QStringLiteral("scaling-1-9"))->text(), "2d4 + 1");
  EXPECT_EQ(host.edit(QStringLiteral("each-level-adds"))->text(), "1d6");
  EXPECT_FALSE(host.page->findChild<QWidget*>(QStringLiteral("cantrip-steps"))->isVisibleTo(host.page));
  QStringList labels;
  for (const QLabel* label : host.page->findChildren<QLabel*>()) labels << label->text();
  EXPECT_TRUE(labels.contains(QStringLiteral("Fire")));
  EXPECT_TRUE(labels.contains(QStringLiteral("WIND")));  // no type of the thirteen: its stored text
  EXPECT_TRUE(labels.contains(QStringLiteral("4th")));

  host.press(QStringLiteral("fill-levels"));
  // A level 3 spell has six levels above it, 4 to 9. At one die each the first part ends at 8 + 6
  // = 14d6, while the second, of another kind of die, is copied unchanged into each step.
  EXPECT_EQ(host.data["roll"]["scaling"].size(), 6u);
  EXPECT_EQ(host.edit(QStringLiteral("scaling-0-9"))->text(), "14d6");
  EXPECT_EQ(host.data["roll"]["scaling"][5]["damage"][1],
            Json::parse(R"({"expression": "2d4+1", "damageType": "WIND"})"));
  host.snap("spell-higher-levels-two-parts");

  // A cell edit rewrites only what changed; the cells are updated in place, never made again.
  QLineEdit* sixth = host.edit(QStringLiteral("scaling-0-6"));
  // The 4th level is already 9d6, so a 5th equal to it needs no step. The entry at index 1 is then
  // the one at 6, still 8 + 3 = 11d6. The held pointer checks that the cell at 6 is the same
  // widget as before.
  host.type(QStringLiteral("scaling-0-5"), QStringLiteral("9d6"));  // as the 4th: no step at 5
  EXPECT_EQ(host.edit(QStringLiteral("scaling-0-6")), sixth);
  EXPECT_EQ(host.edit(QStringLiteral("scaling-0-5"))->text(), "9d6");
  EXPECT_EQ(host.data["roll"]["scaling"][1]["at"], 6);
  EXPECT_EQ(host.data["roll"]["scaling"][1]["damage"][0]["expression"], "11d6");
}

// Covers rolls with a number of targets, where filling in raises the targets and leaves the dice
// out of the steps.
TEST(HigherLevels, ACantripWithTargetsAndAnInvalidFillIn) {
  SpellStepHost host(Json::parse(R"({"level": 0, "roll": {"damage": [{"expression": "1d10", "damageType": "FORCE"}],
                                                          "targets": 1}})"),
                     {760, 420});
  gridOn(host);
  EXPECT_TRUE(host.shows(QStringLiteral("cantrip-steps")));
  // With no steps stored, the cell at 5 shows the base of 1. The button then adds one target at 5,
  // 11 and 17, up to 4.
  EXPECT_EQ(host.edit(QStringLiteral("scaling-targets-5"))->text(), "1");
  host.press(QStringLiteral("cantrip-steps"));
  EXPECT_EQ(host.data["roll"]["scaling"],
            Json::parse(R"([{"at": 5, "targets": 2}, {"at": 11, "targets": 3}, {"at": 17, "targets": 4}])"));
  EXPECT_EQ(host.edit(QStringLiteral("scaling-targets-17"))->text(), "4");
  host.snap("spell-higher-levels-cantrip-targets");

  // A levelled spell with targets and no valid added dice grows only its targets.
  SpellStepHost levelled(Json::parse(R"({"level": 3, "roll": {"damage": [{"expression": "8d6"}], "targets": 3}})"));
  gridOn(levelled);
  // "1d" lacks its die size, so it adds no damage. The targets still grow by one a level, from 3
  // to 4 at the 4th and to 3 + 6 = 9 at the 9th, and the unfinished text stays in its field.
  levelled.type(QStringLiteral("each-level-adds"), QStringLiteral("1d"));
  levelled.press(QStringLiteral("fill-levels"));
  const Json& steps = levelled.data["roll"]["scaling"];
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[0], Json::parse(R"({"at": 4, "targets": 4})"));
  EXPECT_EQ(steps[5], Json::parse(R"({"at": 9, "targets": 9})"));
  EXPECT_EQ(levelled.edit(QStringLiteral("each-level-adds"))->text(), "1d");

  SpellStepHost none(Json::parse(R"({"level": 3, "roll": {"kind": "HEALING"}})"));
  gridOn(none);
  // A roll with neither damage nor targets has nothing to scale, so the grid hides itself. The
  // check is made against the window, because the page is the widget that is hidden.
  EXPECT_FALSE(none.page->isVisibleTo(none.kit.window().window()));
}

// The widget is given a size but never shown, so the labels are checked for visibility relative to
// the summary.
TEST(SpellSummary, TitleSchoolRollAndClasses) {
  SpellSummary summary;
  summary.resize(300, 200);
  summary.refresh(QStringLiteral("  "), Json::parse(R"({"level": 3, "school": "EVOCATION", "classes": ["wizard"],
                                                       "castingTime": "Action", "range": "60 feet",
                                                       "duration": "Instantaneous"})"),
                  nullptr);
  // Collects only the labels that are not hidden, so a line the summary leaves out is missing from
  // the list and not an empty entry.
  const auto texts = [&summary] {
    QStringList shown;
    for (const QLabel* label : summary.findChildren<QLabel*>()) {
      if (label->isVisibleTo(&summary)) shown << label->text();
    }
    return shown;
  };
  // A name of blanks alone counts as unnamed.
  EXPECT_EQ(texts(), (QStringList{"Unnamed spell", "Level 3 Evocation", "No roll", "wizard"}));
  summary.refresh(QStringLiteral("Fireball"), Json::parse(R"({"level": "three"})"), nullptr);
  // A level that is not a number, with no school beside it, must not fail: the title is all that
  // remains, and the roll line is hidden too.
  EXPECT_EQ(texts(), QStringList{"Fireball"});
}

}  // namespace
}  // namespace app::content_editors
