#include "vtt_app/tabletop/lights/light_color_picker.h"

#include <QPainter>

#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

namespace {

constexpr int swatchGap = 6;
constexpr double swatchRing = 2;

}  // namespace

const std::vector<LightColour>& lightColours() {
  static const std::vector<LightColour> colours{
      {QStringLiteral("White"), std::nullopt, 0xFFFFFFFF},   {QStringLiteral("Flame"), 0xFFFF9329, 0xFFFF9329},
      {QStringLiteral("Sunlight"), 0xFFFFE6A8, 0xFFFFE6A8},  {QStringLiteral("Moonlight"), 0xFFA9C4FF, 0xFFA9C4FF},
      {QStringLiteral("Arcane"), 0xFFB48CFF, 0xFFB48CFF},    {QStringLiteral("Verdant"), 0xFF8FE0A0, 0xFF8FE0A0},
      {QStringLiteral("Infernal"), 0xFFFF5A47, 0xFFFF5A47},
  };
  return colours;
}

LightColorSwatch::LightColorSwatch(LightColour colour, QWidget* parent) : BrindlePress(parent), _colour(std::move(colour)) {
  setObjectName(QStringLiteral("light-color-") + _colour.name.toLower());
  setFixedSize(side, side);
  refreshSemantics();
}

void LightColorSwatch::setPicked(bool picked) {
  if (picked == _picked) return;
  _picked = picked;
  refreshSemantics();
  update();
}

void LightColorSwatch::refreshSemantics() {
  const QString tooltip = _picked ? _colour.name + QStringLiteral(" (picked)") : _colour.name;
  setToolTip(tooltip);
  setSemantics(BrindleSemantics{.label = _colour.name + QStringLiteral(" light"), .tooltip = tooltip, .selected = _picked});
}

void LightColorSwatch::paintPress(QPainter& painter, const BrindlePressState& state) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect());
  if (_picked) {
    painter.setPen(QPen(palette::onSurface, swatchRing));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(swatchRing / 2, swatchRing / 2, -swatchRing / 2, -swatchRing / 2));
  }
  // Inside the ring's room, picked or not, so a pick does not move the colour.
  const QRectF inner = box.adjusted(swatchRing + 1.5, swatchRing + 1.5, -swatchRing - 1.5, -swatchRing - 1.5);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(QColor::fromRgba(_colour.shown));
  painter.drawRect(inner);
  const QColor wash = state.wash();
  if (wash.alpha() > 0) painter.fillRect(box, wash);
}

LightColorPicker::LightColorPicker(std::optional<std::uint32_t> value, bool mixed, OnPicked onPicked, QWidget* parent)
    : QWidget(parent), _onPicked(std::move(onPicked)) {
  setObjectName(QStringLiteral("light-color-picker"));
  auto* layout = new WrapLayout(swatchGap, swatchGap, this);
  for (const LightColour& colour : lightColours()) {
    auto* swatch = new LightColorSwatch(colour);
    swatch->setOnTap([this, stored = colour.stored] {
      if (_onPicked) _onPicked(stored);
    });
    layout->addWidget(swatch);
    _swatches.push_back(swatch);
  }
  setValue(value, mixed);
}

void LightColorPicker::setValue(std::optional<std::uint32_t> value, bool mixed) {
  for (LightColorSwatch* swatch : _swatches) swatch->setPicked(!mixed && swatch->colour().stored == value);
}

LightColorSwatch* LightColorPicker::swatch(const QString& name) const {
  for (LightColorSwatch* swatch : _swatches)
    if (swatch->objectName() == name) return swatch;
  return nullptr;
}

}  // namespace app
