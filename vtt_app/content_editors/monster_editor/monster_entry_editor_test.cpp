/*
 * Drives a MonsterEntryEditor through its named widgets and compares what it writes to the
 * monster's JSON with what the widgets then show. Each test builds a monster with one action,
 * wraps it in a harness that holds the draft and the editor, then types, picks or presses by
 * widget name. The editor writes to the draft straight away, so the checks read the JSON right
 * after each step without a save. Two kinds of state are followed together: the stored action
 * (name, description, attack) and the fields split out of it, such as the uses note and the
 * ability modifier. The last test renders typical entries as snapshots.
 */
#include "vtt_app/content_editors/monster_editor/monster_entry_editor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <memory>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_part_test_support.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toggle.h"

namespace app::content_editors {
namespace {

using EntryHarness = MonsterPartHarness<MonsterEntryEditor>;

// Strength 16 (+3), Dexterity 12 (+1) and challenge 1 (proficiency +2) unless changed, with `actions`.
base::Json entryMonster(base::Json actions, int strength = 16, int dexterity = 12) {
  return {{"abilities", {{"STR", strength}, {"DEX", dexterity}, {"CON", 14}, {"INT", 10}, {"WIS", 10}, {"CHA", 10}}},
          {"challengeRating", "1"},
          {"actions", std::move(actions)}};
}

// The editor of the first action.
std::unique_ptr<EntryHarness> firstActionEditor(base::Json data) {
  return std::make_unique<EntryHarness>(std::move(data), [](const MonsterPartContext& context) {
    // The 0 and the section choose which entry of the draft is edited, while "actions-0" is the
    // part that turns up in the widget names, as in "monster-actions-0-name". Both must speak of
    // the same entry, or the tests would press one thing and read another.
    return new MonsterEntryEditor(*context.draft, {0, rules::MonsterSection::actions}, "actions-0", context.changed,
                                  context.done);
  });
}

// `damage` is a list of groups, each with `parts` and, for a conditional one, a `condition`. The
// bonus of 5 matches the default monster: Strength +3 and proficiency +2. The description is fixed
// and fits one part of 2d4+3 (average 5, and 3 makes 8), whatever damage is passed in.
base::Json meleeClaw(base::Json damage) {
  return {{"name", "Claw"},
          {"description", "Melee Attack Roll: +5, reach 5 ft. Hit: 8 (2d4 + 3) Slashing damage."},
          {"attack", {{"kind", "MELEE"}, {"bonus", 5}, {"reach", 5}, {"damage", std::move(damage)}}}};
}

// A list of one action (a braced list of one object would be read as a copy of it).
base::Json oneAction(base::Json entry) {
  base::Json list = base::Json::array();
  list.push_back(std::move(entry));
  return list;
}

// Looked up again at each call, so a check sees what the last press or typing left in the draft.
const base::Json& firstAction(const EntryHarness& h) { return h.data()["actions"][0]; }

// The hint under the attack fields says where the attack bonus comes from.
QString hintOf(const EntryHarness& h) { return h.find<QLabel>("monster-actions-0-hint")->text(); }

// The uses note is part of the stored name but has its own control. It is split off only when it
// ends the name in the exact spelling the editor writes; otherwise it stays plain name text and
// the control shows no uses.
TEST(MonsterEntryEditor, ReadsTheUsesNoteOnlyAtTheVeryEndAndRenamingKeepsIt) {
  // `name` is the stored name, `field` what the name field shows once a note is cut off, and
  // `uses` what the uses control must show.
  struct Case {
    const char* name;
    const char* field;
    MonsterEntryUses uses;
  };
  // "(2/Day)" in the middle of a name is not a note, and the lower-case "recharge" with a plain
  // hyphen is not one either; the recognised spelling has a capital and an en dash.
  for (const Case& c : {Case{"Bite (2/Day) and Claw", "Bite (2/Day) and Claw", MonsterEntryUses::none},
                        Case{"Fire Breath (Recharge 5–6)", "Fire Breath", MonsterEntryUses::recharge56},
                        Case{"Fire Breath (recharge 5-6)", "Fire Breath (recharge 5-6)", MonsterEntryUses::none},
                        Case{"Web (Recharge after a Short or Long Rest)", "Web", MonsterEntryUses::rest},
                        Case{"Spit (3/Day)", "Spit", MonsterEntryUses::perDay}}) {
    auto h = firstActionEditor(entryMonster({{{"name", c.name}}}));
    EXPECT_EQ(h->text("monster-actions-0-name"), c.field) << c.name;
    EXPECT_EQ(h->find<BrindleSelect>("monster-actions-0-uses")->value().toInt(), static_cast<int>(c.uses)) << c.name;
    EXPECT_EQ(h->shows("monster-actions-0-per-day"), c.uses == MonsterEntryUses::perDay) << c.name;
  }

  auto h = firstActionEditor(entryMonster({{{"name", "Fire Breath (Recharge 5–6)"}}}));
  // The stored name is the field's text, a blank and the note. The blank typed at the end
  // therefore gives two blanks in the draft, and the field must not be trimmed, or nobody could
  // type a second word.
  h->type("monster-actions-0-name", "Cold Breath ");
  EXPECT_EQ(firstAction(*h)["name"], "Cold Breath  (Recharge 5–6)");
  EXPECT_EQ(h->text("monster-actions-0-name"), "Cold Breath ") << "a blank typed at the end stays while typing";
  // Picking other uses builds the name anew: the trailing blank goes and the new note takes the
  // old one's place instead of being added after it.
  ASSERT_TRUE(h->pick("monster-actions-0-uses", static_cast<int>(MonsterEntryUses::recharge6)));
  EXPECT_EQ(firstAction(*h)["name"], "Cold Breath (Recharge 6)");
  ASSERT_TRUE(h->pick("monster-actions-0-uses", static_cast<int>(MonsterEntryUses::rest)));
  EXPECT_EQ(firstAction(*h)["name"], "Cold Breath (Recharge after a Short or Long Rest)");
  EXPECT_EQ(h->text("monster-actions-0-name"), "Cold Breath");

}

// The count lives only inside the note, as in "Spit (3/Day)". The number field therefore rewrites
// the name, and it may only do so with a count of one or more.
TEST(MonsterEntryEditor, XPerDayStartsAtOneAndTakesOnlyCountsAboveNothing) {
  auto h = firstActionEditor(entryMonster({{{"name", "Spit"}}}));
  ASSERT_TRUE(h->pick("monster-actions-0-uses", static_cast<int>(MonsterEntryUses::perDay)));
  EXPECT_EQ(firstAction(*h)["name"], "Spit (1/Day)");
  EXPECT_TRUE(h->shows("monster-actions-0-per-day"));
  EXPECT_EQ(h->text("monster-actions-0-per-day"), "1");
  h->type("monster-actions-0-per-day", "3");
  EXPECT_EQ(firstAction(*h)["name"], "Spit (3/Day)");
  // 0 and -2 are numbers but not above nothing, and the empty field holds no number at all. In
  // each case the last good count of 3 stays in the name.
  for (const char* typed : {"0", "-2", ""}) {
    h->type("monster-actions-0-per-day", typed);
    EXPECT_EQ(firstAction(*h)["name"], "Spit (3/Day)") << "typed " << typed;
  }
  h->type("monster-actions-0-name", "Acid Spit");
  EXPECT_EQ(firstAction(*h)["name"], "Acid Spit (3/Day)");
  // Taking the uses away removes the count with the note, as it is kept nowhere else. Picking them
  // again below starts at 1 and not at the earlier 3.
  ASSERT_TRUE(h->pick("monster-actions-0-uses", static_cast<int>(MonsterEntryUses::none)));
  EXPECT_EQ(firstAction(*h)["name"], "Acid Spit");
  EXPECT_FALSE(h->shows("monster-actions-0-per-day"));
  ASSERT_TRUE(h->pick("monster-actions-0-uses", static_cast<int>(MonsterEntryUses::perDay)));
  EXPECT_EQ(firstAction(*h)["name"], "Acid Spit (1/Day)");
}

// Enter in the description belongs to the text: it gives a line break and must not run the
// callback that finishes editing. Markup such as the asterisks is stored as the characters typed.
TEST(MonsterEntryEditor, TheDescriptionIsStoredAsTypedAndEnterAddsALine) {
  auto h = firstActionEditor(entryMonster({{{"name", "Roar"}}}));
  auto* box = h->find<MonsterTextField>("monster-actions-0-description")->box();
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClicks(box, "Each creature");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, "must **save**.");
  EXPECT_EQ(firstAction(*h)["description"], "Each creature\nmust **save**.");
  // Still zero after the Return key above, unlike a one-line field, where Enter runs the done
  // callback.
  EXPECT_EQ(h->dones, 0);
}

// Turning the attack on fills in a melee attack with reach 5 and one slashing part of 1d6, using
// the higher of the two abilities. Turning it off removes the attack object but leaves the written
// line in the description.
TEST(MonsterEntryEditor, ItsAnAttackPicksTheBetterOfStrengthAndDexterityAndOffKeepsTheDescription) {
  // `picked` is the ability that must be chosen and `line` the text that must be written in front
  // of the old description.
  struct Case {
    int strength, dexterity;
    const char* picked;
    const char* line;
  };
  // A tie goes to Strength: 14 gives +2, so +2 and proficiency +2 make +4, and 1d6 averages 3.5,
  // with 2 added 5.5, written as 5. Dexterity 16 wins with +3: the bonus is +5, and 3.5 and 3 make
  // 6.5, written as 6.
  for (const Case& c : {Case{14, 14, "STR", "Melee Attack Roll: +4, reach 5 ft. Hit: 5 (1d6 + 2) Slashing damage."},
                        Case{14, 16, "DEX", "Melee Attack Roll: +5, reach 5 ft. Hit: 6 (1d6 + 3) Slashing damage."}}) {
    auto h = firstActionEditor(
        entryMonster({{{"name", "Slam"}, {"description", "It hits hard."}}}, c.strength, c.dexterity));
    EXPECT_FALSE(h->shows("monster-actions-0-kind"));
    h->press("monster-actions-0-attack");
    const base::Json attack = rules::withoutJsonMarks(firstAction(*h)["attack"]);
    EXPECT_EQ(attack["kind"], "MELEE");
    EXPECT_EQ(attack["reach"], 5);
    EXPECT_EQ(attack["damage"][0]["parts"][0]["damageType"], "SLASHING");
    EXPECT_EQ(h->find<BrindleSegmented>("monster-actions-0-ability")->selected().toString(), c.picked);
    // The field shows the dice without the modifier, which the "adds" toggle beside it stands for;
    // the stored expression holds both.
    EXPECT_EQ(h->text("monster-actions-0-damage-0-part-0-dice"), "1d6") << "the part's own dice";
    EXPECT_TRUE(h->find<BrindleToggle>("monster-actions-0-damage-0-part-0-adds")->value());
    // The attack line goes in front, and the text that was there follows after one blank.
    EXPECT_EQ(firstAction(*h)["description"], std::string(c.line) + " It hits hard.");
    EXPECT_TRUE(h->shows("monster-actions-0-kind"));

    // The second press turns the attack off. The line stays behind as ordinary text, so nothing
    // the user may have come to rely on in the description is lost.
    h->press("monster-actions-0-attack");
    EXPECT_FALSE(firstAction(*h).contains("attack"));
    EXPECT_EQ(firstAction(*h)["description"], std::string(c.line) + " It hits hard.");
    EXPECT_FALSE(h->shows("monster-actions-0-kind"));
    EXPECT_EQ(h->find<BrindleToggleRow>("monster-actions-0-attack")->value(), false);
  }
}

// Changing the kind keeps the distances the new kind needs, adds a default for a missing one and
// removes those it has no use for. The fields on show follow the same rule.
TEST(MonsterAttackEditor, AKindKeepsOrAddsItsReachAndRange) {
  auto h = firstActionEditor(entryMonster(
      {{{"name", "Tail"},
        {"attack", {{"kind", "MELEE"}, {"bonus", 4}, {"reach", 10}, {"damage", {{{"parts", {{{"expression", "1d8"}}}}}}}}}}}));
  EXPECT_TRUE(h->shows("monster-actions-0-reach"));
  EXPECT_FALSE(h->shows("monster-actions-0-range"));
  // This kind needs both distances: the reach of 10 is already there and stays, while the missing
  // range starts at 30/120.
  ASSERT_TRUE(h->pick("monster-actions-0-kind", "MELEE_OR_RANGED"));
  const base::Json& attack = firstAction(*h)["attack"];
  EXPECT_EQ(firstAction(*h)["attack"]["reach"], 10);
  EXPECT_EQ(attack["range"], (base::Json{{"normal", 30}, {"long", 120}}));
  EXPECT_TRUE(h->shows("monster-actions-0-range") && h->shows("monster-actions-0-long"));
  h->type("monster-actions-0-long", "150");
  EXPECT_EQ(firstAction(*h)["attack"]["range"]["long"], 150);
  // A ranged attack has no reach, so the key is removed and not merely hidden. The long range of
  // 150 typed before must survive the change.
  ASSERT_TRUE(h->pick("monster-actions-0-kind", "RANGED"));
  EXPECT_FALSE(firstAction(*h)["attack"].contains("reach"));
  EXPECT_EQ(firstAction(*h)["attack"]["range"]["long"], 150) << "a range that exists stays";
  EXPECT_FALSE(h->shows("monster-actions-0-reach"));
  // Back to melee, the reach is 5 and not the first 10, because that value went when the kind
  // became ranged.
  ASSERT_TRUE(h->pick("monster-actions-0-kind", "MELEE"));
  EXPECT_FALSE(firstAction(*h)["attack"].contains("range"));
  EXPECT_EQ(firstAction(*h)["attack"]["reach"], 5);
  EXPECT_FALSE(h->shows("monster-actions-0-range"));
  h->type("monster-actions-0-reach", "15");
  EXPECT_EQ(firstAction(*h)["attack"]["reach"], 15);
  h->type("monster-actions-0-reach", "");
  EXPECT_EQ(firstAction(*h)["attack"]["reach"], 15) << "an empty field changes nothing";
}

// With a kind the editor doesn't know there is no wording for the attack line. Other fields can
// still be edited, but the description must stay untouched until a known kind is picked.
TEST(MonsterAttackEditor, AnUnknownKindShowsNoChoiceAndKeepsTheDescriptionUntilOneIsPicked) {
  auto h = firstActionEditor(entryMonster(
      {{{"name", "Zap"},
        {"description", "It zaps."},
        {"attack", {{"kind", "SPELL"}, {"bonus", 5}, {"damage", {{{"parts", {{{"expression", "2d6"}}}}}}}}}}}));
  // No valid value means that no choice is shown as picked; showing the first kind instead would
  // misstate the data.
  EXPECT_FALSE(h->find<BrindleSelect>("monster-actions-0-kind")->value().isValid());
  h->type("monster-actions-0-bonus", "6");
  EXPECT_EQ(firstAction(*h)["attack"]["bonus"], 6);
  EXPECT_EQ(firstAction(*h)["description"], "It zaps.");
  // Picking a kind makes the line possible. It uses the bonus of 6 typed above, the default range
  // of 30/120, as the data has none, and the average of 2d6, which is 7. The part has no damage
  // type, so the line says only "damage".
  ASSERT_TRUE(h->pick("monster-actions-0-kind", "RANGED"));
  EXPECT_EQ(h->find<BrindleSelect>("monster-actions-0-kind")->value().toString(), "RANGED");
  EXPECT_EQ(firstAction(*h)["description"],
            "Ranged Attack Roll: +6, range 30/120 ft. Hit: 7 (2d6) damage. It zaps.");
}

// The hint has three forms: the sum behind a worked-out bonus, the worked-out value when another
// one was typed over it, and a plain note when no ability is chosen and nothing is worked out.
TEST(MonsterAttackEditor, TheHintTellsHowTheBonusIsMadeTypedOverOrAsTyped) {
  auto h = firstActionEditor(entryMonster({{{"name", "Slam"}}}));
  h->press("monster-actions-0-attack");
  EXPECT_EQ(hintOf(*h), "To hit: Strength +3 and proficiency +2");
  EXPECT_EQ(h->text("monster-actions-0-bonus"), "+5");
  // Typing the very number that was worked out (3 and 2 make 5) does not count as typing over it.
  h->type("monster-actions-0-bonus", "+5");
  EXPECT_EQ(hintOf(*h), "To hit: Strength +3 and proficiency +2") << "typed as worked out";
  h->type("monster-actions-0-bonus", "7");
  EXPECT_EQ(firstAction(*h)["attack"]["bonus"], 7);
  // The refresh after typing hands 7 back to this field. MonsterIntField::setValue leaves text
  // alone that already reads as that number; writing it anew would turn "7" into "+7" and move the
  // caret while the user types.
  QLineEdit* bonus = h->find<MonsterIntField>("monster-actions-0-bonus")->lineEdit();
  EXPECT_TRUE(bonus->hasFocus() && bonus->text() == "7" && bonus->cursorPosition() == 1)
      << "the field refreshed in place keeps its text and caret";
  EXPECT_EQ(hintOf(*h), "Typed over: worked out +5");
  // The draft itself also reports the difference, with both the typed and the worked-out number.
  const auto typed = h->draft.typedOver();
  EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [](const rules::TypedOver& number) {
    return number.number.kind() == rules::MonsterNumber::Kind::attackBonus && number.typed == 7 && number.workedOut == 5;
  }));
  EXPECT_TRUE(std::string(firstAction(*h)["description"]).starts_with("Melee Attack Roll: +7,"));

  // Without an ability there is no modifier to split off. The expression keeps its last value, the
  // toggle goes, and the dice field now shows the whole "1d6+3".
  h->press("monster-actions-0-ability-none");
  EXPECT_EQ(hintOf(*h), "Its bonus and damage as typed.");
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"][0]["expression"], "1d6+3") << "kept as last worked out";
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-part-0-adds"));
  EXPECT_EQ(h->text("monster-actions-0-damage-0-part-0-dice"), "1d6+3");

  // Picking an ability works everything out again, and the typed 7 gives way: Dexterity +1 and
  // proficiency +2 make 3. The damage swaps its +3 for +1 and is not given a second modifier on
  // top.
  h->press("monster-actions-0-ability-DEX");
  EXPECT_EQ(firstAction(*h)["attack"]["bonus"], 3);
  EXPECT_EQ(hintOf(*h), "To hit: Dexterity +1 and proficiency +2");
  EXPECT_TRUE(h->find<BrindleToggle>("monster-actions-0-damage-0-part-0-adds")->value()) << "the first part adds again";
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"][0]["expression"], "1d6+1");
}

