/*
 * Changes ASCII letters and underscores byte by byte, so the bytes of other UTF-8 characters pass
 * through unchanged.
 */
#include "vtt_rules/enum_label.h"

namespace rules {

std::string enumLabel(std::string_view text) {
  std::string label(text);
  for (char& c : label) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '_') c = ' ';
  }
  // After "_A" the first character is a space, so nothing is raised: " a".
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
  return label;
}

}  // namespace rules
