#pragma once
// Which stored image a token shows: its own, else its character's through the lookup the live table
// installs (`CampaignTokenLink::tokenImageOf`). One per table game, shared by every token component.
#include <functional>
#include <optional>
#include <string>

#include "tabletop_core/token_model.h"

namespace app {

struct TokenImages {
  // Character id to its image asset id; unset: characters show no image.
  std::function<std::optional<std::string>(const std::string& characterId)> characterImage = {};

  std::optional<std::string> of(const tabletop::TokenModel& token) const {
    if (token.imageAssetId()) return token.imageAssetId();
    if (token.characterId() && characterImage) return characterImage(*token.characterId());
    return std::nullopt;
  }
};

}  // namespace app