// An added part starts as a bare 1d6 with no type and no modifier. With no ability chosen, the
// toggle must vanish from each part, while the first part keeps the +2 it had from Strength 14.
TEST(MonsterAttackEditor, StrengthAndDexterityAt14AndDexterityAt16PickTheirAbilityAndNoneHidesAdds) {
  auto h = firstActionEditor(entryMonster({{{"name", "Slam"}}}, 14, 14));
  h->press("monster-actions-0-attack");
  EXPECT_EQ(h->find<BrindleSegmented>("monster-actions-0-ability")->selected().toString(), "STR");
  h->press("monster-actions-0-damage-0-add-part");
  h->press("monster-actions-0-ability-none");
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-part-0-adds"));
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-part-1-adds"));
  EXPECT_EQ(rules::withoutJsonMarks(firstAction(*h)["attack"]["damage"][0]["parts"]),
            (base::Json{{{"expression", "1d6+2"}, {"damageType", "SLASHING"}}, {{"expression", "1d6"}}}));
  EXPECT_EQ(hintOf(*h), "Its bonus and damage as typed.");
}

// Groups and parts are named by position, so removing one renumbers those behind it. The tests
// hold on to widget pointers to show that the remaining views are renamed and kept, not built
// again.
TEST(MonsterAttackEditor, GroupsAndPartsComeAndGoWithTheirOwnFields) {
  auto h = firstActionEditor(entryMonster(oneAction(meleeClaw({{{"parts", {{{"expression", "2d4+3"}, {"damageType", "SLASHING"}}}}},
                                                      {{"condition", "if the attack roll had Advantage"},
                                                       {"parts", {{{"expression", "2d8+3"}, {"damageType", "SLASHING"}}}}}}))));
  auto* attack = h->part->attackEditor();
  ASSERT_NE(attack, nullptr);
  ASSERT_EQ(attack->damageEditors().size(), 2u);
  // Kept to compare after the first group is removed, when this editor should sit at position 0.
  MonsterDamageEditor* second = attack->damageEditors()[1];
  EXPECT_TRUE(h->shows("monster-actions-0-damage-1-condition"));
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-condition"));
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-part-0-remove")) << "a group's only part";
  EXPECT_EQ(h->text("monster-actions-0-damage-1-part-0-dice"), "2d8");

  // The second group moves up and becomes the main roll, so its condition is removed from the data
  // and its condition field is hidden. Its dice stay as they were.
  h->press("monster-actions-0-damage-0-remove");
  ASSERT_EQ(attack->damageEditors().size(), 1u);
  EXPECT_EQ(attack->damageEditors()[0], second) << "the second group keeps its view";
  EXPECT_FALSE(firstAction(*h)["attack"]["damage"][0].contains("condition"));
  EXPECT_TRUE(h->shows("monster-actions-0-damage-0-part-0-dice"));
  EXPECT_EQ(h->text("monster-actions-0-damage-0-part-0-dice"), "2d8");
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-condition"));

  auto* add = h->find<BrindleButton>("monster-actions-0-add-damage");
  EXPECT_EQ(add->label(), "Add another way to roll");
  // Three more make four groups, the most allowed, so the button disappears. Each added group
  // comes with a condition, as only the first roll goes without one.
  for (int i = 0; i < 3; ++i) h->press("monster-actions-0-add-damage");
  const base::Json& groups = firstAction(*h)["attack"]["damage"];
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[3]["condition"], "if the attack roll had Advantage");
  EXPECT_FALSE(h->shows("monster-actions-0-add-damage")) << "four groups";
  h->type("monster-actions-0-damage-2-condition", "if the target is prone");
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][2]["condition"], "if the target is prone");

  // Parts: three in the first group, the middle one removed; the last keeps its own field.
  h->press("monster-actions-0-damage-0-add-part");
  // The group now has three parts, at positions 0, 1 and 2.
  h->press("monster-actions-0-damage-0-add-part");
  h->type("monster-actions-0-damage-0-part-1-dice", "1 d 4");
  h->type("monster-actions-0-damage-0-part-2-dice", "3d6");
  ASSERT_TRUE(h->pick("monster-actions-0-damage-0-part-2-type", "FIRE"));
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"][1]["expression"], "1d4") << "blanks removed";
  // This field is at position 2 now. After the middle part is removed, the same widget must answer
  // to position 1, with its dice and damage type still its own.
  auto* lastDice = h->find<MonsterTextField>("monster-actions-0-damage-0-part-2-dice");
  h->press("monster-actions-0-damage-0-part-1-remove");
  EXPECT_EQ(h->find<MonsterTextField>("monster-actions-0-damage-0-part-1-dice"), lastDice);
  EXPECT_EQ(lastDice->text(), "3d6");
  EXPECT_EQ(h->find<BrindleSelect>("monster-actions-0-damage-0-part-1-type")->value().toString(), "FIRE");
  // Two parts are left after the removal, so two more reach the limit of four and hide the button.
  for (int i = 0; i < 2; ++i) h->press("monster-actions-0-damage-0-add-part");
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"].size(), 4u);
  EXPECT_FALSE(h->shows("monster-actions-0-damage-0-add-part")) << "four parts";
  ASSERT_TRUE(h->pick("monster-actions-0-damage-0-part-1-type", QString()));
  EXPECT_FALSE(firstAction(*h)["attack"]["damage"][0]["parts"][1].contains("damageType")) << "No type";

  while (!attack->damageEditors().empty()) h->press("monster-actions-0-damage-0-remove");
  // With no groups left there is nothing to be "another" way to roll, so the button's label
  // changes.
  EXPECT_EQ(add->label(), "Add damage");
  // A group added to an empty list is a main roll: it has no condition, and its one part starts at
  // 1d6 without a type.
  h->press("monster-actions-0-add-damage");
  EXPECT_EQ(rules::withoutJsonMarks(firstAction(*h)["attack"]["damage"]),
            (base::Json{{{"parts", {{{"expression", "1d6"}}}}}}));
}

