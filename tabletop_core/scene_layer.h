#pragma once
// The eleven drawing layers of the table, bottom to top. Only the map, token and overhead layers hold
// tokens: props under the tokens, ordinary tokens, and props over them.
//
//   for (SceneLayer layer : allSceneLayers) engine.addLayer(layer, drawingPriority(layer));
#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tabletop {

enum class SceneLayer { map, grid, drawing, wall, token, overhead, effect, lighting, vision, fog, overlay };

inline constexpr std::array<SceneLayer, 11> allSceneLayers{
    SceneLayer::map,    SceneLayer::grid,     SceneLayer::drawing, SceneLayer::wall,
    SceneLayer::token,  SceneLayer::overhead, SceneLayer::effect,  SceneLayer::lighting,
    SceneLayer::vision, SceneLayer::fog,      SceneLayer::overlay};

// 0 to 900 in steps of 100 in drawing order, with `overhead` at 450 between `token` and `effect`.
int drawingPriority(SceneLayer layer);
bool canHoldTokens(SceneLayer layer);

std::string name(SceneLayer layer);      // "overhead", the form saved settings use
std::string toString(SceneLayer layer);  // "SceneLayer.overhead"
// The layer of a bare name, none for any other text.
std::optional<SceneLayer> sceneLayerNamed(std::string_view name);

std::ostream& operator<<(std::ostream& out, SceneLayer layer);

}  // namespace tabletop
