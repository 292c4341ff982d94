/*
 * Works out which parts of a map the fog lets players see and blackens the rest of a picture tile.
 * localRevealedTiles turns the fog into a set of level-0 tiles; localSeenTile takes a tile of any
 * level and asks a callback about the level-0 tile under each pixel. Both take the first level as
 * level 0, which keeps the two steps in the same columns and rows. Unreadable input ends as none
 * or as an empty set, so unreadable fog hides the map instead of showing it.
 */
#include "server/local_seen_map.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cmath>

#include "vtt_protocol/adapters/fog_wire.h"

namespace server {

std::optional<tabletop::MapImage> localMapImage(const QByteArray& manifest) {
  // The last argument turns a parse error into a discarded value instead of an exception; the try
  // below is for JSON that parses but is no manifest.
  const base::Json json = base::Json::parse(manifest.toStdString(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  try {
    return tabletop::MapImage::fromJson(json);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

namespace {

// The fog of a scene as the table reads it; none when a region can't be read.
std::optional<tabletop::FogModel> localFogOf(bool enabled, const std::vector<base::Json>& regions) {
  try {
    return protocol::FogWire::toModel({{"enabled", enabled}, {"regions", regions}});
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whether the fog reveals some point of `area`: a grid over it, and the points of each reveal region that
// lie nearest to it, so a region smaller than the grid's step is not missed.
bool localRevealsSomeOf(const tabletop::FogModel& fog, const tabletop::WorldRect& area) {
  // Gives the point of `area` nearest to `point`: in an area from 0 to 256 both ways, (300, 100)
  // becomes (256, 100).
  const auto clampInto = [&area](tabletop::WorldPoint point) {
    return tabletop::WorldPoint(std::clamp(point.x(), area.left(), area.right()),
                                std::clamp(point.y(), area.top(), area.bottom()));
  };
  std::vector<tabletop::WorldPoint> points;
  for (const tabletop::FogRegion& region : fog.regionsIn(area)) {
    // Other regions add no points of their own but still count, because isRevealed asks the whole
    // fog about each point.
    if (region.operation() != tabletop::FogOperation::reveal) continue;
    const tabletop::FogShape::Kind& kind = region.shape().kind();
    if (const auto* circle = std::get_if<tabletop::FogCircle>(&kind)) points.push_back(clampInto(circle->center()));
    if (const auto* rect = std::get_if<tabletop::FogRect>(&kind)) points.push_back(clampInto(rect->rect().center()));
    if (const auto* stroke = std::get_if<tabletop::FogStroke>(&kind)) {
      for (const tabletop::WorldPoint& point : stroke->points()) points.push_back(clampInto(point));
    }
  }
  // 24 steps give 25 × 25 points, edges included; an area 240 units wide is tested every 10 units.
  constexpr int steps = 24;
  for (int row = 0; row <= steps; ++row) {
    for (int column = 0; column <= steps; ++column) {
      points.emplace_back(area.left() + area.width() * column / steps, area.top() + area.height() * row / steps);
    }
  }
  return std::any_of(points.begin(), points.end(), [&fog](const tabletop::WorldPoint& point) { return fog.isRevealed(point); });
}

}  // namespace

LocalSeenTiles localRevealedTiles(const tabletop::MapImage& image, double width, double height, bool fogEnabled,
                                  const std::vector<base::Json>& fogRegions) {
  // None means every tile, while the empty set returned below for unreadable fog means no tile.
  // Swapping them would show the whole map.
  if (!fogEnabled) return std::nullopt;
  std::set<std::pair<int, int>> seen;
  const std::optional<tabletop::FogModel> fog = localFogOf(fogEnabled, fogRegions);
  if (!fog) return seen;
  const tabletop::TileLevel& full = image.levels().front();
  const double perPixelX = width / full.width();
  const double perPixelY = height / full.height();
  const int size = full.tileSize();
  for (int y = 0; y < full.rows(); ++y) {
    for (int x = 0; x < full.columns(); ++x) {
      const double left = x * size * perPixelX;
      const double top = y * size * perPixelY;
      // The last column and row end at the picture's edge: with a width of 600 and tiles of 256,
      // column 2 spans 512 to 600, not 768. Otherwise fog revealed beyond the map would count for
      // it.
      const double right = std::min(full.width(), (x + 1) * size) * perPixelX;
      const double bottom = std::min(full.height(), (y + 1) * size) * perPixelY;
      if (localRevealsSomeOf(*fog, tabletop::WorldRect::fromLTRB(left, top, right, bottom))) seen.insert({x, y});
    }
  }
  return seen;
}

// Works pixel by pixel because one tile of a smaller level can lie over many level-0 tiles.
// `tile.level` must be a level the image has.
std::optional<QByteArray> localSeenTile(const tabletop::MapImage& image, const tabletop::TileId& tile,
                                        const QByteArray& bytes, const std::function<bool(int, int)>& seen) {
  QImage picture;
  if (!picture.loadFromData(bytes)) return std::nullopt;
  // Makes each pixel one 32-bit value, which the QRgb cast below relies on.
  picture = picture.convertToFormat(QImage::Format_ARGB32);
  const tabletop::TileLevel& full = image.levels().front();
  const tabletop::TileLevel& level = image.levels().at(static_cast<std::size_t>(tile.level));
  // The level-0 column of each pixel column of the tile, and the row of each pixel row.
  const auto level0Of = [&](int at, int fullSide, int levelSide) {
    // Scales the pixel's centre to level 0. With sides of 1024 and 256, pixel 100 lands on 100.5 ×
    // 4 = 402, which is tile 1 at a tile size of 256.
    const auto pixel = static_cast<std::int64_t>(std::floor((at + 0.5) * fullSide / levelSide));
    // The cap keeps pixels past the level's edge in the last tile.
    return static_cast<int>(std::min<std::int64_t>(fullSide - 1, pixel) / full.tileSize());
  };
  // Columns are the same for every row, so they are worked out once.
  std::vector<int> columns(static_cast<std::size_t>(picture.width()));
  for (int x = 0; x < picture.width(); ++x)
    columns[static_cast<std::size_t>(x)] = level0Of(tile.x * level.tileSize() + x, full.width(), level.width());
  for (int y = 0; y < picture.height(); ++y) {
    const int row = level0Of(tile.y * level.tileSize() + y, full.height(), level.height());
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < picture.width(); ++x) {
      if (!seen(columns[static_cast<std::size_t>(x)], row)) line[x] = qRgb(0, 0, 0);
    }
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  // Any format but "jpg" is written as PNG; -1 asks for Qt's default quality.
  const bool jpeg = image.format() == "jpg";
  if (!picture.save(&buffer, jpeg ? "JPG" : "PNG", jpeg ? 90 : -1)) return std::nullopt;
  return out;
}

}  // namespace server
