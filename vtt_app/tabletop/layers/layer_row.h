#pragma once
// The rows of the GM's layer view, in their order: a row's position + 1 is the digit of its Alt shortcut.
// The first three hold placed things that a click or a box may pick, each the pick kind of the same name.
#include <optional>
#include <string_view>

#include "tabletop_core/scene_hit.h"

namespace app {

enum class LayerRow { tokens, props, drawings, map, grid, walls, lights, spawns, fog };

// The name used in the settings and in keys ("spawns").
constexpr std::string_view layerRowName(LayerRow row) {
  switch (row) {
    case LayerRow::tokens:
      return "tokens";
    case LayerRow::props:
      return "props";
    case LayerRow::drawings:
      return "drawings";
    case LayerRow::map:
      return "map";
    case LayerRow::grid:
      return "grid";
    case LayerRow::walls:
      return "walls";
    case LayerRow::lights:
      return "lights";
    case LayerRow::spawns:
      return "spawns";
    case LayerRow::fog:
      return "fog";
  }
  return "";
}

// The label the layers panel shows ("Spawn areas").
constexpr std::string_view layerRowLabel(LayerRow row) {
  switch (row) {
    case LayerRow::tokens:
      return "Tokens";
    case LayerRow::props:
      return "Props";
    case LayerRow::drawings:
      return "Drawings";
    case LayerRow::map:
      return "Map";
    case LayerRow::grid:
      return "Grid";
    case LayerRow::walls:
      return "Walls & doors";
    case LayerRow::lights:
      return "Lights";
    case LayerRow::spawns:
      return "Spawn areas";
    case LayerRow::fog:
      return "Fog & darkness";
  }
  return "";
}

constexpr bool isPlacedRow(LayerRow row) {
  return row == LayerRow::tokens || row == LayerRow::props || row == LayerRow::drawings;
}

// The pick kind of a placed-thing row; none for the others.
constexpr std::optional<tabletop::PickKind> pickKindOf(LayerRow row) {
  switch (row) {
    case LayerRow::tokens:
      return tabletop::PickKind::tokens;
    case LayerRow::props:
      return tabletop::PickKind::props;
    case LayerRow::drawings:
      return tabletop::PickKind::drawings;
    default:
      return std::nullopt;
  }
}

}  // namespace app
