#include "vtt_rules/sheet/rests.h"

#include <algorithm>
#include <cstdint>

#include "vtt_rules/sheet/sheet_text.h"

namespace rules {

namespace {

const SheetResource* sheetResourceOf(const CharacterSheet& sheet, std::string_view key) {
  const auto& resources = sheet.fields().resources;
  const auto it = std::find_if(resources.begin(), resources.end(),
                               [key](const SheetResource& resource) { return resource.key == key; });
  return it == resources.end() ? nullptr : &*it;
}

}  // namespace

HitDiceCounts hitDiceLeft(const CharacterSheet& sheet, const CharacterUses& uses) {
  HitDiceCounts left;
  for (const auto& [size, count] : sheet.fields().hitDice) {
    const auto spent = uses.hitDice().find(size);
    left.emplace(size, std::max(0, count - (spent == uses.hitDice().end() ? 0 : spent->second)));
  }
  return left;
}

CharacterUses withHitDiceSpent(const CharacterUses& uses, const std::map<int, int>& spent) {
  std::map<int, int> dice = uses.hitDice();
  for (const auto& [size, count] : spent) dice[size] += count;
  return uses.copyWith({.hitDice = std::move(dice)});
}

std::optional<std::string> hitDiceRoll(const CharacterSheet& sheet, const std::vector<std::pair<int, int>>& dice) {
  std::string terms;
  std::int64_t count = 0;
  for (const auto& [size, number] : dice) {
    count += number;
    if (number <= 0) continue;
    if (!terms.empty()) terms += "+";
    terms += std::to_string(number) + "d" + std::to_string(size);
  }
  if (terms.empty()) return std::nullopt;
  const std::int64_t modifier = sheet.abilityModifier(Ability::constitution) * count;
  return withModifier(terms, static_cast<int>(std::clamp<std::int64_t>(modifier, -1'000'000'000, 1'000'000'000)));
}

CharacterUses afterShortRest(const CharacterSheet& sheet, const CharacterUses& uses) {
  OrderedMap<int> resources;
  for (const auto& [key, spent] : uses.resources()) {
    int now = spent;
    if (const SheetResource* resource = sheetResourceOf(sheet, key)) {
      if (resource->recharge == Rest::shortRest) {
        now = 0;
      } else if (resource->shortRestRegain) {
        now = std::max(0, spent - *resource->shortRestRegain);
      }
    }
    resources.set(key, now);
  }
  return uses.copyWith({.resources = std::move(resources), .pactSlots = 0});
}

CharacterUses afterLongRest(const CharacterSheet& sheet, const CharacterUses& uses) {
  OrderedMap<int> resources;
  for (const auto& [key, spent] : uses.resources()) {
    const SheetResource* resource = sheetResourceOf(sheet, key);
    if (resource && !resource->recharge) resources.set(key, spent);
  }
  return uses.copyWith({.resources = std::move(resources),
                        .spellSlots = std::map<int, int>{},
                        .pactSlots = 0,
                        .hitDice = std::map<int, int>{},
                        .riders = OrderedMap<bool>{},
                        .states = std::set<std::string, std::less<>>{},
                        .form = [] { return std::optional<std::string>(); }});
}

CharacterUses withResourceSpent(const CharacterSheet& sheet, const CharacterUses& uses, const std::string& key,
                                int spent) {
  const CharacterUses after = uses.withResource(key, spent);
  if (spent <= uses.resource(key)) return after;
  auto states = after.states();
  for (const SheetState& state : sheet.fields().states) {
    if (state.startedBy != key || states.contains(state.key)) continue;
    if (states.size() < kMaxStates) states.insert(state.key);
  }
  return after.copyWith({.states = std::move(states)});
}

}  // namespace rules
