#include "vtt_app/tabletop/tokens/own_tokens_layer.h"

#include <utility>

#include "vtt_app/tabletop/tokens/token_component.h"

namespace app {

OwnTokensLayer::OwnTokensLayer(std::function<std::vector<TokenComponent*>()> ownTokens)
    : _ownTokens(std::move(ownTokens)) {
  setPriority(priorityInFog);
}

void OwnTokensLayer::render(QPainter& painter) {
  for (TokenComponent* token : _ownTokens()) {
    if (token->isVisible()) token->render(painter);
  }
}

}  // namespace app
