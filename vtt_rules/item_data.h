#pragma once
// The typed data of an item entry: category, texts, weapon and armor statistics, magic bonus, rarity,
// attunement, charges, effects and light; with the short type line the pages show and the item editor's
// check of armor data.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"
#include "vtt_rules/content_data.h"
#include "vtt_rules/content_light.h"
#include "vtt_rules/effect.h"
#include "vtt_rules/item_armor.h"
#include "vtt_rules/item_category.h"
#include "vtt_rules/rarity.h"
#include "vtt_rules/weapon.h"

namespace rules {

class Attunement {
 public:
  // "required", "requirement".
  static Attunement fromJson(const base::Json& object);
  bool required() const { return _required; }
  // Such as "by a wizard".
  const std::optional<std::string>& requirement() const { return _requirement; }
  // "Requires attunement", then the requirement after a space when there is one.
  std::string label() const;
  friend bool operator==(const Attunement&, const Attunement&) = default;

 private:
  Attunement() = default;
  bool _required = false;
  std::optional<std::string> _requirement;
};

class Charges {
 public:
  // "max" (default 1), "recharge".
  static Charges fromJson(const base::Json& object);
  int max() const { return _max; }
  // When charges come back, in words.
  const std::optional<std::string>& recharge() const { return _recharge; }
  friend bool operator==(const Charges&, const Charges&) = default;

 private:
  Charges() = default;
  int _max = 1;
  std::optional<std::string> _recharge;
};

class ItemData final : public ContentData {
 public:
  // The data of an item entry; an unknown category, armor category, light animation or rarity never fails.
  static ItemData fromJson(const base::Json& data);

  ContentKind kind() const override { return ContentKind::item; }

  ItemCategory category() const { return _category; }
  // A free-text type line that replaces the one made from the category ("Weapon (longsword)").
  const std::optional<std::string>& type() const { return _type; }
  const std::string& description() const { return _description; }
  const std::string& cost() const { return _cost; }
  const std::string& weight() const { return _weight; }
  const std::optional<Weapon>& weapon() const { return _weapon; }
  const std::optional<ItemArmor>& armor() const { return _armor; }
  // The magic bonus (+1, +2, +3).
  int bonus() const { return _bonus; }
  const std::optional<Rarity>& rarity() const { return _rarity; }
  const std::optional<Attunement>& attunement() const { return _attunement; }
  const std::optional<Charges>& charges() const { return _charges; }
  const std::vector<Effect>& effects() const { return *_effects; }
  const std::optional<ContentLight>& light() const { return _light; }

  // The type line with its extras: "Wondrous item, +1 very rare (requires attunement)".
  std::string summary() const;

 private:
  ItemData() = default;
  ItemCategory _category = ItemCategory::gear;
  std::optional<std::string> _type;
  std::string _description;
  std::string _cost;
  std::string _weight;
  std::optional<Weapon> _weapon;
  std::optional<ItemArmor> _armor;
  int _bonus = 0;
  std::optional<Rarity> _rarity;
  std::optional<Attunement> _attunement;
  std::optional<Charges> _charges;
  base::Shared<std::vector<Effect>> _effects;
  std::optional<ContentLight> _light;
};

// The item editor's check of armor data (`armorCategory` none when the item has none): armor data belongs
// to armor and shield items only, and shield armor to shield items only. None when the data fits.
std::optional<std::string> itemArmorProblem(ItemCategory category, std::optional<ArmorCategory> armorCategory);

}  // namespace rules
