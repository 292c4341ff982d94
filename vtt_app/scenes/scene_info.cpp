#include "vtt_app/scenes/scene_info.h"

#include <ostream>
#include <utility>

#include "base/errors.h"
#include "base/json_read.h"
#include "base/number_text.h"
#include "tabletop_core/world_rect.h"

namespace app {

namespace {

std::string sceneInfoQuoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// A required field must be there and not null; the base look-ups then name the expected type for a value
// of another JSON type, and this names it for a missing one too.
const base::Json& sceneInfoRequired(const base::Json& object, std::string_view key, std::string_view expected) {
  base::requireObject(object, "A scene record");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    throw base::TypeError(sceneInfoQuoted(key) + " must be " + std::string(expected) + ", found " +
                          (found == object.end() ? "nothing" : "null"));
  }
  return *found;
}

QString sceneInfoString(const base::Json& object, std::string_view key) {
  return QString::fromStdString(base::asString(sceneInfoRequired(object, key, "a string"), sceneInfoQuoted(key)));
}

double sceneInfoNumber(const base::Json& object, std::string_view key) {
  return base::asDouble(sceneInfoRequired(object, key, "a number"), sceneInfoQuoted(key));
}

bool sceneInfoBool(const base::Json& object, std::string_view key) {
  return base::asBool(sceneInfoRequired(object, key, "a boolean"), sceneInfoQuoted(key));
}

std::optional<QString> sceneInfoOptionalString(const base::Json& object, std::string_view key) {
  const std::optional<std::string> text = base::readOptionalString(object, key);
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

// The value found, as a message shows it: a text as it stands, anything else (a missing value too) as JSON.
std::string sceneInfoFound(const base::Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return "null";
  if (found->is_string()) return found->get<std::string>();
  return base::jsonPreview(*found);
}

}  // namespace

SceneInfo::SceneInfo(QString id, QString campaignId, QString name, std::optional<QString> mapAssetId, double width,
                     double height, std::int64_t sortOrder, tabletop::GridConfiguration grid,
                     std::optional<QString> builtWith)
    : _id(std::move(id)),
      _campaignId(std::move(campaignId)),
      _name(std::move(name)),
      _mapAssetId(std::move(mapAssetId)),
      _width(width),
      _height(height),
      _sortOrder(sortOrder),
      _grid(std::move(grid)),
      _builtWith(std::move(builtWith)) {}

SceneInfo SceneInfo::fromJson(const base::Json& json) {
  QString id = sceneInfoString(json, "id");
  QString campaignId = sceneInfoString(json, "campaignId");
  QString name = sceneInfoString(json, "name");
  std::optional<QString> mapAssetId = sceneInfoOptionalString(json, "mapAssetId");
  const double width = sceneInfoNumber(json, "width");
  const double height = sceneInfoNumber(json, "height");
  const std::int64_t sortOrder = base::asInt(sceneInfoRequired(json, "sortOrder", "an integer"), "\"sortOrder\"");
  const base::Json& gridJson = sceneInfoRequired(json, "grid", "an object");
  tabletop::GridConfiguration grid = gridFromJson(base::requireObject(gridJson, "\"grid\""));
  std::optional<QString> builtWith = sceneInfoOptionalString(json, "builtWith");
  return SceneInfo(std::move(id), std::move(campaignId), std::move(name), std::move(mapAssetId), width, height,
                   sortOrder, std::move(grid), std::move(builtWith));
}

tabletop::GridConfiguration SceneInfo::gridFromJson(const base::Json& json) {
  base::requireObject(json, "A grid");
  // The type first, so an unknown one is reported whatever else is wrong.
  tabletop::GridSettings settings;
  const auto type = json.find("type");
  if (type != json.end() && *type == "SQUARE") {
    settings.type = tabletop::GridType::square;
  } else if (type != json.end() && *type == "NONE") {
    settings.type = tabletop::GridType::none;
  } else {
    throw base::FormatError("Unknown grid type: " + sceneInfoFound(json, "type"));
  }
  settings.cellSize = sceneInfoNumber(json, "cellSize");
  const double originX = sceneInfoNumber(json, "originX");
  const double originY = sceneInfoNumber(json, "originY");
  settings.origin = tabletop::WorldPoint(originX, originY);
  const auto rule = json.find("diagonalRule");
  if (rule != json.end() && *rule == "EQUAL") {
    settings.diagonalRule = tabletop::DiagonalRule::equal;
  } else if (rule != json.end() && *rule == "ALTERNATING") {
    settings.diagonalRule = tabletop::DiagonalRule::alternating;
  } else {
    throw base::FormatError("Unknown diagonal rule: " + sceneInfoFound(json, "diagonalRule"));
  }
  settings.distancePerCell = sceneInfoNumber(json, "distancePerCell");
  settings.unit = base::asString(sceneInfoRequired(json, "unit", "a string"), "\"unit\"");
  settings.visible = sceneInfoBool(json, "visible");
  settings.snap = sceneInfoBool(json, "snap");
  return tabletop::GridConfiguration(std::move(settings));
}

base::Json SceneInfo::gridToJson(const tabletop::GridConfiguration& grid) {
  base::Json json = base::Json::object();
  json["type"] = grid.type() == tabletop::GridType::square ? "SQUARE" : "NONE";
  json["cellSize"] = base::jsonNumber(grid.cellSize(), "cellSize");
  json["originX"] = base::jsonNumber(grid.origin().x(), "originX");
  json["originY"] = base::jsonNumber(grid.origin().y(), "originY");
  json["diagonalRule"] = grid.diagonalRule() == tabletop::DiagonalRule::equal ? "EQUAL" : "ALTERNATING";
  json["distancePerCell"] = base::jsonNumber(grid.distancePerCell(), "distancePerCell");
  json["unit"] = grid.unit();
  json["visible"] = grid.visible();
  json["snap"] = grid.snap();
  return json;
}

base::Json SceneInfo::defaultSettings(const QString& name) {
  return SceneInfo({}, {}, name, std::nullopt, 2800, 2100, 0, tabletop::GridConfiguration()).settingsJson();
}

base::Json SceneInfo::settingsJson() const {
  base::Json json = base::Json::object();
  json["name"] = _name.toStdString();
  json["mapAssetId"] = _mapAssetId ? base::Json(_mapAssetId->toStdString()) : base::Json(nullptr);
  json["width"] = base::jsonNumber(_width, "width");
  json["height"] = base::jsonNumber(_height, "height");
  json["grid"] = gridToJson(_grid);
  return json;
}

SceneInfo SceneInfo::copyWith(QString name, const SceneInfoChanges& changes) const {
  std::optional<QString> map = changes.clearMap ? std::nullopt : changes.mapAssetId ? changes.mapAssetId : _mapAssetId;
  return SceneInfo(_id, _campaignId, std::move(name), std::move(map), changes.width.value_or(_width),
                   changes.height.value_or(_height), _sortOrder, changes.grid.value_or(_grid), _builtWith);
}

tabletop::SceneModel SceneInfo::toModel() const {
  std::optional<std::string> map;
  if (_mapAssetId) map = _mapAssetId->toStdString();
  return tabletop::SceneModel(_id.toStdString(), _name.toStdString(), tabletop::WorldRect::fromLTRB(0, 0, _width, _height),
                              _grid, {.mapAssetId = std::move(map)});
}

SceneInfo SceneInfo::withModel(const tabletop::SceneModel& model) const {
  const auto& map = model.mapAssetId();
  return copyWith(QString::fromStdString(model.name()),
                  {.mapAssetId = map ? std::optional(QString::fromStdString(*map)) : std::nullopt,
                   .clearMap = !map,
                   .width = model.bounds().width(),
                   .height = model.bounds().height(),
                   .grid = model.grid()});
}

bool SceneInfo::differsFrom(const tabletop::SceneModel& model) const {
  if (_name != QString::fromStdString(model.name())) return true;
  const auto& map = model.mapAssetId();
  if (map.has_value() != _mapAssetId.has_value() || (map && *_mapAssetId != QString::fromStdString(*map))) return true;
  if (_width != model.bounds().width()) return true;
  if (_height != model.bounds().height()) return true;
  return !(_grid == model.grid());
}

std::string SceneInfo::toString() const {
  return "SceneInfo(" + _id.toStdString() + ", \"" + _name.toStdString() + "\", " + base::formatNumber(_width) + "x" +
         base::formatNumber(_height) + ")";
}

bool operator==(const SceneInfo& a, const SceneInfo& b) {
  return a._id == b._id && a._campaignId == b._campaignId && a._name == b._name && a._mapAssetId == b._mapAssetId &&
         a._width == b._width && a._height == b._height && a._sortOrder == b._sortOrder && a._grid == b._grid;
}

std::ostream& operator<<(std::ostream& out, const SceneInfo& scene) { return out << scene.toString(); }

}  // namespace app
