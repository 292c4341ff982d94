/*
 * Gives the developer panels their background, column layout, texts and failure sentences.
 * Painting goes through a kept picture: `paintEvent` has `paintSurface` redraw it when the pixel
 * size or ratio changes, and otherwise just copies the exposed parts.
 */
#include "vtt_app/tabletop/debug/debug_card.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QtMath>

#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

constexpr int debugCardPadding = 12;
constexpr double debugCardRadius = 8;

}  // namespace

DebugCard::DebugCard(QWidget* parent) : QWidget(parent) {
  setFixedWidth(cardWidth);
  setAttribute(Qt::WA_TranslucentBackground);
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(debugCardPadding, debugCardPadding, debugCardPadding, debugCardPadding);
  _column->setSpacing(8);
}

QLabel* DebugCard::cardText(const QString& text, const TextStyle& style, QWidget* parent) {
  return toolPanelText(text, style, parent);
}

QString DebugCard::fallbackWording(const std::exception_ptr& error) {
  try {
    // A null pointer throws nothing and falls through to the general sentence, as does an
    // exception of another type.
    if (error) std::rethrow_exception(error);
  } catch (const UnsupportedImageException& unsupported) {
    return QString::fromStdString(unsupported.message());
  } catch (...) {
  }
  return QStringLiteral("Something went wrong. Try again.");
}

QString DebugCard::failureText(const ErrorWording& wording, const std::exception_ptr& error) {
  // An empty wording function means the host gave none; calling it would throw.
  return QStringLiteral("Failed: ") + (wording ? wording(error) : fallbackWording(error));
}

void DebugCard::paintSurface(QPainter& painter, QSizeF size) {
  painter.setRenderHint(QPainter::Antialiasing);
  QColor surface = palette::surfaceContainer;
  surface.setAlphaF(0.92F);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(surface);
  // The one-pixel outline is centred on its path, so half a pixel of inset keeps it inside: at
  // width 280 the path runs from 0.5 to 279.5.
  painter.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), debugCardRadius,
                          debugCardRadius);
}

void DebugCard::paintEvent(QPaintEvent* event) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
  // Size and ratio are the whole key, starting from an empty picture. If `paintSurface` came to
  // depend on anything else, that would have to be compared here too.
  if (_surface.size() != pixels || _surface.devicePixelRatio() != ratio) {
    _surface = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _surface.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and the corners outside the rounded shape are never
    // painted.
    _surface.fill(Qt::transparent);
    QPainter surface(&_surface);
    paintSurface(surface, size());
  }
  // Copied rectangle by rectangle, as an antialiased shape taller than some 96 rows, or a picture under a
  // clip of several rectangles, is blended on Qt's thread pool and waited for; a plain copy is not.
  QPainter painter(this);
  const QRegion region = event->region();
  for (const QRect& rect : region) {
    if (region.rectCount() > 1) painter.setClipRect(rect);
    // The target is in logical pixels, the source in picture pixels: at ratio 2 a rectangle at
    // (10, 20) is read from (20, 40).
    painter.drawImage(rect.topLeft(), _surface, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
  }
}

}  // namespace app
