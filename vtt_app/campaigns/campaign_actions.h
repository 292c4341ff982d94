#pragma once
// The choices of the campaign and character menus; their order means nothing. `remove` is the menus'
// "delete".
namespace app {

// The campaign menus of the hall, the campaign card and the campaign page.
enum class CampaignAction { nextSession, cover, rename, settings, members, leave, remove, exportPack, importPack };
// The hall's character row menu.
enum class CharacterAction { move, backToRoster, remove };

}  // namespace app
