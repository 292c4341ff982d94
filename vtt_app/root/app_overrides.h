#pragma once
// Providers that areas below read and areas above fill: the chat log's roll action of a shared spell
// (chat, filled by characters). Start-up puts each over its provider.
//
//   overrides.push_back(app::chatSpellRollsOverride());
#include "platform/state/state.h"

namespace app {

platform::Override chatSpellRollsOverride();

}  // namespace app
