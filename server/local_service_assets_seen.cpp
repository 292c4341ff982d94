// The players' seen copies of a scene's map on the local service. Whenever a scene gets a map, and whenever
// the players' scene, its fog or its map changes, the scene's seen state ("mapView") is made or grown: a new
// map starts with nothing seen, and on the players' scene every level-0 tile the fog lets them see joins at
// the next revision, told to the table as "MAP_VIEW_GREW". The seen routes answer the manifest and only the
// tiles the seen state lists, at their revision, black over the level-0 tiles not seen yet; "map.preparing"
// while the map's upload is not complete. The sample scene's map is a small village picture with its west
// half seen, answered "map.preparing" for the first two requests, as a service that still cuts the players'
// copy would.
#include <QUrlQuery>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <functional>
#include <cmath>

#include "server/local_seen_map.h"
#include "server/local_service.h"
#include "tabletop_core/maps/seen_tiles.h"

namespace server {

namespace {

constexpr int kVillageWidth = 1400;
constexpr int kVillageHeight = 1050;
constexpr int kVillageTile = 512;

std::uint32_t villagePngCrc(const QByteArray& bytes) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> out{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320U ^ (c >> 1) : c >> 1;
      out[n] = c;
    }
    return out;
  }();
  std::uint32_t c = 0xFFFFFFFFU;
  for (const char byte : bytes) c = table[(c ^ static_cast<std::uint8_t>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFU;
}

void villagePngChunk(QByteArray& png, const char* type, const QByteArray& data) {
  QByteArray length(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(data.size()), length.data());
  const QByteArray body = QByteArray(type, 4) + data;
  QByteArray crc(4, '\0');
  qToBigEndian<quint32>(villagePngCrc(body), crc.data());
  png += length + body + crc;
}

// An RGB picture as PNG, without Qt GUI: rows of (filter 0, pixels), deflated by qCompress.
QByteArray villagePng(int width, int height, const QByteArray& rgb) {
  QByteArray rows;
  rows.reserve(static_cast<qsizetype>(height) * (width * 3 + 1));
  for (int y = 0; y < height; ++y) {
    rows += '\0';
    rows += rgb.mid(static_cast<qsizetype>(y) * width * 3, static_cast<qsizetype>(width) * 3);
  }
  QByteArray header(13, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(width), header.data());
  qToBigEndian<quint32>(static_cast<quint32>(height), header.data() + 4);
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  villagePngChunk(png, "IHDR", header);
  villagePngChunk(png, "IDAT", qCompress(rows, 6).mid(4));  // the zlib stream without Qt's length prefix
  villagePngChunk(png, "IEND", {});
  return png;
}

// The village at (u, v), both 0..1 over the whole picture: grass, two crossing roads, a pond and houses.
std::array<std::uint8_t, 3> villageColour(double u, double v) {
  const double x = u * kVillageWidth;
  const double y = v * kVillageHeight;
  if (std::abs(y - 525) < 30 || std::abs(x - 700) < 30) return {150, 120, 80};
  const double pondX = x - 1100;
  const double pondY = y - 260;
  if (pondX * pondX + pondY * pondY < 110 * 110) return {60, 110, 170};
  const int cellX = static_cast<int>(x) / 140;
  const int cellY = static_cast<int>(y) / 140;
  const bool house = (cellX * 7 + cellY * 13) % 5 == 0;
  if (house && static_cast<int>(x) % 140 > 30 && static_cast<int>(x) % 140 < 110 && static_cast<int>(y) % 140 > 30 &&
      static_cast<int>(y) % 140 < 110)
    return {170, 60, 50};
  const std::uint8_t shade = static_cast<std::uint8_t>(100 + (cellX + cellY) % 3 * 12);
  return {70, shade, 60};
}

struct VillageLevel {
  int width;
  int height;
};

std::vector<VillageLevel> villageLevels() {
  std::vector<VillageLevel> levels{{kVillageWidth, kVillageHeight}};
  while (levels.back().width > kVillageTile || levels.back().height > kVillageTile)
    levels.push_back({(levels.back().width + 1) / 2, (levels.back().height + 1) / 2});
  return levels;
}

// One tile of the village's pyramid as PNG; a pixel over a level-0 tile that `shown` refuses is black, as in
// the players' seen copy.
QByteArray villageTilePng(int level, int tileX, int tileY, const std::function<bool(int, int)>& shown) {
  const VillageLevel size = villageLevels()[static_cast<std::size_t>(level)];
  const int width = std::min(kVillageTile, size.width - tileX * kVillageTile);
  const int height = std::min(kVillageTile, size.height - tileY * kVillageTile);
  QByteArray rgb(static_cast<qsizetype>(width) * height * 3, '\0');
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int levelX = tileX * kVillageTile + x;
      const int levelY = tileY * kVillageTile + y;
      if (shown && !shown((levelX << level) / kVillageTile, (levelY << level) / kVillageTile)) continue;
      const auto colour = villageColour((levelX + 0.5) / size.width, (levelY + 0.5) / size.height);
      const qsizetype at = (static_cast<qsizetype>(y) * width + x) * 3;
      rgb[at] = static_cast<char>(colour[0]);
      rgb[at + 1] = static_cast<char>(colour[1]);
      rgb[at + 2] = static_cast<char>(colour[2]);
    }
  }
  return villagePng(width, height, rgb);
}

}  // namespace

