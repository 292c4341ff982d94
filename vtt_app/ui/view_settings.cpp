/*
 * Works out the interface scale and reduced motion that hold for the widgets under a `UiScale`
 * layer. Settings and the platform's motion flag are stored as they arrive, and `resolve` combines
 * them, updates the interface scale and signals real changes. Widgets find their layer by walking
 * up their parents.
 */
#include "vtt_app/ui/view_settings.h"

#include "vtt_app/app/app_settings_notifier.h"
#include "vtt_app/ui/interface_scale.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace app {

UiScale::UiScale(QWidget* parent) : ContentLayer(parent), _platformReducesMotion(systemReducesMotion()) { resolve(); }

UiScale::UiScale(platform::ProviderContainer& container, QWidget* parent) : UiScale(parent) {
  _settingsSubscription =
      container.listen(appSettingsProvider,
                       [this](const AppSettings& settings) { setSettings(settings.scale(), settings.reduceMotion()); },
                       {.fireImmediately = true});
}

UiScale::~UiScale() {
  if (_setsInterfaceScale) setInterfaceScale(1.0);
}

void UiScale::setSettings(double scale, ReduceMotion reduceMotion) {
  _scale = scale;
  _reduceMotion = reduceMotion;
  resolve();
}

void UiScale::setPlatformReducesMotion(bool reduces) {
  _platformReducesMotion = reduces;
  resolve();
}

void UiScale::resolve() {
  ViewSettings next;
  next.scale = _scale;
  switch (_reduceMotion) {
    case ReduceMotion::on:
      next.reduceMotion = true;
      break;
    case ReduceMotion::off:
      next.reduceMotion = false;
      break;
    case ReduceMotion::system:
      next.reduceMotion = _platformReducesMotion;
      break;
  }
  // A layer inside another (a nested app instance) keeps the outer layer's scale.
  if (!above(parentWidget()) && (_setsInterfaceScale || next.scale != 1.0)) {
    // Only an outermost layer gets here. Going from 1.25 back to 1.0 still passes, because the
    // flag remembers the earlier change; it is then cleared, so the destructor has nothing to
    // reset.
    setInterfaceScale(next.scale);
    _setsInterfaceScale = next.scale != 1.0;
  }
  if (next == _settings) return;
  _settings = next;
  emit viewSettingsChanged();
}

// The search includes `widget` itself, which is why `resolve` starts from the parent: a layer
// would otherwise find itself.
const UiScale* UiScale::above(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (const auto* layer = qobject_cast<const UiScale*>(w)) return layer;
  }
  return nullptr;
}

std::optional<ViewSettings> viewSettingsOf(const QWidget* widget) {
  if (const UiScale* layer = UiScale::above(widget)) return layer->viewSettings();
  return std::nullopt;
}

bool BrindleMotion::reduced(const QWidget* widget) {
  const auto settings = viewSettingsOf(widget);
  return settings && settings->reduceMotion;
}

bool systemReducesMotion() {
#ifdef Q_OS_WIN
  // "Show animations in Windows" (Settings, Accessibility, Visual effects).
  BOOL animate = TRUE;
  // A nonzero result means the query succeeded; on failure, motion is left on.
  if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return !animate;
  return false;
#else
  // Qt reports no such flag on the other platforms.
  return false;
#endif
}

}  // namespace app
