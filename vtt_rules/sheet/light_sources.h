#pragma once
// The lights a character's token can carry: from carried items that shed light and from prepared spells that
// make it; the sheet spell behind a spell option, and the lowest slot it could be cast with.
//
//   for (const LightSourceOption& option : lightSources(sheet, build, library)) option.toJson();
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "vtt_rules/content_light.h"
#include "vtt_rules/enum_words.h"
#include "vtt_rules/sheet/character_build.h"
#include "vtt_rules/sheet/content_library.h"
#include "vtt_rules/sheet/quick_actions.h"

namespace rules {

enum class SheetLightKind { item, spell };

inline constexpr EnumWords<SheetLightKind, 2> kSheetLightKindWords{{
    {SheetLightKind::item, "item", "ITEM", ""},
    {SheetLightKind::spell, "spell", "SPELL", ""},
}};
static_assert(inDeclarationOrder(kSheetLightKindWords));
constexpr const auto& wordsOf(SheetLightKind) { return kSheetLightKindWords; }

class LightSourceOption {
 public:
  LightSourceOption(SheetLightKind kind, std::string id, std::string name, ContentLight light,
                    std::optional<int> spellLevel)
      : _kind(kind), _id(std::move(id)), _name(std::move(name)), _light(std::move(light)), _spellLevel(spellLevel) {}

  SheetLightKind kind() const { return _kind; }
  // The item's or spell's entry id.
  const std::string& id() const { return _id; }
  const std::string& name() const { return _name; }
  const ContentLight& light() const { return _light; }
  // For spells: 0 for a cantrip.
  const std::optional<int>& spellLevel() const { return _spellLevel; }

  // {"kind", "id", "name", "light"} and "spellLevel" when set.
  base::Json toJson() const;
  // "LightSourceOption(ITEM Torch)".
  std::string toString() const;

  friend bool operator==(const LightSourceOption&, const LightSourceOption&) = default;

 private:
  SheetLightKind _kind;
  std::string _id;
  std::string _name;
  ContentLight _light;
  std::optional<int> _spellLevel;
};

// Item options by name and id, then spell options by level, name and id.
std::vector<LightSourceOption> lightSources(const CharacterSheet& sheet, const CharacterBuild& build,
                                            const ContentLibrary& library);
// The prepared sheet spell of a spell option.
std::optional<SheetSpell> sheetSpellOf(const CharacterSheet& sheet, const LightSourceOption& option);
// Level 0 for a cantrip, a free cast at the spell's level, else the lowest slot left; none when none is.
std::optional<CastSlot> lowestSlotFor(const CharacterSheet& sheet, const CharacterUses& uses, const SheetSpell& spell);

}  // namespace rules

template <>
struct std::hash<rules::LightSourceOption> {
  std::size_t operator()(const rules::LightSourceOption& option) const;
};
