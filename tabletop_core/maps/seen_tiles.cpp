#include "tabletop_core/maps/seen_tiles.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

#include "base/errors.h"

namespace tabletop {

namespace {

// The inclusive range of level-0 tiles under the span of tile `index` at a level `levelSize` pixels long, in
// exact integer arithmetic (every factor is bounded by the pyramid's limits).
std::pair<int, int> seenLevel0Span(std::int64_t index, std::int64_t tileSize, std::int64_t levelSize,
                                   std::int64_t level0Size, std::int64_t level0TileSize) {
  const std::int64_t start = index * tileSize;
  const std::int64_t end = start + std::min(tileSize, levelSize - start);
  const std::int64_t firstPixel = start * level0Size / levelSize;
  const std::int64_t endPixel = (end * level0Size + levelSize - 1) / levelSize;
  return {static_cast<int>(firstPixel / level0TileSize),
          static_cast<int>(std::min(level0Size - 1, endPixel - 1) / level0TileSize)};
}

// A whole number of ASCII digits only (no sign, space or other digit), no longer than the longest `T`
// and within it.
template <class T>
std::optional<T> seenKeyNumber(std::string_view text) {
  constexpr std::size_t longest = std::numeric_limits<T>::digits10 + 1;
  if (text.empty() || text.size() > longest || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// `text` split at the first `separator`; none without one.
std::optional<std::pair<std::string_view, std::string_view>> seenKeySplit(std::string_view text, char separator) {
  const std::size_t at = text.find(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + 1)};
}

}  // namespace

Level0Tiles SeenTiles::level0Under(const TileId& tile) const {
  if (!_image.contains(tile))
    throw base::ArgumentError("tile", "is not a tile of " + _image.toString(), tile.toString());
  const TileLevel& level = _image.levels()[static_cast<std::size_t>(tile.level)];
  const TileLevel& level0 = _image.levels().front();
  const auto [firstX, lastX] =
      seenLevel0Span(tile.x, level.tileSize(), level.width(), level0.width(), level0.tileSize());
  const auto [firstY, lastY] =
      seenLevel0Span(tile.y, level.tileSize(), level.height(), level0.height(), level0.tileSize());
  return {firstX, lastX, firstY, lastY};
}

std::optional<std::int64_t> SeenTiles::revOf(const TileId& tile) const {
  if (_view.all()) return _view.rev();
  const SeenTileRevisions& seen = _view.tiles();
  if (tile.level == 0) {
    const auto it = seen.find({tile.x, tile.y});
    if (it == seen.end()) return std::nullopt;
    return it->second;
  }
  if (!_image.contains(tile)) return std::nullopt;
  const Level0Tiles under = level0Under(tile);
  std::optional<std::int64_t> best;
  const auto consider = [&best](std::int64_t rev) {
    if (!best || rev > *best) best = rev;
  };
  const std::int64_t area = (static_cast<std::int64_t>(under.lastX) - under.firstX + 1) *
                            (static_cast<std::int64_t>(under.lastY) - under.firstY + 1);
  if (area <= static_cast<std::int64_t>(seen.size())) {
    for (int y = under.firstY; y <= under.lastY; ++y) {
      for (int x = under.firstX; x <= under.lastX; ++x) {
        if (const auto it = seen.find({x, y}); it != seen.end()) consider(it->second);
      }
    }
  } else {
    // Fewer seen tiles than tiles under a coarse one: walking the seen ones gives the same highest revision.
    for (const auto& [at, rev] : seen) {
      if (at.x >= under.firstX && at.x <= under.lastX && at.y >= under.firstY && at.y <= under.lastY) consider(rev);
    }
  }
  return best;
}

AssetKey SeenMapKeys::tile(const std::string& source, const std::string& map, const TileId& tile, std::int64_t rev,
                           const std::string& extension) {
  return AssetKey(source, "seen/" + map + "/" + std::to_string(tile.level) + "/" + std::to_string(tile.x) + "_" +
                              std::to_string(tile.y) + "@" + std::to_string(rev) + "." + extension);
}

AssetKey SeenMapKeys::manifest(const std::string& source, const std::string& map) {
  return AssetKey(source, "seen/" + map + "/manifest.json");
}

std::optional<SeenMapKeyParts> SeenMapKeys::parse(const AssetKey& key) {
  if (key.source().size() + key.path().size() > AssetKey::maxLength || !isAssetPathSegment(key.source())) {
    return std::nullopt;
  }
  std::string_view path = key.path();
  if (!path.starts_with("seen/")) return std::nullopt;
  path.remove_prefix(5);
  const auto map = seenKeySplit(path, '/');
  if (!map || !isAssetPathSegment(map->first)) return std::nullopt;
  SeenMapKeyParts parts{std::string(map->first), std::nullopt, 0, {}};
  if (map->second == "manifest.json") return parts;

  // <level>/<x>_<y>@<rev>.<format>, every part its own: a separator found early leaves digits that fail.
  const auto level = seenKeySplit(map->second, '/');
  if (!level) return std::nullopt;
  const auto x = seenKeySplit(level->second, '_');
  if (!x) return std::nullopt;
  const auto y = seenKeySplit(x->second, '@');
  if (!y) return std::nullopt;
  const auto rev = seenKeySplit(y->second, '.');
  if (!rev || (rev->second != "png" && rev->second != "jpg")) return std::nullopt;
  const std::optional<int> levelNumber = seenKeyNumber<int>(level->first);
  const std::optional<int> xNumber = seenKeyNumber<int>(x->first);
  const std::optional<int> yNumber = seenKeyNumber<int>(y->first);
  const std::optional<std::int64_t> revNumber = seenKeyNumber<std::int64_t>(rev->first);
  if (!levelNumber || !xNumber || !yNumber || !revNumber) return std::nullopt;
  parts.tile = TileId{*levelNumber, *xNumber, *yNumber};
  parts.rev = *revNumber;
  parts.format = std::string(rev->second);
  return parts;
}

}  // namespace tabletop
