/*
 * Turns a base::Delta into the blocks of a QTextDocument and back, and holds the document to the
 * formats read here: bold, italic, link, heading and list. Bold and italic are kept as properties
 * beside the font, so a formatting step can read those marks, build the wanted format afresh from
 * a RichTextLook and drop whatever else was there. Writing, block formatting, normalising and
 * restyling all end in richRestyleBlocks, which brings margins, fonts and colours into line.
 * hasUnkeptFormats compares against the same freshly built formats but changes nothing.
 */
#include "platform/richtext/rich_text_document.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <algorithm>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// Our marks of the kept inline formats; a weight or slant alone (a heading's weight, read-aloud italic) is
// the look, not a format.
constexpr int kBoldProperty = QTextFormat::UserProperty + 41;
constexpr int kItalicProperty = QTextFormat::UserProperty + 42;
// Qt puts this character in the text where an embedded object, such as an image, stands.
constexpr QChar kObjectReplacement(0xFFFC);

struct RichInline {
  bool bold = false;
  bool italic = false;
  QString link;
};

// Levels outside 1 to 3 count as a paragraph, so a pasted level 5 reads as 0. hasUnkeptFormats
// spots such blocks by comparing this with the raw level.
int richHeaderOf(const QTextBlock& block) {
  const int level = block.blockFormat().headingLevel();
  return level >= 1 && level <= 3 ? level : 0;
}

// Letter and roman numbering count as ordered. Any other style is a bullet, which includes the
// undefined style that richListFormat gives bullets, so a list made here reads back as the same
// kind.
std::string richListOf(const QTextBlock& block) {
  const QTextList* list = block.textList();
  if (list == nullptr) return {};
  switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
      return "ordered";
    default:
      return "bullet";
  }
}

// Reads bold and italic from the marks alone: text that is merely set in a heavy font comes out as
// not bold, and loses that weight when it is restyled.
RichInline richInlineOf(const QTextCharFormat& format) {
  RichInline kept;
  kept.bold = format.boolProperty(kBoldProperty);
  kept.italic = format.boolProperty(kItalicProperty);
  if (format.isAnchor()) kept.link = format.anchorHref();
  return kept;
}

// Built from nothing but the look, the header and the kept formats, so comparing a fragment's
// format with this one shows whether it carries anything else. `header` must be 0 to 3, as it
// indexes the heading fonts.
QTextCharFormat richCharFormat(const RichTextLook& look, int header, const RichInline& kept) {
  QFont font = header > 0 ? look.headings[static_cast<std::size_t>(header - 1)] : look.body;
  if (kept.bold) font.setWeight(static_cast<QFont::Weight>(look.boldWeight));
  if (kept.italic) font.setItalic(true);
  QTextCharFormat format;
  format.setFont(font, QTextCharFormat::FontPropertiesAll);
  format.setForeground(kept.link.isEmpty() ? look.text : look.link);
  if (kept.bold) format.setProperty(kBoldProperty, true);
  if (kept.italic) format.setProperty(kItalicProperty, true);
  if (!kept.link.isEmpty()) {
    format.setAnchor(true);
    format.setAnchorHref(kept.link);
    format.setFontUnderline(true);
    format.setUnderlineColor(look.linkUnderline);
  }
  return format;
}

// Sets no indent, alignment or list membership; a caller that replaces a block's format with this
// one has to carry the list over or apply it again. `lastOfList` matters only for a list line.
QTextBlockFormat richBlockFormat(const RichTextLook& look, int header, const std::string& list, bool lastOfList) {
  QTextBlockFormat format;
  format.setHeadingLevel(header);
  format.setTopMargin(header > 0 ? look.headingAbove : 0);
  double below = look.paragraphBelow;
  if (header > 0)
    below = look.headingBelow;
  else if (!list.empty())
    below = lastOfList ? look.listBelow : look.listLineBelow;
  format.setBottomMargin(below);
  const double lineHeight =
      header > 0 ? look.headingLineHeights[static_cast<std::size_t>(header - 1)] : look.bodyLineHeight;
  format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
  return format;
}

QTextListFormat richListFormat(const std::string& list, const RichTextLook& look) {
  QTextListFormat format;
  // Bullets draw nothing themselves: the view paints its own mark in the indent.
  format.setStyle(list == "ordered" ? QTextListFormat::ListDecimal : QTextListFormat::ListStyleUndefined);
  format.setIndent(1);
  format.setProperty(QTextFormat::ListIndent, 1);
  (void)look;
  return format;
}

// The kind of the next block's list does not matter: a bullet followed directly by a numbered line
// is not the last, and keeps the narrower gap of a list line.
bool richLastOfList(const QTextBlock& block) {
  const QTextBlock next = block.next();
  return !next.isValid() || richListOf(next).empty();
}

