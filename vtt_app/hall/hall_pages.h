#pragma once
// The plain title page that holds the place of the profile until that page exists: a heading, the back
// link and the signed-in name. Route "profile". The back link names the page it returns to: the hall's
// "Your campaigns" unless the opener says otherwise.
//
//   openProfilePage(this, container);
//
// The settings page lives above the hall; the hall opens it through `hallSettingsPageProvider`, which
// start-up fills.
#include <QString>
#include <functional>

#include "platform/state/state.h"

class QWidget;

namespace app {

class Route;

using OpenSettingsPage = std::function<Route*(QWidget* context, platform::ProviderContainer& container)>;
// None until start-up fills it; the hall's settings button does nothing then.
inline const platform::Provider<OpenSettingsPage> hallSettingsPageProvider{[](platform::Ref&) { return OpenSettingsPage{}; }};

Route* openProfilePage(QWidget* context, platform::ProviderContainer& container,
                       const QString& backLabel = QStringLiteral("Your campaigns"));

}  // namespace app
