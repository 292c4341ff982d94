/*
 * Supplies the data behind the class picker and the roll preview of a spell. castingClasses
 * filters and sorts the library's class entries, while spellClassKeys and toggleSpellClass read
 * and rewrite the "classes" array in the spell's JSON. spellSamples puts an entry and the fixed
 * caster into a SheetSpell and asks it for a roll at the levels sampleLevels picks, so a preview
 * uses the same roll code as SheetSpell itself.
 */
#include "vtt_rules/spell_lists.h"

#include <algorithm>

#include "vtt_rules/class_data.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/quick_actions.h"
#include "vtt_rules/spell_data.h"

namespace rules {

using base::Json;

std::vector<const ContentEntry*> castingClasses(const ContentLibrary& library) {
  std::vector<const ContentEntry*> found;
  for (const ContentEntry* entry : library.ofKind(ContentKind::characterClass)) {
    const auto* data = entry->parsedAs<ClassData>();
    if (data && data->spellcasting()) found.push_back(entry);
  }
  // Entries with equal names keep the order in which ofKind gave them.
  std::stable_sort(found.begin(), found.end(),
                   [](const ContentEntry* a, const ContentEntry* b) { return a->name() < b->name(); });
  return found;
}

std::vector<std::string> spellClassKeys(const Json& data) {
  std::vector<std::string> keys;
  if (const Json* list = editedList(data, "classes")) {
    // An item that is no string is read as its JSON text, so 5 becomes "5" and the next toggle
    // stores it as that string.
    for (const Json& item : *list) keys.push_back(item.is_string() ? item.get<std::string>() : item.dump());
  }
  return keys;
}

void toggleSpellClass(Json& data, std::string_view key, bool on) {
  if (!data.is_object()) return;
  Json keys = Json::array();
  for (std::string& stored : spellClassKeys(data)) {
    if (stored != key) keys.push_back(std::move(stored));
  }
  // The key was filtered out above, so turning "a" on in ["a", "b"] gives ["b", "a"] with no
  // duplicate.
  if (on) keys.push_back(std::string(key));
  data["classes"] = std::move(keys);
}

SheetSpellcasting sampleCaster() {
  SheetSpellcasting caster;
  caster.name = "Sample";
  caster.ability = Ability::intelligence;
  caster.progression = CasterProgression::full;
  caster.saveDc = caster.workedSaveDc = 13;
  caster.attackBonus = caster.workedAttackBonus = 5;
  caster.modifier = 3;
  return caster;
}

std::vector<int> sampleLevels(int spellLevel) {
  if (spellLevel == 0) return {1, 17};
  // Without this case level 9 would be sampled twice.
  if (spellLevel >= 9) return {spellLevel};
  return {spellLevel, 9};
}

std::vector<SpellSample> spellSamples(const ContentEntry& entry) {
  const auto* data = entry.parsedAs<SpellData>();
  if (!data || !data->roll()) return {};
  SheetSpell spell;
  spell.key = entry.key();
  spell.name = entry.name();
  spell.source = "Sample";
  spell.entry = entry;
  spell.caster = sampleCaster();
  const bool cantrip = data->level() == 0;
  std::vector<SpellSample> samples;
  for (const int level : sampleLevels(data->level())) {
    auto roll = spell.roll(level, level);
    // A level without a roll is left out, so there may be fewer samples than levels.
    if (!roll) continue;
    std::string label = cantrip ? "At character level " + std::to_string(level) : "Cast at " + ordinal(level) + " level";
    samples.push_back({.level = level, .label = std::move(label), .roll = std::move(*roll)});
  }
  return samples;
}

}  // namespace rules
