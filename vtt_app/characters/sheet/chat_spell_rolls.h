#pragma once
// The chat log's roll action of a shared spell, for `chatSpellRollsProvider`: the spell roll card of the first
// of the signed-in user's own characters in the campaign that has the spell prepared and gives it a roll.
//
//   overrides.push_back(platform::override(app::chatSpellRollsProvider, app::characters::chatSpellRolls()));
#include "vtt_app/chat/chat_log_view.h"

namespace app::characters {

ChatSpellRolls chatSpellRolls();

}  // namespace app::characters
