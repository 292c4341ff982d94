/*
 * Reads a book from the service's JSON into value objects and answers questions about its tree.
 * Book::fromJson hands the records to the node, block and pin readers, and words for kinds and
 * types pass through lookup tables that fall back to a default. Nodes stay in one flat list linked
 * by parent id, so children, ancestors and depth are worked out by scanning it on demand. A
 * block's body stays JSON and is interpreted leniently by the accessors when they are called.
 */
#include "vtt_app/book/book.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "base/saturated_int.h"

namespace app {

namespace {

template <class E, std::size_t N>
const BookWord<E>& bookWordOf(const std::array<BookWord<E>, N>& words, E value) {
  // The enum's number is the index, so a table must list its words in the order of the enum and
  // without gaps. A misplaced entry would give the wrong word, and a missing one would read past
  // the end.
  return words[static_cast<std::size_t>(value)];
}

template <class E, std::size_t N>
std::optional<E> bookWordFor(const std::array<BookWord<E>, N>& words, std::string_view wire) {
  // Exact and case-sensitive. An unknown word gives nothing, and the caller chooses the default.
  for (const BookWord<E>& word : words) {
    if (word.wire == wire) return word.value;
  }
  return std::nullopt;
}

// A string_view need not end in a NUL, so the length is passed along.
QString bookText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString bookRequiredText(const base::Json& object, std::string_view key) {
  return QString::fromStdString(base::readString(object, key));
}

std::optional<QString> bookOptionalText(const base::Json& object, std::string_view key) {
  const std::optional<std::string> found = base::readOptionalString(object, key);
  if (!found) return std::nullopt;
  return QString::fromStdString(*found);
}

int bookInt(const base::Json& object, std::string_view key) { return base::saturatedInt(base::readInt(object, key)); }

// A body value: lenient, since a body is the editor's free-form map.
const base::Json* bodyValue(const base::Json& body, std::string_view key) {
  // Anything but an object has no values, and a JSON null counts as absent. The pointer given back
  // points into `body`, so it holds only while that object lives unchanged.
  if (!body.is_object()) return nullptr;
  const auto found = body.find(key);
  if (found == body.end() || found->is_null()) return nullptr;
  return &*found;
}

// Absent, null and values of another type all read as empty text: a number 5 under "title" gives
// "".
QString bodyText(const base::Json& body, std::string_view key) {
  const base::Json* value = bodyValue(body, key);
  return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}

// Unlike bodyText(), this keeps an empty text apart from an absent one.
std::optional<QString> bodyOptionalText(const base::Json& body, std::string_view key) {
  const base::Json* value = bodyValue(body, key);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

// Absent, null or the empty text: nothing there. Any other value, spaces too, counts as content.
bool bodyBlank(const base::Json& body, std::string_view key) {
  const base::Json* value = bodyValue(body, key);
  return !value || (value->is_string() && value->get_ref<const std::string&>().empty());
}

// Narrower than bodyBlank(): an empty text counts as present here, so an "assetId" of "" is not
// missing.
bool bodyMissing(const base::Json& body, std::string_view key) { return bodyValue(body, key) == nullptr; }

template <class T>
std::vector<T> bySortOrder(std::vector<T> items) {
  // The stable sort keeps items of equal order as they stood in the list: orders 2, 1, 1 give the
  // two 1s in their old sequence, then the 2.
  std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.sortOrder() < b.sortOrder(); });
  return items;
}

}  // namespace

std::string_view wireText(BlockType value) { return bookWordOf(kBlockTypeWords, value).wire; }
std::string_view wireText(ChapterKind value) { return bookWordOf(kChapterKindWords, value).wire; }
std::string_view wireText(SectionKind value) { return bookWordOf(kSectionKindWords, value).wire; }
std::string_view wireText(SidebarVariant value) { return bookWordOf(kSidebarVariantWords, value).wire; }
std::string_view wireText(Advancement value) { return bookWordOf(kAdvancementWords, value).wire; }

