/*
 * Turns one chapter of a book into an ordered list of immutable units, each with an id and a
 * content hash fixed when it is built. A BookFlowIndex sorts the book's nodes and blocks once;
 * flowUnits finds the chapter's place in it and a ChapterWalk follows outlineOf for the sections
 * and blocksOf for what lies under them. Text and box markdown passes through splitMarkdown, a
 * line-by-line state machine, on its way to ParagraphUnits. The hash helpers decide which edits
 * make a unit differ from its earlier self, so a new input to a unit's height belongs in them too.
 */
#include "vtt_app/book/reader/flow_units.h"

#include <QStringView>
#include <algorithm>
#include <string>
#include <unordered_set>

#include "base/hash.h"

namespace app {

namespace {

// The explicit seed 0 keeps the result independent of the random per-process seed that QHash uses
// for its own tables.
std::size_t hashText(std::size_t seed, const QString& text) { return base::hashCombine(seed, qHash(text, 0)); }

// A 1 or a 0 goes in ahead of the value, so an absent text (0) takes another path than a present
// but empty one (1, then the hash of "").
std::size_t hashOptionalText(std::size_t seed, const std::optional<QString>& text) {
  return text ? hashText(base::hashCombine(seed, 1), *text) : base::hashCombine(seed, 0);
}

std::size_t hashInt(std::size_t seed, long long value) {
  return base::hashCombine(seed, std::hash<long long>{}(value));
}

// The leading 1 also tells an enumerator whose value is 0 from no value at all.
template <class E>
std::size_t hashOptionalEnum(std::size_t seed, const std::optional<E>& value) {
  return value ? hashInt(base::hashCombine(seed, 1), static_cast<int>(*value)) : base::hashCombine(seed, 0);
}

std::size_t openerHash(const BookNode& chapter) {
  std::size_t seed = hashText(0, chapter.title());
  seed = hashOptionalEnum(seed, chapter.chapterKind());
  const std::optional<LevelUp>& levelUp = chapter.levelUp();
  // No level-up mixes in two zeros, while a present one mixes in 1, its levels and its note.
  if (!levelUp) return base::hashCombine(base::hashCombine(seed, 0), 0);
  return hashText(hashInt(base::hashCombine(seed, 1), levelUp->levels()), levelUp->note());
}

// The level and the scene name come from the walk and not from the node, so the same node met at
// another depth gets another hash.
std::size_t headingHash(const BookNode& node, int level, const std::optional<QString>& sceneName) {
  std::size_t seed = hashText(0, node.title());
  seed = hashOptionalText(seed, node.areaKey());
  seed = hashOptionalEnum(seed, node.sectionKind());
  seed = hashInt(seed, level);
  return hashOptionalText(seed, sceneName);
}

std::size_t paragraphHash(const BookBlock& block, const QString& markdown, const ParagraphUnit::Place& place) {
  std::size_t seed = hashText(0, markdown);
  // The three flags are packed into one number: a text block's paragraph with the default place
  // gives 2 + 4 = 6, the only part of a box 7, a middle part 1. The index stays out because the
  // unit's id already carries it.
  seed = hashInt(seed, (place.inBox ? 1 : 0) | (place.first ? 2 : 0) | (place.last ? 4 : 0));
  if (!place.inBox) return seed;
  seed = hashInt(seed, static_cast<int>(block.type()));
  // Only the first part of a box depends on the title and variant. Retitling a sidebar therefore
  // leaves the hashes of its later parts, and the heights kept under them, as they were.
  if (!place.first) return seed;
  return hashInt(hashText(seed, block.sidebarTitle()), static_cast<int>(block.variant()));
}

// Takes the whole markdown, so an edit to one paragraph changes the box's hash, while the parts
// carry hashes of their own.
std::size_t boxHash(const BookBlock& block) {
  return hashInt(hashText(hashText(0, block.markdown()), block.sidebarTitle()), static_cast<int>(block.variant()));
}

std::size_t imageHash(const BookBlock& block) {
  return hashText(hashText(hashOptionalText(0, block.assetId()), block.caption()), block.alt());
}

// Mixes in every key and value of the body, so a changed field counts without being named here.
// With an empty body, only the block type and the texts tell rows apart.
std::size_t rowHash(const BookBlock& block, const QStringList& texts) {
  std::size_t seed = hashInt(0, static_cast<int>(block.type()));
  const base::Json& body = block.body();
  for (auto entry = body.begin(); entry != body.end(); ++entry) {
    seed = base::hashCombine(seed, std::hash<std::string>{}(entry.key()));
    const base::Json& value = entry.value();
    seed = base::hashCombine(seed, std::hash<std::string>{}(value.is_string() ? value.get_ref<const std::string&>()
                                                                               : value.dump()));
  }
  // The count goes in before the texts, so the number of texts matters even when some of them are
  // empty.
  seed = hashInt(seed, texts.size());
  for (const QString& text : texts) seed = hashText(seed, text);
  return seed;
}

QString blockUnitId(const char* prefix, const BookBlock& block) { return QLatin1String(prefix) + block.id(); }

// --- the paragraph splitter ---------------------------------------------------------------------------

enum class LineKind { none, heading, quote, list, paragraph };

// True for an empty line as well, since all_of holds on an empty range.
bool isBlank(QStringView line) {
  return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

// Up to three spaces of indentation; the place after them (the whole run when it is longer, so that a
// fourth space fails every pattern).
qsizetype afterIndent(QStringView line) {
  // For "    # x" this stops at 3, where the fourth space stands, and kindOf then sees a space
  // instead of '#'. Tabs are not skipped.
  qsizetype at = 0;
  while (at < line.size() && at < 3 && line[at] == u' ') ++at;
  return at;
}

// A marker counts only before whitespace or at the end of the line: "- a" and "-" pass, "-a" does
// not.
bool endsMarker(QStringView line, qsizetype at) { return at == line.size() || line[at].isSpace(); }

// QChar::isDigit would also accept the digits of other scripts, which must not start a list here.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Judges one line by itself and never answers none. Whether the line really starts a new paragraph
// depends on the open block, which MarkdownSplitter::line weighs.
LineKind kindOf(QStringView line) {
  const qsizetype start = afterIndent(line);
  if (start == line.size()) return LineKind::paragraph;
  const QChar first = line[start];
  if (first == u'#') {
    qsizetype at = start;
    while (at < line.size() && line[at] == u'#') ++at;
    if (at - start <= 6 && endsMarker(line, at)) return LineKind::heading;
    return LineKind::paragraph;
  }
  if (first == u'>') return LineKind::quote;
  if (first == u'-' || first == u'*' || first == u'+') {
    // "**bold**" fails here because a second '*' follows the first, so emphasis at the start of a
    // line stays plain text.
    return endsMarker(line, start + 1) ? LineKind::list : LineKind::paragraph;
  }
  if (isAsciiDigit(first)) {
    qsizetype at = start;
    while (at < line.size() && isAsciiDigit(line[at])) ++at;
    // The test for the end of the line has to come before line[at] is read: a line of digits
    // alone, such as "12", ends exactly there.
    if (at - start > 9 || at == line.size() || (line[at] != u'.' && line[at] != u')')) return LineKind::paragraph;
    return endsMarker(line, at + 1) ? LineKind::list : LineKind::paragraph;
  }
  return LineKind::paragraph;
}

// The open block is always a run of consecutive lines of the text, so a flushed paragraph is one piece of
// it: lines are kept as their places only.
class MarkdownSplitter {
 public:
  explicit MarkdownSplitter(const QString& text) : _text(text) {}

  QStringList split() {
    qsizetype start = 0;
    // The <= lets the empty line after a final newline through: "a\n" gives the lines "a" and "".
    // An empty text gives one empty line, which is blank and yields no paragraph.
    while (start <= _text.size()) {
      qsizetype end = _text.indexOf(u'\n', start);
      if (end < 0) end = _text.size();
      line({start, end, isBlank(QStringView(_text).sliced(start, end - start))});
      start = end + 1;
    }
    // Only a list can still hold blank lines at the end of the text; "- a\n- b\n\n" has to come
    // out as "- a\n- b".
    trimTrailingBlank();
    flush();
    // Moves the result out, so a splitter serves for one call.
    return std::move(_result);
  }

 private:
  // A half-open range of the text without its newline. Whether it is blank is worked out once and
  // kept for the trimming and for the lazy continuation test.
  struct Line {
    qsizetype start;
    qsizetype end;
    bool blank;
  };

  QStringView viewOf(const Line& each) const { return QStringView(_text).sliced(each.start, each.end - each.start); }

  void flush() {
    // Copies from the start of the first line to the end of the last, keeping the newlines
    // between. In "one\ntwo\n\nthree" the first flush takes places 0 to 7, which is "one\ntwo".
    if (!_buffer.empty()) _result.append(_text.mid(_buffer.front().start, _buffer.back().end - _buffer.front().start));
    _buffer.clear();
  }

  void trimTrailingBlank() {
    while (!_buffer.empty() && _buffer.back().blank) _buffer.pop_back();
  }

  // Between calls _open is none exactly when _buffer is empty. A new branch has to keep the two in
  // step, because the list branch reads _buffer.back() unchecked.
  void line(const Line& each) {
    if (each.blank) {
      if (_open == LineKind::list) {
        // Whether the list goes on is known only from a later line, so the blank one is kept for
        // now and trimmed if the list turns out to be over.
        _buffer.push_back(each);
      } else {
        flush();
        _open = LineKind::none;
      }
      return;
    }
    const QStringView text = viewOf(each);
    const LineKind kind = kindOf(text);
    if (_open == LineKind::list) {
      if (kind == LineKind::list || text.front().isSpace()) {
        _buffer.push_back(each);
        return;
      }
      // This comes before the heading test, so "- a\n# heading" stays one paragraph.
      if (!_buffer.back().blank) {  // a lazy continuation of the item
        _buffer.push_back(each);
        return;
      }
      // The list is over, and the line falls through to be handled as if nothing were open: "-
      // a\n\nafter" gives "- a" and then "after".
      trimTrailingBlank();
      flush();
      _open = LineKind::none;
    }
    if (kind == LineKind::heading) {
      flush();
      _result.append(text.toString());
      _open = LineKind::none;
      return;
    }
    // A plain line never closes an open block, so "> quote\nplain" stays together while "plain\n>
    // quote" is cut in two.
    if (_open != LineKind::none && kind != _open && kind != LineKind::paragraph) {
      flush();
      _open = LineKind::none;
    }
    if (_open == LineKind::none) _open = kind;
    _buffer.push_back(each);
  }

  // The kept places and the views both refer to this text, so it must not change during a split.
  QString _text;
  QStringList _result;
  std::vector<Line> _buffer;
  LineKind _open = LineKind::none;
};

// --- the walk ----------------------------------------------------------------------------------------

class ChapterWalk {
 public:
  // Keeps references only: the index, the names and the callback must outlive the walk.
  ChapterWalk(const BookFlowIndex& index, const SceneNames& sceneNames, const RowTexts& rowTexts)
      : _index(index), _sceneNames(sceneNames), _rowTexts(rowTexts) {}

  std::vector<FlowUnitPtr> run(std::size_t chapterAt) {
    const std::vector<BookNode>& nodes = _index.book().nodes();
    // The place is used unchecked; flowUnits passes only one that nodeAt has found.
    _units.push_back(std::make_shared<const ChapterOpenerUnit>(nodes[chapterAt]));
    for (const OutlinePlace& place : _index.outlineOf(chapterAt)) {
      const BookNode& section = nodes[place.node];
      const auto scene = _sceneNames.constFind(section.id());
      _units.push_back(std::make_shared<const HeadingUnit>(
          section, place.level, scene == _sceneNames.constEnd() ? std::nullopt : std::optional<QString>(*scene)));
      for (std::size_t blockAt : _index.blocksOf(section.id())) blockUnits(_index.book().blocks()[blockAt]);
    }
    return std::move(_units);
  }

 private:
  void blockUnits(const BookBlock& block) {
    switch (block.type()) {
      case BlockType::text: {
        const QStringList paragraphs = splitMarkdown(block.markdown());
        // Blank markdown such as "\n\n" splits into nothing, so such a text block adds no unit. A
        // box with the same text still adds one.
        for (int i = 0; i < paragraphs.size(); ++i) {
          _units.push_back(std::make_shared<const ParagraphUnit>(block, paragraphs[i], ParagraphUnit::Place{.index = i}));
        }
        return;
      }
      case BlockType::readAloud:
      case BlockType::sidebar:
        _units.push_back(std::make_shared<const BoxUnit>(block));
        return;
      case BlockType::image:
        _units.push_back(std::make_shared<const ImageUnit>(block));
        return;
      case BlockType::statBlock:
      case BlockType::sceneLink:
      case BlockType::table:
        // Calling an empty std::function throws, hence the test first. The callback runs once for
        // each row, while the chapter is being flowed.
        _units.push_back(std::make_shared<const RowUnit>(block, _rowTexts ? _rowTexts(block) : QStringList()));
        return;
    }
  }

  const BookFlowIndex& _index;
  const SceneNames& _sceneNames;
  const RowTexts& _rowTexts;
  std::vector<FlowUnitPtr> _units;
};

// Gives the lookups something to return by reference when an id has no entry; the static vector
// outlives every caller.
const std::vector<std::size_t>& noPlaces() {
  static const std::vector<std::size_t> none;
  return none;
}

}  // namespace

// Combines the same three values that operator== compares, so equal units have equal hash codes.
std::size_t FlowUnit::hashCode() const {
  return base::hashCombine(base::hashCombine(static_cast<std::size_t>(_kind), qHash(_id, 0)), _hash);
}

// The base class is initialised before the members, so the id and the hash are read from the
// parameter before it is moved from. The other unit constructors rely on the same order.
ChapterOpenerUnit::ChapterOpenerUnit(BookNode chapter)
    : FlowUnit(kKind, QStringLiteral("opener:") + chapter.id(), openerHash(chapter)), _chapter(std::move(chapter)) {}

HeadingUnit::HeadingUnit(BookNode node, int level, std::optional<QString> sceneName)
    : FlowUnit(kKind, QStringLiteral("heading:") + node.id(), headingHash(node, level, sceneName)),
      _node(std::move(node)),
      _level(level),
      _sceneName(std::move(sceneName)) {}

ParagraphUnit::ParagraphUnit(BookBlock block, QString markdown, Place place)
    : FlowUnit(kKind, QStringLiteral("p:%1:%2").arg(block.id()).arg(place.index), paragraphHash(block, markdown, place)),
      _block(std::move(block)),
      _markdown(std::move(markdown)),
      _place(place) {}

BoxUnit::BoxUnit(BookBlock block) : FlowUnit(kKind, blockUnitId("box:", block), boxHash(block)), _block(std::move(block)) {
  // Reads the member, because the parameter has been moved from by now.
  QStringList paragraphs = splitMarkdown(_block.markdown());
  if (paragraphs.isEmpty()) paragraphs.append(QString());
  const int count = static_cast<int>(paragraphs.size());
  _parts.reserve(paragraphs.size());
  for (int i = 0; i < count; ++i) {
    // With three paragraphs the parts are first, middle and last; a single one is first and last
    // at once, since i is 0 and count - 1 is 0 too.
    _parts.push_back(std::make_shared<const ParagraphUnit>(
        _block, paragraphs[i], ParagraphUnit::Place{.index = i, .inBox = true, .first = i == 0, .last = i == count - 1}));
  }
}

ImageUnit::ImageUnit(BookBlock block) : FlowUnit(kKind, blockUnitId("image:", block), imageHash(block)), _block(std::move(block)) {}

RowUnit::RowUnit(BookBlock block, QStringList texts)
    : FlowUnit(kKind, blockUnitId("row:", block), rowHash(block, texts)), _block(std::move(block)), _texts(std::move(texts)) {}

BookFlowIndex::BookFlowIndex(const Book& book) : _book(book) {
  const std::vector<BookNode>& nodes = book.nodes();
  _nodeAt.reserve(static_cast<qsizetype>(nodes.size()));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!_nodeAt.contains(nodes[i].id())) _nodeAt.insert(nodes[i].id(), i);  // the first of a repeated id
    // The parent need not exist: children of a missing id are indexed as well, but no walk from a
    // chapter gets to them, and cutOff reports them.
    if (nodes[i].parentId()) _children[*nodes[i].parentId()].push_back(i);
  }
  const std::vector<BookBlock>& blocks = book.blocks();
  for (std::size_t i = 0; i < blocks.size(); ++i) _blocks[blocks[i].nodeId()].push_back(i);
  // Places were added in list order, so a stable sort leaves nodes of equal sort order in that
  // order.
  for (auto& each : _children) {
    std::stable_sort(each.begin(), each.end(), [&](std::size_t a, std::size_t b) { return nodes[a].sortOrder() < nodes[b].sortOrder(); });
  }
  for (auto& each : _blocks) {
    std::stable_sort(each.begin(), each.end(), [&](std::size_t a, std::size_t b) { return blocks[a].sortOrder() < blocks[b].sortOrder(); });
  }
}

