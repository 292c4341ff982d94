/*
 * Builds a column of round portrait buttons from a full snapshot of inputs and reconciles it with
 * what is already on screen. Each setInputs call empties the layout, asks entryFor for the widget
 * of each key, fills it through Entry::set and places it in the new order; entries whose key did
 * not come back are deleted at the end. Entry::set spreads one spec over the button, the greying
 * wrapper and the eye badge. Those last two animate their own changes through runRailChange, so an
 * entry has to survive between calls for its fade to continue.
 */
#include "vtt_app/scenes/my_characters_rail.h"

#include <QEasingCurve>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>
#include <utility>
#include <vector>

#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_paint.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

// Shared by the greying of a portrait and the cross-fade of its badge, so both finish together
// when an eye opens or closes.
constexpr int railChangeMs = 160;
const QColor& ringOpen() { return palette::onSecondaryContainer; }
const QColor& ringShut() { return palette::outlineVariant; }

QString railText(const std::string& text) { return QString::fromStdString(text); }

// Straight interpolation of each channel, alpha included: t = 0 gives from, t = 1 gives to, and a
// red of 0.2 going to 0.6 is 0.3 at t = 0.25.
QColor blendColour(const QColor& from, const QColor& to, double t) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * t),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * t),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * t),
                          static_cast<float>(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// Restarts the animation towards a new target. Stopping short of the end does not emit finished,
// so state the caller set up for the new run is not cleared by the old one. With reduced motion
// both ends are the target and the duration is 0, which RailGreyed::set reads back to tell that no
// steps will follow.
void runRailChange(QVariantAnimation& animation, QWidget* widget, double from, double to) {
  animation.stop();
  if (BrindleMotion::reduced(widget)) {
    animation.setStartValue(to);
    animation.setEndValue(to);
    animation.setDuration(0);
  } else {
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.setDuration(railChangeMs);
  }
  animation.setEasingCurve(QEasingCurve::OutCubic);
  animation.start();
}

// The child drawn through the saturation matrix at the opacity of its greying; kept while t and the child
// stay as they are.
class GreyingEffect final : public QGraphicsEffect {
 public:
  explicit GreyingEffect(QObject* parent) : QGraphicsEffect(parent) {}
  void setAmount(double t) {
    // An unchanged amount asks for no repaint.
    if (t == _t) return;
    _t = t;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    // In device coordinates the pixmap has the real pixels of the screen, and offset receives the
    // place in device space where it has to be drawn back.
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (source.isNull()) return;
    // The filtered image is remade only for another source pixmap or another amount. _madeFor
    // starts at -1, which no amount between 0 and 1 equals, so the first draw always makes it.
    if (source.cacheKey() != _sourceKey || _t != _madeFor) {
      _sourceKey = source.cacheKey();
      _madeFor = _t;
      // A 32-bit format is needed because the loop below reads each scan line as an array of QRgb.
      _made = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      // Drawn pixel for pixel under the identity transform.
      _made.setDevicePixelRatio(1);
      // The share of the original colour that stays: 1 leaves the pixel alone, 0 leaves only its
      // luminance.
      const double s = 1 - _t;
      for (int y = 0; y < _made.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(_made.scanLine(y));
        for (int x = 0; x < _made.width(); ++x) {
          const QRgb pixel = line[x];
          const double r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
          // The weights add up to 1, so a grey pixel keeps its value. For (200, 100, 50) the
          // luminance is 117.65: at t = 1 all three channels become 118, at t = 0.5 they become
          // 159, 109 and 84.
          const double luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
          // A weighted average of channel and luminance. Premultiplied channels are at most alpha,
          // and so is such an average, which is why the mix can work on them directly and leave
          // alpha as it is.
          const auto channel = [&](double c) { return std::clamp(static_cast<int>(std::lround(s * c + (1 - s) * luminance)), 0, 255); };
          line[x] = qRgba(channel(r), channel(g), channel(b), qAlpha(pixel));
        }
      }
    }
    painter->save();
    // The pixmap and its offset are already in device space; with the widget's transform still set
    // they would be moved and scaled a second time.
    painter->setWorldTransform(QTransform());
    // Fades along with the colour: 0.775 at t = 0.5 and 0.55 at t = 1.
    painter->setOpacity(1 - 0.45 * _t);
    painter->drawImage(offset, _made);
    painter->restore();
  }

 private:
  double _t = 0;
  double _madeFor = -1;
  qint64 _sourceKey = 0;
  QImage _made;
};

// The ring over a greyed child.
class GreyRing final : public QWidget {
 public:
  GreyRing(int diameter, QWidget* parent) : QWidget(parent), _diameter(diameter) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
  }
  // The amount only decides whether the ring shows. It is drawn at full strength from the first
  // step above 0 and does not fade in.
  void set(QColor colour, double t) {
    _colour = std::move(colour);
    _t = t;
    setVisible(t > 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(_colour, 1));
    // Inset by half the pen width so that the 1-pixel stroke stays inside the widget: for a
    // diameter of 28 the path runs from 0.5 to 27.5 and the stroke from 0 to 28.
    painter.drawEllipse(QRectF(0.5, 0.5, _diameter - 1, _diameter - 1));
  }

 private:
  int _diameter;
  QColor _colour;
  double _t = 0;
};

