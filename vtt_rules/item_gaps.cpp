/*
 * Reads a draft and lists what is missing from the item, with no change to the draft. itemGaps
 * runs its checks in a fixed order, so the result needs no sorting: name, weapon, armor, magic,
 * light and charges. A gap with a blocking text holds back saving, while one with nullopt is only
 * a warning. The rest supports the same editor: the damage text matcher that the weapon checks
 * use, step labels by category, and the list of standard items to start from.
 */
#include "vtt_rules/item_gaps.h"

#include <algorithm>

#include "base/ascii_space.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_light_edit.h"
#include "vtt_rules/content_source.h"
#include "vtt_rules/edited_json.h"
#include "vtt_rules/item_armor.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/item_draft.h"
#include "vtt_rules/sheet/content_library.h"

namespace rules {

using base::Json;

namespace {

bool isItemDigit(char c) { return c >= '0' && c <= '9'; }

// The weapon's checks, gaps 2 to 6.
void addWeaponGaps(const Json& weapon, const std::set<WeaponProperty>& properties, std::vector<ItemGap>& gaps) {
  const DamagePattern& pattern = damagePattern();
  // Missing damage and damage of another type fail here too, so {"damage": 8} gives the same gap
  // as {}.
  if (!pattern.matches(editedText(weapon, "damage"))) {
    gaps.push_back({ItemStep::gear, "Its damage", "A weapon needs its damage."});
  }
  if (properties.contains(WeaponProperty::versatile) && !pattern.matches(editedText(weapon, "versatile"))) {
    gaps.push_back({ItemStep::gear, "Two-handed damage, for Versatile", "A Versatile weapon needs its two-handed damage."});
  }
  const bool reaches = properties.contains(WeaponProperty::thrown) || properties.contains(WeaponProperty::ammunition);
  if (reaches) {
    const Json* range = editedObject(weapon, "range");
    const auto normal = range ? editedWholeNumber(*range, "normal") : std::nullopt;
    const auto longRange = range ? editedWholeNumber(*range, "long") : std::nullopt;
    // Fractions are cut before the comparison: a normal range of 20.9 with a long range of 20
    // compares as 20 and 20 and passes. A text such as "20" counts as missing.
    if (!normal || !longRange) {
      gaps.push_back({ItemStep::gear, "Its range, for Thrown or Ammunition", "A Thrown or Ammunition weapon needs its range."});
    } else if (*normal < 1 || *longRange < *normal) {
      // Reached when the normal range is below 1 or the long one is smaller, as with 80 and 40.
      // Equal ranges are fine.
      gaps.push_back({ItemStep::gear, "A long range no shorter than its normal range",
                      "A weapon's long range can't be shorter than its normal range."});
    }
  }
  const auto ranged = weapon.find("ranged");
  // Skipped when Thrown or Ammunition is set, because the range check above has then had its say.
  // is_boolean guards get<bool>, which throws on other types.
  if (!reaches && ranged != weapon.end() && ranged->is_boolean() && ranged->get<bool>()) {
    gaps.push_back({ItemStep::gear, "Ammunition or Thrown, for a ranged weapon",
                    "A ranged weapon needs a range, from Ammunition or Thrown."});
  }
}

bool asksForChoice(const Json& effects) {
  return std::any_of(effects.begin(), effects.end(), [](const Json& effect) {
    // Tested first, so an entry that is no proficiency object, such as a bare 4, is passed over. A
    // null "choose" counts as no choice.
    if (!editedTextIs(effect, "type", "proficiency")) return false;
    const auto choose = effect.find("choose");
    return choose != effect.end() && !choose->is_null();
  });
}

}  // namespace

DamagePattern::DamagePattern() : _dice{"4", "6", "8", "10", "12", "20"} {}

// For "10d20" the first digit is 1, the optional second is 0, then comes the "d", and "20" is
// looked up in the dice. "123d6" fails because its third character is neither the end nor a "d".
bool DamagePattern::matches(std::string_view text) const {
  if (text.empty() || text.front() < '1' || text.front() > '9') return false;
  std::size_t i = 1;
  if (i < text.size() && isItemDigit(text[i])) ++i;
  if (i == text.size()) return true;
  if (text[i] != 'd') return false;
  // For "1d" the rest is an empty view, which matches no die.
  const std::string_view die = text.substr(i + 1);
  return std::find(_dice.begin(), _dice.end(), die) != _dice.end();
}

const DamagePattern& damagePattern() {
  static const DamagePattern pattern;
  return pattern;
}

std::vector<ItemGap> itemGaps(std::string_view name, const ItemDraft& draft) {
  std::vector<ItemGap> gaps;
  const Json& data = draft.data();
  const ItemCategory category = draft.category();
  if (base::isAsciiBlank(name)) gaps.push_back({ItemStep::basics, "A name", std::nullopt});

  // Goes by the object and not by the category, so a weapon object on another kind of item is
  // checked as well.
  if (const Json* weapon = draft.weapon()) addWeaponGaps(*weapon, draft.properties(), gaps);

  const Json* armor = draft.armor();
  // A base of 0 counts as given. The gap only warns, since saved fills in 0.
  if (armor && !editedWholeNumber(*armor, "base")) {
    gaps.push_back({ItemStep::gear, category == ItemCategory::shield ? "Its AC bonus" : "Its base AC", std::nullopt});
  }
  std::optional<ArmorCategory> armorCategory;
  if (armor) armorCategory = armorCategoryFromJson(editedText(*armor, "category"));
  // The category stays empty when there is no armor object, so the check can tell missing armor
  // from armor of the wrong kind.
  if (auto problem = itemArmorProblem(category, armorCategory)) {
    gaps.push_back({ItemStep::gear, "Shield as its kind, for a shield", std::move(problem)});
  }

  if (draft.magic()) {
    if (!tryParseRarity(editedText(data, "rarity"))) {
      std::optional<std::string> blocking;
      // A missing rarity is normally a warning; attunement turns it into a gap that blocks.
      if (draft.attunes()) blocking = "Only a magic item with a rarity can need attuning.";
      gaps.push_back({ItemStep::magic, "Its rarity", std::move(blocking)});
    }
    if (const Json* effects = editedList(data, "effects"); effects && asksForChoice(*effects)) {
      gaps.push_back({ItemStep::magic, "A proficiency that asks the player to choose",
                      "An item's modifiers can't ask the player for a choice."});
    }
  }
  // Light and charges are checked outside the magic branch, so they are held to their limits on a
  // mundane item too.
  if (auto problem = contentLightProblem(data)) {
    gaps.push_back({ItemStep::magic, "How far its light reaches", std::move(problem)});
  }
  if (const Json* charges = editedObject(data, "charges")) {
    const auto max = editedWholeNumber(*charges, "max");
    if (!max || *max < 1 || *max > 100) {
      gaps.push_back({ItemStep::magic, "How many charges", "An item with charges needs 1 to 100 of them."});
    }
  }
  return gaps;
}

std::string_view labelFor(ItemStep step, ItemCategory category) {
  if (step == ItemStep::gear) {
    if (category == ItemCategory::weapon) return "Weapon";
    if (category == ItemCategory::armor) return "Armor";
    if (category == ItemCategory::shield) return "Shield";
  }
  return label(step);
}

std::vector<const ContentEntry*> srdBases(const ContentLibrary& library, ItemCategory category) {
  std::vector<const ContentEntry*> bases;
  for (const ContentEntry* entry : library.ofKind(ContentKind::item)) {
    const Json& data = entry->data();
    // Presence alone rules an entry out, so even an empty rarity or type does. The result keeps
    // the order that ofKind gives and points to the library's entries without copying them.
    if (entry->source() == ContentSource::srd && editedTextIs(data, "category", jsonText(category)) &&
        !data.contains("rarity") && !data.contains("type")) {
      bases.push_back(entry);
    }
  }
  return bases;
}

}  // namespace rules
