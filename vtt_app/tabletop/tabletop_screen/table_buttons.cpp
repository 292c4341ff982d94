#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"

#include <QLabel>

#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/scaled_font.h"

namespace app {

BrindleIconButton* tableIconButton(char32_t icon, const QString& tooltip, const QString& name, QWidget* parent) {
  auto* button = new BrindleIconButton(icon, parent);
  button->setTooltip(tooltip);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QLabel* tableLabel(const QString& text, const QColor& colour, QWidget* parent, double scale) {
  auto* label = new QLabel(text, parent);
  setTableLabelColour(label, colour);
  if (scale != 1.0) {
    label->setFont(scaledFont(label->font(), scale));
  }
  return label;
}

void setTableLabelColour(QLabel* label, const QColor& colour) {
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, colour);
  label->setPalette(colours);
}

}  // namespace app