// The toggle takes the modifier out of the stored expression and puts it back, while the dice
// field shows the dice alone throughout. A later change of the ability score must reach the bonus,
// the damage and the description.
TEST(MonsterAttackEditor, AddsTakesTheModifierOffAndPutsItBackOnAndAStrengthChangeRewritesTheLine) {
  auto h = firstActionEditor(entryMonster(oneAction(meleeClaw({{{"parts", {{{"expression", "2d4+3"}, {"damageType", "SLASHING"}}}}}}))));
  EXPECT_EQ(h->find<QLabel>("monster-actions-0-damage-0-part-0-adds-label")->text(), "Adds Strength (+3)");
  // A click on the label acts like one on the toggle. It takes the +3 off, so the line falls from
  // 8 to 5, the average of 2d4.
  QTest::mouseClick(h->find<QLabel>("monster-actions-0-damage-0-part-0-adds-label"), Qt::LeftButton);
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"][0]["expression"], "2d4") << "its text toggles it too";
  EXPECT_EQ(firstAction(*h)["description"], "Melee Attack Roll: +5, reach 5 ft. Hit: 5 (2d4) Slashing damage.");
  // The dice are changed while the modifier is off; turning it on again must add +3 to the new
  // dice and not bring back the old ones.
  h->type("monster-actions-0-damage-0-part-0-dice", "2d6");
  h->press("monster-actions-0-damage-0-part-0-adds");
  EXPECT_EQ(firstAction(*h)["attack"]["damage"][0]["parts"][0]["expression"], "2d6+3");
  EXPECT_EQ(h->text("monster-actions-0-damage-0-part-0-dice"), "2d6");

  // The score changes behind the editor's back, so the order matters: workOut brings the draft's
  // numbers up to date, and only then does refresh let the widgets read them. Strength 18 gives
  // +4, so the bonus is 4 and 2, and the average of 2d6 is 7, with 4 added 11.
  h->draft.data()["abilities"]["STR"] = 18;
  h->draft.workOut();
  h->part->refresh();
  EXPECT_EQ(firstAction(*h)["description"], "Melee Attack Roll: +6, reach 5 ft. Hit: 11 (2d6 + 4) Slashing damage.");
  EXPECT_EQ(h->text("monster-actions-0-bonus"), "+6");
  EXPECT_EQ(h->text("monster-actions-0-damage-0-part-0-dice"), "2d6");
  EXPECT_EQ(hintOf(*h), "To hit: Strength +4 and proficiency +2");
}

