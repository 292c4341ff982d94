/*
 * Checks the specs, the adjustment texts and the editor's draft on one small sheet, without
 * opening a window. specSheet() fills the sheet's fields by hand, so numbers such as the to-hit of
 * 6 are given, and the tests check how they are read, split into lines and written. The draft
 * tests go through draftOn(), change the inputs as a user would and look at the text shown and the
 * adjustment that would be sent.
 */
#include <gtest/gtest.h>

#include "vtt_app/characters/sheet/adjustment_texts.h"
#include "vtt_app/characters/sheet/value_edit_spec.h"
#include "vtt_app/characters/sheet/value_editor.h"

namespace app::characters {
namespace {

using rules::AdjustmentTarget;

using Lines = std::vector<std::string>;

// A level-5 sheet: STR 16, DEX 14, proficiency +3, proficient in Stealth, one longsword attack, one caster
// and one short-rest resource.
rules::CharacterSheet specSheet(rules::AdjustmentMap adjustments = {}) {
  rules::CharacterSheet::Fields fields;
  fields.adjustments = std::move(adjustments);
  fields.level = 5;
  fields.proficiencyBonus = 3;
  fields.scores = {{rules::Ability::strength, 16}, {rules::Ability::dexterity, 14}};
  // Equal base and shown scores mean that no ability starts out changed by hand.
  fields.baseScores = fields.scores;
  fields.skills = {{rules::Skill::stealth, rules::Proficiency::proficient}};
  fields.initiative = 2;
  fields.speeds = {{rules::Movement::walk, 30}};
  // The keys must be spelled like AdjustmentTarget::key(), or the lookup would miss them and fall
  // back to the shown value. Since the two agree here, such a miss would not fail a test.
  fields.worked = rules::OrderedMap<int>({{"vital:armorClass", 16}, {"vital:speed", 30}, {"vital:initiative", 2},
                                          {"vital:maxHp", 44}, {"vital:proficiency", 3}});
  fields.armorClass = 16;
  fields.maxHp = 44;
  // The "STR" label has to match the ability's short name: that is how the calculator finds the
  // part to replace when another ability is picked.
  rules::SheetAttack sword{.name = "Longsword", .toHit = 6, .id = "sword", .workedToHit = 6,
                           .toHitParts = {{"STR", 3}, {"Proficiency", 3}}};
  sword.ability = rules::Ability::strength;
  sword.damage = {{.dice = "1d8", .bonus = 3, .damageType = rules::DamageType::slashing}};
  sword.workedDamage = sword.damage;
  fields.attacks = {sword};
  // The caster's modifier is not set, which is why its breakdown reads "INT +0" although the given
  // DC is 13.
  rules::SheetSpellcasting wizard{.name = "Wizard", .ability = rules::Ability::intelligence, .saveDc = 13,
                                  .attackBonus = 5, .workedSaveDc = 13, .workedAttackBonus = 5};
  // This id is what spellDc("wizard") looks for.
  wizard.sourceId = "wizard";
  fields.spellcasting = {wizard};
  rules::SheetResource surge;
  surge.key = "surge";
  surge.name = "Action Surge";
  surge.max = 1;
  surge.workedMax = 1;
  surge.recharge = rules::Rest::shortRest;
  fields.resources = {surge};
  return rules::CharacterSheet(std::move(fields));
}

TEST(ValueEditSpec, DescribesEachKindWithItsBreakdown) {
  const rules::CharacterSheet sheet = specSheet();
  // One row for each target: the shown number, the breakdown lines, the worked number and the
  // shown number as written with its sign or unit.
  struct Case {
    AdjustmentTarget target;
    int base;
    Lines lines;
    int worked;
    std::string written;
  };
  const std::vector<Case> cases{
      {AdjustmentTarget::ofAbility(rules::Ability::strength), 16, {"Worked out 16"}, 16, "16"},
      {AdjustmentTarget::ofSkill(rules::Skill::stealth), 5, {"DEX +2", "Proficiency +3"}, 5, "+5"},
      {AdjustmentTarget::ofSave(rules::Ability::strength), 3, {"STR +3"}, 3, "+3"},
      // Initiative equal to the dexterity modifier has one line.
      {AdjustmentTarget::ofVital(rules::Vital::initiative), 2, {"DEX +2"}, 2, "+2"},
      {AdjustmentTarget::ofVital(rules::Vital::speed), 30, {"Worked out 30 ft"}, 30, "30 ft"},
      {AdjustmentTarget::ofVital(rules::Vital::proficiency), 3, {"Level 5 +3"}, 3, "+3"},
      // A sense the sheet does not have.
      {AdjustmentTarget::ofSense(rules::SenseKind::darkvision), 0, {"None worked out"}, 0, "0 ft"},
      {AdjustmentTarget::spellDc("wizard"), 13, {"8", "Proficiency +3", "INT +0"}, 13, "13"},
      {AdjustmentTarget::attackToHit("sword"), 6, {"STR +3", "Proficiency +3"}, 6, "+6"},
      {AdjustmentTarget::attackDamage("sword"), 3, {"Worked out 1d8+3 slashing"}, 3, "+3"},
      {AdjustmentTarget::resourceMax("surge"), 1, {"Worked out 1"}, 1, "1"},
  };
  for (const Case& c : cases) {
    // Names the target in a failure message, as the rows share the same checks.
    SCOPED_TRACE(c.target.key());
    const std::optional<ValueEditSpec> spec = ValueEditSpec::of(sheet, c.target);
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->base, c.base);
    // Passing the spec's own picks gives the breakdown of the sheet as it stands.
    EXPECT_EQ(spec->calculator(spec->proficiency, spec->ability).first, c.lines);
    EXPECT_EQ(spec->workedNow(), c.worked);
    EXPECT_EQ(spec->format(spec->base), c.written);
  }
  const ValueEditSpec stealth = *ValueEditSpec::of(sheet, AdjustmentTarget::ofSkill(rules::Skill::stealth));
  // Expertise doubles the bonus of 3, so the result is 2 + 6 = 8.
  EXPECT_EQ(stealth.calculator(rules::Proficiency::expertise, std::nullopt),
            (std::pair<Lines, int>{{"DEX +2", "Expertise +6"}, 8}));
  EXPECT_EQ(stealth.format(0), "+0");
  const ValueEditSpec toHit = *ValueEditSpec::of(sheet, AdjustmentTarget::attackToHit("sword"));
  // DEX takes the place of the STR line, and the total moves from 6 to 6 - 3 + 2 = 5.
  EXPECT_EQ(toHit.calculator(std::nullopt, rules::Ability::dexterity), (std::pair<Lines, int>{{"DEX +2", "Proficiency +3"}, 5}));
  EXPECT_EQ(ValueEditSpec::of(sheet, AdjustmentTarget::resourceMax("surge"))->recharge, rules::AdjustedRecharge::shortRest);
}

TEST(ValueEditSpec, GivesNoneForValuesThatAreGone) {
  const rules::CharacterSheet sheet = specSheet();
  // None of these ids is on the sheet. The missing spec and isOrphan() have to agree, so that a
  // stored change is either editable or listed as orphaned.
  for (const AdjustmentTarget& target : {AdjustmentTarget::spellDc("cleric"), AdjustmentTarget::attackToHit("axe"),
                                         AdjustmentTarget::attackDamage("axe"), AdjustmentTarget::resourceMax("rage")}) {
    EXPECT_FALSE(ValueEditSpec::of(sheet, target).has_value()) << target.key();
    EXPECT_TRUE(isOrphan(sheet, target.key())) << target.key();
  }
}

TEST(AdjustmentTexts, SayWhoChangedItAndWhen) {
  // A fixed zone two hours ahead keeps the result independent of the machine. Now is 11:00 local
  // on the 10th.
  const LocalZone zone = LocalZone::fixed(std::chrono::hours(2), QStringLiteral("EET"));
  const base::Timestamp now = base::Timestamp::parse("2026-03-10T09:00:00Z");
  const base::Timestamp yesterday = base::Timestamp::parse("2026-03-08T23:30:00Z");  // 01:30 local on the 9th
  // This is 01:00 local on the 10th, so it counts as today although its UTC date is the 9th. Days
  // are compared in the local calendar, not as spans of 24 hours.
  EXPECT_EQ(whenText(base::Timestamp::parse("2026-03-09T23:00:00Z"), now, zone), "today");
  EXPECT_EQ(whenText(yesterday, now, zone), "yesterday");
  EXPECT_EQ(whenText(base::Timestamp::parse("2026-03-06T12:00:00Z"), now, zone), "4 days ago");

  const rules::Adjustment mine({.bonus = 1, .by = "u1", .byName = "Gail", .at = yesterday});
  // The same change is read by its author and by someone else. The flag picks between the short
  // form and the full "Set by" line.
  EXPECT_EQ(whoText(mine, QStringLiteral("u1"), false, now, zone), "you, yesterday");
  EXPECT_EQ(whoText(mine, QStringLiteral("u1"), true, now, zone), "Set by you · yesterday");
  EXPECT_EQ(whoText(mine, QStringLiteral("u2"), false, now, zone), "Gail, yesterday");
  // With neither a name nor a time, what remains is "someone", with no comma after it.
  EXPECT_EQ(whoText(rules::Adjustment({.bonus = 1, .by = "u3"}), QStringLiteral("u1"), false, now, zone), "someone");
  // This particular name is replaced by a fixed text, even when the id is the reader's own, and
  // the time is dropped.
  EXPECT_EQ(whoText(rules::Adjustment({.bonus = 1, .by = "u1", .byName = "Before M8.36", .at = yesterday}),
                    QStringLiteral("u1"), true, now, zone),
            "Set in Edit character");
}

TEST(AdjustmentTexts, SayWhatChanged) {
  rules::AdjustmentMap adjustments;
  adjustments.set("resistances", rules::Adjustment({.add = {rules::DamageType::fire}, .remove = {rules::DamageType::cold}}));
  const rules::CharacterSheet sheet = specSheet(adjustments);
  // The minus is the typographic sign U+2212, not a hyphen.
  EXPECT_EQ(changeText(sheet, "resistances", *adjustments.find("resistances")), QStringLiteral("+ Fire, \u2212 Cold"));
  EXPECT_EQ(changeText(sheet, "skill:stealth", rules::Adjustment({.bonus = 2, .proficiency = rules::Proficiency::expertise})),
            "+5 → +5 · Expertise");
  // Both sides are equal because the sheet was built without this change; the text compares the
  // worked and the shown value and does not apply the adjustment itself.
  EXPECT_EQ(changeText(sheet, "attack:sword:damage", rules::Adjustment({.dice = "1d10"})), "1d8+3 slashing → 1d8+3 slashing");
  EXPECT_EQ(changeText(sheet, "resource:surge:max", rules::Adjustment({.recharge = rules::AdjustedRecharge::never})),
            "Never comes back");
  EXPECT_EQ(changeText(sheet, "attack:sword:toHit", rules::Adjustment({.ability = rules::Ability::dexterity})), "With DEX");
  // A key that names no target still gets a text, and its name is the raw key.
  EXPECT_EQ(changeText(sheet, "nonsense", rules::Adjustment({.bonus = 1})), "No longer on the sheet");
  EXPECT_EQ(adjustmentName(sheet, "nonsense"), "nonsense");
}

// The editor's inputs on a spec, with an optional stored adjustment.
ValueEditDraft draftOn(const rules::CharacterSheet& sheet, const AdjustmentTarget& target,
                       std::optional<rules::Adjustment> kept = std::nullopt) {
  // The same spec serves as the shown one and as the one without the change, so a stored
  // adjustment does not alter the numbers on the sheet. The target must exist there, as the
  // optional is read without a test.
  return ValueEditDraft::start(*ValueEditSpec::of(sheet, target), std::move(kept), ValueEditSpec::of(sheet, target));
}

TEST(ValueEditDraft, StartsOnTheWorkedValueAndSendsOnlyWhatDiffers) {
  const rules::CharacterSheet sheet = specSheet();
  ValueEditDraft stealth = draftOn(sheet, AdjustmentTarget::ofSkill(rules::Skill::stealth));
  EXPECT_EQ(stealth.mode, ValueChangeMode::bonus);
  // Zero is written without a plus, unlike "+2" below.
  EXPECT_EQ(stealth.number, "0");
  EXPECT_FALSE(stealth.differs());
  EXPECT_EQ(stealth.resultText(), "= +5");
  // Picking the proficiency the rules already give sends none.
  stealth.proficiency = rules::Proficiency::proficient;
  EXPECT_FALSE(stealth.differs());
  stealth.proficiency = rules::Proficiency::expertise;
  EXPECT_TRUE(stealth.differs());
  // The request holds the proficiency alone; a bonus of 0 is left out.
  EXPECT_EQ(stealth.toSend(), rules::Adjustment({.proficiency = rules::Proficiency::expertise}));
  EXPECT_EQ(stealth.breakdown(), "DEX +2 · Expertise +6 = +8");

  // 0 as a bonus on a stored bonus sends nothing at all: Save resets.
  ValueEditDraft kept = draftOn(sheet, AdjustmentTarget::ofSkill(rules::Skill::stealth), rules::Adjustment({.bonus = 2, .by = "u1"}));
  EXPECT_EQ(kept.number, "+2");
  kept.number = "0";
  // The stored bonus of 2 is compared with a request that has no bonus, so there is something to
  // save even though the request is empty.
  EXPECT_TRUE(kept.differs());
  EXPECT_FALSE(hasRequestField(*kept.toSend()));

  // A lone sign is no number.
  kept.number = "-";
  EXPECT_EQ(kept.problem(), "Type a whole number");
  EXPECT_EQ(kept.resultText(), "= \u2014");
  EXPECT_FALSE(kept.differs());
}

TEST(ValueEditDraft, SwitchesModesStepsAndKeepsToTheRange) {
  // Both the shown and the base score become 14, so a bonus of 2 gives a round trip that is easy
  // to follow: 14 + 2 = 16, then 16 - 14 = 2.
  rules::CharacterSheet::Fields fields = specSheet().fields();
  fields.scores[rules::Ability::strength] = 14;
  fields.baseScores[rules::Ability::strength] = 14;
  const rules::CharacterSheet sheet(std::move(fields));
  ValueEditDraft score = draftOn(sheet, AdjustmentTarget::ofAbility(rules::Ability::strength));
  ASSERT_EQ(score.mode, ValueChangeMode::bonus);
  score.number = "+2";
  score.switchMode(ValueChangeMode::set);
  EXPECT_EQ(score.number, "16");
  score.switchMode(ValueChangeMode::bonus);
  EXPECT_EQ(score.number, "+2");
  score.switchMode(ValueChangeMode::set);
  score.number = "28";
  // Steps stop at the end of the range: 28 + 5 gives 30.
  score.step(5);  // Shift+Up
  EXPECT_EQ(score.number, "30");
  // Typing is not held to the range as steps are, so 31 stays in the field and is reported.
  score.number = "31";
  EXPECT_EQ(score.problem(), QString::fromStdString(*AdjustmentTarget::ofAbility(rules::Ability::strength).problem(
                                 rules::Adjustment({.set = 31}))));

  // Below the floor the result stops there.
  ValueEditDraft armor = draftOn(sheet, AdjustmentTarget::ofVital(rules::Vital::armorClass));
  const std::optional<int> floor = AdjustmentTarget::ofVital(rules::Vital::armorClass).floor();
  ASSERT_TRUE(floor.has_value());
  // Cancels the whole worked value, 16 - 16 = 0, which is under the floor.
  armor.number = QString::number(-armor.worked());
  EXPECT_EQ(armor.resultText(), QStringLiteral("= %1 (can't go lower)").arg(*floor));
}

TEST(ValueEditDraft, DamageDiceThatAreNotDiceStayOnTheBaseDice) {
  const rules::CharacterSheet sheet = specSheet();
  ValueEditDraft damage = draftOn(sheet, AdjustmentTarget::attackDamage("sword"));
  damage.dice = "1d10";
  EXPECT_EQ(damage.resultText(), "= 1d10+3 slashing");
  EXPECT_EQ(damage.toSend()->dice(), "1d10");
  // Text that is not dice leaves the preview on the sheet's 1d8 while the problem line explains
  // it.
  damage.dice = "lots";
  EXPECT_EQ(damage.resultText(), "= 1d8+3 slashing");
  EXPECT_EQ(damage.problem(), "Dice are such as 1d8 or 2d6+1d4");
  // The type the rules give is not sent.
  damage.dice.clear();
  damage.damageType = rules::DamageType::slashing;
  EXPECT_FALSE(damage.differs());

  ValueEditDraft surge = draftOn(sheet, AdjustmentTarget::resourceMax("surge"));
  // A short rest is what the sheet already gives, so picking it changes nothing.
  surge.recharge = rules::AdjustedRecharge::shortRest;
  EXPECT_FALSE(surge.differs());
  surge.recharge = rules::AdjustedRecharge::longRest;
  EXPECT_EQ(surge.toSend()->recharge(), rules::AdjustedRecharge::longRest);
}

}  // namespace
}  // namespace app::characters
