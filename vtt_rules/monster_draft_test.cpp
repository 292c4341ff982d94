/*
 * Builds drafts of a monster's stat block from JSON and checks how stored numbers and worked-out
 * numbers live side by side. A stored number that matches what the ability scores and the
 * challenge rating give follows later edits; one that differs counts as typed over and stays. The
 * tests share a cycle: edit data() directly, call workOut() to refresh the following numbers, then
 * read data() again. The type and set calls change a number through the draft, and reset() returns
 * it to its worked-out value. Attacks take part too, with their bonus, damage expressions and
 * description line.
 */
#include "vtt_rules/monster_draft.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

using base::Json;

MonsterDraft draftOf(const char* json) { return MonsterDraft(Json::parse(json)); }

// Keeps just the messages of the gaps. The default name is there so that a test about numbers does
// not also get the gap for a blank name.
std::vector<std::string> gapMessages(MonsterDraft& draft, std::string_view name = "Wolf") {
  std::vector<std::string> messages;
  for (const auto& gap : draft.gaps(name)) messages.push_back(gap.message);
  return messages;
}

TEST(MonsterDraft, SavesFollowTheScoresUntilTypedOver) {
  // Challenge 1 gives a proficiency bonus of 2 and STR 16 a modifier of +3, so the stored save of
  // 5 is the worked-out one and follows the score: 18 gives 4 + 2 = 6.
  MonsterDraft draft =
      draftOf(R"({"challengeRating":"1","experience":200,"abilities":{"STR":16},"savingThrows":{"STR":5}})");
  EXPECT_TRUE(draft.typedOver().empty());
  draft.data()["abilities"]["STR"] = 18;
  draft.workOut();
  EXPECT_EQ(draft.data()["savingThrows"]["STR"], 6);

  // The same monster with a save of 9 against the 5 worked out, so the 9 is reported and survives
  // workOut().
  MonsterDraft typed =
      draftOf(R"({"challengeRating":"1","experience":200,"abilities":{"STR":16},"savingThrows":{"STR":9}})");
  const auto over = typed.typedOver();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0], (TypedOver{MonsterNumber::save(Ability::strength), "Strength save", 9, 5, true}));
  EXPECT_EQ(gapMessages(typed), std::vector<std::string>{"Strength save +9 is far from +5"});
  typed.workOut();
  EXPECT_EQ(typed.data()["savingThrows"]["STR"], 9);
  // A typed number is not a gap by itself: 8 is 3 away from 5 and passes, while 9, at 4 away, was
  // reported above.
  typed.typeSave(Ability::strength, 8);
  EXPECT_TRUE(gapMessages(typed).empty());
  typed.reset(MonsterNumber::save(Ability::strength));
  EXPECT_EQ(typed.data()["savingThrows"]["STR"], 5);

  // The data has no DEX score, and the save comes out as 0 + 2, as for a score of 10. Turning the
  // save off removes its key instead of storing a 0.
  typed.setSave(Ability::dexterity, true);
  EXPECT_EQ(typed.data()["savingThrows"]["DEX"], 2);
  typed.setSave(Ability::dexterity, false);
  EXPECT_FALSE(typed.data()["savingThrows"].contains("DEX"));
}

