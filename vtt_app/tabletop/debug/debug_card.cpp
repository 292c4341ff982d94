#include "vtt_app/tabletop/debug/debug_card.h"

#include <QPainter>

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
    if (error) std::rethrow_exception(error);
  } catch (const UnsupportedImageException& unsupported) {
    return QString::fromStdString(unsupported.message());
  } catch (...) {
  }
  return QStringLiteral("Something went wrong. Try again.");
}

QString DebugCard::failureText(const ErrorWording& wording, const std::exception_ptr& error) {
  return QStringLiteral("Failed: ") + (wording ? wording(error) : fallbackWording(error));
}

void DebugCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor surface = palette::surfaceContainer;
  surface.setAlphaF(0.92F);
  painter.setPen(QPen(palette::outlineVariant, 1));
  painter.setBrush(surface);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), debugCardRadius, debugCardRadius);
}

}  // namespace app
