// A derived sheet played: the quick bar, casting, spending, resting, wild shape, riders and lights working
// together on sheets that deriveSheet made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vtt_rules/sheet/derive/derive_sheet.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_rules/sheet/light_sources.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/sheet/rests.h"
#include "vtt_rules/sheet/riders.h"
#include "vtt_rules/sheet/wild_shape.h"

namespace rules::detail {
namespace {

using walk_fixtures::buildOf;
using walk_fixtures::classOf;
using walk_fixtures::entryOf;

// One library for the whole play-through. Each entry serves a step of it: a cantrip that attacks
// and sheds light, a healing spell with the modifier added, a rider limited to weapon attacks, a
// torch, and a beast within the druid's limit.
const ContentLibrary kGrove({
    classOf("druid", "Druid", R"("hitDie":8,"spellcasting":{"progression":"FULL","ability":"WIS"},
        "features":[{"key":"wild","name":"Wild Shape","levels":[2],"effects":[
            {"type":"resource","key":"wild-shape","name":"Wild Shape","uses":{"type":"fixed","value":2},
             "recharge":"SHORT_REST"},
            {"type":"wildShape","table":[{"level":2,"known":4,"maxCr":"1/4"}]}]}])"),
    entryOf(ContentKind::spell, "flame", "Produce Flame",
            R"({"school":"CONJURATION","level":0,"classes":["druid"],"light":{"bright":10,"dim":20},
                "roll":{"kind":"RANGED_ATTACK","damage":[{"expression":"1d8","damageType":"FIRE"}]}})"),
    entryOf(ContentKind::spell, "cure", "Cure Wounds",
            R"({"school":"ABJURATION","level":1,"classes":["druid"],
                "roll":{"kind":"HEALING","damage":[{"expression":"2d8"}],"addModifier":true}})"),
    entryOf(ContentKind::spell, "thorns", "Thorn Whip Rider",
            R"({"school":"EVOCATION","level":1,"classes":["druid"],
                "roll":{"kind":"RIDER","appliesTo":"WEAPON_ATTACKS","damage":[{"expression":"1d6","damageType":"PIERCING"}]}})"),
    walk_fixtures::itemOf("torch", "Torch", R"("light":{"bright":20,"dim":40})"),
    entryOf(ContentKind::monster, "wolf", "Wolf", R"({"type":"Beast","armorClass":13,"speeds":{"WALK":40},
        "abilities":{"STR":12,"DEX":15,"CON":12},"actions":[{"name":"Bite","attack":{"kind":"MELEE","bonus":4,
        "reach":5,"damage":[{"parts":[{"expression":"2d4+2","damageType":"PIERCING"}]}]}}]})"),
});

// The test takes Cure Wounds by its index, so the order of the spells matters: it is the second.
// Wisdom 16 and Constitution 14 give the +3 and +2 seen in the rolls.
const CharacterBuild kDruid = buildOf(R"({"abilityScores":{"scores":{"WIS":16,"CON":14}},
    "classes":[{"classId":"druid","level":3}],"items":[{"itemId":"torch","entryId":"row-torch"}],
    "spells":[{"spellId":"flame","classId":"druid"},{"spellId":"cure","classId":"druid","prepared":true},
              {"spellId":"thorns","classId":"druid","prepared":true}],"knownForms":["wolf"]})");

// Reduces the bar to its group titles in order, so that a missing or misplaced group shows in a
// single comparison.
std::vector<std::string> groupTitles(const QuickActions& bar) {
  std::vector<std::string> titles;
  for (const QuickGroup& group : bar.groups) titles.push_back(group.title);
  return titles;
}

