#include "tabletop_core/maps/map_image.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string_view>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"

namespace tabletop {

namespace {

constexpr int mapImageSingleTileLimit = 4096;  // up to this side a level is one tile
constexpr int mapImageLargeTileSize = 2048;
constexpr int mapImagePreviewSide = 1024;  // levels halve until the longer side is at most this

int halfUp(int size) { return static_cast<int>((static_cast<std::int64_t>(size) + 1) / 2); }

// A whole number of pixels from a manifest; one beyond `int` would wrap, so it is refused.
int manifestPixels(const base::Json& object, std::string_view key) {
  const std::int64_t value = base::readInt(object, key);
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw base::ArgumentError(std::string(key), "is out of range", std::to_string(value));
  }
  return static_cast<int>(value);
}

// The format becomes the extension of every tile path, so it must not carry separators or dots.
std::string manifestFormat(const base::Json& object) {
  std::string format = base::readString(object, "format");
  const bool plain = !format.empty() && format.size() <= 16 && std::all_of(format.begin(), format.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) {
    throw base::ArgumentError("format", "must be a file extension of ASCII letters and digits",
                              base::jsonPreview(object.at("format")));
  }
  return format;
}

}  // namespace

MapImage::MapImage(int width, int height, int tileSize, std::string format, std::vector<TileLevel> levels)
    : _width(width), _height(height), _tileSize(tileSize), _format(std::move(format)), _levels(std::move(levels)) {
  const std::vector<TileLevel>& all = *_levels;
  if (all.empty()) throw base::ArgumentError("A MapImage needs levels");
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].index() != static_cast<int>(i) || all[i].tileSize() != tileSize) {
      throw base::ArgumentError("Level " + std::to_string(i) + " does not fit the pyramid: " + all[i].toString());
    }
  }
  if (all[0].width() != width || all[0].height() != height) {
    throw base::ArgumentError("Level 0 must be the full image: " + all[0].toString());
  }
  for (std::size_t i = 1; i < all.size(); ++i) {
    if (all[i].width() != halfUp(all[i - 1].width()) || all[i].height() != halfUp(all[i - 1].height())) {
      throw base::ArgumentError("Level " + std::to_string(i) + " is not half of level " + std::to_string(i - 1) + ": " +
                                all[i].toString());
    }
  }
  if (all.back().tileCount() != 1) throw base::ArgumentError("The preview must be one tile: " + all.back().toString());
  std::int64_t tiles = 0;
  for (const TileLevel& level : all) {
    tiles += level.tileCount();
    if (tiles > maxTiles) break;  // no sum of many huge levels can overflow
  }
  if (width > maxSide || height > maxSide || tiles > maxTiles) {
    throw base::ArgumentError("A MapImage is too large: " + toString());
  }
}

MapImage MapImage::plan(std::string format, int width, int height) {
  if (width < 1 || height < 1) {
    throw base::ArgumentError("Image size must be positive: " + std::to_string(width) + "x" + std::to_string(height));
  }
  const int longer = std::max(width, height);
  const int tileSize = longer > mapImageSingleTileLimit ? mapImageLargeTileSize : longer;
  std::vector<TileLevel> levels{TileLevel(0, width, height, tileSize)};
  while (std::max(levels.back().width(), levels.back().height()) > mapImagePreviewSide) {
    const TileLevel& last = levels.back();
    levels.emplace_back(last.index() + 1, halfUp(last.width()), halfUp(last.height()), tileSize);
  }
  return MapImage(width, height, tileSize, std::move(format), std::move(levels));
}

MapImage MapImage::fromJson(const base::Json& json) {
  const auto version = json.is_object() ? json.find("version") : json.end();
  if (!json.is_object() || version == json.end() || *version != 1) {
    const bool found = json.is_object() && version != json.end();
    throw base::FormatError("Unknown MapImage version: " + (found ? base::jsonPreview(*version) : std::string("null")));
  }
  try {
    const int tileSize = manifestPixels(json, "tileSize");
    const base::Json& list = base::readArray(json, "levels");
    std::vector<TileLevel> levels;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Every valid level holds a tile, so a longer list can be refused before it is read.
      if (static_cast<std::int64_t>(i) >= maxTiles) throw base::ArgumentError("\"levels\" are too many");
      const base::Json& level = base::requireObject(list[i], "\"levels\"[" + std::to_string(i) + "]");
      levels.emplace_back(static_cast<int>(i), manifestPixels(level, "width"), manifestPixels(level, "height"),
                          tileSize);
    }
    const int width = manifestPixels(json, "width");
    const int height = manifestPixels(json, "height");
    return MapImage(width, height, tileSize, manifestFormat(json), std::move(levels));
  } catch (const base::ArgumentError& e) {
    throw base::FormatError(std::string("Not a MapImage manifest: ") + e.what());
  } catch (const base::TypeError& e) {
    throw base::FormatError(std::string("Not a MapImage manifest: ") + e.what());
  } catch (const base::FormatError& e) {
    // Only the shared readers raise one here (an integer beyond 64 bits); it gets the same prefix.
    throw base::FormatError(std::string("Not a MapImage manifest: ") + e.what());
  }
}

