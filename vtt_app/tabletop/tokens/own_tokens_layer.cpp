/*
 * Paints the tokens that the callback returns, choosing between two paths each time render() runs.
 * When no lighting layer shades this device, the visible tokens render straight to the painter.
 * Otherwise each one renders into its own transparent image, is shaded there, and is then drawn
 * back in device pixels.
 */
#include "vtt_app/tabletop/tokens/own_tokens_layer.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "vtt_app/tabletop/fog/view_pass.h"
#include "vtt_app/tabletop/tokens/token_component.h"
#include "vtt_app/tabletop/vision/lighting_layer.h"

namespace app {

namespace {

// The world rectangle a token may paint: its turned box, with room for the badges at its rim and the shake.
QRectF ownTokenReach(const TokenComponent& token) {
  const tabletop::TokenModel& shown = token.shown();
  const double width = shown.width() * token.cellSize();
  const double height = shown.height() * token.cellSize();
  // Shake widens the margin on both sides: a 100 by 50 box with a shake of 3 gets 12.5 + 3 = 15.5,
  // so it becomes 131 by 81 before turning.
  const double margin = 0.25 * std::min(width, height) + std::abs(token.shakeOffset());
  const QRectF box(-width / 2 - margin, -height / 2 - margin, width + 2 * margin, height + 2 * margin);
  return QTransform().translate(shown.position().x(), shown.position().y()).rotate(shown.rotation()).mapRect(box);
}

}  // namespace

OwnTokensLayer::OwnTokensLayer(std::function<std::vector<TokenComponent*>()> ownTokens, const LightingLayer* lighting)
    : _ownTokens(std::move(ownTokens)), _lighting(lighting) {
  setPriority(priorityInFog);
}

void OwnTokensLayer::render(QPainter& painter) {
  const std::vector<TokenComponent*> tokens = _ownTokens();
  if (tokens.empty()) return;
  const QPaintDevice* device = painter.device();
  const QSize pixels = device != nullptr ? ViewPass::pixelSize(*device) : QSize();
  const QTransform toDevice = painter.deviceTransform();
  if (_lighting == nullptr || !_lighting->shades(toDevice, pixels)) {
    for (TokenComponent* token : tokens) {
      if (token->isVisible()) token->render(painter);
    }
    return;
  }
  const qreal ratio = device->devicePixelRatioF();
  for (TokenComponent* token : tokens) {
    if (!token->isVisible()) continue;
    const QRect area = toDevice.mapRect(ownTokenReach(*token)).toAlignedRect().intersected(QRect(QPoint(0, 0), pixels));
    if (area.isEmpty()) continue;
    QImage piece(area.size(), QImage::Format_ARGB32_Premultiplied);
    piece.fill(Qt::transparent);
    {
      QPainter inPiece(&piece);
      inPiece.setRenderHints(painter.renderHints());
      inPiece.setOpacity(painter.opacity());
      // Shifts device pixels so the area's corner lands on the image's origin: with area.left() at
      // 300, pixel 310 falls on column 10.
      inPiece.setTransform(toDevice * QTransform::fromTranslate(-area.left(), -area.top()));
      token->render(inPiece);
    }
    _lighting->shadeAbove(piece, area.topLeft());
    piece.setDevicePixelRatio(ratio);
    painter.save();
    painter.resetTransform();
    // The image already carries the painter's opacity; applying it twice would turn 0.5 into 0.25.
    painter.setOpacity(1);
    // Even after resetTransform() the painter counts in logical units, so pixel 300 at ratio 2 is
    // drawn at 150.
    painter.drawImage(QPointF(area.left() / ratio, area.top() / ratio), piece);
    painter.restore();
  }
}

}  // namespace app
