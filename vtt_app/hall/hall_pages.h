#pragma once
// Plain title pages that hold the places of the settings and the profile until those pages exist: a
// heading, the back link and, on the profile, the signed-in name. Routes "settings" and "profile". The back
// link names the page it returns to: the hall's "Your campaigns" unless the opener says otherwise.
//
//   openSettingsPage(this);
//   openSettingsPage(top(), QStringLiteral("The table"));
#include <QString>

#include "platform/state/state.h"

class QWidget;

namespace app {

class Route;

Route* openSettingsPage(QWidget* context, const QString& backLabel = QStringLiteral("Your campaigns"));
Route* openProfilePage(QWidget* context, platform::ProviderContainer& container,
                       const QString& backLabel = QStringLiteral("Your campaigns"));

}  // namespace app
