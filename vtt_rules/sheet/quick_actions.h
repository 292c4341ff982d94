#pragma once
// The quick bar under a token: a character's attacks, castable spells with their slot pips and resources,
// or a monster's actions; with the slots a spell can be cast with now, free casts, and the uses after a cast.
//
//   const QuickActions bar = QuickActions::of(sheet, uses);
//   bar.groups[0].title;   // "Attacks"
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vtt_rules/monster_data.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/character_uses.h"

namespace rules {

// One way to cast a spell: a slot of a level, a pact slot, or nothing spent.
struct CastSlot {
  int level = 0;
  bool pact = false;
  bool free = false;
  friend bool operator==(const CastSlot&, const CastSlot&) = default;
};

struct QuickPips {
  int level = 0;
  int total = 0;
  int spent = 0;
  bool pact = false;
  friend bool operator==(const QuickPips&, const QuickPips&) = default;
};

struct QuickAttack {
  SheetAttack attack;
  // The how-manieth attack of that name, from 1.
  int variant = 1;
};

struct QuickCantrip {
  SheetSpell spell;
  // Kept only for attack and save rolls.
  std::optional<SheetSpellRoll> roll{};
};

struct QuickSpell {
  SheetSpell spell;
  // The slots it can be cast with now, lowest first.
  std::vector<CastSlot> slots{};
  bool free = false;
  // The slot level its pips show.
  std::optional<int> level{};
  int total = 0;
  int spent = 0;
  bool pact = false;
};

struct QuickResource {
  SheetResource resource;
  // Clamped to 0 … max.
  int spent = 0;
};

struct QuickMonsterAction {
  StatBlockEntry entry;
  MonsterSection section = MonsterSection::actions;
  // Its place in the section, from 0.
  int index = 0;
};

class QuickAction {
 public:
  using Variant = std::variant<QuickAttack, QuickCantrip, QuickSpell, QuickResource, QuickMonsterAction>;

  template <class Kind>
  requires std::is_constructible_v<Variant, Kind> QuickAction(Kind kind)  // NOLINT: every kind is an action
      : _value(std::move(kind)) {}

  // Stable across rebuilds: "attack-<name>[-<variant>]", "spell-<key>", "resource-<key>",
  // "monster-<section>-<index>".
  std::string id() const;
  bool usable() const;

  template <class Kind>
  const Kind* as() const {
    return std::get_if<Kind>(&_value);
  }
  const Variant& variant() const { return _value; }

 private:
  Variant _value;
};

struct QuickSection {
  std::optional<std::string> title{};
  std::vector<QuickAction> actions{};
  // The spell level of a spell level section; 0 otherwise.
  int level = 0;
  std::optional<QuickPips> pips{};
};

struct QuickGroup {
  std::string title;
  std::vector<QuickSection> sections{};
  // The group of the main actions.
  bool primary = false;

  // One untitled section holding the actions.
  static QuickGroup flat(std::string title, std::vector<QuickAction> actions, bool primary = false);
};

struct QuickActions {
  std::vector<QuickGroup> groups;

  static QuickActions of(const CharacterSheet& sheet, const CharacterUses& uses);
  static QuickActions ofStatBlock(const MonsterData& monster);
};

// The slots left that can cast the spell, lowest level first, a pact slot after the regular ones.
std::vector<CastSlot> castSlots(const CharacterSheet& sheet, const CharacterUses& uses, const SheetSpell& spell);
// Spells of a species, background, feat or item are cast without a slot; those of a class are not.
bool castsWithoutSlot(const CharacterSheet& sheet, const SheetSpell& spell);
// A spell picked through a feature is free only when no slot can cast it.
bool castsFree(const CharacterSheet& sheet, const SheetSpell& spell, const std::vector<CastSlot>& slots);
CharacterUses usesAfterCast(const CharacterUses& uses, const CastSlot& slot);

// "1st", "2nd", "3rd", "11th", "21st", "112th".
std::string ordinal(int n);
// "an Owl", "a Wolf".
std::string withArticle(std::string_view word);

}  // namespace rules

template <>
struct std::hash<rules::CastSlot> {
  std::size_t operator()(const rules::CastSlot& slot) const;
};
template <>
struct std::hash<rules::QuickPips> {
  std::size_t operator()(const rules::QuickPips& pips) const;
};
