/*
 * Maps a campaign role to its wire text and back, matching case exactly, so the lower-case text of
 * toString() is rejected by campaignRoleFromWire().
 */
#include "vtt_app/realtime/campaign_role.h"

#include <string>

#include "base/errors.h"

namespace app {

std::string_view wireText(CampaignRole role) { return role == CampaignRole::gm ? "GM" : "PLAYER"; }

CampaignRole campaignRoleFromWire(std::string_view text) {
  if (text == "GM") return CampaignRole::gm;
  if (text == "PLAYER") return CampaignRole::player;
  throw base::FormatError("Unknown campaign role: " + std::string(text));
}

QString toString(CampaignRole role) {
  return role == CampaignRole::gm ? QStringLiteral("gm") : QStringLiteral("player");
}

}  // namespace app