TEST(MonsterDraft, SkillsWithDoubleProficiencyAreExpertise) {
  // Challenge 5 gives a bonus of 3. Stealth 8 is 2 + 2 × 3, so expertise; Perception 4 is 1 + 3,
  // so proficient; Arcana 1 fits neither 3 nor 6 on a modifier of 0, so it is typed.
  MonsterDraft draft = draftOf(
      R"({"challengeRating":"5","experience":1800,"abilities":{"DEX":14,"WIS":12},"skills":{"STEALTH":8,"PERCEPTION":4,"ARCANA":1}})");
  EXPECT_EQ(draft.expertise(), std::set<Skill>{Skill::stealth});
  EXPECT_EQ(draft.skillProficiency(Skill::stealth), Proficiency::expertise);
  EXPECT_EQ(draft.skillProficiency(Skill::perception), Proficiency::proficient);
  EXPECT_EQ(draft.skillProficiency(Skill::athletics), Proficiency::none);
  EXPECT_EQ(draft.typedSkills(), std::set<Skill>{Skill::arcana});
  // Passive perception is 10 plus the Perception skill of 4.
  EXPECT_EQ(draft.workedOutPassivePerception(), 14);
  EXPECT_TRUE(draft.passivePerceptionTyped());  // 10 stored against 14

  // No STR score is stored, so expertise gives 0 + 2 × 3 = 6.
  draft.setSkill(Skill::athletics, Proficiency::expertise);
  EXPECT_EQ(draft.data()["skills"]["ATHLETICS"], 6);
  draft.setSkill(Skill::arcana, Proficiency::none);
  EXPECT_FALSE(draft.data()["skills"].contains("ARCANA"));
  draft.reset(MonsterNumber::passivePerception());
  EXPECT_EQ(draft.data()["passivePerception"], 14);
}

TEST(MonsterDraft, HitDiceAreUnderstoodWithOrWithoutConstitution) {
  // CON 14 adds 2 for each of 8 dice, which is the +16. The base dice are therefore 8d10, and 44 +
  // 16 matches the stored 60.
  MonsterDraft withCon = draftOf(R"({"abilities":{"CON":14},"hitDice":"8d10+16","hitPoints":60})");
  EXPECT_EQ(withCon.baseHitDice(), HitDice(8, 10, 0));
  EXPECT_TRUE(withCon.addConstitution());
  EXPECT_FALSE(withCon.hitPointsTyped());

  // Without a flat number the dice count as not adding Constitution, even though the modifier is
  // +2: 8 × 11 / 2 = 44.
  MonsterDraft plain = draftOf(R"({"abilities":{"CON":14},"hitDice":"8d10"})");
  EXPECT_FALSE(plain.addConstitution());
  EXPECT_EQ(plain.workedOutHitPoints(), 44);

  // A flat 5 is neither 0 nor the 16 Constitution would add. There are then no base dice and no
  // worked-out hit points, so the stored 3 has nothing to differ from and workOut() leaves it.
  MonsterDraft odd = draftOf(R"({"abilities":{"CON":14},"hitDice":"8d10+5","hitPoints":3})");
  EXPECT_EQ(odd.baseHitDice(), std::nullopt);
  EXPECT_EQ(odd.workedOutHitPoints(), std::nullopt);
  EXPECT_FALSE(odd.hitPointsTyped());
  odd.workOut();
  EXPECT_EQ(odd.data()["hitPoints"], 3);

  // CON 12 adds 8 × 1, and 44 + 8 = 52 is what reset() returns to after the typed 50.
  MonsterDraft typed = draftOf(R"({"abilities":{"CON":12},"hitDice":"8d10+8","hitPoints":52})");
  EXPECT_FALSE(typed.hitPointsTyped());
  typed.typeHitPoints(50);
  EXPECT_TRUE(typed.hitPointsTyped());
  typed.workOut();
  EXPECT_EQ(typed.data()["hitPoints"], 50);
  typed.reset(MonsterNumber::hitPoints());
  EXPECT_EQ(typed.data()["hitPoints"], 52);

  typed.setHitDice(4, 8, true);
  EXPECT_EQ(typed.data()["hitDice"], "4d8+4");
  // The modifier falls to -1, so 4 dice carry -4, and the hit points, following again since the
  // reset, become 18 - 4 = 14.
  typed.data()["abilities"]["CON"] = 8;
  typed.workOut();
  EXPECT_EQ(typed.data()["hitDice"], "4d8-4");
  EXPECT_EQ(typed.data()["hitPoints"], 14);
}

