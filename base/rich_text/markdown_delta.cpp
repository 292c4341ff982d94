#include "base/rich_text/markdown_delta.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/rich_text/book_link.h"
#include "base/rich_text/html_entities.h"
#include "base/utf8.h"

namespace base {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isMarkdownSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

std::string_view trimMarkdownSpace(std::string_view text) {
  while (!text.empty() && isMarkdownSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isMarkdownSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool isBlankText(std::string_view text) { return trimMarkdownSpace(text).empty(); }

// A cross link's target is put into a link address unescaped, so only targets that stay one address there
// form a link: no white space, parentheses, backquotes (a code span would take them), backslashes (escapes
// there are resolved) or control characters.
bool isCrossLinkTarget(std::string_view target) {
  if (target.empty()) return false;
  return std::none_of(target.begin(), target.end(), [](char c) {
    return isMarkdownSpace(c) || c == '(' || c == ')' || c == '`' || c == '\\' ||
           static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// A cross link's label goes into markdown so that it shows exactly as written, with no formatting inside.
std::string escapeCrossLinkLabel(std::string_view label) {
  std::string escaped;
  for (const char c : label) {
    if (c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']' || c == '&' || c == '<') {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// [[target|label]] and [[target]] become markdown links to "book:" followed by the target.
std::string replaceCrossLinks(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '[' || i + 1 >= text.size() || text[i + 1] != '[') {
      result += text[i++];
      continue;
    }
    const auto outsideTarget = [](char c) { return c == '[' || c == ']' || c == '|' || c == '\n'; };
    std::size_t j = i + 2;
    while (j < text.size() && !outsideTarget(text[j])) ++j;
    const std::string_view target = text.substr(i + 2, j - i - 2);
    std::optional<std::string_view> label;
    bool matched = !target.empty();
    if (matched && j < text.size() && text[j] == '|') {
      std::size_t k = j + 1;
      while (k < text.size() && text[k] != '[' && text[k] != ']' && text[k] != '\n') ++k;
      label = text.substr(j + 1, k - j - 1);
      j = k;
    }
    matched = matched && j + 1 < text.size() && text[j] == ']' && text[j + 1] == ']';
    const std::string_view trimmedTarget = trimMarkdownSpace(target);
    if (!matched || !isCrossLinkTarget(trimmedTarget)) {
      result += text[i++];
      continue;
    }
    std::string shown(label ? trimMarkdownSpace(*label) : std::string_view());
    if (shown.empty()) shown = BookLink(std::string(trimmedTarget)).label();
    result += '[';
    result += escapeCrossLinkLabel(shown);
    result += "](book:";
    result += trimmedTarget;
    result += ')';
    i = j + 2;
  }
  return result;
}

// ---- reading ----

enum class ReadingList { bullet, ordered };

struct MarkdownReading {
  Delta document;
  Delta line;  // inserts of the line being read
  bool lineHasText = false;
  std::vector<MD_BLOCKTYPE> blocks;
  std::vector<ReadingList> lists;
  std::vector<std::optional<ReadingList>> items;  // the list of each open item
  unsigned headingLevel = 0;
  int emphasis = 0;
  int strong = 0;
  int codeSpans = 0;
  int images = 0;
  std::vector<std::string> links;

  bool inside(MD_BLOCKTYPE type) const { return std::find(blocks.begin(), blocks.end(), type) != blocks.end(); }

  Json lineAttributes() const {
    Json attributes = Json::object();
    if (inside(MD_BLOCK_H) && headingLevel >= 1 && headingLevel <= 3) attributes["header"] = headingLevel;
    if (!items.empty() && items.back())
      attributes["list"] = *items.back() == ReadingList::bullet ? "bullet" : "ordered";
    if (inside(MD_BLOCK_QUOTE)) attributes["blockquote"] = true;
    if (inside(MD_BLOCK_CODE)) attributes["code-block"] = true;
    return attributes;
  }

  Json inlineAttributes() const {
    Json attributes = Json::object();
    if (strong > 0) attributes["bold"] = true;
    if (emphasis > 0) attributes["italic"] = true;
    if (!links.empty()) attributes["link"] = links.back();
    if (codeSpans > 0) attributes["code"] = true;
    return attributes;
  }

  void addText(std::string_view text) {
    if (text.empty() || images > 0) return;
    if (text.find('\0') != std::string_view::npos) {
      // CommonMark reads NUL as U+FFFD wherever it stands.
      std::string replaced;
      for (const char c : text) {
        if (c == '\0')
          replaced += kReplacementCharacter;
        else
          replaced += c;
      }
      addText(replaced);
      return;
    }
    line.insert(text, inlineAttributes());
    if (!isBlankText(text)) lineHasText = true;
  }

  // Ends the line being read. Spaces at its ends go, and a line without text is left out (its embeds move
  // on to the next line, where the kept formats drop them anyway).
  void endLine() {
    if (!lineHasText) return;
    std::vector<DeltaInsert> inserts = line.inserts();
    // Spaces at both ends go, across inserts that hold nothing else.
    for (std::size_t i = 0; i < inserts.size(); ++i) {
      if (!inserts[i].isText()) continue;
      std::string_view text = inserts[i].text();
      while (!text.empty() && isMarkdownSpace(text.front())) text.remove_prefix(1);
      const bool done = !text.empty();
      inserts[i] = DeltaInsert::text(std::string(text), inserts[i].attributes());
      if (done) break;
    }
    for (std::size_t i = inserts.size(); i-- > 0;) {
      if (!inserts[i].isText()) continue;
      std::string_view text = inserts[i].text();
      while (!text.empty() && isMarkdownSpace(text.back())) text.remove_suffix(1);
      const bool done = !text.empty();
      inserts[i] = DeltaInsert::text(std::string(text), inserts[i].attributes());
      if (done) break;
    }
    Delta trimmed;
    for (const auto& insert : inserts) {
      if (insert.isText())
        trimmed.insert(insert.text(), insert.attributes());
      else
        trimmed.insertEmbed(insert.embed(), insert.attributes());
    }
    for (const auto& insert : trimmed.inserts()) {
      if (insert.isText())
        document.insert(insert.text(), insert.attributes());
      else
        document.insertEmbed(insert.embed(), insert.attributes());
    }
    document.insert("\n", lineAttributes());
    line = Delta();
    lineHasText = false;
  }

  // Raw text of code and HTML blocks: each of its lines is a line of the document.
  void addBlockText(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = text.find('\n', start);
      addText(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      endLine();
      start = end + 1;
    }
  }

  // Inline text never holds a line break: a break inside a tag, a code span or a character reference is a
  // space.
  void addInlineText(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos) {
      addText(text);
      return;
    }
    std::string flat(text);
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    addText(flat);
  }

  void softBreak() {
    // A soft break and the spaces around it are one space.
    std::vector<DeltaInsert> inserts = line.inserts();
    Delta rebuilt;
    if (!inserts.empty() && inserts.back().isText()) {
      std::string last = inserts.back().text();
      while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.pop_back();
      inserts.back() = DeltaInsert::text(last, inserts.back().attributes());
      for (const auto& insert : inserts) {
        if (insert.isText())
          rebuilt.insert(insert.text(), insert.attributes());
        else
          rebuilt.insertEmbed(insert.embed(), insert.attributes());
      }
      line = rebuilt;
    }
    addText(" ");
  }
};

std::string readAttributeText(const MD_ATTRIBUTE& attribute) {
  std::string text;
  if (attribute.text == nullptr) return text;
  if (attribute.substr_offsets == nullptr || attribute.substr_types == nullptr) {
    return std::string(attribute.text, attribute.size);
  }
  for (std::size_t i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET begin = attribute.substr_offsets[i];
    const MD_OFFSET end = attribute.substr_offsets[i + 1];
    const std::string_view piece(attribute.text + begin, end - begin);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_NULLCHAR:
        text += kReplacementCharacter;
        break;
      case MD_TEXT_ENTITY:
        text += resolveCharacterReference(piece).value_or(std::string(piece));
        break;
      default:
        text += piece;
    }
  }
  return text;
}

int enterMarkdownBlock(MD_BLOCKTYPE type, void* detail, void* userdata) {
  auto& reading = *static_cast<MarkdownReading*>(userdata);
  // Text of an item before a nested block is a line of its own.
  reading.endLine();
  reading.blocks.push_back(type);
  switch (type) {
    case MD_BLOCK_UL:
      reading.lists.push_back(ReadingList::bullet);
      break;
    case MD_BLOCK_OL:
      reading.lists.push_back(ReadingList::ordered);
      break;
    case MD_BLOCK_LI:
      reading.items.push_back(reading.lists.empty() ? std::nullopt : std::optional(reading.lists.back()));
      break;
    case MD_BLOCK_H:
      reading.headingLevel = static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level;
      break;
    case MD_BLOCK_HR:
      reading.line.insertEmbed(Json{{"divider", true}});
      break;
    default:
      break;
  }
  return 0;
}

int leaveMarkdownBlock(MD_BLOCKTYPE type, void*, void* userdata) {
  auto& reading = *static_cast<MarkdownReading*>(userdata);
  reading.endLine();
  if (!reading.blocks.empty()) reading.blocks.pop_back();
  switch (type) {
    case MD_BLOCK_UL:
    case MD_BLOCK_OL:
      if (!reading.lists.empty()) reading.lists.pop_back();
      break;
    case MD_BLOCK_LI:
      if (!reading.items.empty()) reading.items.pop_back();
      break;
    case MD_BLOCK_H:
      reading.headingLevel = 0;
      break;
    default:
      break;
  }
  return 0;
}

int enterMarkdownSpan(MD_SPANTYPE type, void* detail, void* userdata) {
  auto& reading = *static_cast<MarkdownReading*>(userdata);
  switch (type) {
    case MD_SPAN_EM:
      ++reading.emphasis;
      break;
    case MD_SPAN_STRONG:
      ++reading.strong;
      break;
    case MD_SPAN_A:
      reading.links.push_back(readAttributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href));
      break;
    case MD_SPAN_CODE:
      ++reading.codeSpans;
      break;
    case MD_SPAN_IMG:
      if (reading.images == 0) {
        reading.line.insertEmbed(
            Json{{"image", readAttributeText(static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src)}});
      }
      ++reading.images;
      break;
    default:
      break;
  }
  return 0;
}

int leaveMarkdownSpan(MD_SPANTYPE type, void*, void* userdata) {
  auto& reading = *static_cast<MarkdownReading*>(userdata);
  switch (type) {
    case MD_SPAN_EM:
      reading.emphasis = std::max(0, reading.emphasis - 1);
      break;
    case MD_SPAN_STRONG:
      reading.strong = std::max(0, reading.strong - 1);
      break;
    case MD_SPAN_A:
      if (!reading.links.empty()) reading.links.pop_back();
      break;
    case MD_SPAN_CODE:
      reading.codeSpans = std::max(0, reading.codeSpans - 1);
      break;
    case MD_SPAN_IMG:
      reading.images = std::max(0, reading.images - 1);
      break;
    default:
      break;
  }
  return 0;
}

int readMarkdownText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata) {
  auto& reading = *static_cast<MarkdownReading*>(userdata);
  const std::string_view piece(text, size);
  const bool rawBlock =
      !reading.blocks.empty() && (reading.blocks.back() == MD_BLOCK_CODE || reading.blocks.back() == MD_BLOCK_HTML);
  switch (type) {
    case MD_TEXT_NULLCHAR:
      reading.addText(kReplacementCharacter);
      break;
    case MD_TEXT_BR:
      reading.endLine();
      break;
    case MD_TEXT_SOFTBR:
      reading.softBreak();
      break;
    case MD_TEXT_ENTITY:
      reading.addInlineText(resolveCharacterReference(piece).value_or(std::string(piece)));
      break;
    default:
      if (rawBlock)
        reading.addBlockText(piece);
      else
        reading.addInlineText(piece);
  }
  return 0;
}

// ---- kept formats ----

Json keptAttributes(const Json& attributes) {
  Json kept = Json::object();
  if (!attributes.is_object()) return kept;
  if (const auto bold = attributes.find("bold"); bold != attributes.end() && *bold == true) kept["bold"] = true;
  if (const auto italic = attributes.find("italic"); italic != attributes.end() && *italic == true) {
    kept["italic"] = true;
  }
  if (const auto link = attributes.find("link");
      link != attributes.end() && link->is_string() && !link->get_ref<const std::string&>().empty()) {
    kept["link"] = *link;
  }
  if (const auto header = attributes.find("header"); header != attributes.end() && header->is_number_integer()) {
    std::int64_t level = 1;
    if (header->is_number_unsigned()) {
      level = header->get<std::uint64_t>() >= 3 ? 3 : static_cast<std::int64_t>(header->get<std::uint64_t>());
    } else {
      level = header->get<std::int64_t>();
    }
    kept["header"] = std::clamp<std::int64_t>(level, 1, 3);
  }
  if (const auto list = attributes.find("list");
      list != attributes.end() && (*list == "bullet" || *list == "ordered")) {
    kept["list"] = *list;
  }
  return kept;
}

// ---- writing ----

enum class WrittenMark { bold, italic, link };

struct WrittenNode {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::string link;  // empty for none

  bool has(WrittenMark mark) const {
    switch (mark) {
      case WrittenMark::bold:
        return bold;
      case WrittenMark::italic:
        return italic;
      case WrittenMark::link:
        return !link.empty();
    }
    return false;
  }
};

struct WrittenLine {
  std::vector<WrittenNode> nodes;
  int header = 0;
  std::string list;  // "bullet", "ordered" or empty
};

std::vector<WrittenLine> splitWrittenLines(const Delta& document) {
  std::vector<WrittenLine> lines(1);
  for (const auto& insert : document.inserts()) {
    if (!insert.isText()) continue;
    const Json& attributes = insert.attributes();
    WrittenNode style;
    style.bold = insert.attribute("bold") == true;
    style.italic = insert.attribute("italic") == true;
    if (insert.attribute("link").is_string()) style.link = insert.attribute("link").get<std::string>();
    std::string_view text = insert.text();
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view piece = text.substr(0, end);
      if (!piece.empty()) {
        auto& nodes = lines.back().nodes;
        if (!nodes.empty() && nodes.back().bold == style.bold && nodes.back().italic == style.italic &&
            nodes.back().link == style.link) {
          nodes.back().text += piece;
        } else {
          WrittenNode node = style;
          node.text = std::string(piece);
          nodes.push_back(std::move(node));
        }
      }
      if (end == std::string_view::npos) break;
      auto& line = lines.back();
      if (attributes.is_object()) {
        if (const auto header = attributes.find("header"); header != attributes.end()) line.header = header->get<int>();
        if (const auto list = attributes.find("list"); list != attributes.end()) line.list = list->get<std::string>();
      }
      // A heading is never a list item.
      if (line.header > 0) line.list.clear();
      lines.emplace_back();
      text.remove_prefix(end + 1);
    }
  }
  // What follows the last line break is a line without block attributes; a document that ends with one has
  // nothing there.
  if (lines.back().nodes.empty()) lines.pop_back();
  return lines;
}

bool isWordCharacter(char c) { return !isMarkdownSpace(c) && !isAsciiPunctuation(c); }

// Whether "&" at `index` begins a character reference the reader would resolve.
bool beginsCharacterReference(std::string_view text, std::size_t index) {
  const std::size_t end = text.find(';', index);
  if (end == std::string_view::npos || end - index > 40) return false;
  return resolveCharacterReference(text.substr(index, end - index + 1)).has_value();
}

// Escapes text so that it reads back as itself: the characters of marks, a reference, every "<" (tags and
// autolinks; the reader takes even "< a:b>" for an autolink), and at the start of a line a block marker.
std::string escapeWrittenText(std::string_view text, bool lineStart, bool heading, std::optional<char> after,
                              int breakDashes) {
  std::string escaped;
  escaped.reserve(text.size() + 8);
  std::size_t start = 0;
  if (lineStart) {
    std::size_t i = 0;
    while (i < text.size() && isMarkdownSpace(text[i])) ++i;
    escaped.append(text.substr(0, i));
    start = i;
    // `after` is what follows the text on its line, if anything.
    const auto followedBySpaceOrEnd = [&](std::size_t at) {
      return at >= text.size() ? !after || isMarkdownSpace(*after) : isMarkdownSpace(text[at]);
    };
    if (i < text.size()) {
      const char c = text[i];
      std::size_t digits = i;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
      const std::string_view rest = text.substr(i);
      // `breakDashes` is 2 after a bullet's "- ", which counts towards a thematic break.
      const bool thematicBreak = c == '-' && std::count(rest.begin(), rest.end(), '-') >= breakDashes &&
                                 rest.find_first_not_of("- \t") == std::string_view::npos;
      // ">" opens a quote even without a space after it.
      std::size_t hashes = i;
      while (hashes < text.size() && text[hashes] == '#') ++hashes;
      // "##" to "######" open headings as "#" does.
      const bool headingMarker = c == '#' && !heading && hashes - i <= 6 && followedBySpaceOrEnd(hashes);
      if (c == '>' || headingMarker || ((c == '+' || c == '-') && (followedBySpaceOrEnd(i + 1) || thematicBreak))) {
        escaped += '\\';
      } else if (c == '~' && rest.starts_with("~~~")) {
        escaped += '\\';
      } else if (digits > i && digits < text.size() && (text[digits] == '.' || text[digits] == ')') &&
                 followedBySpaceOrEnd(digits + 1)) {
        escaped.append(text.substr(i, digits - i));
        escaped += '\\';
        start = digits;
      }
    }
  }
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    // A heading drops a closing run of "#", so a heading's "#" are all escaped.
    if (c == '\\' || c == '`' || c == '*' || c == '_' || c == '[' || c == ']' || (heading && c == '#')) {
      escaped += '\\';
    } else if (c == '&' && beginsCharacterReference(text, i)) {
      escaped += '\\';
    } else if (c == '<') {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// A link address as a CommonMark destination: as it stands when that reads back the same, else in angle
// brackets with its specials escaped.
std::string writeLinkAddress(std::string_view address) {
  const bool plain = std::none_of(address.begin(), address.end(), [](char c) {
    return isMarkdownSpace(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '(' || c == ')' ||
           c == '<' || c == '>' || c == '\\' || c == '&';
  });
  if (plain) return std::string(address);
  std::string written = "<";
  for (const char c : address) {
    if (c == '\n')
      written += "%0A";
    else if (c == '\r')
      written += "%0D";
    else {
      if (c == '<' || c == '>' || c == '\\' || c == '&') written += '\\';
      written += c;
    }
  }
  written += '>';
  return written;
}

// The label of a written book link: its marks dropped (a cross link shows no formatting), escapes resolved,
// and the brackets and bars a cross link cannot hold removed.
std::string crossLinkLabel(std::string_view written) {
  std::string label;
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    if (c == '\\' && i + 1 < written.size()) {
      label += written[++i];
    } else if (c != '*' && c != '_') {
      label += c;
    }
  }
  std::erase_if(label, [](char c) { return c == '[' || c == ']' || c == '|'; });
  return label;
}

class LineWriter {
 public:
  LineWriter(std::string& out, bool heading, bool bullet) : _out(out), _heading(heading), _bullet(bullet) {}

  void write(const std::vector<WrittenNode>& nodes) {
    bool lineStart = true;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
      const WrittenNode& node = nodes[index];
      const std::string_view text = node.text;
      const std::size_t coreStart = std::min(text.size(), text.find_first_not_of(" \t"));
      if (coreStart == text.size()) {
        _pendingSpace += text;  // white space carries no mark of its own
        continue;
      }
      const std::size_t coreEnd = text.find_last_not_of(" \t") + 1;
      // Close what this node does not carry, and everything opened inside it, so marks always nest.
      std::size_t keep = 0;
      while (keep < _open.size() && carries(node, _open[keep])) ++keep;
      closeDownTo(keep);
      _out += _pendingSpace;
      _out += text.substr(0, coreStart);
      _pendingSpace.clear();
      for (const WrittenMark mark : markOrder(nodes, node)) {
        if (!node.has(mark) || isOpen(mark)) continue;
        open(mark, node, nodes, index);
      }
      std::optional<char> after;
      if (coreEnd < text.size())
        after = text[coreEnd];
      else if (index + 1 < nodes.size() && !nodes[index + 1].text.empty())
        after = nodes[index + 1].text.front();
      _out +=
          escapeWrittenText(text.substr(coreStart, coreEnd - coreStart), lineStart, _heading, after, _bullet ? 2 : 3);
      lineStart = false;
      _pendingSpace = std::string(text.substr(coreEnd));
    }
    // Spaces at the end of a line do not read back.
    closeDownTo(0);
    _pendingSpace.clear();
  }

 private:
  struct OpenMark {
    WrittenMark mark;
    std::string link;
    std::size_t start = 0;  // where a link's "[" was written
    char italicMark = '_';
  };

  // The node's marks, the one carried by the most nodes of the line first (outermost; for a link, the nodes
  // of the same address). A link comes last among equals, so bold over exactly a link is written outside it.
  static std::vector<WrittenMark> markOrder(const std::vector<WrittenNode>& nodes, const WrittenNode& node) {
    std::vector<std::pair<WrittenMark, std::size_t>> counts{
        {WrittenMark::bold, 0}, {WrittenMark::italic, 0}, {WrittenMark::link, 0}};
    for (const auto& other : nodes) {
      if (other.bold) ++counts[0].second;
      if (other.italic) ++counts[1].second;
      if (!node.link.empty() && other.link == node.link) ++counts[2].second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<WrittenMark> order;
    for (const auto& [mark, count] : counts) order.push_back(mark);
    return order;
  }

  static bool carries(const WrittenNode& node, const OpenMark& open) {
    if (open.mark == WrittenMark::link) return node.link == open.link;
    return node.has(open.mark);
  }

  bool isOpen(WrittenMark mark) const {
    return std::any_of(_open.begin(), _open.end(), [&](const OpenMark& open) { return open.mark == mark; });
  }

  // "_" does not open or close inside a word, so italic next to a word character is written with "*".
  static char italicMarkFor(const std::string& before, const std::vector<WrittenNode>& nodes, std::size_t index) {
    if (!before.empty() && isWordCharacter(before.back())) return '*';
    // The run goes on over nodes of white space, which close no mark.
    std::size_t last = index;
    for (std::size_t next = index + 1; next < nodes.size(); ++next) {
      if (nodes[next].italic)
        last = next;
      else if (!isBlankText(nodes[next].text))
        break;
    }
    const std::string& lastText = nodes[last].text;
    if (last + 1 < nodes.size() && !lastText.empty() && !isMarkdownSpace(lastText.back()) &&
        !nodes[last + 1].text.empty() && isWordCharacter(nodes[last + 1].text.front())) {
      return '*';
    }
    return '_';
  }

  void open(WrittenMark mark, const WrittenNode& node, const std::vector<WrittenNode>& nodes, std::size_t index) {
    OpenMark entry{mark, {}, 0, '_'};
    switch (mark) {
      case WrittenMark::bold:
        _out += "**";
        break;
      case WrittenMark::italic:
        entry.italicMark = italicMarkFor(_out, nodes, index);
        _out += entry.italicMark;
        break;
      case WrittenMark::link:
        // "!" before a link would make it an image.
        if (!_out.empty() && _out.back() == '!') _out.insert(_out.size() - 1, "\\");
        entry.link = node.link;
        entry.start = _out.size();
        _out += '[';
        break;
    }
    _open.push_back(std::move(entry));
  }

  void closeDownTo(std::size_t keep) {
    while (_open.size() > keep) {
      const OpenMark entry = std::move(_open.back());
      _open.pop_back();
      switch (entry.mark) {
        case WrittenMark::bold:
          _out += "**";
          break;
        case WrittenMark::italic:
          _out += entry.italicMark;
          break;
        case WrittenMark::link:
          closeLink(entry);
          break;
      }
    }
  }

  void closeLink(const OpenMark& entry) {
    const auto book = BookLink::parse(entry.link);
    if (!book || !isCrossLinkTarget(book->target())) {
      _out += "](";
      _out += writeLinkAddress(entry.link);
      _out += ')';
      return;
    }
    // A book link is stored as a cross link; spaces at the ends of its label stay outside it.
    const std::string label = crossLinkLabel(std::string_view(_out).substr(entry.start + 1));
    const std::size_t first = label.find_first_not_of(" \t");
    std::string before, shown, after;
    if (first != std::string::npos) {
      const std::size_t last = label.find_last_not_of(" \t");
      before = label.substr(0, first);
      shown = label.substr(first, last - first + 1);
      after = label.substr(last + 1);
    } else {
      before = label;
    }
    _out.resize(entry.start);
    _out += before;
    _out += "[[";
    _out += book->target();
    if (!shown.empty() && shown != book->label()) {
      _out += '|';
      _out += shown;
    }
    _out += "]]";
    _out += after;
  }

  std::string& _out;
  bool _heading = false;
  bool _bullet = false;
  std::vector<OpenMark> _open;
  std::string _pendingSpace;
};

}  // namespace

Delta MarkdownDelta::keepOnly(const Delta& document) {
  Delta kept;
  for (const auto& insert : document.inserts()) {
    if (!insert.isText()) continue;
    kept.insert(insert.text(), keptAttributes(insert.attributes()));
  }
  return kept;
}

Delta MarkdownDelta::toDelta(std::string_view markdown) {
  Delta document;
  if (isBlankText(markdown)) return document.insert("\n");
  const std::string text = replaceCrossLinks(markdown);

  MarkdownReading reading;
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_DIALECT_COMMONMARK;
  parser.enter_block = enterMarkdownBlock;
  parser.leave_block = leaveMarkdownBlock;
  parser.enter_span = enterMarkdownSpan;
  parser.leave_span = leaveMarkdownSpan;
  parser.text = readMarkdownText;
  const auto size = static_cast<MD_SIZE>(std::min<std::size_t>(text.size(), UINT_MAX));
  md_parse(text.data(), size, &parser, &reading);
  reading.endLine();

  Delta kept = keepOnly(reading.document);
  if (kept.empty() || kept.inserts().back().text().back() != '\n') kept.insert("\n");
  return kept;
}

namespace {

std::string writeLineText(const std::vector<WrittenNode>& nodes, bool heading, bool bullet) {
  std::string written;
  LineWriter(written, heading, bullet).write(nodes);
  return written;
}

std::string linePrefixFor(const WrittenLine& line, int number) {
  if (line.header > 0) return std::string(static_cast<std::size_t>(line.header), '#') + ' ';
  if (line.list == "bullet") return "- ";
  if (line.list == "ordered") return std::to_string(number) + ". ";
  return {};
}

// Whether a written line reads back as a line of the same kind that is written the same again.
bool readsBackTheSame(const WrittenLine& line, const std::string& written) {
  const std::string prefix = linePrefixFor(line, 1);
  const std::vector<WrittenLine> again = splitWrittenLines(MarkdownDelta::toDelta(prefix + written));
  if (again.empty()) return trimMarkdownSpace(written).empty();
  return again.size() == 1 && (again[0].header > 0) == (line.header > 0) && again[0].list == line.list &&
         writeLineText(again[0].nodes, line.header > 0, line.list == "bullet") == written;
}

// The line's text in the stored form. Marks that CommonMark would pair differently (runs of "*" that meet
// inside words, say) would change the text on the next reading, so such a line is written without its bold and
// italic, and if even that does not read back, without its links: its text always survives.
std::string writeStableLineText(const WrittenLine& line) {
  const bool heading = line.header > 0;
  const bool bullet = line.list == "bullet";
  std::string written = writeLineText(line.nodes, heading, bullet);
  if (readsBackTheSame(line, written)) return written;
  WrittenLine plainer = line;
  for (auto& node : plainer.nodes) node.bold = node.italic = false;
  written = writeLineText(plainer.nodes, heading, bullet);
  if (readsBackTheSame(plainer, written)) return written;
  for (auto& node : plainer.nodes) node.link.clear();
  return writeLineText(plainer.nodes, heading, bullet);
}

}  // namespace

std::string MarkdownDelta::toMarkdown(const Delta& document) {
  const std::vector<WrittenLine> lines = splitWrittenLines(keepOnly(document));
  std::string out;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const WrittenLine& line = lines[index];
    int number = 0;
    if (line.list == "ordered") {
      number = 1;
      for (std::size_t before = index; before-- > 0 && !lines[before].list.empty();) {
        if (lines[before].list == "ordered") ++number;
      }
      // An ordered list that does not start at 1 cannot follow a bulleted item directly: it would continue
      // that item's text.
      if (number > 1 && index > 0 && lines[index - 1].list == "bullet") out += '\n';
    }
    out += linePrefixFor(line, number);
    out += writeStableLineText(line);
    out += '\n';
    if (line.header > 0) continue;
    if (line.list.empty() || index + 1 == lines.size() || lines[index + 1].list.empty()) out += '\n';
  }
  while (!out.empty() && isMarkdownSpace(out.back())) out.pop_back();
  return out;
}

}  // namespace base
