#include "tabletop_core/seen_map_view.h"

#include <charconv>
#include <ostream>

namespace tabletop {

namespace {

std::optional<int> wholeNumber(std::string_view text) {
  // No longer than the longest int: a key padded with zeros to any length is refused as it stands.
  if (text.empty() || text.size() > 10) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string SeenMapView::toString() const {
  const std::string seen = _all ? "all" : std::to_string(_tiles->size()) + " tiles";
  return "SeenMapView(" + _map + ", " + seen + ", rev " + std::to_string(_rev) + ")";
}

std::optional<SeenTile> parseSeenTileKey(std::string_view key) {
  const std::size_t split = key.find('_');
  if (split == std::string_view::npos) return std::nullopt;
  const std::optional<int> x = wholeNumber(key.substr(0, split));
  const std::optional<int> y = wholeNumber(key.substr(split + 1));  // a second "_" makes this fail
  if (!x || !y) return std::nullopt;
  return SeenTile{*x, *y};
}

std::ostream& operator<<(std::ostream& out, const SeenMapView& view) { return out << view.toString(); }

}  // namespace tabletop
