/*
 * Checks the in-place edits of a spell's roll and its other effects. Each test parses a JSON text,
 * runs an edit on it and mostly compares the whole result with a second JSON text, so a key left
 * behind fails just like a wrong value. Tables cover the edits that depend on one input, while the
 * list test carries one roll through a sequence in which every step starts from what the last one
 * left.
 */
#include "vtt_rules/spell_effect_edit.h"

#include <gtest/gtest.h>

namespace rules {
namespace {

using base::Json;

// A change of kind must keep what the user typed and clear what the new kind has no use for. From
// SAVE to MELEE_ATTACK, "save" and "onSave" go and the empty part list gains a blank "FIRE" part.
// Under HEALING the bare step at 3 stays and gains an empty list, while under TEMP_HP the step
// holding only targets goes, and "scaling" with it since no step is left.
TEST(SpellEffectEdit, SettingTheRollKindWritesItsDefaults) {
  const struct {
    const char* data;
    std::optional<SpellRollKind> kind;
    const char* after;
  } cases[] = {
      // No kind takes the whole roll with it.
      {R"({"level": 1, "roll": {"kind": "DAMAGE", "damage": [{"expression": "1d4", "damageType": "FORCE"}],
                                "scaling": [{"at": 2, "targets": 4}], "effects": [{"kind": "TEXT"}]}})",
       std::nullopt, R"({"level": 1})"},
      // A save gets no blank part; its defaults only fill what is missing.
      {R"({})", SpellRollKind::save, R"({"roll": {"kind": "SAVE", "save": "DEX", "onSave": "HALF", "damage": []}})"},
      {R"({"roll": {"kind": "SAVE", "save": "WIS", "onSave": "NONE"}})", SpellRollKind::save,
       R"({"roll": {"kind": "SAVE", "save": "WIS", "onSave": "NONE", "damage": []}})"},
      {R"({"roll": {"kind": "SAVE", "save": "WIS", "onSave": "NONE", "damage": []}})", SpellRollKind::meleeAttack,
       R"({"roll": {"kind": "MELEE_ATTACK", "damage": [{"expression": "", "damageType": "FIRE"}]}})"},
      // Healing: one blank untyped part; types leave the roll and its scaling.
      {R"({})", SpellRollKind::healing, R"({"roll": {"kind": "HEALING", "damage": [{"expression": ""}]}})"},
      {R"({"roll": {"kind": "DAMAGE", "damage": [{"expression": "1d4", "damageType": "COLD"}],
                    "scaling": [{"at": 2, "damage": [{"expression": "1d4", "damageType": "COLD"}]}, {"at": 3}]}})",
       SpellRollKind::healing,
       R"({"roll": {"kind": "HEALING", "damage": [{"expression": "1d4"}],
                    "scaling": [{"at": 2, "damage": [{"expression": "1d4"}]}, {"at": 3, "damage": []}]}})"},
      // Back to typed: "FIRE" only where a part has no type.
      {R"({"roll": {"kind": "HEALING", "damage": [{"expression": "1d4"}, {"expression": "1", "damageType": "ACID"}]}})",
       SpellRollKind::damage,
       R"({"roll": {"kind": "DAMAGE", "damage": [{"expression": "1d4", "damageType": "FIRE"},
                                                {"expression": "1", "damageType": "ACID"}]}})"},
      // A rider drops the modifier and every target, and the scaling steps left without damage.
      {R"({"roll": {"kind": "SAVE", "save": "CON", "addModifier": true, "targets": 3,
                    "damage": [{"expression": "1d6", "damageType": "FIRE"}],
                    "scaling": [{"at": 2, "targets": 4}, {"at": 3, "targets": 5,
                                "damage": [{"expression": "1d6", "damageType": "FIRE"}]}]}})",
       SpellRollKind::rider,
       R"({"roll": {"kind": "RIDER", "damage": [{"expression": "1d6", "damageType": "FIRE"}],
                    "scaling": [{"at": 3, "damage": [{"expression": "1d6", "damageType": "FIRE"}]}],
                    "appliesTo": "ATTACKS"}})"},
      {R"({"roll": {"kind": "DAMAGE", "targets": 3, "scaling": [{"at": 2, "targets": 4}]}})", SpellRollKind::tempHp,
       R"({"roll": {"kind": "TEMP_HP", "damage": [{"expression": ""}]}})"},
      // A roll that is no object is replaced.
      {R"({"roll": 7})", SpellRollKind::rangedAttack,
       R"({"roll": {"kind": "RANGED_ATTACK", "damage": [{"expression": "", "damageType": "FIRE"}]}})"},
  };
  // The input text is printed on a mismatch, as the rows have no names; EXPECT lets the remaining
  // rows run.
  for (const auto& c : cases) {
    Json data = Json::parse(c.data);
    setRollKind(data, c.kind);
    EXPECT_EQ(data, Json::parse(c.after)) << c.data;
  }
}

