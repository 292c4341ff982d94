#pragma once
// The signed-in user's role in a campaign, written "GM" and "PLAYER" on the wire.
#include <QString>
#include <string_view>

namespace app {

enum class CampaignRole { gm, player };

// "GM" or "PLAYER".
std::string_view wireText(CampaignRole role);
// Throws base::FormatError "Unknown campaign role: <text>" for any other text.
CampaignRole campaignRoleFromWire(std::string_view text);
// "gm", "player".
QString toString(CampaignRole role);

}  // namespace app
