#include "tabletop_core/maps/asset_key.h"

#include <algorithm>
#include <ostream>

namespace tabletop {

namespace {

bool assetSegmentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// CON, PRN, AUX, NUL, COM0-9 and LPT0-9, alone or before a dot, in any case.
bool windowsDeviceName(std::string_view segment) {
  const std::string_view stem = segment.substr(0, segment.find('.'));
  std::string lower;
  for (char c : stem) lower += asciiLower(c);
  if (lower == "con" || lower == "prn" || lower == "aux" || lower == "nul") return true;
  return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '0' &&
         lower[3] <= '9';
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const AssetKey& key) { return out << key.toString(); }

bool isAssetPathSegment(std::string_view segment) {
  return !segment.empty() && segment.size() <= 255 && segment.front() != '.' &&
         std::all_of(segment.begin(), segment.end(), assetSegmentChar) && !windowsDeviceName(segment);
}

}  // namespace tabletop
