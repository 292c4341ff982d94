/*
 * Sets up a label whose fixed text, red colour and bold weight are chosen at construction, leaving
 * an owner nothing further to configure.
 */
#include "vtt_app/tabletop/tokens/dead_banner.h"

#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

DeadBanner::DeadBanner(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("creature-dead"));
  setTextFormat(Qt::PlainText);
  setText(QStringLiteral("Dead"));
  applyTextStyle(*this, appTheme().text.labelLarge.withColor(QColor::fromRgba(0xFFE5635A)).withWeight(700));
}

}  // namespace app
