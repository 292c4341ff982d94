#pragma once
// Which tiles of a scene's map picture the players have seen: per level-0 tile (x, y), the revision at
// which it was seen, or every tile at once when `all` is set. The service sends it per scene; the map
// layer turns it into seen-tile keys.
//
//   SeenMapView view("map-asset", false, 12, {{{3, 4}, 7}, {{0, 0}, 12}});
//   if (auto tile = parseSeenTileKey("3_4")) ...
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/hash.h"
#include "base/shared.h"

namespace tabletop {

// One level-0 tile of a map pyramid: its column x and row y.
struct SeenTile {
  int x = 0;
  int y = 0;
  friend auto operator<=>(const SeenTile&, const SeenTile&) = default;
};

using SeenTileRevisions = std::map<SeenTile, std::int64_t>;

class SeenMapView {
 public:
  SeenMapView(std::string map, bool all, std::int64_t rev, SeenTileRevisions tiles = {})
      : _map(std::move(map)), _all(all), _rev(rev), _tiles(std::move(tiles)) {}

  // The asset id of the map picture.
  const std::string& map() const { return _map; }
  // Every tile counts as seen.
  bool all() const { return _all; }
  std::int64_t rev() const { return _rev; }
  const SeenTileRevisions& tiles() const { return *_tiles; }

  bool isSameAs(const SeenMapView& other) const { return *this == other && _tiles.isSameAs(other._tiles); }

  // "SeenMapView(map-1, 3 tiles, rev 12)", "SeenMapView(map-1, all, rev 12)"
  std::string toString() const;

  friend bool operator==(const SeenMapView&, const SeenMapView&) = default;

 private:
  std::string _map;
  bool _all;
  std::int64_t _rev;
  base::Shared<SeenTileRevisions> _tiles;
};

// The tile of a wire key "<x>_<y>": exactly two parts, each of ASCII digits only and at most 10 of them;
// none for anything else, also for a number beyond the range of an int. Never throws.
std::optional<SeenTile> parseSeenTileKey(std::string_view key);

std::ostream& operator<<(std::ostream& out, const SeenMapView& view);

}  // namespace tabletop

template <>
struct std::hash<tabletop::SeenMapView> {
  std::size_t operator()(const tabletop::SeenMapView& v) const noexcept {
    return base::hashValues(v.map(), v.all(), v.rev(), v.tiles().size());
  }
};