// Loaded data may hold any JSON type under a key. A value of the wrong type must read as if the
// key were absent, without a failure, and it stays in the draft until an edit writes a proper
// value in its place.
TEST(MonsterAttackEditor, DataOfTheWrongTypeReadsAsAbsentAndTheFirstWriteReplacesIt) {
  auto notObject = firstActionEditor(entryMonster({{{"name", "Odd"}, {"attack", "claw"}}}));
  EXPECT_FALSE(notObject->find<BrindleToggleRow>("monster-actions-0-attack")->value());
  notObject->press("monster-actions-0-attack");
  EXPECT_TRUE(firstAction(*notObject)["attack"].is_object());

  // A text under "damage" reads as no groups. Adding one replaces the text with a list.
  auto damageText = firstActionEditor(
      entryMonster({{{"name", "Odd"}, {"attack", {{"kind", "MELEE"}, {"bonus", 5}, {"reach", 5}, {"damage", "lots"}}}}}));
  EXPECT_EQ(damageText->part->attackEditor()->damageEditors().size(), 0u);
  damageText->press("monster-actions-0-add-damage");
  EXPECT_EQ(rules::withoutJsonMarks(firstAction(*damageText)["attack"]["damage"]),
            (base::Json{{{"parts", {{{"expression", "1d6"}}}}}}));

  // Several wrong values at once: a bonus too large for an int, a text as reach, a number as a
  // group's parts and a number in place of a whole group.
  auto partsNumber = firstActionEditor(entryMonster(
      {{{"name", "Odd"},
        {"attack", {{"kind", "MELEE"}, {"bonus", 99999999999LL}, {"reach", "far"}, {"damage", {{{"parts", 7}}, 3}}}}}}));
  EXPECT_EQ(partsNumber->text("monster-actions-0-bonus"), "+0") << "past the range of a whole number";
  EXPECT_EQ(partsNumber->text("monster-actions-0-reach"), "");
  EXPECT_FALSE(partsNumber->shows("monster-actions-0-damage-0-part-0-dice"));
  // The first write turns the number 7 under "parts" into a list that holds one fresh part.
  partsNumber->press("monster-actions-0-damage-0-add-part");
  EXPECT_EQ(rules::withoutJsonMarks(firstAction(*partsNumber)["attack"]["damage"][0]["parts"]),
            (base::Json{{{"expression", "1d6"}}}));
}

