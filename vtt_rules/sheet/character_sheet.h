#pragma once
// The derived character sheet: every number and list the sheet page, the builder and the table show or roll
// with. It is made by the sheet assembly and never changed. Values a user can adjust by hand are kept twice:
// stored adjusted with their worked values beside them, or, for saves, skills and passive Perception, worked
// out on demand both ways by the getters below.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "vtt_rules/ability.h"
#include "vtt_rules/condition_rolls.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/damage_type.h"
#include "vtt_rules/effect_types.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/proficiency.h"
#include "vtt_rules/proficiency_category.h"
#include "vtt_rules/rest.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/sheet/adjusted_value.h"
#include "vtt_rules/sheet/carried_item.h"
#include "vtt_rules/sheet/d20_test.h"
#include "vtt_rules/sheet/decision.h"
#include "vtt_rules/sheet/ordered_map.h"
#include "vtt_rules/sheet/sheet_attack.h"
#include "vtt_rules/sheet/sheet_feature.h"
#include "vtt_rules/sheet/sheet_spell.h"
#include "vtt_rules/sheet/sheet_spellcasting.h"
#include "vtt_rules/sheet/wild_shape.h"
#include "vtt_rules/skill.h"

namespace rules {

// Whether a roll kind list covers the test: d20 covers every test, else the test's own kind.
bool isIn(D20Test test, const std::vector<ConditionRolls>& rolls);

struct SheetClass {
  ContentEntry entry;
  std::optional<ContentEntry> subclass;
  int level = 1;
  // "Wizard 2 (School of Evocation)".
  std::string label() const;
};

struct SheetItem {
  CarriedItem carried;
  std::string name;
  // None when the item is no longer in the library.
  std::optional<ContentEntry> entry;
  // The entry is a character's own copy.
  bool copied() const { return entry && entry->characterId().has_value(); }
};

struct SheetResource {
  std::string key;
  std::string name;
  int max = 0;
  int workedMax = 0;
  // None: never comes back by resting.
  std::optional<Rest> recharge;
  bool custom = false;
  std::optional<int> shortRestRegain;
  std::string source;
  std::string description;
};

struct SheetState {
  std::string key;
  std::string name;
  std::optional<std::string> startedBy;
  std::vector<std::string> effects;
  std::string summary;
};

// The wild-shape form in effect.
struct SheetForm {
  ContentEntry entry;
  std::map<Skill, int> skills;
  std::map<Ability, int> saves;
};

struct SheetRollEdge {
  RollEdgeEffect effect;
  std::string source;
};

// The distinct sources of advantage and of disadvantage on one test.
struct SheetEdges {
  std::vector<std::string> advantages;
  std::vector<std::string> disadvantages;
};

class CharacterSheet {
 public:
  struct Fields {
    std::optional<SheetForm> form{};
    std::vector<SheetState> states{};
    std::vector<SheetRollEdge> rollEdges{};
    AdjustmentMap adjustments{};
    // Worked values by target key: armor class, speed, initiative, maximum hit points, proficiency bonus,
    // then the adjusted senses, in that order.
    OrderedMap<int> worked{};
    std::map<Ability, int> baseScores{};
    int level = 1;
    int proficiencyBonus = 2;
    std::optional<ContentEntry> species{};
    std::optional<Size> size{};
    std::optional<ContentEntry> background{};
    std::vector<SheetClass> classes{};
    std::map<Ability, int> scores{};
    std::set<Ability> saves{};
    std::map<Skill, Proficiency> skills{};
    int maxHp = 0;
    // Die size to the number of such dice, in the order the sizes first appear in the build's classes.
    OrderedMap<int, int> hitDice{};
    int armorClass = 10;
    std::map<Movement, int> speeds{};
    int initiative = 0;
    std::map<SenseKind, int> senses{};
    std::set<DamageType> resistances{};
    std::map<ProficiencyCategory, std::vector<std::string>> proficiencies{};
    std::vector<std::string> multiclassProficiencies{};
    std::vector<SheetResource> resources{};
    std::map<int, int> spellSlots{};
    std::vector<SheetItem> items{};
    std::optional<std::string> armorName{};
    std::set<Ability> armorClassAbilities{};
    std::optional<std::string> shieldName{};
    bool stealthDisadvantage = false;
    std::vector<ContentEntry> featEntries{};
    // Every feature gained, in the order the walk met them.
    std::vector<SheetFeature> features{};
    // The choices of the walk, made and still open, in the order raised.
    std::vector<Decision> decisions{};
    std::vector<SheetFeat> feats{};
    std::vector<std::string> notes{};
    std::vector<std::string> warnings{};

    // Wild-shape rules, spellcasting and attacks.
    // None when no feature grants wild shape.
    std::optional<FormRules> formRules{};
    std::vector<SheetSpell> spells{};
    // One per spellcasting class or subclass.
    std::vector<SheetSpellcasting> spellcasting{};
    // The pact slots of the first pact caster.
    std::optional<PactMagic> pactMagic{};
    std::vector<SheetAttack> attacks{};
  };

  explicit CharacterSheet(Fields fields) : _fields(std::make_shared<const Fields>(std::move(fields))) {}

  const Fields& fields() const { return *_fields; }

  // floor((score − 10) / 2), a missing score counting as 10.
  int abilityModifier(Ability ability) const;
  int workedSavingThrow(Ability ability) const;
  int savingThrow(Ability ability) const;
  int workedSkill(Skill skill) const;
  int skill(Skill skill) const;
  // 10 + the adjusted Perception bonus.
  int workedPassivePerception() const;
  int passivePerception() const;
  // The sheet's hand adjustments applied to a worked value.
  int adjust(const AdjustmentTarget& target, int value) const;
  // The roll edges in force for a test (of an ability, for checks and saves).
  SheetEdges edgesFor(D20Test test, std::optional<Ability> ability = std::nullopt) const;
  // The class labels joined with " / ".
  std::string classSummary() const;

 private:
  std::shared_ptr<const Fields> _fields;
};

}  // namespace rules