// Puts a block into the list its kind continues (the previous block's, when of the same kind), or takes it
// out of any list.
void richApplyList(QTextCursor& cursor, const std::string& list, const RichTextLook& look) {
  QTextBlock block = cursor.block();
  QTextList* current = block.textList();
  if (list.empty()) {
    if (current != nullptr) current->remove(block);
    return;
  }
  // A block already in a list of the right kind stays in it, even where the previous block belongs
  // to another list of that kind.
  if (current != nullptr && richListOf(block) == list) return;
  if (current != nullptr) current->remove(block);
  const QTextBlock previous = block.previous();
  if (previous.isValid() && previous.textList() != nullptr && richListOf(previous) == list) {
    previous.textList()->add(block);
  } else {
    // With no list of the kind just above, the block starts a new one, so its numbering does not
    // continue an earlier list further up.
    cursor.createList(richListFormat(list, look));
  }
}

// Rebuilds the formats of the blocks from `first` to `last`, both included, keeping only heading
// level, list and inline marks. Text is not changed, so positions stay valid throughout.
void richRestyleBlocks(QTextDocument& document, QTextBlock first, QTextBlock last, const RichTextLook& look) {
  QTextCursor cursor(&document);
  for (QTextBlock block = first; block.isValid(); block = block.next()) {
    cursor.setPosition(block.position());
    const int header = richHeaderOf(block);
    const std::string list = header > 0 ? std::string() : richListOf(block);
    // Has to come before the format is rebuilt: the object index copied below would otherwise put
    // the heading back into its list.
    if (header > 0 && block.textList() != nullptr) block.textList()->remove(block);
    QTextBlockFormat format = richBlockFormat(look, header, list, richLastOfList(block));
    format.setObjectIndex(block.blockFormat().objectIndex());  // the block's list
    // Replaces the whole block format, so margins, indents and alignment from elsewhere go.
    // Without the copied object index the block would leave its list too.
    cursor.setBlockFormat(format);
    // Formatting merges and splits fragments, so the changes are gathered first.
    std::vector<std::tuple<int, int, QTextCharFormat>> changes;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat wanted = richCharFormat(look, header, richInlineOf(fragment.charFormat()));
      // Fragments that already look right are left alone, so only differing text is rewritten.
      if (fragment.charFormat() != wanted) changes.emplace_back(fragment.position(), fragment.length(), wanted);
    }
    for (const auto& [from, length, wanted] : changes) {
      QTextCursor range(&document);
      range.setPosition(from);
      range.setPosition(from + length, QTextCursor::KeepAnchor);
      range.setCharFormat(wanted);
    }
    if (block == last) break;
  }
}

}  // namespace

// Replaces the whole document. A delta gives a line's heading or list on the newline that ends it,
// so text waits in `pending` until that newline is reached.
void writeDelta(QTextDocument& document, const base::Delta& delta, const RichTextLook& look) {
  document.clear();
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  bool firstLine = true;
  // Inserts of the line being written, put down when its "\n" gives the block attributes.
  std::vector<std::pair<QString, RichInline>> pending;
  const auto writeLine = [&](const base::Json& blockAttributes) {
    int header = 0;
    std::string list;
    if (blockAttributes.is_object()) {
      if (const auto h = blockAttributes.find("header"); h != blockAttributes.end() && h->is_number_integer()) {
        // Out-of-range levels are pulled to the nearest kept one: 5 becomes 3.
        header = std::clamp(h->get<int>(), 1, 3);
      }
      if (const auto l = blockAttributes.find("list");
          l != blockAttributes.end() && (*l == "bullet" || *l == "ordered")) {
        list = l->get<std::string>();
      }
    }
    // A line is either a heading or a list line; the heading wins, as it does in readDelta.
    if (header > 0) list.clear();
    // A cleared document still has one empty block, which the first line uses; a block inserted
    // here as well would leave an empty line on top.
    if (!firstLine) cursor.insertBlock();
    firstLine = false;
    // The next line is not known yet, so a list line is given the last line's margin for now; the
    // restyling at the end corrects it. The list is applied after this call, since setting the
    // format takes the block out of the list inherited from the line above.
    cursor.setBlockFormat(richBlockFormat(look, header, list, true));
    richApplyList(cursor, list, look);
    // Gives the block itself the look's font, so that a line without text has it too.
    cursor.setBlockCharFormat(richCharFormat(look, header, {}));
    for (const auto& [text, kept] : pending) cursor.insertText(text, richCharFormat(look, header, kept));
    pending.clear();
  };
  for (const auto& insert : delta.inserts()) {
    if (!insert.isText()) continue;
    RichInline kept;
    kept.bold = insert.attribute("bold") == true;
    kept.italic = insert.attribute("italic") == true;
    if (insert.attribute("link").is_string())
      kept.link = QString::fromStdString(insert.attribute("link").get<std::string>());
    const QString text = QString::fromStdString(insert.text());
    qsizetype start = 0;
    // Cuts the insert at its newlines: "ab\ncd" writes a line ending in "ab" with this insert's
    // attributes and leaves "cd" pending for a later newline. Text ending in a newline adds no
    // empty piece.
    while (start <= text.size()) {
      const qsizetype end = text.indexOf(u'\n', start);
      const QString piece = text.mid(start, end < 0 ? -1 : end - start);
      if (!piece.isEmpty()) pending.emplace_back(piece, kept);
      if (end < 0) break;
      writeLine(insert.attributes());
      start = end + 1;
    }
  }
  // Text after the last newline becomes a plain line, and an empty delta still styles the one
  // block. A delta that ends in a newline gets no extra line.
  if (!pending.empty() || firstLine) writeLine(nullptr);
  cursor.endEditBlock();
  richRestyleBlocks(document, document.firstBlock(), document.lastBlock(), look);
}

