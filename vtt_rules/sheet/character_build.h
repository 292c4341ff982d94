#pragma once
// Everything a player chose for a character: species, background, classes and levels, base scores and how
// they were set, the picks of every decision by choice key, carried items, known spells, granted feats, the
// player's own attacks, features and resources, hand adjustments, details, in-app ability rolls, companions
// and known wild-shape forms. No spent counts and no derived numbers: the sheet is derived from it.
//
// A build is an immutable value shared by handle: copies are the same build (`isSameAs`), every edit makes a
// new one, and builds have no value equality. Its lists sit in shared storage, so an edit copies only what
// it changes.
//
//   const CharacterBuild build = CharacterBuild::fromJson(record["build"]);
//   const CharacterBuild chosen = build.choose("class:c1/skills", {"ATHLETICS", "STEALTH"});
//
// Choice keys ("species/<feature>", "class:<id>/skills", "granted/<entryId>/<feature>", "item:<row>/<effect>",
// ...) are made by the derivation walk; the picks of one granted feat all lie at "granted/<entryId>" and
// below it, which the row edits rely on.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/nullable_change.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/ability_method.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/sheet/ability_rolls.h"
#include "vtt_rules/sheet/adjusted_value.h"
#include "vtt_rules/sheet/armor.h"
#include "vtt_rules/sheet/carried_item.h"
#include "vtt_rules/sheet/character_about.h"
#include "vtt_rules/sheet/class_level.h"
#include "vtt_rules/sheet/companion.h"
#include "vtt_rules/sheet/custom_attack.h"
#include "vtt_rules/sheet/custom_feature.h"
#include "vtt_rules/sheet/custom_resource.h"
#include "vtt_rules/sheet/granted_feat.h"
#include "vtt_rules/sheet/hit_point_method.h"
#include "vtt_rules/sheet/known_spell.h"
#include "vtt_rules/sheet/ordered_map.h"
#include "vtt_rules/table_rules.h"

namespace rules {

// The picks of every decision, by choice key, in the order they were stored.
using BuildChoices = OrderedMap<std::vector<std::string>>;

class CharacterBuild {
 public:
  // A build holds at most this many carried rows, and a row a stack of at most this many.
  static constexpr std::size_t kMaxCarriedRows = 100;
  static constexpr int kMaxStack = 9999;

  struct Fields {
    std::optional<std::string> speciesId{};
    // The size picked when the species offers several.
    std::optional<Size> size{};
    std::optional<std::string> backgroundId{};
    AbilityMethod abilityMethod = AbilityMethod::manual;
    // Base scores before any bonus.
    std::map<Ability, int> scores{};
    // In the order taken; the first is the starting class.
    std::vector<ClassLevel> classes{};
    HitPointMethod hitPoints = HitPointMethod::fixed;
    BuildChoices choices{};
    std::vector<CarriedItem> items{};
    // Typed-in armor and a ticked shield, from before items were carried as rows.
    std::optional<Armor> armor{};
    bool shield = false;
    std::vector<KnownSpell> spells{};
    std::vector<CustomResource> customResources{};
    // By target key.
    AdjustmentMap adjustments{};
    std::vector<CustomAttack> customAttacks{};
    std::vector<CustomFeature> customFeatures{};
    std::string notes{};
    CharacterAbout about{};
    std::vector<std::string> languages{};
    int gold = 0;
    std::vector<GrantedFeat> grantedFeats{};
    // House rules of a character that belongs to no campaign.
    std::optional<TableRules> tableRules{};
    std::vector<Companion> companions{};
    // Monster entry ids of the wild-shape forms known.
    std::vector<std::string> knownForms{};
    std::optional<AbilityRolls> abilityRolls{};
    // Earlier rolls, kept after a new roll.
    std::vector<AbilityRolls> pastAbilityRolls{};
  };

  // One argument per field; a field left out stays. Fields that may be none take a NullableChange, so none
  // can be set.
  struct Changes {
    base::NullableChange<std::string> speciesId{};
    base::NullableChange<Size> size{};
    base::NullableChange<std::string> backgroundId{};
    std::optional<AbilityMethod> abilityMethod{};
    std::optional<std::map<Ability, int>> scores{};
    std::optional<std::vector<ClassLevel>> classes{};
    std::optional<HitPointMethod> hitPoints{};
    std::optional<BuildChoices> choices{};
    std::optional<std::vector<CarriedItem>> items{};
    base::NullableChange<Armor> armor{};
    std::optional<bool> shield{};
    std::optional<std::vector<KnownSpell>> spells{};
    std::optional<std::vector<CustomResource>> customResources{};
    std::optional<AdjustmentMap> adjustments{};
    std::optional<std::vector<CustomAttack>> customAttacks{};
    std::optional<std::vector<CustomFeature>> customFeatures{};
    std::optional<std::string> notes{};
    std::optional<CharacterAbout> about{};
    std::optional<std::vector<std::string>> languages{};
    std::optional<int> gold{};
    std::optional<std::vector<GrantedFeat>> grantedFeats{};
    base::NullableChange<TableRules> tableRules{};
    std::optional<std::vector<Companion>> companions{};
    std::optional<std::vector<std::string>> knownForms{};
    base::NullableChange<AbilityRolls> abilityRolls{};
    std::optional<std::vector<AbilityRolls>> pastAbilityRolls{};
  };

