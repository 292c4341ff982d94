#include "vtt_rules/sheet/light_sources.h"

#include <algorithm>
#include <tuple>

#include "base/hash.h"
#include "vtt_rules/item_data.h"

namespace rules {

base::Json LightSourceOption::toJson() const {
  base::Json json = base::Json::object();
  json["kind"] = std::string(jsonText(_kind));
  json["id"] = _id;
  json["name"] = _name;
  json["light"] = _light.toJson();
  if (_spellLevel) json["spellLevel"] = *_spellLevel;
  return json;
}

std::string LightSourceOption::toString() const {
  return "LightSourceOption(" + std::string(jsonText(_kind)) + " " + _name + ")";
}

std::vector<LightSourceOption> lightSources(const CharacterSheet& sheet, const CharacterBuild& build,
                                            const ContentLibrary& library) {
  std::vector<LightSourceOption> items;
  for (const CarriedItem& carried : build.items()) {
    if (carried.quantity() < 1) continue;
    if (std::any_of(items.begin(), items.end(),
                    [&carried](const LightSourceOption& option) { return option.id() == carried.itemId(); })) {
      continue;
    }
    const ContentEntry* entry = library.byId(carried.itemId());
    const auto* data = entry ? entry->parsedAs<ItemData>() : nullptr;
    if (!data || !data->light()) continue;
    items.emplace_back(SheetLightKind::item, entry->id(), entry->name(), *data->light(), std::nullopt);
  }
  std::vector<LightSourceOption> spells;
  for (const SheetSpell& spell : sheet.fields().spells) {
    const SpellData* data = spell.prepared ? spell.data() : nullptr;
    if (!data || !data->light()) continue;
    if (std::any_of(spells.begin(), spells.end(),
                    [&spell](const LightSourceOption& option) { return option.id() == spell.entry->id(); })) {
      continue;
    }
    spells.emplace_back(SheetLightKind::spell, spell.entry->id(), spell.entry->name(), *data->light(), data->level());
  }
  std::sort(items.begin(), items.end(), [](const LightSourceOption& a, const LightSourceOption& b) {
    return std::tie(a.name(), a.id()) < std::tie(b.name(), b.id());
  });
  std::sort(spells.begin(), spells.end(), [](const LightSourceOption& a, const LightSourceOption& b) {
    return std::tie(a.spellLevel(), a.name(), a.id()) < std::tie(b.spellLevel(), b.name(), b.id());
  });
  items.insert(items.end(), spells.begin(), spells.end());
  return items;
}

std::optional<SheetSpell> sheetSpellOf(const CharacterSheet& sheet, const LightSourceOption& option) {
  if (option.kind() != SheetLightKind::spell) return std::nullopt;
  for (const SheetSpell& spell : sheet.fields().spells) {
    if (spell.prepared && spell.entry && spell.entry->id() == option.id()) return spell;
  }
  return std::nullopt;
}

std::optional<CastSlot> lowestSlotFor(const CharacterSheet& sheet, const CharacterUses& uses, const SheetSpell& spell) {
  const int level = spell.level().value_or(0);
  if (level == 0) return CastSlot{0, false, false};
  const std::vector<CastSlot> slots = castSlots(sheet, uses, spell);
  if (castsFree(sheet, spell, slots)) return CastSlot{level, false, true};
  if (slots.empty()) return std::nullopt;
  return *std::min_element(slots.begin(), slots.end(),
                           [](const CastSlot& a, const CastSlot& b) { return a.level < b.level; });
}

}  // namespace rules

std::size_t std::hash<rules::LightSourceOption>::operator()(const rules::LightSourceOption& option) const {
  const auto& light = option.light();
  return base::hashValues(static_cast<int>(option.kind()), option.id(), option.name(), light.bright(), light.dim(),
                          light.color(), static_cast<int>(light.animation()), option.spellLevel());
}
