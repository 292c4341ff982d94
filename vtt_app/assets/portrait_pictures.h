#pragma once
// Where portraits read their pictures: the token picture bytes of `tokenImageBytesProvider`, so a portrait
// shares the one cached read (and its one address request) with every other view of the same asset. Start-up
// puts it over the kit's `portraitBytesProvider`.
//
//   overrides.push_back(platform::override(portraitBytesProvider, portraitBytesFromAssets()));
#include "vtt_app/ui/portrait.h"

namespace app {

PortraitBytesSource portraitBytesFromAssets();

}  // namespace app
