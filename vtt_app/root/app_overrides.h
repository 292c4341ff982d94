#pragma once
// Providers that areas below read and areas above fill: the chat log's roll action of a shared spell (chat,
// filled by characters) and a companion's stat block (characters, filled by combat's view). Start-up puts
// each over its provider.
//
//   overrides.push_back(app::chatSpellRollsOverride());
#include "platform/state/state.h"

namespace app {

platform::Override chatSpellRollsOverride();
platform::Override companionStatBlockOverride();

}  // namespace app