// A kit icon button whose content is a child picture in place of a glyph.
class RailButton final : public BrindleIconButton {
 public:
  // The icon handed to the base is never drawn, because paintPress below paints fills only.
  RailButton(int box, QWidget* parent) : BrindleIconButton(icons::person, parent) {
    setIconSize(24);
    setBoxSize(box);
    setFixedSize(box, box);
  }

 protected:
  // Paints the fill and then the wash of the press state, each with a radius of half the width,
  // which makes a circle of the square box. The portrait is a child widget, so it is painted
  // afterwards and lies on top of both.
  void paintPress(QPainter& painter, const BrindlePressState& state) override {
    const QRectF box(rect());
    fillRounded(painter, box, box.width() / 2, fillColor());
    fillRounded(painter, box, box.width() / 2, state.wash());
  }
};

}  // namespace

std::optional<RailEye> railEyeOf(const RailEyes& eyes, const std::string& id) {
  // With a single pair of eyes there is nothing to choose, so no badge is wanted.
  if (eyes.eyes.size() < 2 || !eyes.eyes.contains(id)) return std::nullopt;
  if (eyes.closed.contains(id)) return RailEye::closed;
  // An open eye that canClose refuses counts as last; without a canClose callback every open eye
  // does.
  if (eyes.canClose && eyes.canClose(id)) return RailEye::open;
  return RailEye::last;
}

QString railEyeText(RailEye eye, const QString& name) {
  switch (eye) {
    case RailEye::open:
      return QStringLiteral("Stop seeing through ") + name;
    case RailEye::last:
      return QStringLiteral("Only ") + name + QStringLiteral("'s eyes are open");
    case RailEye::closed:
      return QStringLiteral("See through ") + name;
  }
  return {};
}

// Portraits.

CharacterPortrait::CharacterPortrait(platform::ProviderContainer* container, const QString& campaignId,
                                     const Character& character, int diameter, QColor border, QWidget* parent)
    : QWidget(parent), _portrait(new Portrait(PortraitSpec{.size = diameter}, this)) {
  // Has to come before set(), which takes the portrait's size from width().
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  _portrait->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The button around it speaks for it.
  _portrait->setAccessibleName(QString());
  set(campaignId, character, std::move(border));
  _portrait->setSource(container);
}

void CharacterPortrait::set(const QString& campaignId, const Character& character, QColor border) {
  _portrait->setSpec({.campaignId = campaignId,
                      .imageAssetId = character.tokenImageId ? std::optional<QString>(railText(*character.tokenImageId)) : std::nullopt,
                      .size = width(),
                      .name = railText(character.name),
                      .ring = std::move(border)});
}

// The eye badge.

