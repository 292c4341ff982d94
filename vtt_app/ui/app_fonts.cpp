/*
 * Registers the packaged font files with Qt on first use and builds text styles from the family
 * names Qt reports for them. The family and style methods and load() all go through loaded(),
 * whose static result is computed once, so they may be called in any order. The application object
 * has to exist before the first of these calls, since the fallback family is read from it.
 */
#include "vtt_app/ui/app_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include "vtt_app/ui/licence_registry.h"

namespace app {

namespace {

struct LoadedFonts {
  bool complete = true;
  QString title;
  QString body;
};

// The family Qt registered for one packaged face, or empty when it could not be loaded.
QString addFace(const char* resource) {
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(resource));
  // A failed load gives id -1 and so an empty list, for which value(0) returns an empty string
  // where at(0) would assert.
  const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
  return families.value(0);
}

const LoadedFonts& loaded() {
  static const LoadedFonts fonts = [] {
    LoadedFonts result;
    result.title = addFace(":/assets/fonts/Cinzel-SemiBold.ttf");
    result.body = addFace(":/assets/fonts/OpenSans-Regular.ttf");
    // The family names of these two are dropped; a failure clears complete but leaves result.body
    // as it is.
    for (const char* face : {":/assets/fonts/OpenSans-Medium.ttf", ":/assets/fonts/OpenSans-SemiBold.ttf"}) {
      if (addFace(face).isEmpty()) result.complete = false;
    }
    // Checked before the fallback is filled in, because afterwards an empty name no longer shows
    // that a face failed.
    if (result.title.isEmpty() || result.body.isEmpty()) result.complete = false;
    const QString fallback = QGuiApplication::font().family();
    if (result.title.isEmpty()) result.title = fallback;
    if (result.body.isEmpty()) result.body = fallback;
    return result;
  }();
  return fonts;
}

}  // namespace

bool AppFonts::load() { return loaded().complete; }

QString AppFonts::titleFamily() { return loaded().title; }

QString AppFonts::bodyFamily() { return loaded().body; }

TextStyle AppFonts::title(int size, const QColor& color) {
  // For size 20 the letter spacing is 0.8, while height stays a factor.
  return TextStyle{.family = titleFamily(),
                   .size = size,
                   .weight = 600,
                   .letterSpacing = 0.04 * size,
                   .height = 1.15,
                   .color = color};
}

TextStyle AppFonts::body(int size, int weight, const QColor& color) {
  return TextStyle{.family = bodyFamily(), .size = size, .weight = weight, .height = 1.43, .color = color};
}

void AppFonts::registerLicences(LicenceRegistry& registry) {
  registry.addFile({QStringLiteral("Cinzel")}, QStringLiteral(":/assets/fonts/Cinzel-OFL.txt"));
  registry.addFile({QStringLiteral("Open Sans")}, QStringLiteral(":/assets/fonts/OpenSans-OFL.txt"));
}

}  // namespace app