TEST(MonsterDraft, InitiativeAndExperience) {
  // Initiative and experience are both left out and read as 0, against the worked-out 2 from DEX
  // 14 and 100 for challenge 1/2. A 0 is none of 2, 4 or 6, so no proficiency fits it.
  MonsterDraft draft = draftOf(R"({"challengeRating":"1/2","abilities":{"DEX":14}})");
  EXPECT_EQ(draft.data()["initiative"], 0);
  EXPECT_EQ(draft.initiativeProficiency(), std::nullopt);
  const auto over = draft.typedOver();
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0], (TypedOver{MonsterNumber::initiative(), "Initiative", 0, 2, true}));
  EXPECT_EQ(over[1], (TypedOver{MonsterNumber::experience(), "XP", 0, 100, false}));
  EXPECT_TRUE(gapMessages(draft).empty());  // initiative and XP are never gaps

  // Typing 4 equals DEX 2 plus the bonus of 2, so it reads as proficient and then follows the
  // rating: 2 + 3 = 5 at challenge 5.
  draft.typeInitiative(4);
  EXPECT_EQ(draft.initiativeProficiency(), 1);
  draft.setChallengeRating("5");
  draft.workOut();
  EXPECT_EQ(draft.data()["initiative"], 5);
  EXPECT_FALSE(draft.data().contains("experience"));  // typed over as 0
  draft.reset(MonsterNumber::experience());
  EXPECT_EQ(draft.data()["experience"], 1800);
  // Proficiency counted twice: 2 + 2 × 3 = 8.
  draft.setInitiativeProficiency(2);
  EXPECT_EQ(draft.data()["initiative"], 8);
}

TEST(MonsterDraft, GapsNameTheNamelessAndTheHarmless) {
  // The plain string among the actions is passed over, so three entries remain. Claw has no damage
  // parts and the blank-named attack has a blank expression; both count as harmless, while Bite
  // does not.
  MonsterDraft draft = draftOf(R"json({"experience":10,"actions":[
      "not an entry",
      {"name":"Claw (3/Day)","attack":{"kind":"MELEE","bonus":2,"damage":[{"parts":[]}]}},
      {"name":"  ","attack":{"kind":"MELEE","bonus":2,"damage":[{"parts":[{"expression":"  "}]}]}},
      {"name":"Bite","attack":{"kind":"MELEE","bonus":2,"damage":[{"parts":[{"expression":"1d6"}]}]}}]})json");
  EXPECT_EQ(draft.entries().size(), 3u);
  const auto gaps = draft.gaps("  ");
  ASSERT_EQ(gaps.size(), 3u);
  EXPECT_EQ(gaps[0].message, "It has no name");
  // A gap's target is either the name of a field or a pointer to the entry's JSON. The pointer is
  // compared with entries(), so it must point into the draft's own data and not at a copy.
  EXPECT_EQ(std::get<std::string>(gaps[0].target), "name");
  EXPECT_EQ(gaps[1].message, "Claw does no damage");
  EXPECT_EQ(std::get<const Json*>(gaps[1].target), draft.entries()[0].second);
  EXPECT_EQ(gaps[2].message, "An unnamed attack does no damage");
}

// Every number here agrees with the scores: STR 16 gives 3 + 2 = 5 to hit and +3 damage, DEX 12
// gives initiative 1, and 1d10 + 3 averages 8. Tests can then change one thing and see only its
// effect.
constexpr const char* kFighter =
    R"({"challengeRating":"1","experience":200,"initiative":1,"abilities":{"STR":16,"DEX":12},
  "actions":[{"name":"Spear","description":"Melee Attack Roll: +5, reach 5 ft. Hit: 8 (1d10 + 3) Piercing damage.",
              "attack":{"kind":"MELEE","bonus":5,"reach":5,
                        "damage":[{"parts":[{"expression":"1d10+3","damageType":"PIERCING"}]}]}}]})";