QString label(BlockType value) { return bookText(bookWordOf(kBlockTypeWords, value).label); }
QString label(ChapterKind value) { return bookText(bookWordOf(kChapterKindWords, value).label); }
QString label(SectionKind value) { return bookText(bookWordOf(kSectionKindWords, value).label); }
QString label(SidebarVariant value) { return bookText(bookWordOf(kSidebarVariantWords, value).label); }
QString hint(BlockType value) { return bookText(bookWordOf(kBlockTypeWords, value).hint); }
QString hint(ChapterKind value) { return bookText(bookWordOf(kChapterKindWords, value).hint); }
QString hint(SectionKind value) { return bookText(bookWordOf(kSectionKindWords, value).hint); }

// An unknown word becomes a text block instead of failing the whole book. The word itself is not
// kept, so wireText() on the result gives the word for text.
BlockType blockTypeOf(std::string_view wire) {
  return bookWordFor(kBlockTypeWords, wire).value_or(BlockType::text);
}
ChapterKind chapterKindOf(std::string_view wire) {
  return bookWordFor(kChapterKindWords, wire).value_or(ChapterKind::chapter);
}
SectionKind sectionKindOf(std::string_view wire) {
  return bookWordFor(kSectionKindWords, wire).value_or(SectionKind::general);
}
// No word and an unknown word both give the tip variant.
SidebarVariant sidebarVariantOf(std::optional<std::string_view> wire) {
  if (!wire) return SidebarVariant::tip;
  return bookWordFor(kSidebarVariantWords, *wire).value_or(SidebarVariant::tip);
}

// --- LevelUp, BookHeader ---

LevelUp LevelUp::fromJson(const base::Json& object) {
  base::requireObject(object, "A level-up");
  // An absent note becomes empty text, and toJson() writes it out as "", so the difference is lost
  // on a round trip.
  return LevelUp(bookInt(object, "levels"), bookOptionalText(object, "note").value_or(QString()));
}

base::Json LevelUp::toJson() const {
  base::Json json = base::Json::object();
  json["levels"] = _levels;
  json["note"] = _note.toStdString();
  return json;
}

BookHeader BookHeader::fromJson(const base::Json& object) {
  base::requireObject(object, "The book header");
  BookHeaderFields f;
  f.levelMin = bookInt(object, "levelMin");
  f.levelMax = bookInt(object, "levelMax");
  f.playersMin = bookInt(object, "playersMin");
  f.playersMax = bookInt(object, "playersMax");
  f.playersRecommended = bookInt(object, "playersRecommended");
  const auto advancement = object.find("advancement");
  // The type is checked first because get_ref() throws on a value that is not a string. Absent,
  // null, a number or any word other than the one for xp gives milestone.
  const bool xp = advancement != object.end() && advancement->is_string() &&
                  advancement->get_ref<const std::string&>() == wireText(Advancement::xp);
  f.advancement = xp ? Advancement::xp : Advancement::milestone;
  return BookHeader(f);
}

base::Json BookHeader::toJson() const {
  base::Json json = base::Json::object();
  json["levelMin"] = _f.levelMin;
  json["levelMax"] = _f.levelMax;
  json["playersMin"] = _f.playersMin;
  json["playersMax"] = _f.playersMax;
  json["playersRecommended"] = _f.playersRecommended;
  json["advancement"] = std::string(wireText(_f.advancement));
  return json;
}

bool operator==(const BookHeader& a, const BookHeader& b) {
  // Compared field by field, so a field added to BookHeaderFields must be added here too, or
  // headers that differ in it would pass as equal.
  return a._f.levelMin == b._f.levelMin && a._f.levelMax == b._f.levelMax && a._f.playersMin == b._f.playersMin &&
         a._f.playersMax == b._f.playersMax && a._f.playersRecommended == b._f.playersRecommended &&
         a._f.advancement == b._f.advancement;
}

// --- BookNode ---

