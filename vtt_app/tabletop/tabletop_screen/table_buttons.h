#pragma once
// The small pieces the table view's bars and panels share: an icon button that leaves the keyboard focus
// with the table, and a coloured one-line label.
//
//   auto* zoomIn = tableIconButton(icons::add, QStringLiteral("Zoom in (+)"), QStringLiteral("camera-zoom-in"), bar);
#include <QColor>
#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace app {

class BrindleIconButton;

BrindleIconButton* tableIconButton(char32_t icon, const QString& tooltip, const QString& name, QWidget* parent);
// `scale` multiplies the font's size (small text below 1).
QLabel* tableLabel(const QString& text, const QColor& colour, QWidget* parent, double scale = 1.0);
void setTableLabelColour(QLabel* label, const QColor& colour);

}  // namespace app
