#pragma once
// The delta document (base/rich_text/delta.h) inside a QTextDocument, which Qt's text widgets edit: a delta
// is written into the document in a given look and read back from it. Only the kept formats have a form
// here ("bold", "italic", "link", "header" 1..3, "list" "bullet"/"ordered"); whatever else a document holds
// (pasted underline, colours, fonts, tables, images) is not read, and `normalise` removes it.
#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <array>
#include <string>

#include "base/json.h"
#include "base/rich_text/delta.h"

namespace platform {

// How rich text looks; the app fills it from its theme. Lengths are pixels.
struct RichTextLook {
  QFont body;
  double bodyLineHeight = 20;
  std::array<QFont, 3> headings;  // levels 1, 2, 3
  std::array<double, 3> headingLineHeights{28, 24, 22};
  double headingAbove = 12, headingBelow = 4;
  double paragraphBelow = 8;
  double listBelow = 8, listLineBelow = 2;
  double listIndent = 24;
  QColor text;
  QColor link;
  QColor linkUnderline;
  int boldWeight = 700;
};

// Replaces the document's content with the delta (embeds are left out).
void writeDelta(QTextDocument& document, const base::Delta& delta, const RichTextLook& look);

// The document as a delta of kept formats, ending with "\n".
base::Delta readDelta(const QTextDocument& document);

// Applies a kept attribute over characters [position, position + length); a null value removes it. Block
// attributes ("header", "list") apply to every line the range touches.
void formatRange(QTextDocument& document, int position, int length, const std::string& key, const base::Json& value,
                 const RichTextLook& look);

// The kept attributes at a position: the inline ones of the character before it (of the first selected one
// for a range) and the block ones of its line.
base::Json attributesAt(const QTextDocument& document, int position, int length);

// Whether characters or lines of [position, position + length) carry formats that are not the look's form of
// their kept attributes.
bool hasUnkeptFormats(const QTextDocument& document, int position, int length, const RichTextLook& look);

// Gives the characters and lines of [position, position + length) exactly the look of their kept attributes
// and removes embedded objects.
void normalise(QTextDocument& document, int position, int length, const RichTextLook& look);

// Restyles the whole document in another look, keeping its content (and so the cursor and selection).
void restyle(QTextDocument& document, const RichTextLook& look);

}  // namespace platform
