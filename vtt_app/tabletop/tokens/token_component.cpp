#include "vtt_app/tabletop/tokens/token_component.h"

#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/saturated_int.h"

namespace app {

TokenComponent::TokenComponent(tabletop::TokenModel token, double cellSize, TokenLook look)
    : _token(std::move(token)), _cellSize(cellSize), _look(std::move(look)) {
  pose();
}

void TokenComponent::apply(tabletop::TokenModel token, double cellSize) {
  _token = std::move(token);
  _cellSize = cellSize;
  pose();
  requestRender();
}

void TokenComponent::showPose() {
  pose();
  requestRender();
}

void TokenComponent::startShake() {
  _shake = shakeSeconds;
  requestRender();
}

void TokenComponent::update(double dt) {
  if (_shake <= 0) return;
  _shake = std::max(0.0, _shake - dt);
  requestRender();
}

void TokenComponent::pose() {
  if (previewPose) {
    _preview = previewPose(_token);
  } else {
    _preview.reset();
  }
  const tabletop::TokenModel& token = shown();
  setPriority(base::saturatedInt(token.z()));
  _poseOpacity = token.visibility() == tabletop::TokenVisibility::gmOnly ? 0.55 : 1.0;
}

void TokenComponent::render(QPainter& painter) {
  const tabletop::TokenModel& token = shown();
  double opacity = ghostOpacity;
  if (!_look.ghost) {
    if (_look.hidden(token.id())) return;
    opacity = _poseOpacity;
    if (token.layer() == tabletop::SceneLayer::overhead) opacity *= _look.fade(token);
    if (_look.dimmed(token)) opacity *= 0.5;
  }
  if (opacity <= 0) return;
  const double w = token.width() * _cellSize;
  const double h = token.height() * _cellSize;
  // Two horizontal swings whose reach falls from 8 % of a cell to nothing.
  const double left = _shake / shakeSeconds;
  const double shift = left > 0 ? std::sin((1 - left) * 4 * std::numbers::pi) * left * 0.08 * _cellSize : 0;
  painter.save();
  painter.setOpacity(painter.opacity() * opacity);
  painter.translate(token.position().x() + shift, token.position().y());
  painter.rotate(token.rotation());
  const QRectF disc(-w / 2, -h / 2, w, h);
  painter.setPen(QPen(QColor(0x14, 0x12, 0x11), std::max(1.0, _cellSize * 0.04)));
  painter.setBrush(QColor(0x8a, 0x6d, 0x4b));
  painter.drawEllipse(disc.adjusted(w * 0.04, h * 0.04, -w * 0.04, -h * 0.04));
  painter.restore();
}

bool TokenComponent::containsPoint(const platform::PointerPosition& at) const {
  const tabletop::TokenModel& token = shown();
  const double w = token.width() * _cellSize;
  const double h = token.height() * _cellSize;
  const QPointF centre(token.position().x(), token.position().y());
  // The point turned back into the token's unturned frame.
  const QPointF d = QTransform().rotate(-token.rotation()).map(at.world - centre);
  return std::abs(d.x()) <= w / 2 && std::abs(d.y()) <= h / 2;
}

}  // namespace app
