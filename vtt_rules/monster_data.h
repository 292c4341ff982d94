#pragma once
// The typed data of a monster entry: a full stat block, with the texts and numbers the stat block views
// show. The keyed maps (speeds, scores, saves, skills, senses) keep the stored key order, which the texts
// follow.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/creature_size.h"
#include "vtt_rules/feature.h"
#include "vtt_rules/monster_attack.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/sense_kind.h"
#include "vtt_rules/skill.h"

namespace rules {

// The five lists of stat block entries, in the order a stat block shows them.
enum class MonsterSection { traits, actions, bonusActions, reactions, legendaryActions };

struct MonsterSectionWords {
  MonsterSection section;
  std::string_view key;    // the JSON key of its list
  std::string_view title;  // the heading
  std::string_view noun;   // one entry, as in "Unnamed <noun>"
};

inline constexpr std::array<MonsterSectionWords, 5> kMonsterSections{{
    {MonsterSection::traits, "traits", "Traits", "trait"},
    {MonsterSection::actions, "actions", "Actions", "action"},
    {MonsterSection::bonusActions, "bonusActions", "Bonus Actions", "bonus action"},
    {MonsterSection::reactions, "reactions", "Reactions", "reaction"},
    {MonsterSection::legendaryActions, "legendaryActions", "Legendary Actions", "legendary action"},
}};

constexpr const MonsterSectionWords& sectionWords(MonsterSection section) {
  return kMonsterSections[static_cast<std::size_t>(section)];
}

// Pairs in stored order; a key appears at most once.
template <class Key>
using KeyedNumbers = std::vector<std::pair<Key, int>>;

class MonsterData final : public ContentData {
 public:
  // The data of a monster entry. Fails on an unknown size, a keyed map that is not an object or holds a
  // non-number, and an attack or damage part that does not read; unknown keys of the maps are skipped.
  static MonsterData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::monster; }

  const std::vector<Size>& sizes() const { return *_sizes; }
  // The creature type line ("Beast").
  const std::string& type() const { return _type; }
  const std::string& alignment() const { return _alignment; }
  int armorClass() const { return _armorClass; }
  int hitPoints() const { return _hitPoints; }
  // As written ("4d8 + 4").
  const std::string& hitDice() const { return _hitDice; }
  // The initiative modifier.
  int initiative() const { return _initiative; }
  // In feet.
  const KeyedNumbers<Movement>& speeds() const { return *_speeds; }
  // The fly speed is a hovering one.
  bool hover() const { return _hover; }
  const KeyedNumbers<Ability>& abilities() const { return *_abilities; }
  // Only the saves that differ from the plain modifier.
  const KeyedNumbers<Ability>& savingThrows() const { return *_savingThrows; }
  const KeyedNumbers<Skill>& skills() const { return *_skills; }
  const std::string& vulnerabilities() const { return _vulnerabilities; }
  const std::string& resistances() const { return _resistances; }
  const std::string& immunities() const { return _immunities; }
  const std::string& conditionImmunities() const { return _conditionImmunities; }
  // In feet.
  const KeyedNumbers<SenseKind>& senses() const { return *_senses; }
  int passivePerception() const { return _passivePerception; }
  const std::string& languages() const { return _languages; }
  // "0", "1/8", "1/4", "1/2" or a whole number, as stored.
  const std::string& challengeRating() const { return _challengeRating; }
  // 0 when not stored.
  int experience() const { return _experience; }
  const std::vector<StatBlockEntry>& entries(MonsterSection section) const {
    return *_entries[static_cast<std::size_t>(section)];
  }
  const std::vector<StatBlockEntry>& traits() const { return entries(MonsterSection::traits); }
  const std::vector<StatBlockEntry>& actions() const { return entries(MonsterSection::actions); }
  const std::vector<StatBlockEntry>& bonusActions() const { return entries(MonsterSection::bonusActions); }
  const std::vector<StatBlockEntry>& reactions() const { return entries(MonsterSection::reactions); }
  const std::vector<StatBlockEntry>& legendaryActions() const { return entries(MonsterSection::legendaryActions); }
  // A non-player character rather than a monster.
  bool npc() const { return _npc; }
  // The picture asset's id.
  const std::optional<std::string>& imageId() const { return _imageId; }
  // For the game master.
  const std::string& notes() const { return _notes; }

  // The first size, medium when there is none.
  Size size() const { return _sizes->empty() ? Size::medium : _sizes->front(); }
  // A stat block has no features of the kind classes and species grant: always empty.
  const std::vector<Feature>& features() const;

  struct Section {
    MonsterSection section;
    std::string_view title;
    std::span<const StatBlockEntry> entries;  // this data's own list
  };
  // The sections that have entries, in stat block order.
  std::vector<Section> sections() const;

  double challenge() const { return challengeValue(_challengeRating); }
  int proficiencyBonus() const;
  // floor((score − 10) / 2), a missing score counting as 10.
  int modifier(Ability ability) const;
  // The stored saving throw bonus, else the modifier.
  int save(Ability ability) const;
  // "Darkvision 60 ft.; Passive Perception 13".
  std::string sensesText() const;
  // "30 ft., Fly 60 ft. (hover), Swim 30 ft."; empty without speeds.
  std::string speedText() const;
  // "Medium or Small Humanoid, neutral".
  std::string description() const;

  // Grid cells per side of a creature of that size (tiny 0.5, gargantuan 4).
  static double cellsFor(Size size);
  // "1/8", "1/4" and "1/2" as fractions, any other text as a decimal number; 0 for a text that is not a
  // number, and for "NaN" and "Infinity", so a rating never carries a non-finite value into the numbers.
  static double challengeValue(std::string_view text);
  // The experience points of a rating as stored ("1/2" gives 100); 0 for any other text ("0.5" too).
  static int experienceFor(std::string_view text);

 private:
  MonsterData() = default;
  base::Shared<std::vector<Size>> _sizes;
  std::string _type;
  std::string _alignment;
  int _armorClass = 0;
  int _hitPoints = 1;
  std::string _hitDice;
  int _initiative = 0;
  base::Shared<KeyedNumbers<Movement>> _speeds;
  bool _hover = false;
  base::Shared<KeyedNumbers<Ability>> _abilities;
  base::Shared<KeyedNumbers<Ability>> _savingThrows;
  base::Shared<KeyedNumbers<Skill>> _skills;
  std::string _vulnerabilities;
  std::string _resistances;
  std::string _immunities;
  std::string _conditionImmunities;
  base::Shared<KeyedNumbers<SenseKind>> _senses;
  int _passivePerception = 10;
  std::string _languages;
  std::string _challengeRating = "0";
  int _experience = 0;
  std::array<base::Shared<std::vector<StatBlockEntry>>, 5> _entries;
  bool _npc = false;
  std::optional<std::string> _imageId;
  std::string _notes;
};

}  // namespace rules