TEST(MonsterDraftAttacks, TheAttackFollowsItsAbility) {
  MonsterDraft draft = draftOf(kFighter);
  // This reference is read again after workOut(), so the test relies on the attack being changed
  // in place.
  Json& attack = draft.data()["actions"][0]["attack"];
  EXPECT_EQ(draft.attackAbility(attack), Ability::strength);
  EXPECT_TRUE(draft.addsAbility(attack["damage"][0]["parts"][0]));
  EXPECT_EQ(draft.workedOutAttackBonus(attack), 5);
  EXPECT_TRUE(draft.typedOver().empty());

  // The modifier becomes +4: bonus 4 + 2 = 6, damage 1d10+4, and an average of 8.5 + 1 rounded
  // down to 9 in the description.
  draft.data()["abilities"]["STR"] = 18;
  draft.workOut();
  EXPECT_EQ(attack["bonus"], 6);
  EXPECT_EQ(attack["damage"][0]["parts"][0]["expression"], "1d10+4");
  EXPECT_EQ(draft.data()["actions"][0]["description"],
            "Melee Attack Roll: +6, reach 5 ft. Hit: 9 (1d10 + 4) Piercing damage.");

  // Nothing changed since: a hand edit of the line stays.
  draft.data()["actions"][0]["description"] = "Melee Attack Roll: +6, reach 5 ft. Hit: lots.";
  draft.workOut();
  EXPECT_EQ(draft.data()["actions"][0]["description"], "Melee Attack Roll: +6, reach 5 ft. Hit: lots.");
}

TEST(MonsterDraftAttacks, ATypedBonusStaysWhileTheDamageFollowsTheAbility) {
  Json data = Json::parse(kFighter);
  // 7 fits neither STR (5) nor DEX (3), yet the damage's +3 equals the STR modifier, so the
  // ability is still found and 5 is the number to compare with.
  data["actions"][0]["attack"]["bonus"] = 7;
  MonsterDraft draft(std::move(data));
  Json& attack = draft.data()["actions"][0]["attack"];
  EXPECT_EQ(draft.attackAbility(attack), Ability::strength);
  const auto over = draft.typedOver();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0], (TypedOver{MonsterNumber::attackBonus(attack), "Spear", 7, 5, true}));

  draft.data()["abilities"]["STR"] = 18;
  draft.workOut();
  EXPECT_EQ(attack["bonus"], 7);
  EXPECT_EQ(attack["damage"][0]["parts"][0]["expression"], "1d10+4");

  draft.reset(MonsterNumber::attackBonus(attack));
  EXPECT_EQ(attack["bonus"], 6);
  // Typing the very number worked out, 4 + 2 = 6, does not leave the bonus listed as typed over.
  draft.typeAttackBonus(attack, 6);
  EXPECT_TRUE(draft.typedOver().empty());
}

TEST(MonsterDraftAttacks, InferenceByKindAndModifier) {
  // STR and DEX are equal, so bonus 4 and damage +2 fit both; the ranged kind decides for DEX.
  MonsterDraft ranged = draftOf(R"({"challengeRating":"1","abilities":{"STR":14,"DEX":14},"actions":[
      {"attack":{"kind":"RANGED","bonus":4,"damage":[{"parts":[{"expression":"1d8+2"}]}]}}]})");
  EXPECT_EQ(ranged.attackAbility(ranged.data()["actions"][0]["attack"]), Ability::dexterity);

  // With a modifier of 0 the expressions cannot show which part adds it, and the first part is
  // taken, not both.
  MonsterDraft zero = draftOf(R"({"challengeRating":"1","actions":[
      {"attack":{"kind":"MELEE","bonus":2,"damage":[{"parts":[{"expression":"1d6"},{"expression":"1d6"}]}]}}]})");
  const Json& parts = zero.data()["actions"][0]["attack"]["damage"][0]["parts"];
  EXPECT_TRUE(zero.addsAbility(parts[0]));
  EXPECT_FALSE(zero.addsAbility(parts[1]));

  // A bonus of 9 is not the 0 + 2 of any ability, and a damage modifier of 0 is no evidence for
  // one, so there is neither an ability nor a worked-out bonus.
  MonsterDraft none = draftOf(R"({"challengeRating":"1","actions":[
      {"attack":{"kind":"MELEE","bonus":9,"damage":[{"parts":[{"expression":"1d6"}]}]}}]})");
  EXPECT_EQ(none.attackAbility(none.data()["actions"][0]["attack"]), std::nullopt);
  EXPECT_EQ(none.workedOutAttackBonus(none.data()["actions"][0]["attack"]), std::nullopt);
}

