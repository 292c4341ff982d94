#include "vtt_app/tabletop/tokens/token_component.h"

#include <QPen>
#include <QTransform>
#include <algorithm>
#include <cmath>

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

void TokenComponent::pose() {
  setPriority(base::saturatedInt(_token.z()));
  _poseOpacity = _token.visibility() == tabletop::TokenVisibility::gmOnly ? 0.55 : 1.0;
}

void TokenComponent::render(QPainter& painter) {
  double opacity = ghostOpacity;
  if (!_look.ghost) {
    if (_look.hidden(_token.id())) return;
    opacity = _poseOpacity;
    if (_token.layer() == tabletop::SceneLayer::overhead) opacity *= _look.fade(_token);
    if (_look.dimmed(_token)) opacity *= 0.5;
  }
  if (opacity <= 0) return;
  const double w = _token.width() * _cellSize;
  const double h = _token.height() * _cellSize;
  painter.save();
  painter.setOpacity(painter.opacity() * opacity);
  painter.translate(_token.position().x(), _token.position().y());
  painter.rotate(_token.rotation());
  const QRectF disc(-w / 2, -h / 2, w, h);
  painter.setPen(QPen(QColor(0x14, 0x12, 0x11), std::max(1.0, _cellSize * 0.04)));
  painter.setBrush(QColor(0x8a, 0x6d, 0x4b));
  painter.drawEllipse(disc.adjusted(w * 0.04, h * 0.04, -w * 0.04, -h * 0.04));
  painter.restore();
}

bool TokenComponent::containsPoint(const platform::PointerPosition& at) const {
  const double w = _token.width() * _cellSize;
  const double h = _token.height() * _cellSize;
  const QPointF centre(_token.position().x(), _token.position().y());
  // The point turned back into the token's unturned frame.
  const QPointF d = QTransform().rotate(-_token.rotation()).map(at.world - centre);
  return std::abs(d.x()) <= w / 2 && std::abs(d.y()) <= h / 2;
}

}  // namespace app
