#pragma once
// The choices of dynamic vision that sit above one perception: whose eyes a user sees through, which
// tokens a user may see, the points of a token that are tested, and where a door is looked at.
//
//   CharacterOwner owner = [&](const std::string& characterId) { return link.ownerOf(characterId); };
//   std::vector<TokenModel> eyes = VisionRules::sources(scene.tokens().values(), party, userId, owner);
//   std::set<std::string> shown = VisionRules::visibleTokens(scene, userId, owner);
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tabletop_core/scene_model.h"
#include "tabletop_core/token_model.h"
#include "tabletop_core/vision/perception.h"
#include "tabletop_core/vision/wall.h"
#include "tabletop_core/world_point.h"

namespace tabletop {

// The id of the user who owns a character, none when the character is unknown. An empty function stands
// for no lookup: then a linked character makes nobody an owner.
using CharacterOwner = std::function<std::optional<std::string>(const std::string& characterId)>;

struct VisionRules {
  // The scene's grid, its cached wall index, its light level, placed lights and tokens.
  static Perception perception(const SceneModel& scene);

  // The tokens, in order, through whose eyes the user sees: vision on, on neither the map nor the
  // overhead layer, not GM-only; with party vision any token with an owner or a linked character,
  // without it only the user's own tokens (owned, or linked to a character the user owns).
  static std::vector<TokenModel> sources(std::span<const TokenModel> tokens, bool partyVision, std::string_view userId,
                                         const CharacterOwner& characterOwner = {});
  // Whether `sources` keeps the token.
  static bool isSource(const TokenModel& token, bool partyVision, std::string_view userId,
                       const CharacterOwner& characterOwner = {});

  // The token's centre, then the centres of its quarters (top-left, top-right, bottom-right, bottom-left
  // in its own rotated frame).
  static std::array<WorldPoint, 5> samplePoints(const TokenModel& token, double cellSize);

  // Whether any source feels the token by tremorsense (walls or not) or sees one of its sample points.
  static bool seenBy(const TokenModel& token, std::span<const TokenModel> sources, const Perception& perception);

  // The ids of the scene's tokens the user may see: never a GM-only token, always the user's own, and
  // any other token that the user's sources perceive.
  static std::set<std::string> visibleTokens(const SceneModel& scene, std::string_view userId,
                                             const CharacterOwner& characterOwner = {});

  // The point one world unit off the door's middle on the viewer's side, where a viewer tests whether it
  // sees the door. A viewer on the door's line takes the side of the normal (−v.y, v.x).
  static WorldPoint doorPoint(const Wall& wall, WorldPoint viewer);
};

}  // namespace tabletop
