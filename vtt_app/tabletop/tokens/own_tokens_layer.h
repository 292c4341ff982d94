#pragma once
// The viewer's own tokens drawn once more in the fog layer, above the fog and below the felt marks: a
// player always sees their own tokens, wherever the fog or the dark of dynamic vision lies, even one that
// sees nothing itself. The tokens keep their one component in the token layer; this only paints them again.
// Where the lighting laid darkness this frame, each is painted apart and takes that darkness (and the
// darkvision grey) over its own pixels, so it shows as dim as the ground it stands on, never black and never
// brighter than the tokens beside it.
#include <functional>
#include <vector>

#include "platform/game/component.h"

namespace app {

class LightingLayer;
class TokenComponent;

class OwnTokensLayer final : public platform::Component {
 public:
  static constexpr int priorityInFog = 5;

  // `lighting`: the world's lighting layer, which outlives this one; none: drawn without darkness.
  explicit OwnTokensLayer(std::function<std::vector<TokenComponent*>()> ownTokens,
                          const LightingLayer* lighting = nullptr);
  void render(QPainter& painter) override;

 private:
  std::function<std::vector<TokenComponent*>()> _ownTokens;
  const LightingLayer* _lighting;
};

}  // namespace app