std::optional<std::size_t> BookFlowIndex::nodeAt(const QString& id) const {
  const auto found = _nodeAt.constFind(id);
  if (found == _nodeAt.constEnd()) return std::nullopt;
  return *found;
}

const std::vector<std::size_t>& BookFlowIndex::childrenOf(const QString& id) const {
  const auto found = _children.constFind(id);
  return found == _children.constEnd() ? noPlaces() : *found;
}

const std::vector<std::size_t>& BookFlowIndex::blocksOf(const QString& nodeId) const {
  const auto found = _blocks.constFind(nodeId);
  return found == _blocks.constEnd() ? noPlaces() : *found;
}

std::vector<OutlinePlace> BookFlowIndex::outlineOf(std::size_t chapterAt) const {
  const std::vector<BookNode>& nodes = _book.nodes();
  std::vector<OutlinePlace> places;
  if (chapterAt >= nodes.size()) return places;
  // Only the chapter's own nodes are met, so flowing every chapter of a book stays linear in its size.
  std::unordered_set<std::size_t> met{chapterAt};
  // Three levels at most, so the recursion stays shallow whatever the book holds.
  const auto walk = [&](const auto& self, const QString& nodeId, int level) -> void {
    for (std::size_t childAt : childrenOf(nodeId)) {
      // Places are tracked, not ids, so two nodes sharing an id are both flowed. A place met
      // before is skipped together with its subtree, which ends a parent circle.
      if (!met.insert(childAt).second) continue;
      places.push_back({childAt, level});
      if (level < 3) self(self, nodes[childAt].id(), level + 1);
    }
  };
  walk(walk, nodes[chapterAt].id(), 1);
  return places;
}

