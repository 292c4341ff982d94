/*
 * Keeps a character's carried items and gold in step with the starting packages picked for its
 * class and background. A pick is stored among the build's choices under a key per source, and the
 * picks for single lines of a package under that key plus "/" and the line's index. Choosing a
 * package clears the line picks and restocks that source's items, while choosing an item swaps one
 * carried item. Both return a new build and leave the given one alone. Items carry the source they
 * came from, which is how a later change finds them.
 */
#include "vtt_rules/sheet/starting_equipment.h"

#include <algorithm>

#include "base/saturated_int.h"
#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/item_data.h"

namespace rules {

namespace {

// A key that is missing and a key with an empty list both mean that nothing was picked.
std::optional<std::string> firstPickAt(const CharacterBuild& build, std::string_view key) {
  const auto* picks = build.choices().find(key);
  if (!picks || picks->empty()) return std::nullopt;
  return picks->front();
}

std::optional<StartingPackage> chosenPackage(const std::vector<StartingPackage>& packages, const CharacterBuild& build,
                                             std::string_view key) {
  const auto label = firstPickAt(build, key);
  if (!label) return std::nullopt;
  // Packages are found by label, so a stored label that the current class or background does not
  // have counts as no package. The result is a copy and outlives the list.
  const auto it = std::find_if(packages.begin(), packages.end(),
                               [&label](const StartingPackage& package) { return package.label() == *label; });
  return it == packages.end() ? std::nullopt : std::optional<StartingPackage>(*it);
}

std::optional<ArmorCategory> armorCategoryOf(const ContentEntry* entry) {
  const auto* data = entry ? entry->parsedAs<ItemData>() : nullptr;
  if (!data || !data->armor()) return std::nullopt;
  return data->armor()->category();
}

// The build must not yet contain the item being made or the one it replaces, because its worn
// items decide whether the new one starts equipped.
CarriedItem packageItem(const CharacterBuild& build, const ContentLibrary& library, const ContentEntry& entry,
                        const PackageItem& line, StartingSource source) {
  return CarriedItem({.itemId = entry.id(),
                      .name = line.name(),
                      .bonus = 0,
                      .equipped = wearsOnPickup(build, library, entry),
                      .attuned = false,
                      .quantity = line.quantity(),
                      .from = source});
}

// Replaces the items of one source with those of the package picked in next; old serves just to
// find the package whose gold has to be taken back.
CharacterBuild restockedBuild(const CharacterBuild& old, const CharacterBuild& next, const ContentLibrary& library,
                              StartingSource source) {
  const std::string key = startingPackageDecision(source);
  // Both labels are looked up in the packages of next. That fits as long as old and next share
  // their classes and background, as they do in chooseStartingPackage.
  const std::vector<StartingPackage> packages = startingPackagesFor(next, library, source);
  const auto oldPackage = chosenPackage(packages, old, key);
  const auto newPackage = chosenPackage(packages, next, key);
  std::vector<CarriedItem> items;
  for (const CarriedItem& item : next.items()) {
    // Items from the other source or picked up elsewhere stay, in their order.
    if (item.from() != source) items.push_back(item);
  }
  CharacterBuild result = next.copyWith({.items = items});
  if (newPackage) {
    for (std::size_t n = 0; n < newPackage->items().size(); ++n) {
      const PackageItem& line = newPackage->items()[n];
      // A line either names its item or leaves the choice open, in which case the pick is read
      // from a key such as "equipment/class/2". Lines still without a pick add nothing.
      const auto itemKey = line.item() ? line.item() : firstPickAt(next, key + "/" + std::to_string(n));
      const ContentEntry* entry = itemKey ? library.byKey(ContentKind::item, *itemKey) : nullptr;
      if (!entry) continue;
      items.push_back(packageItem(result, library, *entry, line, source));
      // The build is renewed after each item so that the next one sees what is already worn: of
      // two body armors in a package, just the first can be equipped.
      result = result.copyWith({.items = items});
    }
  }
  // Summed in long long so that large amounts cannot overflow. With 50 gold, going from a package
  // with 10 to one with 30 gives 50 + 30 - 10 = 70.
  const long long gold = static_cast<long long>(next.gold()) + (newPackage ? newPackage->gold() : 0) -
                         (oldPackage ? oldPackage->gold() : 0);
  // Gold already spent cannot push the purse below zero: 5 gold minus a package of 15 ends at 0.
  return result.copyWith({.gold = std::max(0, base::saturatedInt(gold))});
}

}  // namespace

std::string startingPackageDecision(StartingSource source) {
  return source == StartingSource::background ? "equipment/background" : "equipment/class";
}

std::vector<StartingPackage> startingPackagesFor(const CharacterBuild& build, const ContentLibrary& library,
                                                 StartingSource source) {
  if (source == StartingSource::background) {
    const ContentEntry* entry =
        build.backgroundId() ? library.ofKindById(ContentKind::background, *build.backgroundId()) : nullptr;
    const auto* data = entry ? entry->parsedAs<BackgroundData>() : nullptr;
    return data ? data->startingPackages() : std::vector<StartingPackage>{};
  }
  // Just the first class grants starting equipment; classes added later do not.
  if (build.classes().empty()) return {};
  const ContentEntry* entry = library.ofKindById(ContentKind::characterClass, build.classes().front().classId());
  const auto* data = entry ? entry->parsedAs<ClassData>() : nullptr;
  return data ? data->startingPackages() : std::vector<StartingPackage>{};
}

CharacterBuild chooseStartingPackage(const CharacterBuild& build, const ContentLibrary& library, StartingSource source,
                                     const std::optional<std::string>& label) {
  const std::string key = startingPackageDecision(source);
  const CharacterBuild picked =
      build.choose(key, label ? std::vector<std::string>{*label} : std::vector<std::string>{});
  BuildChoices choices;
  for (const auto& [choiceKey, picks] : picked.choices()) {
    // Line picks are tied to positions in the old package and would point at the wrong lines of
    // the new one. The slash in the prefix spares the package pick itself.
    if (!choiceKey.starts_with(key + "/")) choices.set(choiceKey, picks);
  }
  // The untouched build goes in as the old one, since it still holds the previous package label.
  return restockedBuild(build, picked.copyWith({.choices = std::move(choices)}), library, source);
}

CharacterBuild chooseStartingItem(const CharacterBuild& build, const ContentLibrary& library, StartingSource source,
                                  std::size_t index, const std::string& itemKey) {
  const std::string packageKey = startingPackageDecision(source);
  const std::string key = packageKey + "/" + std::to_string(index);
  const CharacterBuild chosen = build.choose(key, {itemKey});
  const auto package = chosenPackage(startingPackagesFor(build, library, source), build, packageKey);
  const ContentEntry* entry = library.byKey(ContentKind::item, itemKey);
  // Without a picked package, a line at that index or a known item, the pick is still recorded but
  // the carried items stay as they are.
  if (!package || index >= package->items().size() || !entry) return chosen;

  // Read from build because chosen already holds the new pick under this key.
  const auto previousKey = firstPickAt(build, key);
  const ContentEntry* previous = previousKey ? library.byKey(ContentKind::item, *previousKey) : nullptr;
  std::vector<CarriedItem> items = chosen.items();
  // Finds the first item with the previous pick's id and this source; an equal item from elsewhere
  // is left alone. If the player has since dropped it, nothing is found and the new item is
  // appended.
  const auto replaced = previous ? std::find_if(items.begin(), items.end(),
                                                [&](const CarriedItem& item) {
                                                  return item.from() == source && item.itemId() == previous->id();
                                                })
                                 : items.end();
  // The new item is judged against a build without the old one. Otherwise a worn armor about to be
  // replaced would keep its successor from being equipped.
  std::vector<CarriedItem> without = items;
  // The position is carried over as an offset, since an iterator into items is not valid for the
  // copy.
  if (replaced != items.end()) without.erase(without.begin() + (replaced - items.begin()));
  const CarriedItem fresh =
      packageItem(chosen.copyWith({.items = without}), library, *entry, package->items()[index], source);
  if (replaced != items.end()) {
    *replaced = fresh;
  } else {
    items.push_back(fresh);
  }
  return chosen.copyWith({.items = std::move(items)});
}

bool wearsOnPickup(const CharacterBuild& build, const ContentLibrary& library, const ContentEntry& entry) {
  const auto category = armorCategoryOf(&entry);
  if (!category) return false;
  const bool shield = *category == ArmorCategory::shield;
  // Body armor and shields are counted apart: a worn shield does not stop armor from being put on,
  // nor the reverse. Items that are not armor have already been turned away above.
  return std::none_of(build.items().begin(), build.items().end(), [&](const CarriedItem& item) {
    return shield ? isWornShield(library, item) : isWornArmor(library, item);
  });
}

bool isWornArmor(const ContentLibrary& library, const CarriedItem& carried) {
  const auto category = armorCategoryOf(library.ofKindById(ContentKind::item, carried.itemId()));
  return carried.equipped() && category && *category != ArmorCategory::shield;
}

bool isWornShield(const ContentLibrary& library, const CarriedItem& carried) {
  const auto category = armorCategoryOf(library.ofKindById(ContentKind::item, carried.itemId()));
  // An empty category compares unequal to shield, so items that are unknown or not armor give
  // false.
  return carried.equipped() && category == ArmorCategory::shield;
}

std::string startingPackageSummary(const StartingPackage& package, const ContentLibrary& library) {
  std::vector<std::string> parts;
  for (const PackageItem& line : package.items()) {
    std::string text;
    // The line's own name wins over the item's. An open choice shows the number of options, as in
    // "One of 3", and an item the library does not know shows its key.
    if (line.name()) {
      text = *line.name();
    } else if (!line.item()) {
      text = "One of " + std::to_string(line.choose().size());
    } else {
      const ContentEntry* entry = library.byKey(ContentKind::item, *line.item());
      text = entry ? entry->name() : *line.item();
    }
    if (line.quantity() > 1) text += " \u00d7" + std::to_string(line.quantity());
    parts.push_back(std::move(text));
  }
  if (package.gold() > 0) parts.push_back(std::to_string(package.gold()) + " GP");
  // A package with neither items nor gold still gets a readable text instead of an empty one.
  if (parts.empty()) return "Nothing";
  std::string summary;
  for (std::size_t i = 0; i < parts.size(); ++i) summary += (i > 0 ? ", " : "") + parts[i];
  return summary;
}

}  // namespace rules
