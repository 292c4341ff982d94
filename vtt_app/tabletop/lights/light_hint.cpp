#include "vtt_app/tabletop/lights/light_hint.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

#include "tabletop_core/vision/light_preset.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int lightHintPadding = 8;
constexpr int lightHintHeight = 26;
constexpr double lightHintRadius = 6;

}  // namespace

LightHint::LightHint(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game) {
  setObjectName(QStringLiteral("light-hint"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  _lightListening = _game.hoveredLight.listen([this](const auto&) { refresh(); });
  _pointerListening = _game.tools().pointerPosition.listen([this](const auto&) { refresh(); });
  refresh();
}

LightHint::~LightHint() = default;

QString LightHint::textFor(const tabletop::PlacedLight& light) {
  QString name;
  QString action;
  if (light.darkness()) {
    name = QStringLiteral("Darkness");
    action = light.enabled() ? QStringLiteral("click to lift it") : QStringLiteral("click to bring it back");
  } else {
    const auto preset = tabletop::lightPresetOf(light.bright(), light.dim());
    name = preset ? QString::fromStdString(tabletop::label(*preset)) : QStringLiteral("Light");
    action = light.enabled() ? QStringLiteral("click to put out") : QStringLiteral("click to light");
  }
  return name + QStringLiteral(" · ") + action;
}

void LightHint::refresh() {
  const auto& light = _game.hoveredLight.value();
  const auto& pointer = _game.tools().pointerPosition.value();
  std::optional<QString> text;
  if (light && pointer) {
    text = textFor(*light);
    _pointer = QPoint(static_cast<int>(std::lround(pointer->x())), static_cast<int>(std::lround(pointer->y())));
  }
  _text = std::move(text);
  update();
}

QRect LightHint::box() const {
  if (!_text) return {};
  const QFontMetrics metrics(appTheme().text.bodySmall.font());
  return {_pointer + QPoint(offset, offset),
          QSize(metrics.horizontalAdvance(*_text) + 2 * lightHintPadding, lightHintHeight)};
}

void LightHint::paintEvent(QPaintEvent*) {
  if (!_text) return;
  const TextStyle& style = appTheme().text.bodySmall;
  const QRect area = box();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(palette::surfaceContainer);
  painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), lightHintRadius, lightHintRadius);
  painter.setFont(style.font());
  painter.setPen(palette::onSurface);
  painter.drawText(area, Qt::AlignCenter, *_text);
}

}  // namespace app