BookNode BookNode::fromJson(const base::Json& object) {
  base::requireObject(object, "A book node");
  BookNodeFields f;
  f.id = bookRequiredText(object, "id");
  f.parentId = bookOptionalText(object, "parentId");
  // Only the exact word "CHAPTER" makes a chapter; an absent kind or any other word makes a
  // section.
  f.isChapter = base::readOptionalString(object, "kind") == std::optional<std::string>("CHAPTER");
  // Both kinds are read whether the node is a chapter or a section. An absent kind leaves the
  // field at its initial value, while an unknown word becomes the default kind.
  if (const std::optional<std::string> kind = base::readOptionalString(object, "chapterKind")) {
    f.chapterKind = chapterKindOf(*kind);
  }
  if (const std::optional<std::string> kind = base::readOptionalString(object, "sectionKind")) {
    f.sectionKind = sectionKindOf(*kind);
  }
  f.anchor = bookRequiredText(object, "anchor");
  f.title = bookRequiredText(object, "title");
  f.areaKey = bookOptionalText(object, "areaKey");
  if (const base::Json* levelUp = base::readOptionalObject(object, "levelUp")) f.levelUp = LevelUp::fromJson(*levelUp);
  f.sortOrder = bookInt(object, "sortOrder");
  return BookNode(std::move(f));
}

namespace {

QString titleOrUntitled(const BookNodeFields& f) {
  // An empty title is replaced for display only; the stored title stays empty and is compared as
  // such.
  if (!f.title.isEmpty()) return f.title;
  return f.isChapter ? QStringLiteral("Untitled chapter") : QStringLiteral("Untitled section");
}

}  // namespace

QString BookNode::heading() const {
  // With key "B2" and title "Crypt" the heading is "B2 · Crypt". With the key and no title, a
  // section gives "B2 · Untitled section"; with no key, the title stands alone.
  const QString text = titleOrUntitled(_f);
  // An empty key is no key: the heading never starts with a bare " · ".
  if (_f.areaKey && !_f.areaKey->isEmpty()) return *_f.areaKey + QStringLiteral(" · ") + text;
  return text;
}

QString BookNode::areaName() const {
  // The key alone is enough for a name, and the title or its replacement steps in when the key is
  // absent or empty.
  if (_f.areaKey && !_f.areaKey->isEmpty()) return *_f.areaKey;
  return titleOrUntitled(_f);
}

bool operator==(const BookNode& a, const BookNode& b) {
  // A new field in BookNodeFields has to be added to this chain as well, or a change to it would
  // go unnoticed by comparisons of nodes and books.
  return a._f.id == b._f.id && a._f.parentId == b._f.parentId && a._f.isChapter == b._f.isChapter &&
         a._f.chapterKind == b._f.chapterKind && a._f.sectionKind == b._f.sectionKind && a._f.anchor == b._f.anchor &&
         a._f.title == b._f.title && a._f.areaKey == b._f.areaKey && a._f.levelUp == b._f.levelUp &&
         a._f.sortOrder == b._f.sortOrder;
}

// --- BookBlock ---

BookBlock::BookBlock(QString id, QString nodeId, BlockType type, base::Json body, int sortOrder)
    : _id(std::move(id)), _nodeId(std::move(nodeId)), _type(type), _sortOrder(sortOrder) {
  // Checked while `body` is still whole, since the next line moves it away. Readers and copyWith()
  // both build blocks through this constructor, so the rule holds for their bodies too.
  if (!body.is_object()) throw base::ArgumentError("body", "must be a JSON object", base::jsonTypeName(body));
  _body = base::Shared<base::Json>(std::move(body));
}

BookBlock BookBlock::fromJson(const base::Json& object) {
  base::requireObject(object, "A book block");
  QString id = bookRequiredText(object, "id");
  QString nodeId = bookRequiredText(object, "nodeId");
  const BlockType type = blockTypeOf(base::readString(object, "type"));
  base::Json body = base::readObject(object, "body");
  return BookBlock(std::move(id), std::move(nodeId), type, std::move(body), bookInt(object, "sortOrder"));
}

