#pragma once
// The viewer's own tokens drawn once more in the fog layer, above the fog and below the felt marks: a
// player always sees their own tokens, wherever the fog or the dark of dynamic vision lies, even one that
// sees nothing itself. The tokens keep their one component in the token layer; this only paints them again.
#include <functional>
#include <vector>

#include "platform/game/component.h"

namespace app {

class TokenComponent;

class OwnTokensLayer final : public platform::Component {
 public:
  static constexpr int priorityInFog = 5;

  explicit OwnTokensLayer(std::function<std::vector<TokenComponent*>()> ownTokens);
  void render(QPainter& painter) override;

 private:
  std::function<std::vector<TokenComponent*>()> _ownTokens;
};

}  // namespace app