RailEyeBadge::RailEyeBadge(int diameter, QWidget* parent) : BrindlePress(parent), _diameter(diameter) {
  // The widget stays 20 by 20 whatever the diameter, so a small badge keeps a larger area to
  // press; paintPress centres the circle in it.
  setFixedSize(20, 20);
  QObject::connect(&_change, &QVariantAnimation::valueChanged, this, [this] { update(); });
  // Dropping the old look ends the cross-fade: from here on paintPress draws the current look
  // alone.
  QObject::connect(&_change, &QVariantAnimation::finished, this, [this] {
    _fromLook.reset();
    update();
  });
}

// Takes over a new state and fades to it from the old one. The first call finds an empty _name and
// shows its state at once, as there is nothing to fade from.
void RailEyeBadge::set(const QString& name, RailEye eye, std::function<void()> tap) {
  if (eye != _eye && !_name.isEmpty()) {
    // Taken before _eye is overwritten. A change during a running fade starts from the full look
    // of the previous state, not from the blend on screen.
    _fromLook = lookOf(_eye, pressState());
    _from = _eye;
    runRailChange(_change, this, 0.0, 1.0);
  }
  _name = name;
  _eye = eye;
  // text() reads _name and _eye, so both must be stored by now.
  const QString said = text();
  setToolTip(eye == RailEye::last ? said + QStringLiteral("\nOpen another character's eye first") : said);
  setSemantics(BrindleSemantics{.label = said,
                                .tooltip = eye == RailEye::last ? QStringLiteral("Open another character's eye first") : QString(),
                                .checked = eye != RailEye::closed});
  setOnTap(std::move(tap));
  update();
}

// A closed eye looks the same whether hovered, pressed or disabled. Otherwise an enabled badge
// under the pointer borrows the closed fill and icon colour, and a disabled one keeps the resting
// look with a fainter icon.
RailEyeBadge::Look RailEyeBadge::lookOf(RailEye eye, const BrindlePressState& state) const {
  if (eye == RailEye::closed) return {palette::secondaryContainer, palette::outline, palette::onSecondaryContainer};
  if (state.enabled && (state.hovered || state.pressed)) {
    return {palette::secondaryContainer, palette::outlineVariant, palette::onSecondaryContainer};
  }
  QColor icon = palette::secondary;
  if (!state.enabled) icon.setAlphaF(0.4f);
  return {palette::surfaceContainerLow, palette::outlineVariant, icon};
}

void RailEyeBadge::paintPress(QPainter& painter, const BrindlePressState& state) {
  const Look now = lookOf(_eye, state);
  // Stays at 1 unless a fade is under way, so a repaint for hover or press draws the finished
  // look.
  const double t = _fromLook && _change.state() == QAbstractAnimation::Running ? _change.currentValue().toDouble() : 1.0;
  const Look shown = _fromLook && t < 1 ? Look{blendColour(_fromLook->fill, now.fill, t), blendColour(_fromLook->border, now.border, t),
                                               now.icon}
                                        : now;
  // Centred on (10, 10), the middle of the 20-pixel widget, with the half-pixel inset for the pen:
  // a diameter of 12 gives a path from 4.5 to 15.5.
  const QRectF circle(10 - _diameter / 2.0 + 0.5, 10 - _diameter / 2.0 + 0.5, _diameter - 1, _diameter - 1);
  painter.setPen(QPen(shown.border, 1));
  painter.setBrush(shown.fill);
  painter.drawEllipse(circle);
  // Keeps the glyph in proportion to the circle: 11 for a diameter of 16, 8.25 for 12.
  const double glyph = _diameter * 11.0 / 16.0;
  const QRectF box(10 - glyph / 2, 10 - glyph / 2, glyph, glyph);
  const auto iconOf = [](RailEye eye) { return eye == RailEye::closed ? icons::eyeOff : icons::eye; };
  // Open and last share one glyph, so between those two only fill and border blend; cross-fading a
  // glyph with itself would make it dip for a moment.
  if (_fromLook && t < 1 && iconOf(_from) != iconOf(_eye)) {
    painter.setOpacity(1 - t);
    paintIcon(painter, iconOf(_from), box, _fromLook->icon);
    painter.setOpacity(t);
  }
  paintIcon(painter, iconOf(_eye), box, now.icon);
  // The wash must not inherit the glyph's opacity.
  painter.setOpacity(1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(state.wash());
  painter.drawEllipse(circle);
}

// Greying.

RailGreyed::RailGreyed(QWidget* child, int diameter, QWidget* parent)
    : QWidget(parent), _child(child), _diameter(diameter), _ringView(new GreyRing(diameter, this)) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Takes ownership of the child, which may come without a parent.
  child->setParent(this);
  child->move(0, 0);
  _ringView->hide();
  // The ring was made before the child was moved in here and would otherwise lie beneath it. As a
  // sibling of the child it is untouched by the greying effect.
  _ringView->raise();
  QObject::connect(&_run, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { apply(value.toDouble()); });
}

