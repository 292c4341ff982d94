#pragma once
// The kit's on/off control, `BrindleToggle`, in the look of a switch (its drawn `BrindleSwitchTrack`) or of a
// checkbox (its drawn box). It keeps no value of its own: the owner holds it, hears the new one through
// `onChanged` and passes it back with `setValue`.
//
//   auto* sound = new BrindleToggle(BrindleToggleLook::switchTrack, settings.sound,
//                                   [this](bool on) { saveSound(on); }, parent);
//   ...
//   sound->setValue(settings.sound);  // when the owner's value changes
//
// A checkbox without `onChanged` is disabled: no focus, no feedback, drawn at 38 % opacity.
#include <QColor>
#include <QObject>
#include <QRectF>
#include <functional>

#include "vtt_app/ui/brindle_press.h"

class QVariantAnimation;

namespace app {

struct BrindleSwitchStyle {
  QColor border;  // the track's border, the on fill, a checked box's fill and the box's border
  QColor offFill;
  QColor thumbOn, thumbOff;
  QColor focusRing;  // around the track while focused, in place of the wash
  QColor check;      // the check glyph
  double disabledOpacity = 0.38;
  QSizeF track{34, 20};
  double trackRadius = 10;
  double trackPadding = 3;  // inside the 1 px border
  double thumb = 12;
  double focusSpread = 3;
  int motion = 140;            // ms, ease-out cubic
  QSize switchTarget{40, 32};  // the track with 3 px beside and 6 px above and below
  QSize checkboxTarget{32, 32};
  double targetRadius = 6;
  double box = 18;
  double boxRadius = 4;
  double boxBorder = 1.5;
  int checkGlyph = 14;
  BrindleWashStyle wash;

  static const BrindleSwitchStyle& standard();
};

// The drawn track of a switch: fill, border, thumb and the focus ring or wash of a press state. It moves
// between off and on in 140 ms (at once under reduced motion) and repaints its host while it does.
class BrindleSwitchTrack : public QObject {
 public:
  BrindleSwitchTrack(QWidget* host, bool value, const BrindleSwitchStyle& style = BrindleSwitchStyle::standard());

  void setValue(bool value);
  bool value() const { return _value; }
  // Where the motion stands: 0 off, 1 on.
  double position() const { return _position; }
  // Paints the track centred in `area`.
  void paint(QPainter& painter, const QRectF& area, const BrindlePressState& state) const;
  // The track's rectangle centred in `area`.
  QRectF trackRect(const QRectF& area) const;
  QRectF thumbRect(const QRectF& area) const;
  QColor fillColor() const;
  QColor thumbColor() const;

 private:
  QWidget* _host;
  BrindleSwitchStyle _style;
  QVariantAnimation* _motion;
  bool _value;
  double _position;
};

// The tap of an on/off control: asks `onChanged` for the opposite of what `value` says now; none (a
// disabled control) without `onChanged`.
std::function<void()> brindleToggleTap(std::function<void(bool)> onChanged, std::function<bool()> value);

// Paints the 18 × 18 box of a checkbox centred in `area`: a check on the filled box when checked.
void paintBrindleCheckboxBox(QPainter& painter, const QRectF& area, bool value, bool enabled,
                             const BrindleSwitchStyle& style = BrindleSwitchStyle::standard());

// How an on/off control looks: a switch (a track with a thumb; always enabled, since a switch given no
// callback still answers and asks nobody) or a checkbox (a box; disabled without `onChanged`).
enum class BrindleToggleLook { switchTrack, checkbox };

// The kit's on/off control: pressing it asks for the opposite value.
class BrindleToggle : public BrindlePress {
  Q_OBJECT

 public:
  BrindleToggle(BrindleToggleLook look, bool value, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr,
                const BrindleSwitchStyle& style = BrindleSwitchStyle::standard());

  BrindleToggleLook look() const { return _look; }
  void setValue(bool value);
  bool value() const { return _value; }
  void setOnChanged(std::function<void(bool)> onChanged);
  // The switch's track; only for the switch look.
  const BrindleSwitchTrack& track() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintPress(QPainter& painter, const BrindlePressState& state) override;

 private:
  void refresh();

  BrindleToggleLook _look;
  BrindleSwitchStyle _style;
  BrindleSwitchTrack* _track = nullptr;  // the switch look's
  bool _value;
  std::function<void(bool)> _onChanged;
};

}  // namespace app