base::Json MapImage::toJson() const {
  base::Json levels = base::Json::array();
  for (const TileLevel& level : *_levels) levels.push_back({{"width", level.width()}, {"height", level.height()}});
  return {{"version", 1},          {"width", _width},   {"height", _height},
          {"tileSize", _tileSize}, {"format", _format}, {"levels", std::move(levels)}};
}

int MapImage::levelFor(const WorldRect& bounds, double pixelsPerUnit) const {
  const double wanted = pixelsPerUnit * 0.999999999;  // a level that falls short only in the last bits still serves
  for (std::size_t i = _levels->size(); i-- > 0;) {
    const TileLevel& level = (*_levels)[i];
    const double resolution = std::min(level.width() / bounds.width(), level.height() / bounds.height());
    if (resolution >= wanted) return static_cast<int>(i);
  }
  return 0;
}

bool MapImage::contains(const TileId& tile) const {
  if (tile.level < 0 || tile.level >= static_cast<int>(_levels->size())) return false;
  const TileLevel& level = (*_levels)[static_cast<std::size_t>(tile.level)];
  return tile.x >= 0 && tile.x < level.columns() && tile.y >= 0 && tile.y < level.rows();
}

TileSequence MapImage::tilesIn(const WorldRect& area, const WorldRect& bounds, int level) const {
  if (level < 0 || level >= static_cast<int>(_levels->size())) {
    throw base::ArgumentError("level", "is not a level of " + toString(), std::to_string(level));
  }
  const TileLevel& at = (*_levels)[static_cast<std::size_t>(level)];
  const double left = std::max(area.left(), bounds.left());
  const double right = std::min(area.right(), bounds.right());
  const double top = std::max(area.top(), bounds.top());
  const double bottom = std::min(area.bottom(), bounds.bottom());
  if (!(left < right) || !(top < bottom)) return TileSequence();

  // Clamped in doubles before the conversion, so a far-off area cannot overflow an int.
  const auto span = [](double from, double to, double origin, double tilesPerUnit, int count) {
    const double first = std::clamp(std::floor((from - origin) * tilesPerUnit), 0.0, static_cast<double>(count));
    const double last = std::clamp(std::ceil((to - origin) * tilesPerUnit) - 1, -1.0, static_cast<double>(count - 1));
    return std::pair<int, int>(static_cast<int>(first), static_cast<int>(last));
  };
  const auto [firstX, lastX] =
      span(left, right, bounds.left(), at.width() / bounds.width() / at.tileSize(), at.columns());
  const auto [firstY, lastY] =
      span(top, bottom, bounds.top(), at.height() / bounds.height() / at.tileSize(), at.rows());
  return TileSequence({TileBlock{level, firstX, lastX, firstY, lastY}});
}

WorldRect MapImage::tileBounds(const TileId& tile, const WorldRect& bounds) const {
  if (!contains(tile)) throw base::ArgumentError("tile", "is not a tile of " + toString(), tile.toString());
  const TileLevel& level = (*_levels)[static_cast<std::size_t>(tile.level)];
  const std::int64_t size = level.tileSize();
  const std::int64_t startX = tile.x * size;
  const std::int64_t startY = tile.y * size;
  const std::int64_t endX = startX + std::min(size, level.width() - startX);
  const std::int64_t endY = startY + std::min(size, level.height() - startY);
  const double unitsPerPixelX = bounds.width() / level.width();
  const double unitsPerPixelY = bounds.height() / level.height();
  const double right = endX == level.width() ? bounds.right() : bounds.left() + endX * unitsPerPixelX;
  const double bottom = endY == level.height() ? bounds.bottom() : bounds.top() + endY * unitsPerPixelY;
  return WorldRect::fromLTRB(bounds.left() + startX * unitsPerPixelX, bounds.top() + startY * unitsPerPixelY, right,
                             bottom);
}

std::string MapImage::pathOf(const TileId& tile) const {
  return "tiles/" + std::to_string(tile.level) + "/" + std::to_string(tile.x) + "_" + std::to_string(tile.y) + "." +
         _format;
}

TileSequence MapImage::allTiles() const {
  std::vector<TileBlock> blocks;
  blocks.reserve(_levels->size());
  for (const TileLevel& level : *_levels) {
    blocks.push_back({level.index(), 0, level.columns() - 1, 0, level.rows() - 1});
  }
  return TileSequence(std::move(blocks));
}

std::string MapImage::toString() const {
  return "MapImage(" + std::to_string(_width) + "x" + std::to_string(_height) + ", tile " + std::to_string(_tileSize) +
         ", " + _format + ", " + std::to_string(_levels->size()) + " levels)";
}

std::ostream& operator<<(std::ostream& out, const MapImage& image) { return out << image.toString(); }

}  // namespace tabletop