// Plays one druid through a day. CharacterUses is never changed in place: each step returns a new
// value that is fed to the next, while the derived sheet stays the same throughout.
TEST(SheetPlay, CastSpendRestAndShapeADruid) {
  const CharacterSheet sheet = deriveSheet(kDruid, kGrove);
  EXPECT_EQ(sheet.fields().spellSlots, (std::map<int, int>{{1, 4}, {2, 2}}));

  // The bar: Produce Flame joins the attacks, Cure Wounds sits at 1st level with its pips.
  const QuickActions bar = QuickActions::of(sheet, CharacterUses());
  EXPECT_EQ(groupTitles(bar), (std::vector<std::string>{"Attacks", "Spells", "Resources"}));
  // The cantrip comes last in its section, after the attacks proper.
  EXPECT_EQ(bar.groups[0].sections[0].actions.back().id(), "spell-flame");
  const QuickSection& first = bar.groups[1].sections.at(0);
  EXPECT_EQ(first.title, "1st level");
  EXPECT_EQ(first.pips, (QuickPips{1, 4, 0, false}));

  // Cast Cure Wounds with its lowest slot, heal by its roll, spend Wild Shape, rest.
  const SheetSpell& cure = sheet.fields().spells[1];
  const auto slot = lowestSlotFor(sheet, CharacterUses(), cure);
  ASSERT_EQ(slot, (CastSlot{1, false, false}));
  EXPECT_EQ(cure.roll(3, slot->level)->expression(), "2d8+3");
  CharacterUses uses = usesAfterCast(CharacterUses(), *slot);
  // slots(1) counts slots spent, not slots left: it starts at 0 and the cast makes it 1.
  EXPECT_EQ(uses.slots(1), 1);
  uses = withResourceSpent(sheet, uses, "wild-shape", 1);
  EXPECT_EQ(wildShapeUsesLeft(sheet, uses), 1);
  // One d8 plus the Constitution modifier of 2.
  EXPECT_EQ(hitDiceRoll(sheet, {{8, 1}}), "1d8+2");
  // The rest is applied first and the hit die is spent on its result, so the die still counts as
  // used afterwards.
  uses = withHitDiceSpent(afterShortRest(sheet, uses), {{8, 1}});
  EXPECT_EQ(wildShapeUsesLeft(sheet, uses), 2);  // back on a short rest
  // A druid's ordinary slots do not return on a short rest, so the one spent above is still spent.
  EXPECT_EQ(uses.slots(1), 1);
  // Level 3 gives three d8; one was spent, so two are left.
  EXPECT_EQ(hitDiceLeft(sheet, uses), (HitDiceCounts{{8, 2}}));
  // A rider is switched on just before the long rest to show that the rest ends it too. With
  // slots, hit dice and resources restored, the result equals a fresh CharacterUses.
  uses = afterLongRest(sheet, uses.withRider("thorns"));
  EXPECT_EQ(uses, CharacterUses());

  // Lights: the torch, then the cantrip.
  std::vector<std::string> lights;
  for (const LightSourceOption& option : lightSources(sheet, kDruid, kGrove)) lights.push_back(option.toString());
  EXPECT_EQ(lights,
            (std::vector<std::string>{"LightSourceOption(ITEM Torch)", "LightSourceOption(SPELL Produce Flame)"}));

  // A rider on weapon attacks only.
  const auto riders = activeRiders(sheet, CharacterUses().withRider("thorns"));
  ASSERT_EQ(riders.size(), 1u);
  EXPECT_EQ(riders[0].summary(), "+1d6 piercing");
  // The flag says whether the attack is made with a weapon; this rider applies to WEAPON_ATTACKS,
  // so it adds nothing when the flag is false.
  EXPECT_EQ(riderExtras(riders, true).size(), 1u);
  EXPECT_TRUE(riderExtras(riders, false).empty());

  // In the wolf's shape: its bite, no spells on the bar, the form checked against the rules.
  const auto form = wildShapeForm("wolf", kGrove);
  // Must hold before the next line, which dereferences the form.
  ASSERT_TRUE(form);
  EXPECT_EQ(formProblem(sheet.fields().formRules, *form->parsedAs<MonsterData>()), std::nullopt);
  const CharacterSheet wolf = deriveSheet(kDruid, kGrove, {.form = form});
  EXPECT_EQ(wolf.fields().armorClass, 13);
  const QuickActions wolfBar = QuickActions::of(wolf, CharacterUses());
  // The spells group is gone in the wolf's shape, but the resources stay, as they belong to the
  // character.
  EXPECT_EQ(groupTitles(wolfBar), (std::vector<std::string>{"Attacks", "Resources"}));
  EXPECT_EQ(wolfBar.groups[0].sections[0].actions.front().id(), "attack-Bite");
  EXPECT_EQ(attackCantrips(wolf).size(), 1u);  // the sheet page hides them in a form
}

}  // namespace
}  // namespace rules::detail
