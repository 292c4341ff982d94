#pragma once
// A spawn area: a rectangle of a scene inside which players may place their own tokens, with the GM's name
// for it. An immutable value; areas are not part of the scene model but held by the table's spawn list.
//
//   SpawnArea gate("a1", WorldRect::fromLTRB(0, 0, 100, 50), "Gate");
//   SpawnArea unnamed = gate.copyWith({.name = std::nullopt});   // an explicit none clears the name
//   unnamed.label(2);                                             // "Area 3"
#include <optional>
#include <string>
#include <vector>

#include "base/nullable_change.h"
#include "base/shared.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// The arguments of copyWith: a given field replaces the area's own; for the name an explicit none clears.
struct SpawnAreaChanges {
  std::optional<WorldRect> rect = std::nullopt;
  base::NullableChange<std::string> name = {};
};

class SpawnArea {
 public:
  SpawnArea(std::string id, const WorldRect& rect, std::optional<std::string> name = std::nullopt)
      : _id(std::move(id)), _rect(rect), _name(std::move(name)) {}

  const std::string& id() const { return _id; }
  const WorldRect& rect() const { return _rect; }
  const std::optional<std::string>& name() const { return _name; }

  SpawnArea copyWith(const SpawnAreaChanges& changes) const;
  // The name, or "Area " and position + 1 (position counted from 0 in the list) when unnamed.
  std::string label(std::size_t position) const;

  friend bool operator==(const SpawnArea&, const SpawnArea&) = default;

 private:
  std::string _id;
  WorldRect _rect;
  std::optional<std::string> _name;
};

using SpawnAreaList = base::Shared<std::vector<SpawnArea>>;

}  // namespace tabletop
