#pragma once
// Lists as the system's texts and error messages show them.
//
//   base::listText(walls)   // "[Wall(wall-1, ...), Wall(wall-2, ...)]", each element's toString()
//   base::setText(ids)      // "{wall-1, wall-2}"
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The elements' own text forms (`toString()`) between "[" and "]", separated by ", ".
template <class Range>
std::string listText(const Range& items) {
  std::string text = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) text += ", ";
    text += item.toString();
    first = false;
  }
  return text + "]";
}

// The texts between "{" and "}", separated by ", ".
std::string setText(const std::vector<std::string>& texts);

}  // namespace base