QString BookBlock::markdown() const { return bodyText(*_body, "markdown"); }
QString BookBlock::sidebarTitle() const { return bodyText(*_body, "title"); }
SidebarVariant BookBlock::variant() const {
  const base::Json* value = bodyValue(*_body, "variant");
  // Checked for a string first, as get_ref() throws on other types. A value that is not text is
  // treated like an absent one and gives the tip variant.
  if (!value || !value->is_string()) return SidebarVariant::tip;
  return sidebarVariantOf(value->get_ref<const std::string&>());
}
std::optional<QString> BookBlock::assetId() const { return bodyOptionalText(*_body, "assetId"); }
QString BookBlock::caption() const { return bodyText(*_body, "caption"); }
QString BookBlock::alt() const { return bodyText(*_body, "alt"); }
std::optional<QString> BookBlock::monsterKey() const { return bodyOptionalText(*_body, "monsterKey"); }
int BookBlock::count() const {
  const base::Json* value = bodyValue(*_body, "count");
  // Absent, null or anything but a number counts as one, the same count that emptyBody() writes. A
  // text such as "3" is not converted and also gives 1.
  if (!value || !value->is_number()) return 1;
  return base::asTruncatedInt(*value, "\"count\"");
}
QString BookBlock::note() const { return bodyText(*_body, "note"); }
std::optional<QString> BookBlock::sceneId() const { return bodyOptionalText(*_body, "sceneId"); }
QString BookBlock::label() const { return bodyText(*_body, "label"); }
std::optional<QString> BookBlock::tableId() const { return bodyOptionalText(*_body, "tableId"); }

// Keeps the ids, type and order and replaces the whole body; keys missing from the new body are
// not carried over from the old one. A body that is not an object throws.
BookBlock BookBlock::copyWith(base::Json body) const { return BookBlock(_id, _nodeId, _type, std::move(body), _sortOrder); }

// The starting body for a new block: references begin as null and texts as "". isEmptyBody() holds
// for the result of each type, so a key added here must be matched by its rule there.
base::Json BookBlock::emptyBody(BlockType type) {
  base::Json body = base::Json::object();
  switch (type) {
    case BlockType::text:
    case BlockType::readAloud:
      body["markdown"] = "";
      break;
    case BlockType::sidebar:
      body["variant"] = std::string(wireText(SidebarVariant::tip));
      body["title"] = "";
      body["markdown"] = "";
      break;
    case BlockType::image:
      body["assetId"] = nullptr;
      body["caption"] = "";
      body["alt"] = "";
      break;
    case BlockType::statBlock:
      body["monsterKey"] = nullptr;
      body["count"] = 1;
      body["note"] = "";
      break;
    case BlockType::sceneLink:
      body["sceneId"] = nullptr;
      body["label"] = "";
      break;
    case BlockType::table:
      body["tableId"] = nullptr;
      break;
  }
  return body;
}

// Judges by the fields that carry content for the type. A caption without an asset or a label
// without a scene still counts as empty, whereas a stat block with just a note does not. A
// sidebar's variant and a stat block's count are ignored, because they are filled in from the
// start.
bool BookBlock::isEmptyBody(BlockType type, const base::Json& body) {
  switch (type) {
    case BlockType::text:
    case BlockType::readAloud:
      return bodyBlank(body, "markdown");
    case BlockType::sidebar:
      return bodyBlank(body, "markdown") && bodyBlank(body, "title");
    case BlockType::image:
      return bodyMissing(body, "assetId");
    case BlockType::statBlock:
      return bodyMissing(body, "monsterKey") && bodyBlank(body, "note");
    case BlockType::sceneLink:
      return bodyMissing(body, "sceneId");
    case BlockType::table:
      return bodyMissing(body, "tableId");
  }
  return true;
}

bool operator==(const BookBlock& a, const BookBlock& b) {
  return a._id == b._id && a._nodeId == b._nodeId && a._type == b._type && a._sortOrder == b._sortOrder &&
         a._body == b._body;
}