  // What `withGivenItem` made: the new build, the id of the row holding the item, and whether it went onto an
  // existing stack.
  struct GivenItem;

  // The empty build: method manual, hit points fixed, nothing chosen.
  CharacterBuild();
  explicit CharacterBuild(Fields fields);

  // The "build" object of a character record. Absent and null keys take their defaults; a value of the wrong
  // JSON type fails the whole read (a TypeError), as does a size, attack ability or damage type naming no
  // value (a FormatError). Old "overrides" become adjustments of the vitals they set, unless an adjustment is
  // already stored there.
  static CharacterBuild fromJson(const base::Json& object);
  // Keys in the stored order, from "speciesId" to "knownForms"; "overrides" is never written.
  base::Json toJson() const;

  const std::optional<std::string>& speciesId() const;
  const std::optional<Size>& size() const;
  const std::optional<std::string>& backgroundId() const;
  AbilityMethod abilityMethod() const;
  const std::map<Ability, int>& scores() const;
  const std::vector<ClassLevel>& classes() const;
  HitPointMethod hitPoints() const;
  const BuildChoices& choices() const;
  const std::vector<CarriedItem>& items() const;
  const std::optional<Armor>& armor() const;
  bool shield() const;
  const std::vector<KnownSpell>& spells() const;
  const std::vector<CustomResource>& customResources() const;
  const AdjustmentMap& adjustments() const;
  const std::vector<CustomAttack>& customAttacks() const;
  const std::vector<CustomFeature>& customFeatures() const;
  const std::string& notes() const;
  const CharacterAbout& about() const;
  const std::vector<std::string>& languages() const;
  int gold() const;
  const std::vector<GrantedFeat>& grantedFeats() const;
  const std::optional<TableRules>& tableRules() const;
  const std::vector<Companion>& companions() const;
  const std::vector<std::string>& knownForms() const;
  const std::optional<AbilityRolls>& abilityRolls() const;
  const std::vector<AbilityRolls>& pastAbilityRolls() const;

  // The same build, not merely an equal one.
  bool isSameAs(const CharacterBuild& other) const { return _data == other._data; }

  CharacterBuild copyWith(Changes changes) const;

  // Stores the picks of one decision at the end of the key order; an empty list removes the key.
  CharacterBuild choose(std::string_view key, std::vector<std::string> picks) const;
  // The choices at `prefix` and below it ("<prefix>/..."), in stored order; "granted/e10" is not below
  // "granted/e1".
  BuildChoices choicesUnder(std::string_view prefix) const;
  // Drops everything at `prefix` and below, then adds `choices` in their order (a key outside the prefix
  // replaces a stored one in place).
  CharacterBuild withChoicesUnder(std::string_view prefix, const BuildChoices& choices) const;
  // Keeps only the choices whose key is in `keys`, in stored order.
  CharacterBuild withChoicesFor(const std::set<std::string, std::less<>>& keys) const;

  // Gives one item: onto the first plain row of it (no name of its own, no notes) when it `stacks`, else as a
  // new row with `entryId`. None when that stack is full or, for a new row, the build is.
  std::optional<GivenItem> withGivenItem(const std::string& itemId, const std::string& entryId, bool stacks) const;
  // Removes the carried item, known spell or granted feat with that row id, and a granted feat's picks.
  // Choice keys with row indexes are not renumbered.
  CharacterBuild withoutRow(std::string_view entryId) const;

  // The character level: the sum of the class levels.
  int level() const;
  std::optional<Companion> companion(std::string_view id) const;
  // Rolls made at that campaign, now or before (none matches rolls made outside any campaign).
  bool hasRollsAt(const std::optional<std::string>& campaignId) const;
  // The point-buy cost of the base scores.
  std::int64_t pointsSpent() const;

 private:
  struct Data;
  explicit CharacterBuild(std::shared_ptr<const Data> data) : _data(std::move(data)) {}

  std::shared_ptr<const Data> _data;
};

struct CharacterBuild::GivenItem {
  CharacterBuild build;
  std::string entryId;
  bool stacked = false;
};

// Whether items of a category go onto one stack when given: ammunition, consumables, potions, scrolls, gear.
constexpr bool itemStacks(ItemCategory category) {
  switch (category) {
    case ItemCategory::ammunition:
    case ItemCategory::consumable:
    case ItemCategory::potion:
    case ItemCategory::scroll:
    case ItemCategory::gear:
      return true;
    default:
      return false;
  }
}

}  // namespace rules
