#pragma once
// The live table's quick bars for the token HUD: the character's bar for a token whose character the user
// plays, else the monster's bar for a token whose stat block the user runs; with no token, the bar of a
// player's only character among the scene's tokens (none for the GM, or with none or several).
//
//   TokenHudQuickBar bars = tableQuickBars(link, game, tableQuickBarInputs(screen));
//   QWidget* bar = bars(context, token, /*standalone=*/false);   // none: nothing to show
#include <memory>

#include "vtt_app/scenes/table/character_quick_bar.h"
#include "vtt_app/tabletop/tokens/token_hud.h"

namespace app {

class CampaignTokenLink;
class SceneTableScreen;

// What the bars read of the table beyond the link and the game.
struct TableQuickBarInputs {
  // Whose turn it is: the character, kept by the table screen.
  const platform::ObservableValue<std::optional<std::string>>* turnCharacter = nullptr;
  std::shared_ptr<QuickBarSheets> sheets = std::make_shared<QuickBarSheets>();
  CharacterBarActions characterActions = {};
  MonsterBarActions monsterActions = {};
  // Where the bars roll and share; the HUD that asks for a bar becomes the rolls' view.
  std::optional<QuickBarRolls> rolls = std::nullopt;
};

// The screen's turn, its characters' saves through the link, wild shapes, reverts and condition marks, the
// rolls and shares in its campaign, and failures as toasts.
TableQuickBarInputs tableQuickBarInputs(SceneTableScreen& screen);

// `link` and `game` outlive what it gives.
TokenHudQuickBar tableQuickBars(CampaignTokenLink& link, TabletopGame& game, TableQuickBarInputs inputs = {});

}  // namespace app
