#include "vtt_app/ui/sheet/description_text.h"

namespace app {

std::string DescriptionText::markdownOf(const QString& text) {
  const QString trimmed = text.trimmed();
  QString kept;
  kept.reserve(trimmed.size());
  for (qsizetype i = 0; i < trimmed.size(); ++i) {
    const QChar c = trimmed[i];
    // A lone line break would join its lines into one paragraph; a blank line still parts paragraphs.
    const bool lone = c == u'\n' && (i == 0 || trimmed[i - 1] != u'\n') &&
                      (i + 1 >= trimmed.size() || trimmed[i + 1] != u'\n');
    if (lone) kept += QStringLiteral("  ");
    kept += c;
  }
  return kept.toStdString();
}

DescriptionText::DescriptionText(const QString& text, QWidget* parent)
    : BrindleRichView(markdownOf(text), BrindleRichSize::small, parent) {
  setFocusPolicy(Qt::NoFocus);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

}  // namespace app
