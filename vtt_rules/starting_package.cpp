/*
 * Reads starting packages from JSON from the outside in: the list reader hands each element to the
 * package factory, which in turn hands each entry of its own list to the item factory.
 */
#include "vtt_rules/starting_package.h"

#include "base/json_read.h"
#include "vtt_rules/content_read.h"

namespace rules {

using base::Json;

PackageItem PackageItem::fromJson(const Json& object) {
  base::requireObject(object, "A package item");
  PackageItem item;
  item._item = base::readOptionalString(object, "item");
  item._choose = base::Shared(base::readStrings(object, "choose"));
  // An entry that gives no quantity stands for one piece, whereas gold further down falls back to
  // 0.
  item._quantity = readTruncatedInt(object, "quantity", 1);
  item._name = base::readOptionalString(object, "name");
  return item;
}

StartingPackage StartingPackage::fromJson(const Json& object) {
  base::requireObject(object, "A starting package");
  StartingPackage package;
  package._label = readText(object, "label");
  package._items = base::Shared(readObjectList(object, "items", PackageItem::fromJson));
  package._gold = readTruncatedInt(object, "gold");
  return package;
}

std::vector<StartingPackage> readStartingPackages(const Json& data) {
  return readObjectList(data, "startingPackages", StartingPackage::fromJson);
}

}  // namespace rules
