/*
 * Checks the number-editing parts of the monster editor by driving their widgets and reading the
 * results back. A test builds a monster as JSON, puts a part on it through MonsterPartHarness,
 * types or presses by object name, then compares the JSON and the shown text. The rule running
 * through them is that a worked-out number follows its sources until a different number is typed
 * over it. Steps inside a test build on the ones before, so their order matters.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_part_test_support.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"

namespace app::content_editors {
namespace {

// Changes replace whole top-level keys and are not merged deeper. Passing abilities with just STR
// and DEX therefore leaves a monster without CON, INT, WIS and CHA. The defaults agree with each
// other: 2d6 averages 7, the hit points given.
base::Json numberMonster(base::Json changes) {
  base::Json data = {{"abilities", {{"STR", 10}, {"DEX", 14}, {"CON", 14}, {"INT", 10}, {"WIS", 12}, {"CHA", 10}}},
                     {"challengeRating", "1"},
                     {"hitDice", "2d6"},
                     {"hitPoints", 7}};
  for (const auto& [key, value] : changes.items()) data[key] = value;
  return data;
}

QString rowLine(MonsterPartHarness<MonsterSavesPart>& h, const QString& key) {
  return h.find<MonsterNumberRow>("monster-save-row-" + key)->line()->text();
}

// Both scores start on a limit, so one press further must leave them alone. CON is missing from
// this monster, which is why raising it later gives 11: an absent score counts as 10.
TEST(MonsterAbilitiesPart, KeepsScoresWithinOneToThirty) {
  MonsterPartHarness<MonsterAbilitiesPart> h(numberMonster({{"abilities", {{"STR", 30}, {"DEX", 1}}}}));
  EXPECT_EQ(h.text("monster-ability-STR"), "30");
  // Matches the tooltip or the accessible name, so the test holds whichever of the two carries the
  // words. The null result needs its cast because the lambda's return statements must agree on one
  // type.
  auto buttonWith = [&h](const QString& tooltip) {
    for (auto* button : h.part->findChildren<BrindleIconButton*>()) {
      if (button->toolTip() == tooltip || button->accessibleName() == tooltip) return button;
    }
    return static_cast<BrindleIconButton*>(nullptr);
  };
  ASSERT_NE(buttonWith("Raise Strength"), nullptr);
  buttonWith("Raise Strength")->press();
  buttonWith("Lower Dexterity")->press();
  EXPECT_EQ(h.data()["abilities"]["STR"], 30);
  EXPECT_EQ(h.data()["abilities"]["DEX"], 1);
  // One past each limit: both are refused outright, not clamped, or 0 would have left a 1 in the
  // data.
  for (const char* typed : {"31", "0"}) {
    h.paste("monster-ability-STR", typed);
    EXPECT_EQ(h.data()["abilities"]["STR"], 30) << typed;
  }
  h.type("monster-ability-STR", "8");
  EXPECT_EQ(h.data()["abilities"]["STR"], 8);
  EXPECT_EQ(h.text("monster-ability-STR"), "8");
  buttonWith("Raise Constitution")->press();
  EXPECT_EQ(h.data()["abilities"]["CON"], 11);
  const auto labels = h.part->findChildren<QLabel*>();
  // A score of 8 gives (8 - 10) / 2 = -1. The other scores now are DEX 1 (-5), CON 11 (0) and
  // absent ones read as 10 (0), so no other modifier could supply this label.
  EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "-1"; }))
      << "Strength 8's modifier";
}

TEST(MonsterAbilitiesPart, AScoreAnywhereElseMovesTheWorkedOutNumbersOnly) {
  // Challenge 5 brings proficiency +3. With Wisdom 12 (+1), Perception 4 is the worked-out number
  // and moves to 2 + 3 = 5 at Wisdom 14. Stealth 9 matches neither 2 + 3 nor 2 + 6 from Dexterity
  // 14, so it counts as typed over.
  MonsterPartHarness<MonsterAbilitiesPart> h(
      numberMonster({{"challengeRating", "5"}, {"skills", {{"PERCEPTION", 4}, {"STEALTH", 9}}}}));
  h.type("monster-ability-WIS", "14");
  EXPECT_EQ(h.data()["skills"]["PERCEPTION"], 5);
  EXPECT_EQ(h.data()["skills"]["STEALTH"], 9) << "typed over";
  // The update after a key must not rebuild the field being typed in, or the focus would be lost
  // midway.
  EXPECT_TRUE(h.find<MonsterIntField>("monster-ability-WIS")->lineEdit()->hasFocus());

  MonsterPartHarness<MonsterAbilitiesPart> wrong(numberMonster({{"abilities", 12}}));
  EXPECT_EQ(wrong.text("monster-ability-STR"), "10") << "an abilities number reads as absent";
  wrong.type("monster-ability-STR", "16");
  // The first edit replaces the malformed value with an object holding the edited score alone; the
  // tens shown for the other abilities are not written out.
  EXPECT_EQ(wrong.data()["abilities"], (base::Json{{"STR", 16}}));
}

TEST(MonsterSavesPart, APickedSaveIsWorkedOutUntilTypedOver) {
  MonsterPartHarness<MonsterSavesPart> h(numberMonster({}));
  EXPECT_EQ(h.find("monster-save-row-DEX"), nullptr);
  h.press("monster-save-DEX");
  // Dexterity 14 gives +2 and challenge 1 gives proficiency +2, hence 4.
  EXPECT_EQ(h.data()["savingThrows"]["DEX"], 4);
  EXPECT_TRUE(h.selected("monster-save-DEX"));
  EXPECT_EQ(h.text("monster-save-value-DEX"), "+4");
  EXPECT_EQ(rowLine(h, "DEX"), "Dex +2 · proficiency +2");

  h.type("monster-save-value-DEX", "6");
  EXPECT_EQ(h.data()["savingThrows"]["DEX"], 6);
  EXPECT_EQ(rowLine(h, "DEX"), "Typed over: worked out +4");
  auto* reset = h.find<MonsterNumberRow>("monster-save-row-DEX")->reset();
  EXPECT_TRUE(reset->isVisibleTo(h.part));
  EXPECT_EQ(h.text("monster-save-value-DEX"), "6") << "the field keeps what is typed";
  EXPECT_TRUE(h.find<MonsterIntField>("monster-save-value-DEX")->lineEdit()->hasFocus());

  // Reset writes the worked-out number back, drops the typed-over state and shows the sign again,
  // all on the existing row, since the same reset pointer is read afterwards.
  reset->press();
  EXPECT_EQ(h.data()["savingThrows"]["DEX"], 4);
  EXPECT_FALSE(reset->isVisibleTo(h.part));
  EXPECT_EQ(h.text("monster-save-value-DEX"), "+4");

  h.type("monster-save-value-DEX", "6");
  h.type("monster-save-value-DEX", "4");
  EXPECT_TRUE(h.draft.typedSaves().empty()) << "typing the worked-out number clears the mark";
  EXPECT_FALSE(reset->isVisibleTo(h.part));

  // Strength 10 adds nothing, so its save is the bare proficiency of 2. Pressing DEX a second time
  // deselects it, which removes both its key and its row.
  h.press("monster-save-STR");
  h.press("monster-save-DEX");
  EXPECT_EQ(h.data()["savingThrows"], (base::Json{{"STR", 2}}));
  EXPECT_EQ(h.find("monster-save-row-DEX"), nullptr);
  EXPECT_NE(h.find("monster-save-row-STR"), nullptr);
}

TEST(MonsterSkillsPart, ExpertiseDoublesTheProficiencyAndTheRowGoesWithTheSkill) {
  MonsterPartHarness<MonsterSkillsPart> h(numberMonster({{"challengeRating", "5"}}));
  h.press("monster-skill-PERCEPTION");
  EXPECT_EQ(h.data()["skills"]["PERCEPTION"], 4);
  // The row pointer is kept across the expertise press and the typing below, so those updates have
  // to change this row in place and not replace it.
  auto* row = h.find<MonsterNumberRow>("monster-skill-row-PERCEPTION");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->line()->text(), "Wis +1 · proficiency +3");
  EXPECT_FALSE(h.selected("monster-expertise-PERCEPTION"));

  h.press("monster-expertise-PERCEPTION");
  // Wisdom +1 with the proficiency of 3 counted twice: 1 + 6 = 7.
  EXPECT_EQ(h.data()["skills"]["PERCEPTION"], 7);
  EXPECT_TRUE(h.selected("monster-expertise-PERCEPTION"));
  EXPECT_EQ(row->line()->text(), "Wis +1 · proficiency +3 twice");

  h.type("monster-skill-value-PERCEPTION", "9");
  EXPECT_EQ(row->line()->text(), "Typed over: worked out +7");

  // Deselecting drops the skill even though its number was typed over, and the expertise control
  // goes with the row.
  h.press("monster-skill-PERCEPTION");
  EXPECT_FALSE(h.data()["skills"].contains("PERCEPTION"));
  EXPECT_EQ(h.find("monster-skill-row-PERCEPTION"), nullptr);
  EXPECT_EQ(h.find("monster-expertise-PERCEPTION"), nullptr);
}

TEST(MonsterSpeedPart, RebuildsTheSpeedsInMovementOrderAndHoverOutlivesTheFlySpeed) {
  // JUMP is not a movement the part keeps, so the first edit drops it. Comparing the dumped text
  // also checks the key order: WALK comes first although SWIM was there before it.
  MonsterPartHarness<MonsterSpeedPart> swim(numberMonster({{"speeds", {{"SWIM", 40}, {"JUMP", 5}}}}));
  EXPECT_EQ(swim.text("monster-speed-WALK"), "");
  swim.type("monster-speed-WALK", "30");
  EXPECT_EQ(swim.data()["speeds"].dump(), R"({"WALK":30,"SWIM":40})");

  MonsterPartHarness<MonsterSpeedPart> fly(numberMonster({{"speeds", {{"WALK", 30}, {"FLY", 60}}}, {"hover", true}}));
  EXPECT_TRUE(fly.shows("monster-hover"));
  EXPECT_TRUE(fly.find<BrindleToggleRow>("monster-hover")->value());
  // An emptied walk field is ignored, while an emptied fly field removes its key. Hover is merely
  // hidden then; its true stays in the data.
  fly.type("monster-speed-WALK", "");
  EXPECT_EQ(fly.changes, 0) << "clearing walk changes nothing";
  EXPECT_EQ(fly.data()["speeds"]["WALK"], 30);
  fly.type("monster-speed-FLY", "");
  EXPECT_EQ(fly.data()["speeds"].dump(), R"({"WALK":30})");
  EXPECT_FALSE(fly.shows("monster-hover"));
  EXPECT_EQ(fly.data()["hover"], true);

  // Two bare numbers make a JSON array, not an object, so this covers speeds of the wrong shape.
  MonsterPartHarness<MonsterSpeedPart> list(numberMonster({{"speeds", {30, 40}}}));
  EXPECT_EQ(list.text("monster-speed-WALK"), "") << "a speeds list reads as no speeds";
  list.type("monster-speed-CLIMB", "20");
  EXPECT_EQ(list.data()["speeds"].dump(), R"({"CLIMB":20})");
  EXPECT_FALSE(list.shows("monster-hover"));
}

TEST(MonsterHitPointsPart, TheDiceWorkTheHitPointsOutUnlessTypedOver) {
  MonsterPartHarness<MonsterHitPointsPart> h(numberMonster({}));
  // The switch is read from the written dice: 2d6 has no bonus, so it is off. Turning it on adds
  // the +2 once per die, giving 2d6+4 and an average of 7 + 4 = 11.
  auto* constitution = h.find<BrindleToggleRow>("monster-add-constitution");
  EXPECT_FALSE(constitution->value()) << "2d6 with Constitution 14 reads as Constitution not added";
  EXPECT_EQ(constitution->title(), "Add Constitution (+2)");
  // The row's controls stand on one bottom edge, whatever their captions.
  const auto bottom = [&](const char* key) {
    // Measured in window coordinates, because the two controls may sit in different parents.
    QWidget* control = h.find<QWidget>(key);
    return control->mapTo(control->window(), QPoint(0, control->height())).y();
  };
  EXPECT_EQ(bottom("monster-add-constitution"), bottom("monster-hitPoints"));
  EXPECT_EQ(h.data()["hitPoints"], 7);
  EXPECT_FALSE(h.shows("monster-hit-dice-as-written"));
  constitution->press();
  EXPECT_EQ(h.data()["hitDice"], "2d6+4");
  EXPECT_EQ(h.data()["hitPoints"], 11);
  EXPECT_EQ(h.find<MonsterHint>("monster-hit-points-hint")->text(), "The average of 2d6+4: what its tokens start with.");

  h.type("monster-hitPoints", "20");
  EXPECT_EQ(h.find<MonsterHint>("monster-hit-points-hint")->text(), "Typed over: the average of 2d6+4 is 11.");
  // Four dice take Constitution four times, so +8. The average would be 14 + 8 = 22, but the typed
  // 20 stays.
  h.type("monster-hit-dice-count", "4");
  EXPECT_EQ(h.data()["hitDice"], "4d6+8");
  EXPECT_EQ(h.data()["hitPoints"], 20) << "new dice leave typed-over hit points";
  for (const char* ignored : {"0", "-3"}) {
    h.type("monster-hit-dice-count", ignored);
    h.type("monster-hitPoints", ignored);
  }
  EXPECT_EQ(h.data()["hitDice"], "4d6+8");
  EXPECT_EQ(h.data()["hitPoints"], 20);

  // Dice that cannot be read leave the controls at 1 and d8, and the written text stays until a
  // control is used. The first pick replaces it with 1d10+2, so Constitution is added in this
  // case.
  MonsterPartHarness<MonsterHitPointsPart> note(numberMonster({{"hitDice", "see the swarm rules"}}));
  EXPECT_EQ(note.find<MonsterHint>("monster-hit-dice-as-written")->text(),
            "Hit dice as written: see the swarm rules. Set them below to work the hit points out.");
  EXPECT_EQ(note.text("monster-hit-dice-count"), "1");
  auto* die = note.find<BrindleSelect>("monster-hit-die");
  EXPECT_EQ(die->value(), 8);
  EXPECT_FALSE(note.shows("monster-hit-points-hint"));
  ASSERT_TRUE(note.pick("monster-hit-die", 10));
  EXPECT_EQ(note.data()["hitDice"], "1d10+2");
  EXPECT_FALSE(note.shows("monster-hit-dice-as-written"));
  note.snapshot("monster-hit-points-part");
}

TEST(MonsterInitiativePart, ATypedNumberPicksTheProficiencyItMatches) {
  // Dexterity 16 gives +3 and the default challenge 1 gives proficiency +2, so 3, 5 and 7 stand
  // for no, single and double proficiency.
  MonsterPartHarness<MonsterInitiativePart> h(numberMonster({{"abilities", {{"DEX", 16}}}, {"initiative", 3}}));
  auto hint = [&h] { return h.find<MonsterHint>("monster-initiative-hint")->text(); };
  EXPECT_EQ(hint(), "Dexterity +3.");
  struct Case {
    const char* typed;
    bool once, twice;
    const char* hint;
  };
  // 6 lies between the matches and so selects neither button. The case with 7 has to stay last,
  // since the presses after the loop start from double proficiency being selected.
  for (const Case& c : {Case{"6", false, false, "Typed over: Dexterity alone is +3."},
                        Case{"5", true, false, "Dexterity +3 and proficiency +2."},
                        Case{"7", false, true, "Dexterity +3 and proficiency +4."}}) {
    h.type("monster-initiative", c.typed);
    EXPECT_EQ(h.selected("monster-initiative-1"), c.once) << c.typed;
    EXPECT_EQ(h.selected("monster-initiative-2"), c.twice) << c.typed;
    EXPECT_EQ(hint(), c.hint) << c.typed;
    EXPECT_EQ(h.text("monster-initiative"), c.typed);
  }
  h.press("monster-initiative-2");
  EXPECT_EQ(h.data()["initiative"], 3) << "deselecting takes no proficiency";
  h.press("monster-initiative-1");
  EXPECT_EQ(h.data()["initiative"], 5);
}

TEST(MonsterNumberParts, SnapshotsOnAFullMonster) {
  MonsterPartHarness<MonsterAbilitiesPart> abilities(fullPartsMonster());
  abilities.snapshot("monster-abilities-part");
  MonsterPartHarness<MonsterSavesPart> saves(fullPartsMonster());
  EXPECT_TRUE(saves.find<MonsterNumberRow>("monster-save-row-CON")->reset()->isVisibleTo(saves.part));
  saves.snapshot("monster-saves-part");
  MonsterPartHarness<MonsterSkillsPart> skills(fullPartsMonster());
  EXPECT_TRUE(skills.selected("monster-expertise-PERCEPTION"));
  EXPECT_FALSE(skills.selected("monster-expertise-STEALTH")) << "typed over, not twice proficient";
  skills.snapshot("monster-skills-part");
  MonsterPartHarness<MonsterSpeedPart> speed(fullPartsMonster());
  EXPECT_TRUE(speed.shows("monster-hover"));
  speed.snapshot("monster-speed-part");
  // Unreadable dice on an otherwise full monster, so that the snapshot shows the hit points part
  // in its as-written state.
  base::Json written = fullPartsMonster();
  written["hitDice"] = "as the swarm";
  MonsterPartHarness<MonsterHitPointsPart> hitPoints(written);
  hitPoints.snapshot("monster-hit-points-as-written");
  MonsterPartHarness<MonsterInitiativePart> initiative(fullPartsMonster());
  initiative.snapshot("monster-initiative-part");
}

}  // namespace
}  // namespace app::content_editors
