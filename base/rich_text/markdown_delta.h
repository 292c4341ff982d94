#pragma once
// The stored form of every formatted text (book blocks, journal entries, handouts, notes, content
// descriptions): a small markdown subset, converted to the rich-text editor's delta document and back.
// Only the kept formats survive either way: "bold", "italic", "link" inline, "header" (1 to 3) and "list"
// ("bullet", "ordered") on lines. Book links are stored as cross links, [[target|label]] or [[target]],
// and are links to "book:" followed by the target inside the document.
//
// Both conversions accept any input: they never throw, and text is only ever dropped where a format that
// is not kept carried it (embeds, empty lines, spaces at the ends of lines).
#include <string>
#include <string_view>

#include "base/rich_text/delta.h"

namespace base {

class MarkdownDelta {
 public:
  // Reads stored markdown as CommonMark; HTML, strike-through and check boxes stay literal text.
  static Delta toDelta(std::string_view markdown);
  // Writes the canonical stored form of a document.
  static std::string toMarkdown(const Delta& document);
  // The document with only the kept formats: embeds left out, "header" clamped to 1..3, "list" only
  // "bullet" or "ordered", every other attribute dropped.
  static Delta keepOnly(const Delta& document);
};

}  // namespace base