// Starts a run only when the greyed state changes, but hands the ring colour on each time, since a
// sheet can open or shut while the portrait stays greyed.
void RailGreyed::set(bool greyed, QColor ring) {
  _ring = std::move(ring);
  if (greyed != _greyed) {
    _greyed = greyed;
    // Starts from the amount reached so far, so a reversal halfway does not jump: turned back at
    // 0.6, it runs from 0.6 to 0.
    runRailChange(_run, this, _t, greyed ? 1.0 : 0.0);
    // valueChanged is emitted only when the value differs from the last one, so a run of no length
    // may emit nothing; the end state is applied by hand.
    if (_run.duration() == 0) apply(greyed ? 1.0 : 0.0);
  }
  static_cast<GreyRing*>(_ringView)->set(_ring, _t);
}

void RailGreyed::apply(double t) {
  _t = t;
  // The matrix runs only while the child is greyed at all; an open eye's portrait is drawn as it is.
  if (t <= 0) {
    // Removing the effect also deletes it; the next greying makes a new one.
    _child->setGraphicsEffect(nullptr);
  } else {
    // Later steps of a run find the effect of the first step and keep it, and its cached image
    // with it.
    auto* effect = dynamic_cast<GreyingEffect*>(_child->graphicsEffect());
    if (!effect) {
      effect = new GreyingEffect(_child);
      _child->setGraphicsEffect(effect);
    }
    effect->setAmount(t);
  }
  static_cast<GreyRing*>(_ringView)->set(_ring, t);
}

void RailGreyed::paintEvent(QPaintEvent*) {}

// The rail.

class MyCharactersRail::Entry final : public QWidget {
 public:
  // Everything an entry shows, replaced as a whole by each set(). Without an eye the badge is
  // hidden and the eye fields after it are not read.
  struct Spec {
    QString key;
    QString tooltip;
    bool open = false;
    std::function<void()> tap;
    bool greyed = false;
    std::optional<RailEye> eye;
    QString eyeName;
    QString eyeKey;
    std::function<void()> eyeTap;
  };

  // The button fills the top left and the badge sits in the bottom right corner, badgeOut pixels
  // beyond the button. For a character, box 40 and badgeOut 1 give a 41-pixel entry with the badge
  // at 21 and the 28-pixel portrait at 6; for a small entry, 32 and 3 give 35, 15 and 6.
  Entry(int box, int diameter, int badge, int badgeOut, QWidget* picture, QWidget* parent)
      : QWidget(parent), _button(new RailButton(box, this)), _badge(new RailEyeBadge(badge, this)) {
    setFixedSize(box + badgeOut, box + badgeOut);
    _greyed = new RailGreyed(picture, diameter, _button);
    _greyed->move((box - diameter) / 2, (box - diameter) / 2);
    _badge->move(box + badgeOut - 20, box + badgeOut - 20);
    _badge->hide();
  }