// Each block yields its fragments and then a "\n" with the line's attributes: a level 2 heading
// "Hi" gives "Hi" and a newline with header 2. Formats that are off are left out rather than
// stored as false.
base::Delta readDelta(const QTextDocument& document) {
  base::Delta delta;
  for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      QString text = fragment.text();
      text.remove(kObjectReplacement);
      // Qt's line separator (Shift+Enter) is a line of its own in the stored form.
      text.replace(QChar::LineSeparator, u'\n');
      const RichInline kept = richInlineOf(fragment.charFormat());
      base::Json attributes = base::Json::object();
      if (kept.bold) attributes["bold"] = true;
      if (kept.italic) attributes["italic"] = true;
      if (!kept.link.isEmpty()) attributes["link"] = kept.link.toStdString();
      delta.insert(text.toStdString(), attributes);
    }
    base::Json line = base::Json::object();
    if (const int header = richHeaderOf(block); header > 0)
      line["header"] = header;
    else if (const std::string list = richListOf(block); !list.empty())
      line["list"] = list;
    delta.insert("\n", line);
  }
  return delta;
}

void formatRange(QTextDocument& document, int position, int length, const std::string& key, const base::Json& value,
                 const RichTextLook& look) {
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  // characterCount() includes the final block's separator, so the last cursor position is one
  // less: "abc" counts 4 and `end` is at most 3. A negative length is taken as 0.
  const int end = std::min(position + std::max(length, 0), document.characterCount() - 1);
  if (key == "header" || key == "list") {
    QTextBlock first = document.findBlock(position);
    // `end` is exclusive, so a range that stops at the start of a block leaves that block out.
    // With "ab" and "cd" as blocks, position 0 and length 3 reach only the first. An empty range
    // still takes the block it lies in.
    QTextBlock last = document.findBlock(std::max(position, end > position ? end - 1 : position));
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
      cursor.setPosition(block.position());
      QTextBlockFormat format = block.blockFormat();
      if (key == "header") {
        format.setHeadingLevel(value.is_number_integer() ? std::clamp(value.get<int>(), 1, 3) : 0);
        cursor.setBlockFormat(format);
        // Making a heading ends the list membership; clearing one leaves the list as it is.
        if (value.is_number_integer()) richApplyList(cursor, {}, look);
      } else {
        const std::string list = value.is_string() ? value.get<std::string>() : std::string();
        if (!list.empty()) {
          // The heading level has to go, or the restyling below would take the block out of its
          // new list again.
          format.setHeadingLevel(0);
          cursor.setBlockFormat(format);
        }
        // Going downwards, each block can join the list just made for the one above, so a range of
        // plain lines becomes one list instead of many.
        richApplyList(cursor, list, look);
      }
      if (block == last) break;
    }
    // The block above is restyled as well, because its bottom margin depends on what follows: a
    // last bullet gets the narrower gap once the next line joins a list.
    richRestyleBlocks(document, first.previous().isValid() ? first.previous() : first,
                      last.next().isValid() ? last.next() : last, look);
  } else {
    for (QTextBlock block = document.findBlock(position); block.isValid() && block.position() < end;
         block = block.next()) {
      // These hold start and end positions, unlike the start and length gathered in
      // richRestyleBlocks.
      std::vector<std::tuple<int, int, QTextCharFormat>> changes;
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int from = std::max(position, fragment.position());
        const int to = std::min(end, fragment.position() + fragment.length());
        // Each fragment is clipped to the range: one spanning 0 to 10 with a range from 4 to 7
        // changes only 4 to 7. An empty range changes no text.
        if (from >= to) continue;
        RichInline kept = richInlineOf(fragment.charFormat());
        // Only the named format changes; the others come from the fragment. Any value but true
        // turns bold or italic off, and a link value that is not a string removes the link.
        if (key == "bold") kept.bold = value == true;
        if (key == "italic") kept.italic = value == true;
        if (key == "link") kept.link = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
        changes.emplace_back(from, to, richCharFormat(look, richHeaderOf(block), kept));
      }
      for (const auto& [from, to, format] : changes) {
        QTextCursor range(&document);
        range.setPosition(from);
        range.setPosition(to, QTextCursor::KeepAnchor);
        range.setCharFormat(format);
      }
    }
  }
  cursor.endEditBlock();
}

