#pragma once
// A spawn area: a named rectangle in world units where new tokens land. It travels per scene under
// "spawnAreas" in the snapshot and in the "areas" lists of the spawn-area commands and events.
#include <optional>
#include <string>

#include "base/json.h"

namespace protocol {

class SpawnAreaDto {
 public:
  SpawnAreaDto(std::string id, double minX, double minY, double maxX, double maxY,
               std::optional<std::string> name = std::nullopt)
      : _id(std::move(id)), _minX(minX), _minY(minY), _maxX(maxX), _maxY(maxY), _name(std::move(name)) {}

  // "id", "minX", "minY", "maxX", "maxY" required, then "name".
  static SpawnAreaDto fromJson(const base::Json& json);
  // {"id", "minX", "minY", "maxX", "maxY", "name" when set}; a number that is not finite is an ArgumentError.
  base::Json toJson() const;

  const std::string& id() const { return _id; }
  // The rectangle's left and top.
  double minX() const { return _minX; }
  double minY() const { return _minY; }
  // Its right and bottom.
  double maxX() const { return _maxX; }
  double maxY() const { return _maxY; }
  const std::optional<std::string>& name() const { return _name; }

 private:
  std::string _id;
  double _minX;
  double _minY;
  double _maxX;
  double _maxY;
  std::optional<std::string> _name;
};

}  // namespace protocol
