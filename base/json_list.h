#pragma once
// Lists of records in JSON, on top of `readList`: each element an object read by the record's own reader
// (an element that is no object is a TypeError naming it, "\"walls\"[2] must be an object, found a string"),
// and the writer of a list of records.
//
//   std::vector<Pin> pins = base::readRecords(j, "pins", Pin::fromJson);                  // absent or null: empty
//   std::vector<Entry> entries = base::readRequiredRecords(j, "entries", Entry::fromJson);  // must be a list
//   std::vector<std::string> ids = base::readRequiredList(j, "online", base::asString);
//   j["pins"] = base::toJsonList(pins);
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_read.h"

namespace base {

template <class Read>
auto readRecords(const Json& object, std::string_view key, Read read) {
  return readList(object, key,
                  [&read](const Json& element, std::string_view what) { return read(requireObject(element, what)); });
}

// A list field that must be present (possibly empty): absent or null is a TypeError.
template <class Read>
auto readRequiredList(const Json& object, std::string_view key, Read read) {
  readArray(object, key);
  return readList(object, key, read);
}

template <class Read>
auto readRequiredRecords(const Json& object, std::string_view key, Read read) {
  readArray(object, key);
  return readRecords(object, key, read);
}

// A whole answer that must be a list of records, each read by `read`, in order: an answer that is no list, an
// element that is no object ("<what>[2] must be an object, ...") or one that does not read fails the whole.
template <class Read>
auto readArrayOfRecords(const Json& answer, std::string_view what, Read read) {
  requireArray(answer, what);
  std::vector<decltype(read(answer))> records;
  records.reserve(answer.size());
  for (std::size_t index = 0; index < answer.size(); ++index) {
    records.push_back(read(requireObject(answer[index], std::string(what) + "[" + std::to_string(index) + "]")));
  }
  return records;
}

// Records written with their own `toJson`.
template <class T>
Json toJsonList(const std::vector<T>& items) {
  Json array = Json::array();
  for (const T& item : items) array.push_back(item.toJson());
  return array;
}

}  // namespace base