base::Json attributesAt(const QTextDocument& document, int position, int length) {
  base::Json attributes = base::Json::object();
  const QTextBlock block = document.findBlock(position);
  // QTextCursor takes only a non-const document; the cursor is just moved and read here.
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  // A cursor reports the format of the character before it, so for a range it steps past the first
  // character to read that one. The rest of the range is not looked at.
  cursor.setPosition(length > 0 ? std::min(position + 1, document.characterCount() - 1) : position);
  const RichInline kept = richInlineOf(cursor.charFormat());
  if (kept.bold) attributes["bold"] = true;
  if (kept.italic) attributes["italic"] = true;
  if (!kept.link.isEmpty()) attributes["link"] = kept.link.toStdString();
  if (const int header = richHeaderOf(block); header > 0) attributes["header"] = header;
  if (const std::string list = richListOf(block); !list.empty()) attributes["list"] = list;
  return attributes;
}

// True as soon as a block or fragment at the range differs from what restyling would give it, or a
// block holds an embedded object. Blocks are checked whole, even where the range covers only part
// of them.
bool hasUnkeptFormats(const QTextDocument& document, int position, int length, const RichTextLook& look) {
  const int end = position + std::max(length, 0);
  for (QTextBlock block = document.findBlock(position); block.isValid() && block.position() <= end;
       block = block.next()) {
    const int header = richHeaderOf(block);
    const std::string list = header > 0 ? std::string() : richListOf(block);
    if (block.blockFormat().headingLevel() != header) return true;
    const QTextBlockFormat wanted = richBlockFormat(look, header, list, richLastOfList(block));
    const QTextBlockFormat actual = block.blockFormat();
    // The indents and left margin are compared with 0 because richBlockFormat leaves them unset.
    if (actual.topMargin() != wanted.topMargin() || actual.bottomMargin() != wanted.bottomMargin() ||
        actual.lineHeight() != wanted.lineHeight() || actual.leftMargin() != 0 || actual.indent() != 0 ||
        actual.textIndent() != 0 || actual.alignment() != wanted.alignment()) {
      return true;
    }
    if (block.text().contains(kObjectReplacement)) return true;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Fragments that merely touch either end of the range are checked too.
      if (fragment.position() >= end + 1 || fragment.position() + fragment.length() < position) continue;
      if (fragment.charFormat() != richCharFormat(look, header, richInlineOf(fragment.charFormat()))) return true;
    }
  }
  return false;
}

void normalise(QTextDocument& document, int position, int length, const RichTextLook& look) {
  QTextCursor cursor(&document);
  // Joins the edit before it, so that one undo takes back both that edit and this cleaning.
  cursor.joinPreviousEditBlock();
  // Embedded objects (pasted images) are left out.
  const int end = std::min(position + std::max(length, 0), document.characterCount() - 1);
  // Runs backwards, since a removal shifts only the positions after it: with objects at 3 and 5,
  // taking out 5 first leaves the other at 3.
  for (int at = end - 1; at >= position; --at) {
    if (document.characterAt(at) != kObjectReplacement) continue;
    cursor.setPosition(at);
    cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  QTextBlock first = document.findBlock(position);
  if (first.previous().isValid()) first = first.previous();
  // Clamped anew, as the removals may have shortened the document and left `end` beyond it.
  QTextBlock last = document.findBlock(std::min(position + std::max(length, 0), document.characterCount() - 1));
  if (last.next().isValid()) last = last.next();
  richRestyleBlocks(document, first, last, look);
  cursor.endEditBlock();
}

// Applies a look to the whole document; the marks, links, headings and lists stay, while fonts,
// colours and spacing come from `look`.
void restyle(QTextDocument& document, const RichTextLook& look) {
  richRestyleBlocks(document, document.firstBlock(), document.lastBlock(), look);
}

}  // namespace platform
