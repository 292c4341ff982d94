#pragma once
// JSON lists of records and plain values, read and written through the records' own readers and writers.
// Element errors name the element ("\"entries\"[2] must be an object, found null").
//
//   std::vector<Wall> walls = base::readList(j, "walls", Wall::fromJson);     // required list of objects
//   std::vector<Pin> pins = base::readOptionalList(j, "pins", Pin::fromJson);  // absent or null: empty
//   j["walls"] = base::toJsonList(walls);
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_read.h"

namespace base {

std::string elementName(std::string_view key, std::size_t index);  // "\"key\"[index]"

// Reads every element of `array` (named `key` in messages), each of which must be an object.
template <class Read>
auto readObjects(const Json& array, std::string_view key, Read read) {
  std::vector<decltype(read(array))> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) items.push_back(read(requireObject(array[i], elementName(key, i))));
  return items;
}

// A required list of objects.
template <class Read>
auto readList(const Json& object, std::string_view key, Read read) {
  return readObjects(readArray(object, key), key, read);
}

// An optional list of objects: absent or null reads as empty.
template <class Read>
auto readOptionalList(const Json& object, std::string_view key, Read read) {
  const Json* array = readOptionalArray(object, key);
  if (!array) return std::vector<decltype(read(object))>{};
  return readObjects(*array, key, read);
}

// Lists of texts and integers; every element must have that type.
std::vector<std::string> readStringList(const Json& object, std::string_view key);
std::vector<std::string> readOptionalStringList(const Json& object, std::string_view key);
std::vector<std::int64_t> readIntList(const Json& object, std::string_view key);

// Records written with their own `toJson`.
template <class T>
Json toJsonList(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(item.toJson());
  return array;
}

}  // namespace base
