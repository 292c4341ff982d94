#include "tabletop_core/vision/vision_rules.h"

#include <algorithm>
#include <cmath>

#include "tabletop_core/token_geometry.h"
#include "tabletop_core/vision/scene_walls.h"

namespace tabletop {

namespace {

bool ownedBy(const TokenModel& token, std::string_view userId) {
  return std::ranges::find(token.ownerIds(), userId) != token.ownerIds().end();
}

// The user owns the token, or the character it stands for.
bool belongsTo(const TokenModel& token, std::string_view userId, const CharacterOwner& characterOwner) {
  if (ownedBy(token, userId)) return true;
  if (!token.characterId() || !characterOwner) return false;
  const std::optional<std::string> owner = characterOwner(*token.characterId());
  return owner && *owner == userId;
}

}  // namespace

Perception VisionRules::perception(const SceneModel& scene) {
  return Perception(scene.grid(), SceneWalls::indexFor(scene), scene.vision().light(), *scene.lights(),
                    scene.tokens().values());
}

std::vector<TokenModel> VisionRules::sources(std::span<const TokenModel> tokens, bool partyVision,
                                             std::string_view userId, const CharacterOwner& characterOwner) {
  std::vector<TokenModel> eyes;
  for (const TokenModel& token : tokens) {
    if (isSource(token, partyVision, userId, characterOwner)) eyes.push_back(token);
  }
  return eyes;
}

bool VisionRules::isSource(const TokenModel& token, bool partyVision, std::string_view userId,
                           const CharacterOwner& characterOwner) {
  if (!token.vision().enabled()) return false;
  if (token.layer() == SceneLayer::map || token.layer() == SceneLayer::overhead) return false;
  if (token.visibility() == TokenVisibility::gmOnly) return false;
  return partyVision ? !token.ownerIds().empty() || token.characterId().has_value()
                     : belongsTo(token, userId, characterOwner);
}

std::array<WorldPoint, 5> VisionRules::samplePoints(const TokenModel& token, double cellSize) {
  const double w = token.width() * cellSize / 4;
  const double h = token.height() * cellSize / 4;
  const TokenGeometry frame(token, cellSize);
  return {token.position(), frame.toWorld({-w, -h}), frame.toWorld({w, -h}), frame.toWorld({w, h}),
          frame.toWorld({-w, h})};
}

bool VisionRules::seenBy(const TokenModel& token, std::span<const TokenModel> sources, const Perception& perception) {
  if (sources.empty()) return false;
  const std::array<WorldPoint, 5> points = samplePoints(token, perception.grid().cellSize());
  for (const TokenModel& source : sources) {
    const double tremorsense = source.vision().tremorsense();
    if (!source.has("unconscious") && tremorsense > 0 &&
        source.position().distanceTo(token.position()) <= worldDistance(tremorsense, perception.grid())) {
      return true;
    }
    for (const WorldPoint& point : points) {
      if (perception.sees(source, point)) return true;
    }
  }
  return false;
}

std::set<std::string> VisionRules::visibleTokens(const SceneModel& scene, std::string_view userId,
                                                 const CharacterOwner& characterOwner) {
  const Perception sight = perception(scene);
  const std::vector<TokenModel>& tokens = scene.tokens().values();
  const std::vector<TokenModel> eyes = sources(tokens, scene.vision().partyVision(), userId, characterOwner);
  std::set<std::string> visible;
  for (const TokenModel& token : tokens) {
    if (token.visibility() == TokenVisibility::gmOnly) continue;
    if (belongsTo(token, userId, characterOwner) || seenBy(token, eyes, sight)) visible.insert(token.id());
  }
  return visible;
}

WorldPoint VisionRules::doorPoint(const Wall& wall, WorldPoint viewer) {
  const WorldPoint middle = wall.midpoint();
  const WorldOffset v = wall.b() - wall.a();
  const double length = std::sqrt(v.dx() * v.dx() + v.dy() * v.dy());
  WorldOffset normal(-v.dy() / length, v.dx() / length);
  const WorldOffset toViewer = viewer - middle;
  if (toViewer.dx() * normal.dx() + toViewer.dy() * normal.dy() < 0) normal = -normal;
  return middle + normal;
}

}  // namespace tabletop
