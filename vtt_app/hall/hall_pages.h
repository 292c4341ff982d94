#pragma once
// Plain title pages that hold the places of the settings and the profile until those pages exist: a
// heading, the back link and, on the profile, the signed-in name. Routes "settings" and "profile".
//
//   openSettingsPage(this);
#include <QString>

#include "platform/state/state.h"

class QWidget;

namespace app {

class Route;

Route* openSettingsPage(QWidget* context);
Route* openProfilePage(QWidget* context, platform::ProviderContainer& container);

}  // namespace app
