/*
 * Joins finished texts inside braces without quoting or escaping; no texts give "{}".
 */
#include "base/list_text.h"

namespace base {

std::string setText(const std::vector<std::string>& texts) {
  std::string text = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += ", ";
    text += texts[i];
  }
  return text + "}";
}

}  // namespace base
