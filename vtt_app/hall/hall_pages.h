#pragma once
// Plain title pages that hold the places of the settings and the profile until those pages exist: a
// heading, the back link and, on the profile, the signed-in name. Routes "settings" and "profile". And the
// line the hall's pages show while they gather what they list.
//
//   openSettingsPage(this);
//   column->addWidget(hallGatheringLine(QStringLiteral("Gathering your scenes…"), panel));
#include <QString>

#include "platform/state/state.h"

class QWidget;

namespace app {

class Route;

// An indeterminate bar over the text.
QWidget* hallGatheringLine(const QString& text, QWidget* parent);

Route* openSettingsPage(QWidget* context);
Route* openProfilePage(QWidget* context, platform::ProviderContainer& container);

}  // namespace app
