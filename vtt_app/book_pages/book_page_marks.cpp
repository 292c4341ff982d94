/*
 * Fades a group of mark buttons as one, and gives an area's heading its pin glyph and menu. A fade
 * runs on one animation whose values reach the effect through setOpacity, so a change of direction
 * starts from the level on screen. A glyph's pin, face and tooltip are settled at construction;
 * its menu entries are filled again when the campaign's scenes or the scene on the table change.
 * Label and action both ask goToOf where the pin lies, so the menu text agrees with what a choice
 * does.
 */
#include "vtt_app/book_pages/book_page_marks.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QHBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "vtt_app/book/book_tab_controller.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/reader_unit_view.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/ui/brindle_icon_mark.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

// ---- the fade ----

PageMarksFade::PageMarksFade(QString markedId, QWidget* parent) : QWidget(parent), _markedId(std::move(markedId)) {
  setFocusPolicy(Qt::NoFocus);
  // Starts transparent to match `_shown` being false, so the first setShown(true) has a whole fade
  // to run.
  _effect = new QGraphicsOpacityEffect(this);
  _effect->setOpacity(0);
  setGraphicsEffect(_effect);
  _fade = new QVariantAnimation(this);
  _fade->setDuration(kFadeMs);
  connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { setOpacity(value.toDouble()); });
}

void PageMarksFade::setOpacity(double opacity) {
  _effect->setOpacity(opacity);
  // Fully shown, the buttons draw as they are: the effect's pass-through at full opacity drew nothing on the
  // table's pages, while its partial and empty draws hold. It only serves the fade and the hidden state.
  _effect->setEnabled(opacity < 1.0);
}

void PageMarksFade::setShown(bool shown) {
  // Asking again for the same state leaves a running fade alone instead of restarting it.
  if (shown == _shown) return;
  _shown = shown;
  const double target = shown ? 1.0 : 0.0;
  // Stopped before the reduced-motion branch too: a fade still running would overwrite the opacity
  // set there.
  _fade->stop();
  if (BrindleMotion::reduced(this)) {
    setOpacity(target);
    return;
  }
  // From wherever a fade the other way has got to.
  _fade->setStartValue(_effect->opacity());
  // A fade turned back at 0.4 runs from 0.4 to 0 and still takes all of kFadeMs, since the
  // duration isn't scaled to the distance.
  _fade->setEndValue(target);
  _fade->start();
}

double PageMarksFade::opacity() const { return _effect->opacity(); }

// ---- the pin glyph ----

namespace {

// Built on first use and shared by the glyphs at the table; being static, the reference stays
// valid.
const BrindleMenuButtonStyle& pinMenuStyle() {
  static const BrindleMenuButtonStyle style = [] {
    BrindleMenuButtonStyle s = BrindleMenuButtonStyle::standard();
    s.iconSize = PinGlyph::kFace;
    s.iconBox = PinGlyph::kBox;
    s.minIconPadding = 0;
    return s;
  }();
  return style;
}

}  // namespace

