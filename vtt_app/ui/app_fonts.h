#pragma once
// The app's fonts, packaged with it as Qt resources: the title face "Cinzel" (its weight 600, the weight
// every title uses; Qt 6.4 has no font-variation API, so the static 600 face stands for "wght" 600) and
// the body family "Open Sans" in 400, 500 and 600, whose figures are tabular by default, so numbers in
// body text line up without the "tnum" feature that Qt 6.4 cannot set.
#include <QColor>
#include <QString>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/text_style.h"

namespace app {

class LicenceRegistry;

class AppFonts {
 public:
  // Registers the packaged faces with Qt once; later calls do nothing. False when a face is missing, and
  // the platform's default family stands in for it.
  static bool load();

  static QString titleFamily();
  static QString bodyFamily();

  // The heading style of dialogs (20), top bars and the app bar (17) and title-style pages: weight 600,
  // letter spacing 0.04 × size, line height 1.15 × size.
  static TextStyle title(int size, const QColor& color = palette::onSurface);
  // Body text in the packaged family.
  static TextStyle body(int size, int weight = 400, const QColor& color = palette::onSurface);

  // Adds the licences of the packaged fonts to `registry`; the texts are read when it is collected.
  static void registerLicences(LicenceRegistry& registry);
};

}  // namespace app
