#pragma once
// How formatted text looks at each of its three sizes, shared by the rich-text view and editor: the style
// struct of both, filled from the palette and the theme's body styles.
#include <QColor>
#include <QPainter>
#include <QTextDocument>
#include <optional>

#include "platform/richtext/rich_text_document.h"
#include "vtt_app/ui/brindle_rich_size.h"

namespace app {

// Caret and selection of rich text.
struct BrindleRichSelection {
  QColor caret;
  QColor selection;
};
const BrindleRichSelection& brindleRichSelection();

// The look of rich text at a size: body in the theme's body style of that size (italic for read-aloud
// text), headings 6 px taller than their text at weight 600, space after paragraphs (`paragraphGap`, else
// the size's gap), headings and lists.
platform::RichTextLook brindleRichStyles(BrindleRichSize size, bool italic,
                                         std::optional<double> paragraphGap = std::nullopt);

// The colours of rich text beyond the look: the hint and the bullet mark.
struct BrindleRichColors {
  QColor hint;
  QColor bullet;
};
const BrindleRichColors& brindleRichColors();

// Paints the mark before each bulleted line of a document laid out at `offset` (the platform draws the
// numbers of ordered lines): a square of 0.32 times the text size turned by 45 degrees, centred in a box
// as wide as the list indent and as high as the line, at the end of that indent.
void paintBrindleListLeading(QPainter& painter, const QTextDocument& document, QPointF offset,
                             const platform::RichTextLook& look);

}  // namespace app