// Covers what an effect keeps and loses on a change of kind. DAMAGE to SAVE keeps the 2d6 part and
// drops "addModifier"; with no roll save given, the effect gets its own "DEX". When the roll has
// "WIS", no "save" is written. TEXT drops parts, save keys and scaling, so going on to another
// kind starts from a blank part.
TEST(SpellEffectEdit, SettingAnEffectKindWritesItsDefaults) {
  const struct {
    const char* effect;
    SpellEffectKind kind;
    std::optional<std::string> rollSave;
    const char* after;
  } cases[] = {
      {R"({"name": "Ray", "kind": "DAMAGE", "addModifier": true, "damage": [{"expression": "2d6", "damageType": "FIRE"}]})",
       SpellEffectKind::save, std::nullopt,
       R"({"name": "Ray", "kind": "SAVE", "damage": [{"expression": "2d6", "damageType": "FIRE"}],
           "onSave": "HALF", "save": "DEX"})"},
      // The roll's save stands for the effect's own.
      {R"({"kind": "TEXT", "text": "x"})", SpellEffectKind::save, std::string("WIS"),
       R"({"kind": "SAVE", "onSave": "HALF", "damage": []})"},
      {R"({"kind": "SAVE", "save": "STR", "onSave": "NONE", "addModifier": true,
           "damage": [{"expression": "1d6", "damageType": "COLD"}], "scaling": [{"at": 2}]})",
       SpellEffectKind::text, std::nullopt, R"({"kind": "TEXT", "text": ""})"},
      {R"({"kind": "TEXT", "text": "Slowed"})", SpellEffectKind::healing, std::nullopt,
       R"({"kind": "HEALING", "damage": [{"expression": ""}]})"},
      {R"({"kind": "HEALING", "damage": [{"expression": "1d8"}]})", SpellEffectKind::damage, std::nullopt,
       R"({"kind": "DAMAGE", "damage": [{"expression": "1d8", "damageType": "FIRE"}]})"},
  };
  for (const auto& c : cases) {
    Json effect = Json::parse(c.effect);
    setEffectKind(effect, c.kind, c.rollSave);
    EXPECT_EQ(effect, Json::parse(c.after)) << c.effect;
  }
  // The name and the expression are present but empty, so effectGaps reports a new effect as
  // unnamed and as having nothing in it until both are filled.
  EXPECT_EQ(newEffect(),
            Json::parse(R"({"name": "", "kind": "DAMAGE", "damage": [{"expression": "", "damageType": "FIRE"}]})"));
}

// The order of the calls matters: the moves build on each other, and the second undoes the first
// so that the out-of-range move is checked against the starting order.
TEST(SpellEffectEdit, EffectsListMovesRemovesAndPicks) {
  Json roll = Json::parse(R"({"kind": "SAVE", "name": "Red", "effects": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
  // Three effects plus the roll itself make four faces, hence 1d4.
  setEffectPicker(roll, true);
  EXPECT_EQ(roll["effectDie"], "1d4");
  // The target index is the place in the finished list: A goes from 0 to 2 and ends last, after
  // both B and C.
  moveEffect(roll, 0, 2);
  EXPECT_EQ(roll["effects"], Json::parse(R"([{"name": "B"}, {"name": "C"}, {"name": "A"}])"));
  moveEffect(roll, 2, 0);
  moveEffect(roll, 1, 9);  // out of range: unchanged
  EXPECT_EQ(roll["effects"], Json::parse(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])"));
  // Switching the picker off removes the key rather than blanking it.
  setEffectPicker(roll, false);
  EXPECT_FALSE(roll.contains("effectDie"));

  // With its only effect gone, the roll is no longer one of several, so the die, the name and the
  // empty "effects" list all go.
  Json single = Json::parse(R"({"kind": "SAVE", "name": "Red", "effectDie": "1d2", "effects": [{"name": "A"}]})");
  removeEffect(single, 0);
  EXPECT_EQ(single, Json::parse(R"({"kind": "SAVE"})"));

  // rollEffects is not a pure read: asking for a missing list changes the roll by storing an empty
  // one.
  Json bare = Json::parse(R"({"kind": "SAVE"})");
  ASSERT_NE(rollEffects(bare), nullptr);
  EXPECT_EQ(bare, Json::parse(R"({"kind": "SAVE", "effects": []})"));
  // A value that is no list is neither replaced nor edited, so the 4 survives all three calls.
  Json odd = Json::parse(R"({"kind": "SAVE", "effects": 4})");
  EXPECT_EQ(rollEffects(odd), nullptr);
  moveEffect(odd, 0, 1);
  removeEffect(odd, 0);
  EXPECT_EQ(odd, Json::parse(R"({"kind": "SAVE", "effects": 4})"));
}

// Steps match the roll's parts by position, as scalingTable reads them. If only the roll lost part
// 1, the step's "b" would from then on apply to the part "3".
TEST(SpellEffectEdit, RemovingAPartKeepsScalingAligned) {
  Json roll = Json::parse(R"({"damage": [{"expression": "1"}, {"expression": "2"}, {"expression": "3"}],
                              "scaling": [{"at": 2, "damage": [{"expression": "a"}, {"expression": "b"}]},
                                          {"at": 3}, {"at": 4, "damage": [{"expression": "x"}]}]})");
  // Index 1 is past the end of the step at 4, whose single entry "x" therefore stays; the step at
  // 3 had no list and ends with an empty one.
  removeDamagePart(roll, 1);
  EXPECT_EQ(roll, Json::parse(R"({"damage": [{"expression": "1"}, {"expression": "3"}],
                                  "scaling": [{"at": 2, "damage": [{"expression": "a"}]},
                                              {"at": 3, "damage": []}, {"at": 4, "damage": [{"expression": "x"}]}]})"));
}

