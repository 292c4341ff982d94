#include "base/rich_text/line_breaks.h"

namespace base {

std::string keepLineBreaks(std::string_view text) {
  std::string unified;
  unified.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    unified += text[i];
  }
  std::string result;
  result.reserve(unified.size() + unified.size() / 8);
  for (std::size_t i = 0; i < unified.size(); ++i) {
    result += unified[i];
    if (unified[i] != '\n') continue;
    const bool after = i > 0 && unified[i - 1] == '\n';
    const bool before = i + 1 < unified.size() && unified[i + 1] == '\n';
    if (!after && !before) result += '\n';
  }
  return result;
}

}  // namespace base
