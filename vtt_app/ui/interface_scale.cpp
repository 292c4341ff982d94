#include "vtt_app/ui/interface_scale.h"

#include <QtGui/private/qhighdpiscaling_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWindow>

namespace app {

namespace {

double currentScale = 1.0;
bool watchingScreens = false;
QHash<QString, qreal> appliedFactors;  // by screen name, to skip no-op re-applications

// The factor Qt itself would give the screen (its logical DPI over the platform's base DPI, rounded by the
// application's policy); the user's scale multiplies it.
qreal platformFactor(const QScreen* screen) {
  const QPlatformScreen* platform = screen->handle();
  if (!platform) return 1.0;
  const qreal base = platform->logicalBaseDpi().first;
  return base > 0 ? QHighDpiScaling::roundScaleFactor(platform->logicalDpi().first / base) : 1.0;
}

// The only use of Qt's private high-DPI API: set one screen's factor and have every window re-read its
// native geometry, which yields its new logical size and a resize event.
void applyScreenFactors(const QList<QScreen*>& screens) {
  bool changed = false;
  for (QScreen* screen : screens) {
    const qreal factor = platformFactor(screen) * currentScale;
    const auto known = appliedFactors.constFind(screen->name());
    if (known != appliedFactors.cend() && qFuzzyCompare(*known, factor)) continue;
    appliedFactors.insert(screen->name(), factor);
    QHighDpiScaling::setScreenFactor(screen, factor);
    changed = true;
  }
  if (!changed) return;
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (QPlatformWindow* platform = window->handle()) {
      QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(window,
                                                                                                platform->geometry());
    }
  }
}

void watchScreens() {
  if (watchingScreens) return;
  watchingScreens = true;
  auto* app = qGuiApp;
  const auto watch = [app](QScreen* screen) {
    QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, app, [screen] { applyScreenFactors({screen}); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(app, &QGuiApplication::screenAdded, app, [watch](QScreen* screen) {
    watch(screen);
    applyScreenFactors({screen});
  });
}

}  // namespace

void setInterfaceScale(double scale) {
  if (scale == currentScale) return;
  currentScale = scale;
  watchScreens();
  applyScreenFactors(QGuiApplication::screens());
}

double interfaceScale() { return currentScale; }

}  // namespace app
