#include "vtt_app/root/table_links.h"

#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

TableHooks appTableHooks() {
  return withTableInitiativeHooks(TableHooks{
      .gameMenu = [](SceneTableScreen& table) { openGameMenuFrom(&table); },
      .campaignSettings =
          [](QWidget* context, platform::ProviderContainer& container, const Campaign& campaign) {
            CampaignSettingsScreen::open(context, container, campaign.id());
          },
  });
}

}  // namespace app
