#include "base/rich_text/markdown_delta.h"

#include <md4c.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "base/ascii_space.h"
#include "base/rich_text/book_link.h"
#include "base/rich_text/html_entities.h"
#include "base/utf8.h"

namespace base {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

bool isAsciiPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

// A cross link's target is put into a link address unescaped, so only targets that stay one address there
// form a link: no white space, parentheses, backquotes (a code span would take them), backslashes (escapes
// there are resolved) or control characters.
bool isCrossLinkTarget(std::string_view target) {
  if (target.empty()) return false;
  return std::none_of(target.begin(), target.end(), [](char c) {
    return base::isAsciiSpace(c) || c == '(' || c == ')' || c == '`' || c == '\\' ||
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
    const std::string_view trimmedTarget = base::trimAsciiSpace(target);
    if (!matched || !isCrossLinkTarget(trimmedTarget)) {
      result += text[i++];
      continue;
    }
    std::string shown(label ? base::trimAsciiSpace(*label) : std::string_view());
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

// A run of the line being read with the same inline state. Code spans take part only in where runs meet (a soft
// break trims the run before it, not the code before that); their format is not kept.
struct ReadRun {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  std::optional<std::string> link;
  bool afterEmbed = false;  // an image or a divider stood between this run and the one before

  bool hasStyleOf(const ReadRun& other) const {
    return bold == other.bold && italic == other.italic && code == other.code && link == other.link;
  }

  // Only the kept formats: the reader never makes the others, so the document needs no pass to drop them.
  Json attributes() const {
    if (!bold && !italic && (!link || link->empty())) return nullptr;
    Json attributes = Json::object();
    if (bold) attributes["bold"] = true;
    if (italic) attributes["italic"] = true;
    if (link && !link->empty()) attributes["link"] = *link;
    return attributes;
  }
};

struct MarkdownReading {
  Delta document;
  // Runs of the line being read. An image or a divider, which is not kept, still parts the runs on its two
  // sides: `parted` says one came after the last run.
  std::vector<ReadRun> line;
  bool parted = false;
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
    const bool heading = inside(MD_BLOCK_H) && headingLevel >= 1 && headingLevel <= 3;
    const bool item = !items.empty() && items.back();
    if (!heading && !item) return nullptr;
    Json attributes = Json::object();
    if (heading) attributes["header"] = static_cast<std::int64_t>(headingLevel);
    if (item) attributes["list"] = *items.back() == ReadingList::bullet ? "bullet" : "ordered";
    return attributes;
  }

  void addEmbed() { parted = true; }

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
    ReadRun run;
    run.bold = strong > 0;
    run.italic = emphasis > 0;
    run.code = codeSpans > 0;
    if (!links.empty()) run.link = links.back();
    if (!line.empty() && !parted && line.back().hasStyleOf(run)) {
      line.back().text += text;
    } else {
      run.text = std::string(text);
      run.afterEmbed = parted;
      line.push_back(std::move(run));
    }
    parted = false;
    if (!base::isAsciiBlank(text)) lineHasText = true;
  }

  // Ends the line being read. Spaces at its ends go, and a line without text is left out (its runs of white
  // space move on to the next line, whose start drops them).
  void endLine() {
    if (!lineHasText) return;
    // Spaces at both ends go, across runs that hold nothing else.
    for (auto& run : line) {
      const std::size_t first = std::min(run.text.size(), run.text.find_first_not_of(" \t\n\r\f\v"));
      run.text.erase(0, first);
      if (!run.text.empty()) break;
    }
    for (auto run = line.rbegin(); run != line.rend(); ++run) {
      const std::size_t last = run->text.find_last_not_of(" \t\n\r\f\v");
      run->text.erase(last == std::string::npos ? 0 : last + 1);
      if (!run->text.empty()) break;
    }
    for (const auto& run : line) document.insert(run.text, run.attributes());
    document.insert("\n", lineAttributes());
    line.clear();
    parted = false;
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
    if (!line.empty() && !parted) {
      std::string& last = line.back().text;
      while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.pop_back();
      if (last.empty()) {
        parted = line.back().afterEmbed;
        line.pop_back();
      }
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
      reading.addEmbed();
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
      if (reading.images == 0) reading.addEmbed();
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

// The kept line formats: "header" as an integer clamped to 1..3 (0 for none), "list" "bullet" or "ordered"
// (empty for none).
int keptHeader(const Json& attributes) {
  if (!attributes.is_object()) return 0;
  const auto header = attributes.find("header");
  if (header == attributes.end() || !header->is_number_integer()) return 0;
  if (header->is_number_unsigned()) return header->get<std::uint64_t>() >= 3 ? 3 : std::max(1, header->get<int>());
  return static_cast<int>(std::clamp<std::int64_t>(header->get<std::int64_t>(), 1, 3));
}

std::string_view keptList(const Json& attributes) {
  if (!attributes.is_object()) return {};
  const auto list = attributes.find("list");
  if (list == attributes.end() || !list->is_string()) return {};
  const std::string& value = list->get_ref<const std::string&>();
  return value == "bullet" || value == "ordered" ? std::string_view(value) : std::string_view();
}

bool keptBold(const DeltaInsert& insert) { return insert.attribute("bold") == true; }
bool keptItalic(const DeltaInsert& insert) { return insert.attribute("italic") == true; }

// Empty for none.
std::string_view keptLink(const DeltaInsert& insert) {
  const Json& link = insert.attribute("link");
  return link.is_string() ? std::string_view(link.get_ref<const std::string&>()) : std::string_view();
}

Json keptAttributes(const DeltaInsert& insert) {
  Json kept = Json::object();
  if (keptBold(insert)) kept["bold"] = true;
  if (keptItalic(insert)) kept["italic"] = true;
  if (const std::string_view link = keptLink(insert); !link.empty()) kept["link"] = link;
  if (const int header = keptHeader(insert.attributes()); header > 0) kept["header"] = header;
  if (const std::string_view list = keptList(insert.attributes()); !list.empty()) kept["list"] = list;
  return kept;
}

// ---- writing ----

enum class WrittenMark { bold, italic, link };

struct WrittenNode {
  std::string text;
  bool bold = false;
  bool italic = false;
  std::string link;  // empty for none

  friend bool operator==(const WrittenNode&, const WrittenNode&) = default;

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

// The document's lines with only the kept formats.
std::vector<WrittenLine> splitWrittenLines(const Delta& document) {
  std::vector<WrittenLine> lines(1);
  for (const auto& insert : document.inserts()) {
    if (!insert.isText()) continue;
    WrittenNode style;
    style.bold = keptBold(insert);
    style.italic = keptItalic(insert);
    style.link = keptLink(insert);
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
      line.header = keptHeader(insert.attributes());
      // A heading is never a list item.
      if (line.header == 0) line.list = keptList(insert.attributes());
      lines.emplace_back();
      text.remove_prefix(end + 1);
    }
  }
  // What follows the last line break is a line without block attributes; a document that ends with one has
  // nothing there.
  if (lines.back().nodes.empty()) lines.pop_back();
  return lines;
}

bool isWordCharacter(char c) { return !base::isAsciiSpace(c) && !isAsciiPunctuation(c); }

// Whether "&" at `index` begins a character reference the reader would resolve.
bool beginsCharacterReference(std::string_view text, std::size_t index) {
  // The longest reference is 33 characters; looking no further keeps a text of many "&" linear.
  const std::size_t end = text.substr(0, std::min(text.size(), index + 41)).find(';', index);
  if (end == std::string_view::npos) return false;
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
    while (i < text.size() && base::isAsciiSpace(text[i])) ++i;
    escaped.append(text.substr(0, i));
    start = i;
    // `after` is what follows the text on its line, if anything.
    const auto followedBySpaceOrEnd = [&](std::size_t at) {
      return at >= text.size() ? !after || base::isAsciiSpace(*after) : base::isAsciiSpace(text[at]);
    };
    if (i < text.size()) {
      const char c = text[i];
      std::size_t digits = i;
      while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
      const std::string_view rest = text.substr(i);
      // `breakDashes` is 2 after a bullet's "- ", which counts towards a thematic break.
      const bool thematicBreak = c == '-' && std::count(rest.begin(), rest.end(), '-') >= breakDashes &&
                                 rest.find_first_not_of("- \t\n\r\f\v") == std::string_view::npos;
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
    return base::isAsciiSpace(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '(' || c == ')' ||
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
    for (const auto& node : nodes) {
      if (node.bold) ++_boldNodes;
      if (node.italic) ++_italicNodes;
      if (!node.link.empty()) ++_linkNodes[node.link];
    }
    bool lineStart = true;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
      const WrittenNode& node = nodes[index];
      const std::string_view text = node.text;
      const std::size_t coreStart = std::min(text.size(), text.find_first_not_of(" \t"));
      // Close what this node does not carry, and everything opened inside it, so marks always nest.
      std::size_t keep = 0;
      while (keep < _open.size() && carries(node, _open[keep])) ++keep;
      closeDownTo(keep);
      if (coreStart == text.size()) {
        // No mark opens around white space alone; a mark it shares with both neighbours stays open over it.
        _pendingSpace += text;
        continue;
      }
      const std::size_t coreEnd = text.find_last_not_of(" \t") + 1;
      // Spaces at the start of a line do not read back either, and from four on (or a tab) they would make
      // the line code, which shows its escapes and marks as typed.
      if (!lineStart) {
        _out += _pendingSpace;
        _out += text.substr(0, coreStart);
      }
      _pendingSpace.clear();
      for (const WrittenMark mark : markOrder(node)) {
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
  std::vector<WrittenMark> markOrder(const WrittenNode& node) const {
    std::pair<WrittenMark, std::size_t> counts[] = {
        {WrittenMark::bold, _boldNodes}, {WrittenMark::italic, _italicNodes}, {WrittenMark::link, 0}};
    if (const auto found = _linkNodes.find(node.link); found != _linkNodes.end()) counts[2].second = found->second;
    std::stable_sort(std::begin(counts), std::end(counts),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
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
    std::size_t last = index;
    while (last + 1 < nodes.size() && nodes[last + 1].italic) ++last;
    const std::string& lastText = nodes[last].text;
    if (last + 1 < nodes.size() && !lastText.empty() && !base::isAsciiSpace(lastText.back()) &&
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
  std::size_t _boldNodes = 0;
  std::size_t _italicNodes = 0;
  std::unordered_map<std::string, std::size_t> _linkNodes;
};

}  // namespace

Delta MarkdownDelta::keepOnly(const Delta& document) {
  Delta kept;
  for (const auto& insert : document.inserts()) {
    if (!insert.isText()) continue;
    kept.insert(insert.text(), keptAttributes(insert));
  }
  return kept;
}

Delta MarkdownDelta::toDelta(std::string_view markdown) {
  Delta document;
  if (base::isAsciiBlank(markdown)) return document.insert("\n");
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

  Delta& read = reading.document;
  if (read.empty() || read.inserts().back().text().back() != '\n') read.insert("\n");
  return std::move(read);
}

namespace {

bool haveSameMarks(const WrittenNode& a, const WrittenNode& b) {
  return a.bold == b.bold && a.italic == b.italic && a.link == b.link;
}

bool isWrittenSpace(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// The nodes as they are written and read back: white space alone keeps only the marks of both its neighbours
// (no mark opens or closes around it), and neighbours with the same marks are one node, so that escaping sees
// all the text that stands together.
std::vector<WrittenNode> writtenNodes(const std::vector<WrittenNode>& nodes) {
  std::vector<WrittenNode> merged;
  merged.reserve(nodes.size());
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    WrittenNode node = nodes[index];
    if (isWrittenSpace(node.text)) {
      const WrittenNode* before = index > 0 ? &nodes[index - 1] : nullptr;
      const WrittenNode* after = index + 1 < nodes.size() ? &nodes[index + 1] : nullptr;
      node.bold = node.bold && before && before->bold && after && after->bold;
      node.italic = node.italic && before && before->italic && after && after->italic;
      if (!before || !after || before->link != node.link || after->link != node.link) node.link.clear();
    }
    if (!merged.empty() && haveSameMarks(merged.back(), node))
      merged.back().text += node.text;
    else
      merged.push_back(std::move(node));
  }
  return merged;
}

std::string writeLineText(const std::vector<WrittenNode>& nodes, bool heading, bool bullet) {
  std::string written;
  LineWriter(written, heading, bullet).write(writtenNodes(nodes));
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
  if (again.empty()) return base::isAsciiBlank(written);
  if (again.size() != 1 || (again[0].header > 0) != (line.header > 0) || again[0].list != line.list) return false;
  // Nodes that are written the same need no second writing.
  return writtenNodes(again[0].nodes) == writtenNodes(line.nodes) ||
         writeLineText(again[0].nodes, line.header > 0, line.list == "bullet") == written;
}

// The line's text in the stored form. Marks that CommonMark would pair differently (runs of "*" that meet
// inside words, say) would change the text on the next reading, so such a line is written without its bold and
// italic, and if even that does not read back, without its links: its text always survives.
// A line without marks is written plain whatever a reading would say, so only lines with marks are read back.
std::string writeStableLineText(const WrittenLine& line) {
  const bool heading = line.header > 0;
  const bool bullet = line.list == "bullet";
  const auto anyNode = [](const WrittenLine& of, auto test) { return std::any_of(of.nodes.begin(), of.nodes.end(), test); };
  const auto linked = [](const WrittenNode& node) { return !node.link.empty(); };
  std::string written = writeLineText(line.nodes, heading, bullet);
  if (!anyNode(line, [](const WrittenNode& node) { return node.bold || node.italic || !node.link.empty(); }) ||
      readsBackTheSame(line, written)) {
    return written;
  }
  WrittenLine plainer = line;
  for (auto& node : plainer.nodes) node.bold = node.italic = false;
  written = writeLineText(plainer.nodes, heading, bullet);
  if (!anyNode(plainer, linked) || readsBackTheSame(plainer, written)) return written;
  for (auto& node : plainer.nodes) node.link.clear();
  return writeLineText(plainer.nodes, heading, bullet);
}

}  // namespace

std::string MarkdownDelta::toMarkdown(const Delta& document) {
  const std::vector<WrittenLine> lines = splitWrittenLines(document);
  std::string out;
  int ordered = 0;  // "ordered" lines so far in the run of list lines
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const WrittenLine& line = lines[index];
    ordered = line.list.empty() ? 0 : ordered + (line.list == "ordered" ? 1 : 0);
    int number = 0;
    if (line.list == "ordered") {
      number = ordered;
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
  while (!out.empty() && base::isAsciiSpace(out.back())) out.pop_back();
  return out;
}

}  // namespace base
