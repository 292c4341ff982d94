#pragma once
// A scene's persistent settings as the service's scene resource stores them: name, map picture, the size
// of the playing area and the grid. Everything placed on a scene lives in the campaign's realtime state
// instead. This file owns the scene settings JSON for the whole app.
//
//   SceneInfo scene = SceneInfo::fromJson(answer);           // TypeError / FormatError on a bad record
//   store.set(scene.toModel());                              // the table's scene, nothing placed on it yet
//   if (scene.differsFrom(*store.value())) save(scene.withModel(*store.value()));
//   api.put(path, scene.settingsJson());                     // {"name", "mapAssetId", "width", "height", "grid"}
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "tabletop_core/grid_configuration.h"
#include "tabletop_core/scene_model.h"

namespace app {

// The optional arguments of copyWith; the new name is always given.
struct SceneInfoChanges {
  std::optional<QString> mapAssetId = std::nullopt;
  bool clearMap = false;  // no map, whatever `mapAssetId` says
  std::optional<double> width = std::nullopt;
  std::optional<double> height = std::nullopt;
  std::optional<tabletop::GridConfiguration> grid = std::nullopt;
};

class SceneInfo {
 public:
  SceneInfo(QString id, QString campaignId, QString name, std::optional<QString> mapAssetId, double width,
            double height, std::int64_t sortOrder, tabletop::GridConfiguration grid,
            std::optional<QString> builtWith = std::nullopt);

  // A scene record of the service. Throws base::TypeError naming the expected type for a missing or
  // mistyped field, base::FormatError "Unknown grid type: …" / "Unknown diagonal rule: …", or the grid's
  // base::ArgumentError. Never substitutes defaults.
  static SceneInfo fromJson(const base::Json& json);
  static tabletop::GridConfiguration gridFromJson(const base::Json& json);
  // Keys in the order "type", "cellSize", "originX", "originY", "diagonalRule", "distancePerCell", "unit",
  // "visible", "snap"; every number a real (70.0).
  static base::Json gridToJson(const tabletop::GridConfiguration& grid);
  // The settings of a new scene with that name: no map, 2800.0 × 2100.0, the default grid.
  static base::Json defaultSettings(const QString& name);

  const QString& id() const { return _id; }
  const QString& campaignId() const { return _campaignId; }
  const QString& name() const { return _name; }
  const std::optional<QString>& mapAssetId() const { return _mapAssetId; }
  double width() const { return _width; }
  double height() const { return _height; }
  std::int64_t sortOrder() const { return _sortOrder; }  // read and carried, never written
  const tabletop::GridConfiguration& grid() const { return _grid; }
  const std::optional<QString>& builtWith() const { return _builtWith; }  // carried, never written or compared

  // The editable part: "name", "mapAssetId" (null when there is no map), "width", "height", "grid".
  base::Json settingsJson() const;

  // Keeps the id, campaign, sort order and builtWith.
  SceneInfo copyWith(QString name, const SceneInfoChanges& changes = {}) const;

  // The table's scene: these settings, bounds (0, 0) to (width, height), nothing placed on it. Throws the
  // rectangle's base::ArgumentError for a size that is not finite or is negative.
  tabletop::SceneModel toModel() const;
  // These settings replaced by the model's name, map (its removal included), bounds size and grid.
  SceneInfo withModel(const tabletop::SceneModel& model) const;
  // True when the model's name, map, bounds width or height (exact doubles) or grid differ from these;
  // where the bounds lie and everything else in the model does not count.
  bool differsFrom(const tabletop::SceneModel& model) const;

  // "SceneInfo(s1, "Crypt", 2800.0x2100.0)"
  std::string toString() const;

  // Everything but builtWith.
  friend bool operator==(const SceneInfo& a, const SceneInfo& b);

 private:
  QString _id;
  QString _campaignId;
  QString _name;
  std::optional<QString> _mapAssetId;
  double _width;
  double _height;
  std::int64_t _sortOrder;
  tabletop::GridConfiguration _grid;
  std::optional<QString> _builtWith;
};

std::ostream& operator<<(std::ostream& out, const SceneInfo& scene);

}  // namespace app

template <>
struct std::hash<app::SceneInfo> {
  std::size_t operator()(const app::SceneInfo& s) const noexcept {
    return base::hashValues(s.id(), s.campaignId(), s.name(), s.mapAssetId(), s.width(), s.height(), s.sortOrder(),
                            s.grid());
  }
};