  void set(const Spec& spec) {
    _button->setObjectName(spec.key);
    _button->setTooltip(spec.tooltip);
    _button->setSelected(spec.open);
    _button->setOnPressed(spec.tap);
    _greyed->set(spec.greyed, spec.open ? ringOpen() : ringShut());
    if (spec.eye) {
      _badge->setObjectName(spec.eyeKey);
      _badge->set(spec.eyeName, *spec.eye, spec.eyeTap);
      _badge->show();
      _badge->raise();
    } else {
      _badge->hide();
      // A hidden badge gives up its name, so a lookup by eye key does not find it.
      _badge->setObjectName(QString());
    }
  }
  // Untyped on purpose of reuse: the caller casts it to the type entryFor chose for that box size.
  QWidget* picture() const { return _picture; }
  void setPicture(QWidget* picture) { _picture = picture; }

 private:
  RailButton* _button;
  RailEyeBadge* _badge;
  RailGreyed* _greyed = nullptr;
  QWidget* _picture = nullptr;
};

MyCharactersRail::MyCharactersRail(platform::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), _container(container) {
  setObjectName(QStringLiteral("my-characters-rail"));
  // setInputs casts the layout back to QVBoxLayout without a check, so this type has to stay.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
}

// Rebuilds the column from a complete snapshot, so anything left out of the inputs disappears.
// Callbacks and ids are copied into the handlers, because the inputs are only borrowed for the
// length of the call.
void MyCharactersRail::setInputs(const MyCharactersRailInputs& inputs) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // Everything but the kept entries goes; the entries are placed again in their new order.
  std::vector<QWidget*> passing;
  // takeAt hands over the layout item, not the widget, so deleting the item leaves the widget
  // alive. Spacings have no widget and simply go.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget(); widget && !dynamic_cast<Entry*>(widget)) passing.push_back(widget);
    delete item;
  }
  for (QWidget* widget : passing) {
    // Hidden at once, since deletion waits for the event loop. That wait also lets a widget whose
    // own press led to this call outlive its handler.
    widget->hide();
    widget->deleteLater();
  }
  std::map<QString, QPointer<Entry>> kept;
  // Made after the rail was shown, so shown by hand.
  const auto place = [&](QWidget* widget) {
    column->addWidget(widget, 0, Qt::AlignHCenter);
    column->addSpacing(2);
    widget->show();
  };
  const auto eyeOf = [&](const std::string& id) -> std::optional<RailEye> {
    return inputs.eyes ? railEyeOf(*inputs.eyes, id) : std::nullopt;
  };
  // Builds the badge's press handler. A tap asks for the opposite state: true for a closed eye,
  // false for an open one. No eye, a last eye or no setter gives an empty handler.
  const auto eyeTap = [](std::optional<RailEye> eye, std::function<void(bool)> set) -> std::function<void()> {
    if (!eye || *eye == RailEye::last || !set) return {};
    const bool open = *eye == RailEye::closed;
    return [set = std::move(set), open] { set(open); };
  };
  // A player without characters still gets a rail when openCharacters is set, as the button for
  // making one needs it.
  const bool anything = inputs.loaded && (!inputs.characters.empty() || inputs.openCharacters || !inputs.given.given.empty());
  _showsAnything = anything;
  if (anything) {
    if (inputs.characters.empty() && inputs.openCharacters) {
      auto* make = new BrindleIconButton(icons::makeCharacter, this);
      make->setObjectName(QStringLiteral("rail-make-character"));
      make->setIconSize(20);
      make->setBoxSize(40);
      make->setTooltip(QStringLiteral("Make your character"));
      make->setOnPressed(inputs.openCharacters);
      place(make);
    }
    // Shared by companions and given creatures: a 20-pixel portrait in a 32-pixel button with a
    // 12-pixel badge. The key must be unique within the rail, as a second use would get the same
    // entry and overwrite its content.
    const auto smallEntry = [&](const std::string& eyeId, const QString& label, const std::optional<std::string>& image,
                                const QString& tooltip, bool open, std::function<void()> tap, const QString& key) {
      Entry* entry = entryFor(key, 32, 20, 12);
      // Holds because entryFor makes a plain Portrait for every box other than 40.
      auto* portrait = static_cast<Portrait*>(entry->picture());
      portrait->setSpec({.campaignId = inputs.campaignId,
                         .imageAssetId = image ? std::optional<QString>(railText(*image)) : std::nullopt,
                         .size = 20,
                         .fallbackIcon = icons::wildShape,
                         .ring = open ? ringOpen() : ringShut()});
      const std::optional<RailEye> eye = eyeOf(eyeId);
      entry->set({.key = key,
                  .tooltip = tooltip,
                  .open = open,
                  .tap = std::move(tap),
                  .greyed = eye == RailEye::closed,
                  .eye = eye,
                  .eyeName = label,
                  .eyeKey = QStringLiteral("rail-eye-") + railText(eyeId),
                  .eyeTap = eyeTap(eye, inputs.eyes ? std::function<void(bool)>([toggle = inputs.eyes->toggle, eyeId](bool on) {
                    if (toggle) toggle(eyeId, on);
                  })
                                                    : std::function<void(bool)>())});
      kept[key] = entry;
      place(entry);
    };
    for (const Character& character : inputs.characters) {
      const QString id = railText(character.id);
      const QString name = railText(character.name);
      const QString key = QStringLiteral("rail-character-") + id;
      const bool open = inputs.sheetOpen && inputs.sheetOpen(character.id);
      Entry* entry = entryFor(key, 40, 28, 16);
      // Box 40 makes entryFor create a CharacterPortrait, which this cast relies on.
      static_cast<CharacterPortrait*>(entry->picture())->set(inputs.campaignId, character, open ? ringOpen() : ringShut());
      // Only the character shown at present carries the shortcut in its tooltip.
      const bool current = inputs.shown && inputs.shown->id == character.id;
      const std::optional<RailEye> eye = eyeOf(character.id);
      entry->set({.key = key,
                  .tooltip = name + QStringLiteral("'s sheet") +
                             (current ? QStringLiteral(" (") + AppShortcut::labelOf({QStringLiteral("Ctrl"), QStringLiteral("0")}, false) + QStringLiteral(")")
                                      : QString()),
                  .open = open,
                  .tap = [toggle = inputs.toggleSheet, characterId = character.id] {
                    if (toggle) toggle(characterId);
                  },
                  .greyed = eye == RailEye::closed,
                  .eye = eye,
                  .eyeName = name,
                  .eyeKey = QStringLiteral("rail-eye-") + id,
                  .eyeTap = eyeTap(eye, inputs.eyes ? std::function<void(bool)>([toggle = inputs.eyes->toggleCharacter, characterId = character.id](bool on) {
                    if (toggle) toggle(characterId, on);
                  })
                                                    : std::function<void(bool)>())});
      kept[key] = entry;
      place(entry);
      const std::vector<rules::Companion>& companions = character.build->companions();
      // At most four places per character: four companions all get a button, while five get three
      // buttons and a "+2" menu. The menu therefore never stands for a single companion.
      const std::size_t shown = companions.size() <= 4 ? companions.size() : 3;
      for (std::size_t n = 0; n < shown; ++n) {
        const rules::Companion& companion = companions[n];
        const QString label = inputs.companions.name ? railText(inputs.companions.name(companion)) : QStringLiteral("Companion");
        smallEntry(companion.id(), label, inputs.companions.image ? inputs.companions.image(companion) : std::nullopt,
                   label + QStringLiteral(" (") + name + QStringLiteral("'s companion)"),
                   inputs.companions.isOpen && inputs.companions.isOpen(companion.id()),
                   [toggle = inputs.companions.toggle, character, companion] {
                     if (toggle) toggle(character, companion);
                   },
                   QStringLiteral("rail-companion-") + railText(companion.id()));
      }
      if (shown < companions.size()) {
        std::vector<BrindleMenuEntry> items;
        for (std::size_t n = shown; n < companions.size(); ++n) {
          const rules::Companion& companion = companions[n];
          // The value is the position in the full companion list, not in the menu: with six
          // companions the items carry 3, 4 and 5.
          items.push_back(BrindleMenuItem{.value = QVariant(static_cast<int>(n)),
                                          .label = inputs.companions.name ? railText(inputs.companions.name(companion)) : QStringLiteral("Companion"),
                                          .key = QStringLiteral("rail-companion-item-") + railText(companion.id())});
        }
        const int more = static_cast<int>(companions.size() - shown);
        BrindleMenuButtonStyle style = BrindleMenuButtonStyle::standard();
        style.text = palette::secondary;
        style.label = appTheme().text.labelMedium;
        style.textPadding = QMargins(0, 0, 0, 0);
        // Not an Entry, so it is thrown away and made anew on each setInputs.
        auto* menu = new BrindleMenuButton(QStringLiteral("+%1").arg(more), std::move(items), this, style);
        menu->setObjectName(QStringLiteral("rail-companions-more-") + id);
        menu->setFixedSize(32, 32);
        menu->setSemantics(BrindleSemantics{.label = QStringLiteral("%1 more of %2's companions").arg(more).arg(name)});
        menu->setOnSelected([toggle = inputs.companions.toggle, character](const QVariant& value) {
          // The chosen index is looked up in the captured character's list and checked against its
          // size before use.
          const std::vector<rules::Companion>& all = character.build->companions();
          const int index = value.toInt();
          if (toggle && index >= 0 && index < static_cast<int>(all.size())) toggle(character, all[static_cast<std::size_t>(index)]);
        });
        place(menu);
      }
    }
    for (const GivenCreature& creature : inputs.given.given) {
      const QString name = railText(creature.name);
      smallEntry(creature.id, name, creature.imageId, name + QStringLiteral(" (given to you)"),
                 inputs.given.isOpen && inputs.given.isOpen(creature.id),
                 [toggle = inputs.given.toggle, id = creature.id] {
                   if (toggle) toggle(id);
                 },
                 QStringLiteral("rail-given-") + railText(creature.id));
    }
    // Adds to the 2 pixels that place() left under the last button. The divider appears only when
    // something stands above it.
    column->addSpacing(4);
    auto* divider = brindleDivider(this);
    divider->setFixedWidth(28);
    column->addWidget(divider, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    divider->show();
  }
  // _entries holds the old entries and those entryFor has just added; the new ones are in kept
  // too, so only the ones that dropped out are deleted. A null pointer means the widget is already
  // gone.
  for (auto& [key, entry] : _entries) {
    if (entry && !kept.contains(key)) {
      entry->hide();
      entry->deleteLater();
    }
  }
  _entries = std::move(kept);
  for (auto& [key, entry] : _entries) entry->show();
  adjustSize();
}

