/*
 * Reads lists of texts and integers out of JSON objects, checking the field first and then each
 * element. The element readers receive a name such as `"ids"[2]` along with the value, so an error
 * can say which element was wrong.
 */
#include "base/json_list.h"

namespace base {

namespace {

std::vector<std::string> strings(const Json& array, std::string_view key) {
  std::vector<std::string> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) items.push_back(asString(array[i], elementName(key, i)));
  return items;
}

}  // namespace

std::string elementName(std::string_view key, std::size_t index) {
  return "\"" + std::string(key) + "\"[" + std::to_string(index) + "]";
}

std::vector<std::string> readStringList(const Json& object, std::string_view key) {
  return strings(readArray(object, key), key);
}

std::vector<std::string> readOptionalStringList(const Json& object, std::string_view key) {
  // A null pointer here means there is no array to read, and the result is an empty list.
  const Json* array = readOptionalArray(object, key);
  return array ? strings(*array, key) : std::vector<std::string>{};
}

std::vector<std::int64_t> readIntList(const Json& object, std::string_view key) {
  const Json& array = readArray(object, key);
  std::vector<std::int64_t> items;
  items.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) items.push_back(asInt(array[i], elementName(key, i)));
  return items;
}

}  // namespace base
