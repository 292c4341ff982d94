#include "vtt_rules/sheet/quick_actions.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "base/hash.h"

namespace rules {

namespace {

bool isAttackOrSaveRoll(const std::optional<SheetSpellRoll>& roll) {
  return roll && (roll->kind == SpellRollKind::meleeAttack || roll->kind == SpellRollKind::rangedAttack ||
                  roll->kind == SpellRollKind::save);
}

bool isAttackRoll(const std::optional<SheetSpellRoll>& roll) {
  return roll && (roll->kind == SpellRollKind::meleeAttack || roll->kind == SpellRollKind::rangedAttack);
}

int sheetSlotCount(const CharacterSheet& sheet, int level) {
  const auto it = sheet.fields().spellSlots.find(level);
  return it == sheet.fields().spellSlots.end() ? 0 : it->second;
}

// The bar's entry of a leveled spell, or none when it cannot be cast at all.
std::optional<QuickSpell> quickSpellOf(const CharacterSheet& sheet, const CharacterUses& uses,
                                       const SheetSpell& spell) {
  const int level = spell.level().value_or(0);
  QuickSpell quick{.spell = spell};
  quick.slots = castSlots(sheet, uses, spell);
  quick.free = castsFree(sheet, spell, quick.slots);
  const auto& pact = sheet.fields().pactMagic;
  if (!quick.slots.empty()) {
    const CastSlot& first = quick.slots.front();
    quick.level = first.level;
    quick.total = first.pact ? pact->count : sheetSlotCount(sheet, first.level);
    quick.spent = first.pact ? uses.pactSlots() : uses.slots(first.level);
    quick.pact = first.pact;
    return quick;
  }
  if (quick.free) return quick;
  const auto& slots = sheet.fields().spellSlots;
  if (const auto lowest = slots.lower_bound(level); lowest != slots.end()) {
    quick.level = lowest->first;
    quick.total = quick.spent = lowest->second;
    return quick;
  }
  if (pact && pact->level >= level) {
    quick.level = pact->level;
    quick.total = quick.spent = pact->count;
    quick.pact = true;
    return quick;
  }
  return std::nullopt;
}

}  // namespace

std::string QuickAction::id() const {
  return std::visit(
      [](const auto& action) -> std::string {
        using T = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<T, QuickAttack>) {
          return "attack-" + action.attack.name + (action.variant == 1 ? "" : "-" + std::to_string(action.variant));
        } else if constexpr (std::is_same_v<T, QuickCantrip> || std::is_same_v<T, QuickSpell>) {
          return "spell-" + action.spell.key;
        } else if constexpr (std::is_same_v<T, QuickResource>) {
          return "resource-" + action.resource.key;
        } else {
          return "monster-" + std::string(sectionWords(action.section).key) + "-" + std::to_string(action.index);
        }
      },
      _value);
}

bool QuickAction::usable() const {
  if (const auto* spell = as<QuickSpell>()) return spell->free || !spell->slots.empty();
  if (const auto* resource = as<QuickResource>()) return resource->resource.max - resource->spent > 0;
  return true;
}

QuickGroup QuickGroup::flat(std::string title, std::vector<QuickAction> actions, bool primary) {
  return QuickGroup{std::move(title), {QuickSection{.actions = std::move(actions)}}, primary};
}

std::vector<CastSlot> castSlots(const CharacterSheet& sheet, const CharacterUses& uses, const SheetSpell& spell) {
  std::vector<CastSlot> slots;
  const int level = spell.level().value_or(0);
  if (level == 0) return slots;
  for (const auto& [slotLevel, count] : sheet.fields().spellSlots) {
    if (slotLevel >= level && uses.slots(slotLevel) < count) slots.push_back(CastSlot{slotLevel, false, false});
  }
  const auto& pact = sheet.fields().pactMagic;
  if (pact && pact->level >= level && uses.pactSlots() < pact->count)
    slots.push_back(CastSlot{pact->level, true, false});
  return slots;
}

bool castsWithoutSlot(const CharacterSheet& sheet, const SheetSpell& spell) {
  if (spell.classId) return false;
  return std::none_of(sheet.fields().classes.begin(), sheet.fields().classes.end(),
                      [&spell](const SheetClass& sheetClass) {
                        return sheetClass.entry.name() == spell.source ||
                               (sheetClass.subclass && sheetClass.subclass->name() == spell.source);
                      });
}

bool castsFree(const CharacterSheet& sheet, const SheetSpell& spell, const std::vector<CastSlot>& slots) {
  return castsWithoutSlot(sheet, spell) && (!spell.given() || slots.empty());
}

CharacterUses usesAfterCast(const CharacterUses& uses, const CastSlot& slot) {
  if (slot.free || slot.level == 0) return uses;
  if (slot.pact) return uses.copyWith({.pactSlots = uses.pactSlots() + 1});
  return uses.withSlots(slot.level, uses.slots(slot.level) + 1);
}