// --- AreaPin ---

AreaPin::AreaPin(QString id, QString nodeId, QString sceneId, QString areaKey, double x, double y)
    : _id(std::move(id)), _nodeId(std::move(nodeId)), _sceneId(std::move(sceneId)), _areaKey(std::move(areaKey)), _x(x), _y(y) {
  // Rejects NaN as well as both infinities. Throwing from the constructor means that no pin with
  // such a point comes to exist.
  if (!std::isfinite(x)) throw base::ArgumentError("x", "must be finite", std::to_string(x));
  if (!std::isfinite(y)) throw base::ArgumentError("y", "must be finite", std::to_string(y));
}

AreaPin AreaPin::fromJson(const base::Json& object) {
  base::requireObject(object, "An area pin");
  QString id = bookRequiredText(object, "id");
  QString nodeId = bookRequiredText(object, "nodeId");
  QString sceneId = bookRequiredText(object, "sceneId");
  QString areaKey = bookRequiredText(object, "areaKey");
  const double x = base::readDouble(object, "x");
  const double y = base::readDouble(object, "y");
  // A number too large for a double reads as infinite; no map has such a point.
  if (!std::isfinite(x) || !std::isfinite(y)) throw base::FormatError("An area pin's \"x\" and \"y\" must be finite");
  // The constructor's own check cannot fire from here, so bad input surfaces as a FormatError,
  // while an ArgumentError marks a bad value passed in by code.
  return AreaPin(std::move(id), std::move(nodeId), std::move(sceneId), std::move(areaKey), x, y);
}

// --- Book ---

Book::Book(bool exists, BookHeader header, std::vector<BookNode> nodes, std::vector<BookBlock> blocks,
           std::vector<AreaPin> pins)
    : _exists(exists),
      _header(header),
      _nodes(std::move(nodes)),
      _blocks(std::move(blocks)),
      _pins(std::move(pins)) {}

Book Book::fromJson(const base::Json& object) {
  base::requireObject(object, "The book");
  const bool exists = base::readBool(object, "exists");
  const base::Json* header = base::readOptionalObject(object, "header");
  // Without a header object the book gets a default one, so callers need not handle a book that
  // lacks it.
  BookHeader read = header ? BookHeader::fromJson(*header) : BookHeader();
  std::vector<BookNode> nodes = base::readRequiredRecords(object, "nodes", BookNode::fromJson);
  std::vector<BookBlock> blocks = base::readRequiredRecords(object, "blocks", BookBlock::fromJson);
  std::vector<AreaPin> pins = base::readRecords(object, "pins", AreaPin::fromJson);
  // The lists keep the order they were sent in. Parent ids, duplicate ids and the nodes named by
  // blocks and pins are not checked here, so lookups must cope with links that lead nowhere.
  return Book(exists, read, std::move(nodes), std::move(blocks), std::move(pins));
}

const Book& Book::empty() {
  // Built on first use and kept to the end of the process, so the reference may be held.
  static const Book book;
  return book;
}

std::optional<BookNode> Book::node(const QString& id) const {
  // The first match wins if an id occurs twice. The result is a copy, so it stays valid when the
  // book is gone.
  for (const BookNode& each : *_nodes) {
    if (each.id() == id) return each;
  }
  return std::nullopt;
}

std::vector<BookNode> Book::chapters() const {
  std::vector<BookNode> out;
  // Taken in list order, not by sort order, and from any depth of the tree.
  std::copy_if(_nodes->begin(), _nodes->end(), std::back_inserter(out), [](const BookNode& n) { return n.isChapter(); });
  return out;
}

std::vector<BookNode> Book::sections() const {
  std::vector<BookNode> out;
  std::copy_if(_nodes->begin(), _nodes->end(), std::back_inserter(out), [](const BookNode& n) { return !n.isChapter(); });
  return out;
}

