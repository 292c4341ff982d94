#pragma once
// What the live table hands to parts that come with other areas: the game menu, the campaign's settings
// page, the sheets, the initiative panel, the book, showing pictures to the table, test players and the
// desktop notices. Each hook is none until its part fills it (at start-up, through an override of
// `tableHooksProvider`); a command whose hook is none has no run action, so it is neither run by its keys
// nor listed in the palette, and a notice whose hook is none only toasts.
//
//   platform::override(app::tableHooksProvider, app::TableHooks{.gameMenu = [](app::SceneTableScreen& t) {...}});
#include <QString>
#include <functional>
#include <string>

#include "platform/state/state.h"
#include "vtt_protocol/encounter_dto.h"

class QWidget;

namespace app {
struct GameMenuPlace;
}

namespace app {

class Campaign;
class CampaignMember;
class SceneTableScreen;

struct TableHooks {
  // "menu": the game menu with the table's place.
  std::function<void(SceneTableScreen&)> gameMenu = {};
  // "See rules": the campaign's settings page.
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)>
      campaignSettings = {};
  // "sheet.mine": opens or closes the player's own sheet.
  std::function<void(SceneTableScreen&)> toggleMySheet = {};
  // "table.show" and T: the GM's show-to-table chooser; "table.takeDown": takes the picture down.
  std::function<void(SceneTableScreen&)> showToTable = {};
  std::function<void(SceneTableScreen&)> takeDown = {};
  // "encounter.next": the next turn of the scene's encounter.
  std::function<void(SceneTableScreen&, const protocol::EncounterDto&)> nextTurn = {};
  // "initiative.add": the selected tokens join the scene's encounter.
  std::function<void(SceneTableScreen&)> addSelectedToInitiative = {};
  // Ctrl+[ and Ctrl+]: the Book tab's previous (-1) or next (+1) section.
  std::function<void(SceneTableScreen&, int step)> stepBook = {};
  // The desktop notices, each shown only when the user wants it and the window is not in front: readied when
  // the table opens, a player's own turn, and each new whisper to the user (its author's name and text).
  std::function<void(SceneTableScreen&)> prepareNotices = {};
  std::function<void(SceneTableScreen&, const QString& campaignName, const QString& entryName)> yourTurn = {};
  std::function<void(SceneTableScreen&, const QString& author, const QString& text)> whisper = {};
  // The palette's Ctrl+Enter on a token: the character's sheet; the GM's selected monster's stat block in the
  // dock (what the dock showed instead is let go).
  std::function<void(SceneTableScreen&, const std::string& characterId)> openSheet = {};
  std::function<void(SceneTableScreen&)> showMonsterStatBlock = {};
  // The campaign's characters page, with the table's sheet handling and the back label "The table".
  std::function<void(SceneTableScreen&)> openCharacters = {};
  // "table-content": the campaign's content library.
  std::function<void(SceneTableScreen&)> openContent = {};
  // "play:": plays the test player's table.
  std::function<void(SceneTableScreen&, const CampaignMember&)> playTestPlayer = {};
  // The game menu inside a test player's table, opened with the test player's container; none: no menu there.
  std::function<void(QWidget* context, platform::ProviderContainer& container, const GameMenuPlace& place)>
      testPlayerMenu = {};
};

inline const platform::Provider<TableHooks> tableHooksProvider{[](platform::Ref&) { return TableHooks{}; }};

}  // namespace app