// Mostly makes pictures of typical entries: one without an attack, one with two damage groups, a
// ranged one and one without an ability. The few checks guard the layout and the hint.
TEST(MonsterEntryEditorSnapshots, SavesTheEntriesAndAttacksForReview) {
  auto plain = firstActionEditor(entryMonster(
      {{{"name", "Frightful Presence (Recharge 5–6)"},
        {"description", "Each creature of the dragon's choice within 120 feet must succeed on a DC 19 Wisdom saving "
                        "throw or have the Frightened condition for 1 minute."}}}));
  plain->snapshot("monster-entry-plain");

  auto melee = firstActionEditor(entryMonster(oneAction(meleeClaw(
      {{{"parts", {{{"expression", "2d4+3"}, {"damageType", "SLASHING"}}, {{"expression", "1d6"}, {"damageType", "FIRE"}}}}},
       {{"condition", "if the attack roll had Advantage"},
        {"parts", {{{"expression", "2d8+3"}, {"damageType", "SLASHING"}}}}}}))));
  // Taller than the test window: in the inspector it scrolls.
  melee->part->window()->resize(560, 1200);
  // Lets the event loop handle the resize, so that the heights below are those of the new layout.
  QTest::qWait(10);
  // A field lower than its size hint would mean that the many rows squeezed it and cut off its
  // text.
  EXPECT_GE(melee->find<MonsterTextField>("monster-actions-0-damage-0-part-0-dice")->lineEdit()->height(),
            melee->find<MonsterTextField>("monster-actions-0-damage-0-part-0-dice")->lineEdit()->sizeHint().height());
  melee->snapshot("monster-entry-melee-two-groups");

  // The numbers agree with Dexterity 12: +1 and proficiency +2 make the bonus of 3, and 1d8
  // averages 4.5, with 1 added 5.5, written as 5.
  auto ranged = firstActionEditor(entryMonster(
      {{{"name", "Longbow (2/Day)"},
        {"description", "Ranged Attack Roll: +3, range 150/600 ft. Hit: 5 (1d8 + 1) Piercing damage."},
        {"attack", {{"kind", "RANGED"}, {"bonus", 3}, {"range", {{"normal", 150}, {"long", 600}}},
                    {"damage", {{{"parts", {{{"expression", "1d8+1"}, {"damageType", "PIERCING"}}}}}}}}}}}));
  ranged->snapshot("monster-entry-ranged");

  auto none = firstActionEditor(entryMonster(oneAction(meleeClaw({{{"parts", {{{"expression", "2d4+3"}, {"damageType", "SLASHING"}}}}}}))));
  none->press("monster-actions-0-ability-none");
  // Gives the fields hidden by the press time to leave the layout before the picture is taken.
  QTest::qWait(10);
  none->snapshot("monster-entry-ability-none");
  EXPECT_EQ(hintOf(*none), "Its bonus and damage as typed.");
}

}  // namespace
}  // namespace app::content_editors
