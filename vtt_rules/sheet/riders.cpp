#include "vtt_rules/sheet/riders.h"

#include <algorithm>

#include "vtt_rules/sheet/content_library.h"

namespace rules {

namespace {

const SheetSpell* sheetSpellWithEntry(const CharacterSheet& sheet, const std::string& id) {
  const auto& spells = sheet.fields().spells;
  const auto it = std::find_if(spells.begin(), spells.end(),
                               [&id](const SheetSpell& spell) { return spell.entry && spell.entry->id() == id; });
  return it == spells.end() ? nullptr : &*it;
}

}  // namespace

std::string ActiveRider::summary() const {
  std::string text = "+";
  if (!roll) return text;
  for (std::size_t i = 0; i < roll->damage.size(); ++i) {
    if (i > 0) text += " + ";
    text += typedDiceLabel(roll->damage[i]);
  }
  return text;
}

std::vector<ActiveRider> activeRiders(const CharacterSheet& sheet, const CharacterUses& uses) {
  std::vector<std::pair<std::string, std::string>> keys;  // (spell name, key)
  for (const auto& [key, on] : uses.riders()) {
    const SheetSpell* spell = sheetSpellWithEntry(sheet, key);
    keys.emplace_back(spell ? spell->name : "", key);
  }
  std::sort(keys.begin(), keys.end());

  std::size_t remaining = kMaxRiderParts;
  std::vector<ActiveRider> riders;
  for (const auto& [name, key] : keys) {
    const SheetSpell* spell = sheetSpellWithEntry(sheet, key);
    ActiveRider rider{.key = key, .name = spell ? spell->name : "A rider", .on = *uses.riders().find(key)};
    if (spell && spell->prepared && spell->data()) {
      auto roll = spell->roll(sheet.fields().level, spell->level().value_or(0));
      if (roll && roll->kind == SpellRollKind::rider && roll->appliesTo && !roll->damage.empty()) {
        if (rider.on && roll->damage.size() > remaining) {
          rider.applies = false;
        } else if (rider.on) {
          remaining -= roll->damage.size();
        }
        rider.roll = std::move(roll);
      }
    }
    riders.push_back(std::move(rider));
  }
  return riders;
}

std::vector<AttackExtra> riderExtras(const std::vector<ActiveRider>& riders, bool weaponAttack) {
  std::vector<AttackExtra> extras;
  for (const ActiveRider& rider : riders) {
    if (!rider.on || !rider.applies || !rider.roll) continue;
    if (!weaponAttack && rider.roll->appliesTo != RiderScope::attacks) continue;
    extras.emplace_back(rider.name, rider.name, "While " + rider.name + " is on the target", 0, 0, std::nullopt,
                        rider.roll->damage, std::vector<DamageType>{});
  }
  return extras;
}

std::vector<ActiveState> activeStates(const CharacterSheet& sheet, const CharacterUses& uses) {
  std::vector<ActiveState> states;
  std::vector<std::string> unknown;
  for (const SheetState& state : sheet.fields().states) {
    if (uses.states().contains(state.key)) states.push_back(ActiveState{state.key, state.name, state});
  }
  for (const std::string& key : uses.states()) {
    const auto& known = sheet.fields().states;
    if (std::none_of(known.begin(), known.end(), [&key](const SheetState& state) { return state.key == key; })) {
      unknown.push_back(key);
    }
  }
  // The stored set is already in plain text order.
  for (const std::string& key : unknown) states.push_back(ActiveState{key, nameFromKey(key), std::nullopt});
  return states;
}

}  // namespace rules