std::map<QString, QByteArray> LocalService::villageMapFiles() {
  std::map<QString, QByteArray> files;
  const std::vector<VillageLevel> levels = villageLevels();
  base::Json manifestLevels = base::Json::array();
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const VillageLevel& size = levels[level];
    manifestLevels.push_back({{"width", size.width}, {"height", size.height}});
    for (int tileY = 0; tileY * kVillageTile < size.height; ++tileY) {
      for (int tileX = 0; tileX * kVillageTile < size.width; ++tileX) {
        files[QStringLiteral("tiles/%1/%2_%3.png").arg(level).arg(tileX).arg(tileY)] =
            villageTilePng(static_cast<int>(level), tileX, tileY, {});
      }
    }
  }
  const base::Json manifest = {{"version", 1},        {"width", kVillageWidth}, {"height", kVillageHeight},
                               {"tileSize", kVillageTile}, {"format", "png"},     {"levels", manifestLevels}};
  files[QStringLiteral("manifest.json")] = QByteArray::fromStdString(manifest.dump());
  return files;
}

QString LocalService::addSampleMap(const QString& campaignId, const std::string& sceneId) {
  StoredAsset asset{.scope = QStringLiteral("campaign:") + campaignId, .kind = "MAP", .name = nullptr,
                    .width = kVillageWidth, .height = kVillageHeight};
  asset.signature = QUuid::createUuid().toString(QUuid::Id128);
  asset.files = villageMapFiles();
  for (const auto& [path, bytes] : asset.files) asset.declared[path] = {"application/octet-stream", bytes.size()};
  asset.complete = true;
  const QString id = QStringLiteral("asset-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  _assets.emplace_back(id, std::move(asset));
  for (base::Json& scene : _scenes[campaignId]) {
    if (scene.value("id", std::string()) == sceneId) scene["mapAssetId"] = id.toStdString();
  }
  // The players have seen the village's west half: the level-0 tiles of the first two columns.
  LocalTableScene& table = tableOf(campaignId).scenes[sceneId];
  table.mapView = {{"assetId", id.toStdString()},
                   {"all", false},
                   {"rev", 1},
                   {"tiles", {{"0_0", 1}, {"1_0", 1}, {"0_1", 1}, {"1_1", 1}, {"0_2", 1}, {"1_2", 1}}}};
  table.seenPreparing = 2;
  return id;
}

void LocalService::seeSceneMap(const QString& campaignId, const std::string& sceneId) {
  const std::vector<base::Json>& scenes = _scenes[campaignId];
  const auto record = std::find_if(scenes.begin(), scenes.end(), [&](const base::Json& each) { return each["id"] == sceneId; });
  if (record == scenes.end()) return;
  LocalTableScene& table = tableOf(campaignId).scenes[sceneId];
  const base::Json mapId = record->value("mapAssetId", base::Json());
  if (!mapId.is_string()) {
    table.mapView = nullptr;
    return;
  }
  const auto asset = std::find_if(_assets.begin(), _assets.end(),
                                  [&](const auto& each) { return each.first.toStdString() == mapId.get<std::string>(); });
  // An upload still under way is made into the players' copy once it completes.
  if (asset == _assets.end() || !asset->second.complete) return;
  const auto manifest = asset->second.files.find(QStringLiteral("manifest.json"));
  const std::optional<tabletop::MapImage> image =
      manifest == asset->second.files.end() ? std::nullopt : localMapImage(manifest->second);
  if (!image) return;
  const bool fresh = !table.mapView.is_object() || table.mapView.value("assetId", base::Json()) != mapId;
  base::Json view = fresh ? base::Json{{"assetId", mapId}, {"all", false}, {"rev", 0}, {"tiles", base::Json::object()}}
                          : table.mapView;
  base::Json grown = base::Json::object();
  const Campaign* campaign = findCampaign(campaignId);
  // Only the players' scene is seen, and what they have seen stays seen.
  if (campaign && campaign->activeSceneId == sceneId && !view.value("all", false)) {
    const std::int64_t rev = view.value("rev", std::int64_t{0}) + 1;
    const LocalSeenTiles seen = localRevealedTiles(*image, record->value("width", 0.0), record->value("height", 0.0),
                                                   table.fogEnabled, table.fogRegions);
    if (!seen) {
      view["all"] = true;
      view["rev"] = rev;
    }
    for (const auto& [x, y] : seen.value_or(std::set<std::pair<int, int>>{})) {
      const std::string key = std::to_string(x) + "_" + std::to_string(y);
      if (view["tiles"].contains(key)) continue;
      view["tiles"][key] = rev;
      grown[key] = rev;
      view["rev"] = rev;
    }
  }
  if (!fresh && view == table.mapView) return;
  table.mapView = view;
  base::Json payload = {{"assetId", mapId}, {"all", view["all"]}, {"rev", view["rev"]},
                        {"tiles", fresh ? view["tiles"] : grown}, {"replace", fresh}};
  broadcast(campaignId, RealtimeService::event(++tableOf(campaignId).seq, "MAP_VIEW_GREW", std::move(payload), std::nullopt, sceneId));
}

void LocalService::seeMapsOf(const QString& assetId) {
  const auto asset = std::find_if(_assets.begin(), _assets.end(), [&](const auto& each) { return each.first == assetId; });
  if (asset == _assets.end() || !asset->second.scope.startsWith(QStringLiteral("campaign:"))) return;
  const QString campaignId = asset->second.scope.mid(9);
  std::vector<std::string> showing;
  for (const base::Json& scene : _scenes[campaignId]) {
    if (scene.value("mapAssetId", base::Json()) == base::Json(assetId.toStdString())) showing.push_back(scene["id"].get<std::string>());
  }
  for (const std::string& sceneId : showing) seeSceneMap(campaignId, sceneId);
}

std::optional<Reply> LocalService::answerSeenMap(const RecordedRequest& request, const User& user,
                                                 const QStringList& segments) {
  // api/campaigns/<c>/scenes/<s>/map/manifest, api/campaigns/<c>/scenes/<s>/map/tiles/<level>/<x>_<y>.<ext>
  if (segments.size() < 7 || segments[3] != "scenes" || segments[5] != "map" || request.method != "GET") return std::nullopt;
  const QString campaignId = segments[2];
  if (!memberOf(campaignId, user.id)) return Reply::problem(403, QStringLiteral("FORBIDDEN"), QStringLiteral("Not a member."));
  const std::string sceneId = segments[4].toStdString();
  const std::vector<base::Json>& scenes = _scenes[campaignId];
  const auto record = std::find_if(scenes.begin(), scenes.end(), [&](const base::Json& each) { return each["id"] == sceneId; });
  const QUrlQuery query(request.query);
  const std::string assetId = query.queryItemValue(QStringLiteral("asset")).toStdString();
  if (record == scenes.end() || record->value("mapAssetId", base::Json()) != base::Json(assetId))
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("That is not the scene's map."));
  const auto asset = std::find_if(_assets.begin(), _assets.end(),
                                  [&](const auto& each) { return each.first.toStdString() == assetId; });
  if (asset == _assets.end()) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such asset."));
  LocalTableScene& table = tableOf(campaignId).scenes[sceneId];
  const bool made = table.mapView.is_object() && table.mapView.value("assetId", std::string()) == assetId;
  const auto preparing = [] {
    return Reply::problem(409, QStringLiteral("map.preparing"), QStringLiteral("The players' map is being prepared."));
  };
  // The players' copy is made once the map's upload is complete.
  if (!made && !asset->second.complete) return preparing();
  if (!made) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The scene has no seen map."));
  if (table.seenPreparing > 0) {
    --table.seenPreparing;
    return preparing();
  }
  const auto fileOf = [&](const QString& path) -> Reply {
    const auto file = asset->second.files.find(path);
    if (file == asset->second.files.end()) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such file."));
    return Reply::text(200, file->second, "application/octet-stream");
  };
  if (segments.size() == 7 && segments[6] == "manifest") return fileOf(QStringLiteral("manifest.json"));
  if (segments.size() != 9 || segments[6] != "tiles") return std::nullopt;
  bool levelNumber = false;
  const int level = segments[7].toInt(&levelNumber);
  const QStringList name = segments[8].section(QLatin1Char('.'), 0, 0).split(QLatin1Char('_'));
  bool xNumber = false;
  bool yNumber = false;
  const int x = name.size() == 2 ? name[0].toInt(&xNumber) : 0;
  const int y = name.size() == 2 ? name[1].toInt(&yNumber) : 0;
  const auto manifest = asset->second.files.find(QStringLiteral("manifest.json"));
  const std::optional<tabletop::MapImage> image =
      manifest == asset->second.files.end() ? std::nullopt : localMapImage(manifest->second);
  const QString path = QStringLiteral("tiles/%1/%2").arg(level).arg(segments[8]);
  if (!levelNumber || !xNumber || !yNumber || !image || level < 0 || level >= static_cast<int>(image->levels().size()) ||
      x < 0 || y < 0 || x >= image->levels()[static_cast<std::size_t>(level)].columns() ||
      y >= image->levels()[static_cast<std::size_t>(level)].rows() || !asset->second.files.contains(path))
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No such tile."));
  // A tile of any level shows at the highest revision among the seen level-0 tiles under it.
  const bool all = table.mapView.value("all", false);
  std::int64_t rev = all ? table.mapView.value("rev", std::int64_t{0}) : -1;
  const base::Json& tiles = table.mapView.value("tiles", base::Json::object());
  const tabletop::Level0Tiles under = tabletop::SeenTiles::of(*image, tabletop::SeenMapView(assetId, false, 0)).level0Under({level, x, y});
  bool wholly = true;
  for (int row = under.firstY; row <= under.lastY; ++row) {
    for (int column = under.firstX; column <= under.lastX; ++column) {
      const std::string key = std::to_string(column) + "_" + std::to_string(row);
      if (tiles.contains(key) && tiles[key].is_number_integer()) {
        rev = std::max(rev, tiles[key].get<std::int64_t>());
      } else {
        wholly = false;
      }
    }
  }
  if (rev < 0 || query.queryItemValue(QStringLiteral("rev")) != QString::number(rev))
    return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The players have not seen that tile."));
  if (all || wholly) return fileOf(path);
  // The players' copy shows only what they have seen.
  const auto seen = [&tiles](int column, int row) { return tiles.contains(std::to_string(column) + "_" + std::to_string(row)); };
  const std::optional<QByteArray> cut = localSeenTile(*image, {level, x, y}, asset->second.files.at(path), seen);
  if (!cut) return Reply::problem(404, QStringLiteral("NOT_FOUND"), QStringLiteral("The tile can't be read."));
  return Reply::text(200, *cut, image->format() == "jpg" ? "image/jpeg" : "image/png");
}

}  // namespace server