QuickActions QuickActions::of(const CharacterSheet& sheet, const CharacterUses& uses) {
  const auto& fields = sheet.fields();
  std::vector<QuickAction> attacks;
  std::map<std::string, int> seenNames;
  for (const SheetAttack& attack : fields.attacks) {
    attacks.emplace_back(QuickAttack{attack, ++seenNames[attack.name]});
  }

  std::vector<SheetSpell> spells;
  if (!fields.form) {
    for (const SheetSpell& spell : fields.spells) {
      if (!spell.prepared || !spell.data()) continue;
      const auto same = std::find_if(spells.begin(), spells.end(),
                                     [&spell](const SheetSpell& kept) { return kept.key == spell.key; });
      if (same == spells.end()) {
        spells.push_back(spell);
      } else if (!same->granted) {
        *same = spell;
      }
    }
    std::stable_sort(spells.begin(), spells.end(), [](const SheetSpell& a, const SheetSpell& b) {
      const int levelA = a.level().value_or(0);
      const int levelB = b.level().value_or(0);
      return levelA != levelB ? levelA < levelB : a.name < b.name;
    });
  }

  std::vector<QuickAction> cantrips;
  std::map<int, std::vector<QuickSpell>> byLevel;
  for (const SheetSpell& spell : spells) {
    if (spell.level().value_or(0) == 0) {
      std::optional<SheetSpellRoll> roll = spell.roll(fields.level, 0);
      if (!isAttackOrSaveRoll(roll)) roll.reset();
      const bool attack = isAttackRoll(roll);
      (attack ? attacks : cantrips).emplace_back(QuickCantrip{spell, std::move(roll)});
    } else if (auto quick = quickSpellOf(sheet, uses, spell)) {
      byLevel[spell.level().value_or(0)].push_back(std::move(*quick));
    }
  }

  std::vector<QuickSection> spellSections;
  if (!cantrips.empty()) spellSections.push_back(QuickSection{.title = "Cantrips", .actions = std::move(cantrips)});
  for (auto& [level, quickSpells] : byLevel) {
    QuickSection section{.title = ordinal(level) + " level", .level = level};
    for (QuickSpell& quick : quickSpells) {
      if (!section.pips && quick.level) section.pips = QuickPips{*quick.level, quick.total, quick.spent, quick.pact};
      section.actions.emplace_back(std::move(quick));
    }
    spellSections.push_back(std::move(section));
  }

  std::vector<QuickAction> resources;
  for (const SheetResource& resource : fields.resources) {
    if (resource.max <= 0) continue;
    resources.emplace_back(QuickResource{resource, std::clamp(uses.resource(resource.key), 0, resource.max)});
  }

  QuickActions bar;
  if (!attacks.empty()) bar.groups.push_back(QuickGroup::flat("Attacks", std::move(attacks), true));
  if (!spellSections.empty()) bar.groups.push_back(QuickGroup{"Spells", std::move(spellSections), false});
  if (!resources.empty()) bar.groups.push_back(QuickGroup::flat("Resources", std::move(resources)));
  return bar;
}

QuickActions QuickActions::ofStatBlock(const MonsterData& monster) {
  QuickActions bar;
  for (const auto& [section, title] :
       {std::pair{MonsterSection::actions, "Actions"}, std::pair{MonsterSection::bonusActions, "Bonus actions"},
        std::pair{MonsterSection::legendaryActions, "Legendary actions"}}) {
    const auto& entries = monster.entries(section);
    if (entries.empty()) continue;
    std::vector<QuickAction> actions;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      actions.emplace_back(QuickMonsterAction{entries[i], section, static_cast<int>(i)});
    }
    bar.groups.push_back(QuickGroup::flat(title, std::move(actions), section == MonsterSection::actions));
  }
  return bar;
}

std::string ordinal(int n) {
  const int last2 = std::abs(n % 100);
  const int last = std::abs(n % 10);
  const char* suffix = "th";
  if (last2 < 11 || last2 > 13) {
    if (last == 1) suffix = "st";
    if (last == 2) suffix = "nd";
    if (last == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string withArticle(std::string_view word) {
  const char first = word.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(word.front())));
  const bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
  return (vowel ? "an " : "a ") + std::string(word);
}

}  // namespace rules

std::size_t std::hash<rules::CastSlot>::operator()(const rules::CastSlot& slot) const {
  return base::hashValues(slot.level, slot.pact, slot.free);
}

std::size_t std::hash<rules::QuickPips>::operator()(const rules::QuickPips& pips) const {
  return base::hashValues(pips.level, pips.total, pips.spent, pips.pact);
}
