#pragma once
// The pages the hall opens that live above it: the settings page and the profile page. Start-up fills
// both hooks; while one is empty its button does nothing.
//
//   if (const OpenSettingsPage& open = container.read(hallSettingsPageProvider)) open(this, container);
#include <functional>

#include "platform/state/state.h"

class QWidget;

namespace app {

class Route;

using OpenSettingsPage = std::function<Route*(QWidget* context, platform::ProviderContainer& container)>;
inline const platform::Provider<OpenSettingsPage> hallSettingsPageProvider{[](platform::Ref&) { return OpenSettingsPage{}; }};

// The profile page with the hall's back label ("Your campaigns").
using OpenProfilePage = std::function<Route*(QWidget* context, platform::ProviderContainer& container)>;
inline const platform::Provider<OpenProfilePage> hallProfilePageProvider{[](platform::Ref&) { return OpenProfilePage{}; }};

}  // namespace app
