#pragma once
// The view settings every widget can reach: the interface scale and whether motion is reduced. The root
// layer `UiScale` holds them for everything below it; a widget finds the nearest layer by walking up its
// parents, as `BrindleMotion::reduced` does.
//
//   if (BrindleMotion::reduced(this)) showAtOnce(); else animation->start();
#include <QWidget>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/app/app_settings.h"
#include "vtt_app/ui/content_layer.h"

namespace app {

struct ViewSettings {
  double scale = 1.0;
  bool reduceMotion = false;
  friend bool operator==(const ViewSettings&, const ViewSettings&) = default;
};

// The root layer that turns the settings' interface scale and reduced-motion choice into the layout and
// motion of every page. Its content fills it; at a scale other than 1.0 the outermost layer sets the
// interface scale (interface_scale.h), so the content is laid out at window ÷ scale and drawn magnified.
class UiScale : public ContentLayer {
  Q_OBJECT

 public:
  explicit UiScale(QWidget* parent = nullptr);
  // Follows the scale and the reduced-motion choice of `appSettingsProvider` in `container`, which must
  // outlive the layer; a change of any other setting leaves the layer alone.
  explicit UiScale(platform::ProviderContainer& container, QWidget* parent = nullptr);
  ~UiScale() override;

  void setSettings(double scale, ReduceMotion reduceMotion);
  // Stands in for the platform's disable-animations flag that `ReduceMotion::system` follows.
  void setPlatformReducesMotion(bool reduces);

  const ViewSettings& viewSettings() const { return _settings; }

  // The nearest layer at or above `widget`, or none.
  static const UiScale* above(const QWidget* widget);

 signals:
  void viewSettingsChanged();

 private:
  void resolve();

  double _scale = 1.0;
  ReduceMotion _reduceMotion = ReduceMotion::system;
  bool _platformReducesMotion;
  bool _setsInterfaceScale = false;
  ViewSettings _settings;
  platform::Subscription _settingsSubscription;
};

// The view settings around `widget`, or none when no layer is above it.
std::optional<ViewSettings> viewSettingsOf(const QWidget* widget);

// The one reduced-motion test: every moving part asks it and then animates or takes its reduced form.
struct BrindleMotion {
  // The reduced-motion flag of the layer around `widget`; false when there is none.
  static bool reduced(const QWidget* widget);
};

// The platform's own "show animations" choice: true when the user asked the system to reduce motion.
bool systemReducesMotion();

}  // namespace app