// The campaign id and the remove function are copied out of the scope, but the table's actions are
// kept as a pointer and the container as a reference, so both must outlive the glyph.
PinGlyph::PinGlyph(platform::ProviderContainer& container, BookNode node, std::optional<AreaPin> pin,
                   std::optional<QString> sceneName, const ReaderPageScope& scope, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _node(std::move(node)),
      _pin(std::move(pin)),
      _campaignId(scope.campaignId),
      _tab(scope.tab),
      _removePin(scope.removePin) {
  setFixedSize(kBox, kBox);
  const QString key = QStringLiteral("book-reader-pin-") + _node.id();
  const QString tooltip = tooltipOf(_pin, sceneName);
  const QColor face = _pin ? kReaderTitleColor : kReaderMutedColor;
  auto* fill = new QHBoxLayout(this);
  fill->setContentsMargins(0, 0, 0, 0);
  if (!_tab) {
    // Away from the table the glyph only says whether the area is pinned.
    setObjectName(key);
    setToolTip(tooltip);
    auto* mark = new BrindleIconMark(icons::areaPin, face, kFace, this);
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    fill->addWidget(mark, 0, Qt::AlignCenter);
    return;
  }
  _menu = new BrindleMenuButton(icons::areaPin, {}, this, pinMenuStyle());
  // The key names the button here and the glyph itself away from the table, so a lookup by key
  // works in both cases, though the widget's type differs.
  _menu->setObjectName(key);
  _menu->setIconSize(kFace);
  _menu->setIconColor(face);
  _menu->setTooltip(tooltip);
  _menu->menu().setItemHeight(32);
  // The guarded pointer turns a selection that arrives after the glyph's end into nothing.
  _menu->setOnSelected([self = QPointer<PinGlyph>(this)](const QVariant& value) {
    if (self) self->choose(value.toString());
  });
  fill->addWidget(_menu, 0, Qt::AlignCenter);
  _watching.push_back(container.listen(scenesProvider(_campaignId), [this](const auto&) { refreshEntries(); }));
  if (_tab->sceneId) _watching.push_back(_tab->sceneId->listen([this](const auto&) { refreshEntries(); }));
  // The first fill, so the menu has entries before either source reports a change.
  refreshEntries();
}

PinGlyph::~PinGlyph() = default;

QString PinGlyph::tooltipOf(const std::optional<AreaPin>& pin, const std::optional<QString>& sceneName) {
  if (!pin) return QStringLiteral("No pin yet");
  return QStringLiteral("Pinned on ") + sceneName.value_or(QStringLiteral("a scene"));
}

std::vector<BrindleMenuEntry> PinGlyph::entriesOf(const std::optional<AreaPin>& pin, const std::vector<SceneInfo>* scenes,
                                                  const std::optional<QString>& sceneShown) {
  // The values are the strings `choose` compares with; change them in both places.
  if (!pin) return {BrindleMenuItem{.value = QStringLiteral("place"), .label = QStringLiteral("Place pin")}};
  const GoTo to = goToOf(*pin, scenes, sceneShown);
  const QString go = to.kind == GoTo::Kind::openScene ? QStringLiteral("Go to pin on ") + to.scene->name() : QStringLiteral("Go to pin");
  return {BrindleMenuItem{.value = QStringLiteral("go"), .label = go},
          BrindleMenuItem{.value = QStringLiteral("place"), .label = QStringLiteral("Move it here")}, BrindleMenuDivider{},
          BrindleMenuItem{.value = QStringLiteral("remove"), .label = QStringLiteral("Remove pin")}};
}

PinGlyph::GoTo PinGlyph::goToOf(const AreaPin& pin, const std::vector<SceneInfo>* scenes,
                                const std::optional<QString>& sceneShown) {
  // Tested before the list, so a pin on the scene shown is found even while the scenes are null.
  // With no scene shown the comparison is false and the list decides.
  if (sceneShown == pin.sceneId()) return {.kind = GoTo::Kind::lookAtPin};
  if (!scenes) return {};
  const auto found = std::ranges::find_if(*scenes, [&pin](const SceneInfo& scene) { return scene.id() == pin.sceneId(); });
  if (found == scenes->end()) return {};
  // Points into the caller's list, so it holds only as long as that list does.
  return {.kind = GoTo::Kind::openScene, .scene = &*found};
}

// Null while the provider has no value, which goToOf takes as no known scene.
const std::vector<SceneInfo>* PinGlyph::scenes() const {
  const auto& value = _container.read(scenesProvider(_campaignId)).value();
  return value ? &*value : nullptr;
}

void PinGlyph::refreshEntries() {
  if (!_menu) return;
  const std::optional<QString> shown = _tab && _tab->sceneId ? _tab->sceneId->value() : std::nullopt;
  _menu->menu().setEntries(entriesOf(_pin, scenes(), shown));
}

void PinGlyph::choose(const QString& value) {
  if (!_tab) return;
  // Copies throughout: what leads to the map closes the book, and this glyph with it, while it runs.
  const BookNode node = _node;
  if (value == QStringLiteral("place")) {
    if (const auto arm = _tab->armPin) arm(node);
  } else if (value == QStringLiteral("go")) {
    if (!_pin) return;
    const AreaPin pin = *_pin;
    const std::optional<QString> shown = _tab->sceneId ? _tab->sceneId->value() : std::nullopt;
    const GoTo to = goToOf(pin, scenes(), shown);
    if (to.kind == GoTo::Kind::lookAtPin) {
      if (const auto look = _tab->lookAtPin) look(pin);
    } else if (to.kind == GoTo::Kind::openScene) {
      // Copied because `to.scene` points into the provider's list, which may change while the
      // callback runs.
      const SceneInfo scene = *to.scene;
      if (const auto open = _tab->openScene) open(scene);
    }
  } else if (value == QStringLiteral("remove")) {
    if (const auto remove = _removePin) remove(node.id());
  }
}

}  // namespace app