TEST(MonsterDraftAttacks, DescriptionsGainTheAttackLineAtTheFirstChange) {
  MonsterDraft draft = draftOf(R"({"challengeRating":"1","abilities":{"STR":14},"actions":[
      {"name":"Grab","description":"  It grapples the target. ",
       "attack":{"kind":"MELEE_OR_RANGED","bonus":4,"damage":[{"parts":[{"expression":"1d6+2","damageType":"BLUDGEONING"}]}]}},
      {"name":"Slam","attack":{"kind":"MELEE","bonus":4,"damage":[]}}]})");
  draft.workOut();  // nothing changed yet
  EXPECT_EQ(draft.data()["actions"][0]["description"], "  It grapples the target. ");
  // STR 16 raises the bonus from 4 to 5 and the damage to 1d6+3, average 6. Only now is the line
  // put in front of the text, which loses its outer blanks; the reach and range not stored show as
  // 5 ft. and 20/60 ft.
  draft.data()["abilities"]["STR"] = 16;
  draft.workOut();
  EXPECT_EQ(draft.data()["actions"][0]["description"],
            "Melee or Ranged Attack Roll: +5, reach 5 ft. or range 20/60 ft. Hit: 6 (1d6 + 3) Bludgeoning damage. "
            "It grapples the target.");
  // An attack with no description gets one, and an empty damage list reads as "no damage".
  EXPECT_EQ(draft.data()["actions"][1]["description"], "Melee Attack Roll: +5, reach 5 ft. Hit: no damage.");
}

TEST(MonsterDraftAttacks, TrackingSurvivesEditsAroundTheAttack) {
  MonsterDraft draft = draftOf(kFighter);
  draft.typeAttackBonus(draft.data()["actions"][0]["attack"], 9);
  // Entries inserted before it and keys added around it move and copy the attack object: it stays tracked.
  draft.data()["actions"].insert(draft.data()["actions"].begin(), Json{{"name", "Multiattack"}});
  for (int i = 0; i < 20; ++i) {
    draft.data()["extra" + std::to_string(i)] = i;
    draft.data()["actions"][1]["extra" + std::to_string(i)] = i;
  }
  // The typed 9 must stay with the moved attack, while its damage still follows STR to +4.
  draft.data()["abilities"]["STR"] = 18;
  draft.workOut();
  EXPECT_EQ(draft.data()["actions"][1]["attack"]["bonus"], 9);
  EXPECT_EQ(draft.data()["actions"][1]["attack"]["damage"][0]["parts"][0]["expression"], "1d10+4");

  // The marks stay out of the written data.
  const Json written = draft.writtenData();
  EXPECT_FALSE(written["actions"][1]["attack"].contains(kDraftMarkKey));
  EXPECT_FALSE(written["actions"][1]["attack"]["damage"][0]["parts"][0].contains(kDraftMarkKey));
  // Loading written data and writing it again changes nothing, so marks made by the new draft stay
  // out as well.
  EXPECT_EQ(MonsterDraft(written).writtenData(), written);

  // A duplicate registered as one works as its source and keeps its description until it changes.
  Json copy = draft.data()["actions"][1];
  copy["description"] = "Copied.";
  draft.data()["actions"].push_back(copy);
  draft.copyAttack(draft.data()["actions"][1]["attack"], draft.data()["actions"][2]["attack"]);
  draft.workOut();
  // Taken after the push_back, which may move the array's elements, and not used after the next
  // one.
  Json& duplicate = draft.data()["actions"][2]["attack"];
  EXPECT_EQ(draft.data()["actions"][2]["description"], "Copied.");
  EXPECT_EQ(draft.attackAbility(duplicate), Ability::strength);
  EXPECT_TRUE(draft.addsAbility(duplicate["damage"][0]["parts"][0]));
  // Only the duplicate goes back to 4 + 2 = 6, which shows that the two attacks are tracked apart.
  draft.reset(MonsterNumber::attackBonus(duplicate));
  EXPECT_EQ(duplicate["bonus"], 6);
  EXPECT_EQ(draft.data()["actions"][1]["attack"]["bonus"], 9);  // the source stays typed over

  // A copy the draft was not told of becomes an attack of its own.
  draft.data()["actions"].push_back(draft.data()["actions"][1]);
  draft.workOut();
  EXPECT_NE(jsonIdentity(draft.data()["actions"][3]["attack"]), jsonIdentity(draft.data()["actions"][1]["attack"]));
  EXPECT_EQ(draft.data()["actions"][3]["attack"]["bonus"], 9);  // inferred afresh: typed over, kept
}

