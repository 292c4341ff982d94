#pragma once
// A starting equipment package of a class or background: items given outright or picked from a few, and
// gold. The player chooses one package.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/shared.h"

namespace rules {

class PackageItem {
 public:
  // "item", "choose", "quantity" (default 1), "name".
  static PackageItem fromJson(const base::Json& object);

  // The key of an item entry given outright.
  const std::optional<std::string>& item() const { return _item; }
  // Item keys among which the player picks one when `item` is not given.
  const std::vector<std::string>& choose() const { return *_choose; }
  int quantity() const { return _quantity; }
  // Shown in place of the item's own name.
  const std::optional<std::string>& name() const { return _name; }

  friend bool operator==(const PackageItem&, const PackageItem&) = default;

 private:
  PackageItem() = default;
  std::optional<std::string> _item;
  base::Shared<std::vector<std::string>> _choose;
  int _quantity = 1;
  std::optional<std::string> _name;
};

class StartingPackage {
 public:
  // "label", "items", "gold" (default 0).
  static StartingPackage fromJson(const base::Json& object);

  const std::string& label() const { return _label; }
  const std::vector<PackageItem>& items() const { return *_items; }
  // Gold pieces that come with the package.
  int gold() const { return _gold; }

  friend bool operator==(const StartingPackage&, const StartingPackage&) = default;

 private:
  StartingPackage() = default;
  std::string _label;
  base::Shared<std::vector<PackageItem>> _items;
  int _gold = 0;
};

// The "startingPackages" of a class's or background's data, each element a required object.
std::vector<StartingPackage> readStartingPackages(const base::Json& data);

}  // namespace rules