std::vector<BookNode> Book::childrenOf(const QString& id) const {
  std::vector<BookNode> out;
  // A node without a parent compares unequal to any id, so top-level nodes do not appear, not even
  // for an empty id.
  std::copy_if(_nodes->begin(), _nodes->end(), std::back_inserter(out),
               [&](const BookNode& n) { return n.parentId() == id; });
  return bySortOrder(std::move(out));
}

BookAncestry Book::ancestryOf(const BookNode& start) const {
  BookAncestry out;
  // The start counts as seen, so a loop leading back to it ends the walk. If A has parent B and B
  // has parent A, starting at A gives just B.
  std::vector<const QString*> seen{&start.id()};
  const BookNode* at = &start;
  while (at->parentId()) {
    const QString& parentId = *at->parentId();
    const auto parent = std::find_if(_nodes->begin(), _nodes->end(), [&](const BookNode& each) { return each.id() == parentId; });
    // A parent id that no node has ends the walk and is flagged, which lets depthOf() tell an
    // orphan from a top-level node.
    if (parent == _nodes->end()) {
      out.missingParent = true;
      break;
    }
    // Compared by id and not by address, because `start` may be a copy from node() that lies
    // outside the list.
    if (std::any_of(seen.begin(), seen.end(), [&](const QString* id) { return *id == parent->id(); })) break;
    // Pointers into the shared node list, which outlives the walk and never moves.
    seen.push_back(&parent->id());
    // Parents are gathered from the nearest outwards, an order that chapterOf() relies on.
    out.parents.push_back(*parent);
    at = &*parent;
  }
  return out;
}

int Book::depthOf(const BookNode& node) const {
  const BookAncestry ancestry = ancestryOf(node);
  // A top-level node has depth 0, and a section inside a chapter at the top has 1. A missing
  // parent counts as one level, so an orphan also has depth 1 and does not pass for a top-level
  // node.
  return static_cast<int>(ancestry.parents.size()) + (ancestry.missingParent ? 1 : 0);
}

std::optional<BookNode> Book::chapterOf(const std::optional<BookNode>& start) const {
  // Takes an optional so that the result of node() can be passed on directly; nothing in gives
  // nothing out.
  if (!start) return std::nullopt;
  if (start->isChapter()) return start;
  // The loop runs over a data member of the temporary, which keeps the whole temporary alive until
  // the loop ends, so a match can be moved out. An accessor returning a reference in its place
  // would not extend that lifetime in the same way.
  for (BookNode& parent : ancestryOf(*start).parents) {
    if (parent.isChapter()) return std::move(parent);
  }
  return std::nullopt;
}

std::vector<BookBlock> Book::blocksOf(const QString& nodeId) const {
  std::vector<BookBlock> out;
  // Blocks whose node is not in the book are still found by its id, as just the ids are compared.
  std::copy_if(_blocks->begin(), _blocks->end(), std::back_inserter(out),
               [&](const BookBlock& b) { return b.nodeId() == nodeId; });
  return bySortOrder(std::move(out));
}

std::optional<AreaPin> Book::pinOf(const QString& nodeId) const {
  // The first pin in list order wins if several name the same node.
  for (const AreaPin& pin : *_pins) {
    if (pin.nodeId() == nodeId) return pin;
  }
  return std::nullopt;
}

Book Book::copyWith(BookChanges changes) const {
  // The copy carries over the flag, header and nodes, and a list is replaced only when it is set
  // in `changes`. A list that is set but empty therefore clears the old one, while an unset list
  // keeps it. This book keeps its own lists in either case.
  Book next = *this;
  if (changes.blocks) next._blocks = base::Shared<std::vector<BookBlock>>(std::move(*changes.blocks));
  if (changes.pins) next._pins = base::Shared<std::vector<AreaPin>>(std::move(*changes.pins));
  return next;
}

bool operator==(const Book& a, const Book& b) {
  return a._exists == b._exists && a._header == b._header && a._nodes == b._nodes && a._blocks == b._blocks &&
         a._pins == b._pins;
}

}  // namespace app