// Zero is removed rather than raised to 1, whereas 150 is lowered to 99. The 24-digit text must
// also come out as 99, which a plain conversion to int could not hold.
TEST(SpellEffectEdit, TargetsAreWholeNumbersFromOneToNinetyNine) {
  const struct {
    const char* text;
    std::optional<int> stored;
  } cases[] = {{"3", 3}, {"", std::nullopt}, {"0", std::nullopt}, {"150", 99}, {"99", 99},
               {"x2", std::nullopt}, {"-4", std::nullopt}, {"123456789012345678901234", 99}};
  for (const auto& c : cases) {
    // Starting from 5 makes a removal visible and shows that rejected text does not leave the old
    // count in place.
    Json roll = Json::parse(R"({"kind": "SAVE", "targets": 5})");
    setTargetsText(roll, c.text);
    if (c.stored) {
      EXPECT_EQ(roll["targets"], *c.stored) << c.text;
    } else {
      // The key itself must be gone; a stored null or zero would fail here.
      EXPECT_FALSE(roll.contains("targets")) << c.text;
    }
  }
}

// With no detail the separator goes too, leaving just the name. Blank parts are skipped, "1 d8" is
// closed up before it is spaced, and an "addModifier" of "yes" is no boolean and adds nothing. A
// text effect shows its text even when it still holds a filled part.
TEST(SpellEffectEdit, EffectSummaries) {
  const struct {
    const char* effect;
    const char* summary;
  } cases[] = {
      {R"({"name": "Burst", "kind": "DAMAGE", "addModifier": true,
           "damage": [{"expression": "2d6+3", "damageType": "FIRE"}]})",
       "Burst · 2d6 + 3 Fire + modifier"},
      {R"({"name": "  ", "kind": "DAMAGE", "damage": [{"expression": " "}]})", "Unnamed effect"},
      {R"({"name": "Mend", "kind": "HEALING", "damage": [{"expression": "1 d8"}, {"expression": "2"}]})",
       "Mend · 1d8 + 2"},
      {R"({"name": "Fog", "kind": "TEXT", "text": " Heavily obscured. ", "damage": [{"expression": "1d4"}]})",
       "Fog · Heavily obscured."},
      // A type the rules don't know shows as stored; damage that is no list is none.
      {R"({"name": "Odd", "kind": "SAVE", "damage": [{"expression": "1d4", "damageType": "SONIC"}]})",
       "Odd · 1d4 SONIC"},
      {R"({"name": "Odd", "kind": "SAVE", "damage": "2d6", "addModifier": "yes"})", "Odd"},
      {R"(7)", "Unnamed effect"},
      // An unreadable kind is a text effect.
      {R"({"name": "Glow", "kind": "GLOW", "text": "It glows", "damage": [{"expression": "1d4"}]})", "Glow · It glows"},
  };
  for (const auto& c : cases) EXPECT_EQ(effectSummary(Json::parse(c.effect)), c.summary) << c.effect;
}

}  // namespace
}  // namespace rules
