/*
 * Prepares the markdown in a static helper, callable before the base view exists, then makes the
 * view passive.
 */
#include "vtt_app/ui/sheet/description_text.h"

#include "base/rich_text/line_breaks.h"

namespace app {

std::string DescriptionText::markdownOf(const QString& text) {
  // Trimmed first, so breaks at the ends add no paragraphs.
  return base::keepLineBreaks(text.trimmed().toStdString());
}

DescriptionText::DescriptionText(const QString& text, QWidget* parent)
    : BrindleRichView(markdownOf(text), BrindleRichSize::small, parent) {
  setParagraphGap(8);
  setFocusPolicy(Qt::NoFocus);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

}  // namespace app
