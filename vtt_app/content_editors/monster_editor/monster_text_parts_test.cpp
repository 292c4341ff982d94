/*
 * Drives the defences, senses, languages and challenge parts through a harness that finds controls
 * by object name and then types, presses or picks as a user would. The checks look at both sides,
 * the JSON left in the draft and what the controls show after the edit. Many cases begin with
 * untidy data, such as names in lower case, numbers or text in place of the usual type, or names
 * standing in two lists. The last case compares the parts with stored snapshots.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <string>
#include <vector>

#include "testing/sample_content.h"
#include "vtt_app/content_editors/monster_editor/monster_part_test_support.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"

namespace app::content_editors {
namespace {

// The condition names of the local service's sample library, in its order.
std::vector<QString> sampleConditionNames() {
  std::vector<QString> names;
  for (const base::Json& entry : testing_support::sampleContent()) {
    if (entry["kind"] != "CONDITION") continue;
    const QString name = QString::fromStdString(entry["name"].get<std::string>());
    // A repeated name is taken once, at its first place, because the checks below depend on the
    // number and order of the names.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

// Gives the chosen segment as a number: 0 none, 1 resistances, 2 immunities, 3 vulnerabilities.
// `damage` has to be spelled as the row's label, since find() gives null for a name it does not
// know.
int takenOf(MonsterPartHarness<MonsterDefencesPart>& h, const QString& damage) {
  return h.find("monster-damage-" + damage)->findChild<BrindleSegmented*>()->selected().toInt();
}

TEST(MonsterDefencesPart, APickPutsADamageTypeInOneListAndKeepsTheWrittenRest) {
  MonsterPartHarness<MonsterDefencesPart> h({{"resistances", "fire; cold, nonmagical bludgeoning"}});
  EXPECT_EQ(takenOf(h, "Fire"), 1);
  EXPECT_EQ(takenOf(h, "Cold"), 1);
  EXPECT_EQ(takenOf(h, "Acid"), 0);
  EXPECT_EQ(h.text("monster-resistances-other"), "nonmagical bludgeoning");
  h.press("monster-damage-Fire-immunities");
  // The press rewrites the whole line, so "cold" gains its capital and a semicolon now stands
  // before the text that is no damage type.
  EXPECT_EQ(h.data()["resistances"], "Cold; nonmagical bludgeoning");
  EXPECT_EQ(h.data()["immunities"], "Fire");
  // This key was not in the draft before; set() stores all three lists even when one is empty.
  EXPECT_EQ(h.data()["vulnerabilities"], "");
  EXPECT_EQ(takenOf(h, "Fire"), 2);

  // Fire stands in two lists here. The row shows the first one, and picking the second takes Fire
  // out of the first.
  MonsterPartHarness<MonsterDefencesPart> twice({{"resistances", "Fire"}, {"immunities", "fire, poison"}});
  EXPECT_EQ(takenOf(twice, "Fire"), 1) << "the first list in order";
  twice.press("monster-damage-Fire-immunities");
  EXPECT_EQ(twice.data()["resistances"], "");
  EXPECT_EQ(twice.data()["immunities"], "Fire, Poison");
  EXPECT_EQ(twice.data()["vulnerabilities"], "");
  twice.press("monster-damage-Fire-none");
  twice.press("monster-damage-Poison-none");
  EXPECT_EQ(twice.data()["immunities"], "") << "the key stays, empty";
}

TEST(MonsterDefencesPart, TheOtherFieldsKeepWhatIsTyped) {
  MonsterPartHarness<MonsterDefencesPart> h({{"immunities", "Poison"}, {"vulnerabilities", 3}});
  EXPECT_EQ(h.text("monster-vulnerabilities-other"), "") << "a number reads as no text";
  h.type("monster-immunities-other", "from silvered weapons, ");
  // The blank after the comma is lost in the store, so setting the field from the stored text
  // would take it away under the user's hands.
  EXPECT_EQ(h.data()["immunities"], "Poison; from silvered weapons,");
  EXPECT_EQ(h.text("monster-immunities-other"), "from silvered weapons, ") << "the trailing blank survives";
  h.type("monster-vulnerabilities-other", "thunder");
  // Stored as typed, in lower case, because the text went through the other field and not through
  // a segment.
  EXPECT_EQ(h.data()["vulnerabilities"], "thunder");
  EXPECT_EQ(takenOf(h, "Thunder"), 3) << "a known name typed reads as the damage type";
  EXPECT_EQ(h.text("monster-vulnerabilities-other"), "");
  h.press("monster-damage-Acid-vulnerabilities");
  // This second write reads Thunder as a known name, which gives it its capital and puts it after
  // Acid, in the order of the labels.
  EXPECT_EQ(h.data()["vulnerabilities"], "Acid, Thunder");
}

TEST(MonsterListLine, ReadsTheLibrarysConditionsAndKeepsTheRest) {
  const std::vector<QString> conditions = sampleConditionNames();
  // Ends the test at once if the sample names differ, because the checks below rely on Poisoned
  // coming before Grappled.
  ASSERT_EQ(conditions.size(), 15U) << "the standard conditions";
  ASSERT_EQ(std::vector<QString>(conditions.begin(), conditions.begin() + 3),
            (std::vector<QString>{"Paralyzed", "Poisoned", "Grappled"}));
  MonsterPartHarness<MonsterDefencesPart> h({{"conditionImmunities", "grappled, Bog Rot"}}, conditions);
  EXPECT_TRUE(h.selected("monster-conditionImmunities-Grappled"));
  EXPECT_FALSE(h.selected("monster-conditionImmunities-Poisoned"));
  EXPECT_EQ(h.text("monster-conditionImmunities-other"), "Bog Rot");
  h.press("monster-conditionImmunities-Poisoned");
  // Poisoned was picked last but comes first, since names are written in the order of the options.
  EXPECT_EQ(h.data()["conditionImmunities"], "Poisoned, Grappled; Bog Rot")
      << "the library's order and capitals";
  h.type("monster-conditionImmunities-other", "");
  EXPECT_EQ(h.data()["conditionImmunities"], "Poisoned, Grappled");

  // The harness gets no condition names here, so there are no chips and the whole text belongs to
  // the other field.
  MonsterPartHarness<MonsterDefencesPart> none({{"conditionImmunities", "grappled, Bog Rot"}});
  EXPECT_EQ(none.find("monster-conditionImmunities-Grappled"), nullptr);
  EXPECT_EQ(none.text("monster-conditionImmunities-other"), "grappled, Bog Rot");
}

TEST(MonsterSensesPart, SensesBelowOneGoAndPassivePerceptionCanBeTypedOver) {
  // Senses begin as text, which the fields show as empty. WIS 14 gives a modifier of +2, so 10 + 2
  // matches the stored 12 and the hint starts in its plain form.
  MonsterPartHarness<MonsterSensesPart> h({{"senses", "darkvision 60 ft."}, {"abilities", {{"WIS", 14}}}, {"passivePerception", 12}});
  EXPECT_EQ(h.text("monster-sense-DARKVISION"), "");
  h.type("monster-sense-DARKVISION", "60");
  h.type("monster-sense-TRUESIGHT", "30");
  EXPECT_EQ(h.data()["senses"].dump(), R"({"DARKVISION":60,"TRUESIGHT":30})");
  h.type("monster-sense-DARKVISION", "0");
  h.type("monster-sense-TRUESIGHT", "");
  // Both ways of removing a sense are covered, 0 and an empty field, and the object remains
  // without keys.
  EXPECT_EQ(h.data()["senses"].dump(), "{}");
  // Looks the hint up again at each call, so each check sees the current text.
  auto hint = [&h] { return h.find<MonsterHint>("monster-senses-hint")->text(); };
  EXPECT_EQ(h.text("monster-passivePerception"), "12");
  EXPECT_EQ(hint(), "Passive Perception is 10 + Perception.");
  h.type("monster-passivePerception", "15");
  EXPECT_EQ(hint(), "Typed over: 10 + Perception is 12.");
  h.type("monster-passivePerception", "12");
  EXPECT_EQ(hint(), "Passive Perception is 10 + Perception.");
}

TEST(MonsterLanguagesPart, ChipsAndTelepathyWriteTheFixedForm) {
  MonsterPartHarness<MonsterLanguagesPart> h({{"languages", "Common, Elvish; telepathy 60 ft."}});
  EXPECT_TRUE(h.selected("monster-language-Common"));
  EXPECT_TRUE(h.selected("monster-language-Elvish"));
  EXPECT_TRUE(h.selected("monster-telepathy"));
  EXPECT_EQ(h.text("monster-telepathy-feet"), "60");
  h.press("monster-telepathy");
  EXPECT_EQ(h.data()["languages"], "Common, Elvish");
  EXPECT_FALSE(h.shows("monster-telepathy-feet"));
  h.press("monster-telepathy");
  // The distance starts over at 120 and does not return to the 60 of the opening text.
  EXPECT_EQ(h.data()["languages"], "Common, Elvish; telepathy 120 ft.");
  h.type("monster-telepathy-feet", "0");
  // The 0 is ignored and neither ends telepathy nor changes the stored distance.
  EXPECT_EQ(h.data()["languages"], "Common, Elvish; telepathy 120 ft.");
  h.type("monster-telepathy-feet", "30");
  EXPECT_EQ(h.data()["languages"], "Common, Elvish; telepathy 30 ft.");
  h.press("monster-language-Common");
  EXPECT_EQ(h.data()["languages"], "Elvish; telepathy 30 ft.");
  EXPECT_EQ(h.text("monster-languages"), "Elvish; telepathy 30 ft.");

  // The whole sentence counts as one entry, so the Common chip is off and a picked language is
  // added after it.
  MonsterPartHarness<MonsterLanguagesPart> understands({{"languages", "Understands Common but can't speak"}});
  EXPECT_FALSE(understands.selected("monster-language-Common"));
  understands.press("monster-language-Draconic");
  EXPECT_EQ(understands.data()["languages"], "Understands Common but can't speak, Draconic");

  MonsterPartHarness<MonsterLanguagesPart> typed({});
  typed.type("monster-languages", "Giant, ");
  EXPECT_EQ(typed.data()["languages"], "Giant, ") << "typed text is stored unchanged";
  EXPECT_EQ(typed.text("monster-languages"), "Giant, ");
  EXPECT_TRUE(typed.selected("monster-language-Giant"));
}

TEST(MonsterChallengePart, TheRatingMovesTheExperienceUnlessTypedOver) {
  // No offered rating matches "2.5". The select shows nothing, and opening the part must leave the
  // stored rating alone.
  MonsterPartHarness<MonsterChallengePart> h({{"challengeRating", "2.5"}});
  auto* rating = h.find<BrindleSelect>("monster-challengeRating");
  EXPECT_EQ(rating->shownText(), "");
  EXPECT_EQ(h.data()["challengeRating"], "2.5");
  ASSERT_TRUE(h.pick("monster-challengeRating", QString("5")));
  EXPECT_EQ(h.data()["challengeRating"], "5");
  EXPECT_EQ(h.data()["experience"], 1800);
  EXPECT_EQ(rating->shownText(), "CR 5 · PB +3");
  auto hint = [&h] { return h.find<MonsterHint>("monster-challenge-hint")->text(); };
  EXPECT_EQ(hint(), "Proficiency bonus +3.");

  ASSERT_TRUE(h.pick("monster-challengeRating", QString("3")));
  h.type("monster-experience", "1000");
  // CR 3 is worth 700, so the typed 1000 brings out the longer hint.
  EXPECT_EQ(hint(), "Proficiency bonus +2 · XP typed over: CR 3 is worth 700.");
  h.type("monster-experience", "-5");
  EXPECT_EQ(h.data()["experience"], 1000);
  // Typing the very number the rating is worth counts as not typed over, so the hint is short
  // again.
  h.type("monster-experience", "700");
  EXPECT_EQ(hint(), "Proficiency bonus +2.");
  EXPECT_TRUE(h.pick("monster-challengeRating", QString("1/8")));
  EXPECT_EQ(rating->shownText(), "CR 1/8 · PB +2");
}

TEST(MonsterTextParts, SnapshotsOnAFullMonster) {
  MonsterPartHarness<MonsterDefencesPart> defences(fullPartsMonster(), sampleConditionNames());
  EXPECT_TRUE(defences.selected("monster-conditionImmunities-Exhaustion")) << "a standard condition";
  EXPECT_EQ(defences.text("monster-conditionImmunities-other"), "");
  defences.snapshot("monster-defences-part");
  MonsterPartHarness<MonsterSensesPart> senses(fullPartsMonster());
  senses.snapshot("monster-senses-part");
  MonsterPartHarness<MonsterLanguagesPart> languages(fullPartsMonster());
  EXPECT_TRUE(languages.shows("monster-telepathy-feet"));
  languages.snapshot("monster-languages-part");
  MonsterPartHarness<MonsterChallengePart> challenge(fullPartsMonster());
  // This monster's experience differs from the 1800 of CR 5, so the snapshot covers the longer
  // form of the hint.
  EXPECT_EQ(challenge.find<MonsterHint>("monster-challenge-hint")->text(),
            "Proficiency bonus +3 · XP typed over: CR 5 is worth 1800.");
  challenge.snapshot("monster-challenge-part");
}

}  // namespace
}  // namespace app::content_editors