// Returns the living entry for a key or makes one. The sizes count only when making it, so a key
// must always come with the same ones.
MyCharactersRail::Entry* MyCharactersRail::entryFor(const QString& key, int box, int portrait, int badge) {
  if (const auto found = _entries.find(key); found != _entries.end() && found->second) return found->second;
  // The box size doubles as the kind of entry: 40 is a character, anything else a companion or
  // creature.
  const bool character = box == 40;
  // Starts with a blank character and no parent; the caller fills it in right after, and
  // RailGreyed adopts it.
  QWidget* picture = character ? static_cast<QWidget*>(new CharacterPortrait(_container, QString(), Character{}, portrait, ringShut()))
                               : static_cast<QWidget*>(new Portrait(PortraitSpec{.size = portrait}));
  // Matches only the plain Portrait, since CharacterPortrait sets up its mouse handling and source
  // in its own constructor.
  if (auto* small = dynamic_cast<Portrait*>(picture)) {
    small->setAttribute(Qt::WA_TransparentForMouseEvents);
    small->setSource(_container);
  }
  auto* entry = new Entry(box, portrait, badge, character ? 1 : 3, picture, this);
  entry->setPicture(picture);
  // Also replaces a pointer that went null when its widget was destroyed.
  _entries[key] = entry;
  return entry;
}

}  // namespace app
