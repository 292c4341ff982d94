#pragma once
// One spell on the derived sheet (granted by a feature or item, or known through a class or a pick), the
// spell bonuses of features that apply to it, and the roll one casting of it makes.
//
//   const auto roll = spell.roll(sheet.fields().level, 3);  // worked out for a 3rd-level slot
//   roll->check();                                          // "DC 15 Dexterity save · half on a success"
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vtt_rules/amount_context.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect_types.h"
#include "vtt_rules/sheet/known_spell.h"
#include "vtt_rules/sheet/sheet_spellcasting.h"
#include "vtt_rules/spell_data.h"

namespace rules {

class CharacterSheet;
struct SheetClass;

enum class SpellBonusKind { damage, healing, maxHealingDice, selfHealing, range, note };

// One spell bonus of a feature as it applies to one spell.
struct SheetSpellBonus {
  // The feature, chosen option or item that carries it.
  std::string source{};
  SpellBonusKind kind = SpellBonusKind::note;
  // 0 for maxHealingDice and note.
  int amount = 0;
  // The amount is this ability's modifier.
  std::optional<Ability> ability{};
  // The slot level is added to the amount.
  bool plusSlot = false;
  // A damage bonus goes to the first part of one of these types (the first part when empty).
  std::vector<DamageType> damageTypes{};
  std::optional<std::string> note{};

  // The bonus as one sentence ("Disciple of Life: +5 healing (2 + slot level)."); `slotLevel` is the spell's
  // level, none for a cantrip or where no level is shown.
  std::string line(std::optional<int> slotLevel) const;

  friend bool operator==(const SheetSpellBonus&, const SheetSpellBonus&) = default;
};

// One casting's extra effect, worked out for the same level as its roll.
struct SheetSpellEffect {
  std::string name{};
  SpellEffectKind kind = SpellEffectKind::text;
  std::optional<int> saveDc{};
  std::optional<Ability> save{};
  std::optional<std::string> onSave{};
  std::vector<DamagePart> damage{};
  std::optional<std::string> text{};

  // "DC 15 Constitution save · half on a success · 4d6 Fire", "Heal 2d8", the text, ...
  std::string summary() const;

  friend bool operator==(const SheetSpellEffect&, const SheetSpellEffect&) = default;
};

// What one casting rolls.
struct SheetSpellRoll {
  SpellRollKind kind = SpellRollKind::damage;
  // 0 for a cantrip.
  int slotLevel = 0;
  // For spell attacks only.
  std::optional<int> attackBonus{};
  // For saves only.
  std::optional<int> saveDc{};
  std::optional<Ability> save{};
  std::optional<std::string> onSave{};
  // One roll per target.
  std::optional<int> targets{};
  // With the modifier and the bonuses applied.
  std::vector<DamagePart> damage{};
  std::optional<RiderScope> appliesTo{};
  std::vector<SheetSpellEffect> effects{};
  std::optional<std::string> effectDie{};
  // The main roll's name among the extra effects; none without extra effects.
  std::optional<std::string> name{};

  // The damage parts joined with "+", as the dice layer takes them ("2d8+3+5").
  std::string expression() const;
  // "Heal 2d8 + 3", "2d6 Fire + 1d4, 3 times", "rider 1d6 Radiant"; none without damage.
  std::optional<std::string> effect() const;
  // "Spell attack +7", "DC 15 Dexterity save · half on a success"; none for other kinds.
  std::optional<std::string> check() const;
  // "DC 15 Dexterity save", "Dexterity save", "save".
  std::string saveLine() const;
  // "3 effects" with two extra effects; none without.
  std::optional<std::string> effectsLabel() const;

  friend bool operator==(const SheetSpellRoll&, const SheetSpellRoll&) = default;
};

struct SheetSpell {
  // The content key: the grant's, or the known entry's.
  std::string key{};
  std::string name{};
  // The granting class, subclass, species, background, feat or item; a known spell's caster or class.
  std::string source{};
  // None when the library has no spell of that key.
  std::optional<ContentEntry> entry{};
  // The class of the known-spell row; none for granted spells and feature picks.
  std::optional<std::string> classId{};
  bool granted = false;
  bool prepared = false;
  std::optional<KnownSpell> known{};
  SheetSpellcasting caster{};
  std::vector<SheetSpellBonus> bonuses{};

  const SpellData* data() const { return entry ? entry->parsedAs<SpellData>() : nullptr; }
  // 0 for a cantrip; none without an entry.
  std::optional<int> level() const;
  bool isCantrip() const { return level() == 0; }
  // Picked through a feature: a known-spell row without a class.
  bool given() const { return known && !known->classId(); }
  // The entry is a character's own copy.
  bool copied() const { return entry && entry->characterId().has_value(); }
  // The range with the range bonuses added ("90 feet", "1 mile + 30 ft"); none without an entry.
  std::optional<std::string> range() const;

  // The roll of one casting: a cantrip at the character level, a leveled spell at the larger of the slot and
  // its own level. None without an entry or a roll.
  std::optional<SheetSpellRoll> roll(int characterLevel, int slotLevel) const;

  friend bool operator==(const SheetSpell&, const SheetSpell&) = default;
};

// A spell bonus the walk handed on: the effect, the context it was gained with, the name it is credited to
// and, for a bonus that asks for a pick, the spell keys picked.
struct AppliedSpellBonus {
  SpellBonusEffect effect;
  AmountContext context;
  std::string name{};
  std::vector<std::string> picks{};
};

// The context an applied effect's amounts are worked out in (its own with the final scores).
using ContextOf = std::function<AmountContext(const AmountContext&)>;

// The caster a granted spell of that source uses: the caster of that name, else the caster of the class
// whose class or subclass has that name; none otherwise.
std::optional<SheetSpellcasting> casterFor(std::string_view source, std::span<const SheetSpellcasting> casters,
                                           std::span<const SheetClass> classes);

// Whether a spell passes a spell-bonus filter, counted under the class key `listKey`.
bool fits(const SpellFilter& filter, const SpellData& spell, const std::optional<std::string>& listKey);
// The spell has a damaging roll (neither healing nor temporary hit points) with damage parts.
bool damages(const SpellData& spell);
// The types of such a roll's parts and of its scaling steps' parts.
std::set<DamageType> damageTypes(const SpellData& spell);

// The bonuses that apply to the spell, in the order of the applied effects.
std::vector<SheetSpellBonus> spellBonuses(const SheetSpell& spell, const std::optional<std::string>& listKey,
                                          std::span<const AppliedSpellBonus> bonuses, const ContextOf& contextOf);

// Feet in a range text: 0 for "Self …" and "Touch", "<n> feet|foot|ft", "<n> mile…" × 5280; none otherwise.
std::optional<int> rangeInFeet(std::string_view text);

// The prepared cantrips whose roll is an attack or a save, each key once (the first spell of a key wins even
// without such a roll), rolled at the character level: the sheet lists them beside the weapons.
std::vector<std::pair<SheetSpellRoll, SheetSpell>> attackCantrips(const CharacterSheet& sheet);

// A flat number added to parts: to the first part, appended signed; with no parts a temporary hit point roll
// of a positive modifier is that number alone.
std::vector<DamagePart> partsWithModifier(const std::vector<DamagePart>& parts, int modifier, bool asTempHp);
// A bonus appended signed to the first part (of one of `types`, when given); no target, no change.
std::vector<DamagePart> partsWithBonus(const std::vector<DamagePart>& parts, int amount,
                                       const std::vector<DamageType>& types);

}  // namespace rules
