/*
 * Passes plain text through untouched; only text that looks like markup is escaped and wrapped,
 * keeping its spacing.
 */
#include "vtt_app/ui/plain_tooltip.h"

#include <QTextDocument>

namespace app {

QString plainTooltip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace app
