#pragma once
// The live table's quick bars for the token HUD: the character's bar for a token whose character the user
// plays, else the monster's bar for a token whose stat block the user runs; with no token, the bar of a
// player's only character among the scene's tokens (none for the GM, or with none or several).
//
//   TokenHudQuickBar bars = tableQuickBars(link, game);
//   QWidget* bar = bars(context, token, /*standalone=*/false);   // none: nothing to show
//
// The bars list the creature's actions by group; their rolls and casts come with the table's roll parts.
#include "vtt_app/tabletop/tokens/token_hud.h"

namespace app {

class CampaignTokenLink;

// `link` and `game` outlive what it gives.
TokenHudQuickBar tableQuickBars(CampaignTokenLink& link, TabletopGame& game);

}  // namespace app
