#include "vtt_app/root/app_overrides.h"

#include "vtt_app/characters/sheet/chat_spell_rolls.h"
#include "vtt_app/chat/chat_log_view.h"

namespace app {

platform::Override chatSpellRollsOverride() { return platform::override(chatSpellRollsProvider, characters::chatSpellRolls()); }

}  // namespace app
