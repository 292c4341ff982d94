#pragma once
// The builder's fixed series of steps: which of them apply to a build, what the build still lacks before it
// can be finished (each gap tied to the step that fixes it), which casters still have spells to pick, and
// how many hit point rolls are missing. Worked out from the build, its sheet and the library; nothing kept.
//
//   for (const BuildGap& gap : buildGaps(build, sheet, library, name)) list.push_back(gap.text());
//   // {"Class: Class", "Species: Species", "Background: Background", "About: Name"}
#include <optional>
#include <string>
#include <vector>

#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/decision.h"

namespace rules {

enum class BuildStep { characterClass, species, background, abilities, feats, skills, spells, equipment, about };

inline constexpr EnumWords<BuildStep, 9> kBuildStepWords{{
    {BuildStep::characterClass, "characterClass", "", "Class"},
    {BuildStep::species, "species", "", "Species"},
    {BuildStep::background, "background", "", "Background"},
    {BuildStep::abilities, "abilities", "", "Abilities"},
    {BuildStep::feats, "feats", "", "Feats"},
    {BuildStep::skills, "skills", "", "Skills"},
    {BuildStep::spells, "spells", "", "Spells"},
    {BuildStep::equipment, "equipment", "", "Equipment"},
    {BuildStep::about, "about", "", "About"},
}};
static_assert(inDeclarationOrder(kBuildStepWords));
constexpr const auto& wordsOf(BuildStep) { return kBuildStepWords; }

// The step where a decision of that topic is made; every topic has one.
BuildStep buildStepOf(DecisionTopic topic);

// Something the build still lacks.
struct BuildGap {
  BuildStep step = BuildStep::characterClass;
  std::string label;
  // The choice key of the open decision that raised it.
  std::optional<std::string> key{};
  // "Species: Size".
  std::string text() const;
  friend bool operator==(const BuildGap&, const BuildGap&) = default;
};

// A caster with cantrips or prepared spells still to pick.
struct SpellsToPick {
  std::string caster;
  int cantripsPicked = 0;
  int cantripsAllowed = 0;
  int spellsPicked = 0;
  int spellsAllowed = 0;
  // "Cantrips 1 of 3, Spells 2 of 4 · Wizard", each part only while short.
  std::string text() const;
  friend bool operator==(const SpellsToPick&, const SpellsToPick&) = default;
};

// Every step, but feats only with a feat decision and spells only with a caster or a known spell.
std::vector<BuildStep> buildSteps(const CharacterBuild& build, const CharacterSheet& sheet);
// In order: class, hit point rolls, species and size, background, scores, open decisions, spells, name.
// `name` is the character's name as typed.
std::vector<BuildGap> buildGaps(const CharacterBuild& build, const CharacterSheet& sheet, const ContentLibrary& library,
                                const std::string& name);
// One per caster source, the first caster of it.
std::vector<SpellsToPick> spellsToPick(const CharacterSheet& sheet);
// Rolls missing over the build's classes found in the library; the first class's first level is not rolled.
int missingHitPointRolls(const CharacterBuild& build, const ContentLibrary& library);

}  // namespace rules