// Floods outward from all chapters at once with no limit on depth. A section four levels down is
// thus reached and not listed here, although outlineOf leaves it out.
std::vector<std::size_t> BookFlowIndex::cutOff() const {
  const std::vector<BookNode>& nodes = _book.nodes();
  std::vector<bool> reached(nodes.size(), false);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // Chapters count as reached from the start, so none is reported, whatever its parent is.
    if (nodes[i].isChapter()) {
      reached[i] = true;
      open.push_back(i);
    }
  }
  while (!open.empty()) {
    const std::size_t at = open.back();
    open.pop_back();
    for (std::size_t childAt : childrenOf(nodes[at].id())) {
      if (reached[childAt]) continue;
      reached[childAt] = true;
      open.push_back(childAt);
    }
  }
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!reached[i]) out.push_back(i);
  }
  return out;
}

std::vector<FlowUnitPtr> flowUnits(const Book& book, const QString& chapterId, const SceneNames& sceneNames,
                                   const RowTexts& rowTexts) {
  // The index lives only for this call, which is fine because the units hold their own nodes and
  // blocks. To flow several chapters, build one index and use the other overload.
  return flowUnits(BookFlowIndex(book), chapterId, sceneNames, rowTexts);
}

std::vector<FlowUnitPtr> flowUnits(const BookFlowIndex& index, const QString& chapterId, const SceneNames& sceneNames,
                                   const RowTexts& rowTexts) {
  const std::optional<std::size_t> chapterAt = index.nodeAt(chapterId);
  if (!chapterAt) return {};
  return ChapterWalk(index, sceneNames, rowTexts).run(*chapterAt);
}

QStringList splitMarkdown(const QString& text) {
  // Text without a carriage return needs no rewriting. Only the pair "\r\n" is replaced below; a
  // lone "\r" stays in its line, where it counts as whitespace.
  if (!text.contains(u'\r')) return MarkdownSplitter(text).split();
  QString plain = text;
  plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return MarkdownSplitter(plain).split();
}

}  // namespace app