TEST(MonsterDraftAttacks, PartsCanStopAddingTheModifier) {
  MonsterDraft draft = draftOf(kFighter);
  Json& attack = draft.data()["actions"][0]["attack"];
  Json& part = attack["damage"][0]["parts"][0];
  // Turning the modifier off takes the +3 out of the expression, and dice set while it is off are
  // stored bare.
  draft.setAddsAbility(attack, part, false);
  EXPECT_EQ(part["expression"], "1d10");
  EXPECT_FALSE(draft.addsAbility(part));
  draft.setPartDice(part, "2d6");
  EXPECT_EQ(part["expression"], "2d6");
  draft.setAddsAbility(attack, part, true);
  draft.setPartDice(part, "1d12");
  draft.workOut();
  EXPECT_EQ(part["expression"], "1d12+3");
  // Without an ability there is no modifier to add, so the part's flag goes off too.
  draft.setAttackAbility(attack, std::nullopt);
  EXPECT_FALSE(draft.addsAbility(part));
  EXPECT_EQ(draft.typedOver().size(), 0u);  // an attack without an ability lists no typed bonus
  // DEX 12 gives 1 + 2 = 3, written at once without workOut().
  draft.setAttackAbility(attack, Ability::dexterity);
  EXPECT_EQ(attack["bonus"], 3);
}

TEST(MonsterDraftAttacks, AttackLines) {
  const auto line = [](const char* json) {
    return MonsterDraft::attackLine(MonsterAttack::fromJson(Json::parse(json)));
  };
  // The conditional damage repeats the slashing part of the first one, so the line names only the
  // extra fire dice after "plus".
  EXPECT_EQ(line(R"({"kind":"MELEE","bonus":5,"reach":5,"damage":[
      {"parts":[{"expression":"1d8+3","damageType":"SLASHING"}]},
      {"condition":"if the target is prone","parts":[{"expression":"1d8+3","damageType":"SLASHING"},
                                                     {"expression":"2d6","damageType":"FIRE"}]}]})"),
            "Melee Attack Roll: +5, reach 5 ft. Hit: 7 (1d8 + 3) Slashing damage, plus 7 (2d6) Fire damage if the "
            "target is prone.");
  // Here the conditional damage replaces the first one, so it is joined with "or". A part without
  // a type reads simply "damage".
  EXPECT_EQ(line(R"({"kind":"RANGED","bonus":-1,"range":{"normal":80,"long":320},"damage":[
      {"parts":[{"expression":"1d8"}]},{"condition":"two-handed","parts":[{"expression":"1d10"}]}]})"),
            "Ranged Attack Roll: -1, range 80/320 ft. Hit: 4 (1d8) damage, or 5 (1d10) damage two-handed.");
  // A missing bonus shows as +0, and an expression with no average shows 0 before its text.
  EXPECT_EQ(line(R"({"kind":"MELEE_OR_RANGED","damage":[{"parts":[{"expression":"x"}]}]})"),
            "Melee or Ranged Attack Roll: +0, reach 5 ft. or range 20/60 ft. Hit: 0 (x) damage.");
}

}  // namespace
}  // namespace rules
