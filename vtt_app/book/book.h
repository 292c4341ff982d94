#pragma once
// A campaign's adventure book as the service sends it: an outline of chapters and sections (nodes), the
// typed content blocks that belong to them, a header of details, and the area pins that tie a section to a
// point on a scene map. Immutable values with their JSON readers, the header's and level-up's writers, the
// lookups every book page uses and the block bodies' accessors.
//
//   Book book = Book::fromJson(answer);                 // base::TypeError / base::FormatError on a bad record
//   for (const BookNode& chapter : book.chapters()) {
//     for (const BookNode& section : book.childrenOf(chapter.id())) section.heading();
//   }
//   std::optional<AreaPin> pin = book.pinOf(section.id());
//   Book shown = book.copyWith({.blocks = blocks});
//
// Readers follow one set of rules: a required text, int, bool, list or object must be there with that JSON
// type; an optional one may be absent or null. Unknown enumeration words never fail: each reads as its
// enumeration's default. Keys not named are ignored. Block bodies are read leniently, key by key, so a body
// of any shape shows with its defaults.
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/shared.h"

namespace app {

enum class BlockType { text, readAloud, sidebar, image, statBlock, sceneLink, table };
enum class ChapterKind { intro, chapter, epilogue, appendix };
enum class SectionKind { general, features, approach, area, event, npc, ending };
enum class SidebarVariant { tip, rule, lore };
enum class Advancement { milestone, xp };

// One value of a book enumeration with its wire word, its label and its one-line hint (empty where the
// value has none). Each table lists the values in declaration order, which is the order pickers show.
template <class E>
struct BookWord {
  E value;
  std::string_view wire;
  std::string_view label;
  std::string_view hint;
};

inline constexpr std::array<BookWord<BlockType>, 7> kBlockTypeWords{{
    {BlockType::text, "TEXT", "Text", "What you know as GM: descriptions, secrets, what happens."},
    {BlockType::readAloud, "READ_ALOUD", "Read-aloud", "Boxed text you read out to your players."},
    {BlockType::sidebar, "SIDEBAR", "Sidebar", "A tip, a rule reminder or lore, set apart."},
    {BlockType::image, "IMAGE", "Image", "A map, a picture or a handout image."},
    {BlockType::statBlock, "STAT_BLOCK", "Stat block", "A creature, with buttons to open its stat block and place it."},
    {BlockType::sceneLink, "SCENE_LINK", "Scene link", "Jump to one of this campaign's scenes."},
    {BlockType::table, "TABLE", "Table", "A rollable table, rolled from the book."},
}};

inline constexpr std::array<BookWord<ChapterKind>, 4> kChapterKindWords{{
    {ChapterKind::intro, "INTRO", "Intro", "Before play: the hook and background."},
    {ChapterKind::chapter, "CHAPTER", "Chapter", "Part of the adventure."},
    {ChapterKind::epilogue, "EPILOGUE", "Epilogue", "After the end."},
    {ChapterKind::appendix, "APPENDIX", "Appendix", "Monsters, handouts, reference."},
}};

inline constexpr std::array<BookWord<SectionKind>, 7> kSectionKindWords{{
    {SectionKind::general, "GENERAL", "General", "Anything."},
    {SectionKind::features, "FEATURES", "Features", "What's true throughout a place: light, ceilings, doors."},
    {SectionKind::approach, "APPROACH", "Approach", "Getting there."},
    {SectionKind::area, "AREA", "Area", "A place on a map, with a key and a pin."},
    {SectionKind::event, "EVENT", "Event", "Something that happens."},
    {SectionKind::npc, "NPC", "NPC", "Someone the party meets."},
    {SectionKind::ending, "ENDING", "Ending", "How it can end."},
}};

inline constexpr std::array<BookWord<SidebarVariant>, 3> kSidebarVariantWords{{
    {SidebarVariant::tip, "TIP", "Tip", ""},
    {SidebarVariant::rule, "RULE", "Rule", ""},
    {SidebarVariant::lore, "LORE", "Lore", ""},
}};

inline constexpr std::array<BookWord<Advancement>, 2> kAdvancementWords{{
    {Advancement::milestone, "MILESTONE", "", ""},
    {Advancement::xp, "XP", "", ""},
}};

// The wire word of a value ("READ_ALOUD").
std::string_view wireText(BlockType value);
std::string_view wireText(ChapterKind value);
std::string_view wireText(SectionKind value);
std::string_view wireText(SidebarVariant value);
std::string_view wireText(Advancement value);

// The label shown in the interface ("Read-aloud") and the hint beside it in pickers.
QString label(BlockType value);
QString label(ChapterKind value);
QString label(SectionKind value);
QString label(SidebarVariant value);
QString hint(BlockType value);
QString hint(ChapterKind value);
QString hint(SectionKind value);

// The first value whose wire word is `wire` (exact, case-sensitive); an unknown word gives the default:
// text, chapter, general, tip (also for none).
BlockType blockTypeOf(std::string_view wire);
ChapterKind chapterKindOf(std::string_view wire);
SectionKind sectionKindOf(std::string_view wire);
SidebarVariant sidebarVariantOf(std::optional<std::string_view> wire);

// The level-up at the end of a chapter.
class LevelUp {
 public:
  explicit LevelUp(int levels, QString note = {}) : _levels(levels), _note(std::move(note)) {}
  // "levels" (int), "note" (text or null: "").
  static LevelUp fromJson(const base::Json& object);
  base::Json toJson() const;  // {"levels", "note"}

  int levels() const { return _levels; }
  const QString& note() const { return _note; }

  friend bool operator==(const LevelUp&, const LevelUp&) = default;

 private:
  int _levels;
  QString _note;
};

struct BookHeaderFields {
  int levelMin = 1;
  int levelMax = 20;
  int playersMin = 3;
  int playersMax = 5;
  int playersRecommended = 4;
  Advancement advancement = Advancement::milestone;
};

// The book's details: the character levels and party sizes it is for, and how the characters advance.
class BookHeader {
 public:
  // The default header: levels 1 to 20, 3 to 5 players, 4 recommended, milestone advancement.
  BookHeader() = default;
  explicit BookHeader(BookHeaderFields fields) : _f(fields) {}
  // The five counts are required ints; "advancement" is `xp` only for "XP", `milestone` for anything else.
  static BookHeader fromJson(const base::Json& object);
  // All six keys, in the order of the fields, the advancement as its wire word.
  base::Json toJson() const;

  int levelMin() const { return _f.levelMin; }
  int levelMax() const { return _f.levelMax; }
  int playersMin() const { return _f.playersMin; }
  int playersMax() const { return _f.playersMax; }
  int playersRecommended() const { return _f.playersRecommended; }
  Advancement advancement() const { return _f.advancement; }
  const BookHeaderFields& fields() const { return _f; }

  friend bool operator==(const BookHeader& a, const BookHeader& b);

 private:
  BookHeaderFields _f{};
};

struct BookNodeFields {
  QString id{};
  std::optional<QString> parentId = std::nullopt;  // none for chapters
  bool isChapter = false;
  std::optional<ChapterKind> chapterKind = std::nullopt;
  std::optional<SectionKind> sectionKind = std::nullopt;
  QString anchor{};  // the node's stable link name
  QString title{};
  std::optional<QString> areaKey = std::nullopt;  // a short map key ("B3") on area sections
  std::optional<LevelUp> levelUp = std::nullopt;
  int sortOrder = 0;  // among its siblings
};

// One chapter or section of the outline.
class BookNode {
 public:
  explicit BookNode(BookNodeFields fields) : _f(std::move(fields)) {}
  // A node is a chapter only when "kind" is "CHAPTER"; any other kind, or none, makes it a section.
  static BookNode fromJson(const base::Json& object);

  const QString& id() const { return _f.id; }
  const std::optional<QString>& parentId() const { return _f.parentId; }
  bool isChapter() const { return _f.isChapter; }
  const std::optional<ChapterKind>& chapterKind() const { return _f.chapterKind; }
  const std::optional<SectionKind>& sectionKind() const { return _f.sectionKind; }
  const QString& anchor() const { return _f.anchor; }
  const QString& title() const { return _f.title; }
  const std::optional<QString>& areaKey() const { return _f.areaKey; }
  const std::optional<LevelUp>& levelUp() const { return _f.levelUp; }
  int sortOrder() const { return _f.sortOrder; }
  const BookNodeFields& fields() const { return _f; }

  // The title, or "Untitled chapter" / "Untitled section" when it is empty; an area section's heading
  // starts with its key and " · " ("B3 · Guard room").
  QString heading() const;
  // How a sentence names the node's area ("Click the map where B3 is."): its area key, else its title, else
  // "Untitled chapter" / "Untitled section".
  QString areaName() const;

  friend bool operator==(const BookNode& a, const BookNode& b);

 private:
  BookNodeFields _f;
};

// One content block of a chapter or section. Its body's keys depend on the type:
//   text, readAloud  {"markdown"}
//   sidebar          {"variant", "title", "markdown"}
//   image            {"assetId", "caption", "alt"}
//   statBlock        {"monsterKey", "count", "note"}
//   sceneLink        {"sceneId", "label"}
//   table            {"tableId"}
class BookBlock {
 public:
  // Throws base::ArgumentError when `body` is not a JSON object.
  BookBlock(QString id, QString nodeId, BlockType type, base::Json body, int sortOrder);
  // "id", "nodeId", "type" (read with `blockTypeOf`), "body" (an object), "sortOrder".
  static BookBlock fromJson(const base::Json& object);

  const QString& id() const { return _id; }
  const QString& nodeId() const { return _nodeId; }
  BlockType type() const { return _type; }
  const base::Json& body() const { return *_body; }
  int sortOrder() const { return _sortOrder; }

  // The body's values; each gives its default when the key is absent, null or holds another JSON type.
  QString markdown() const;      // "markdown", ""
  QString sidebarTitle() const;  // "title", ""
  SidebarVariant variant() const;  // "variant", tip
  std::optional<QString> assetId() const;  // "assetId"
  QString caption() const;       // "caption", ""
  QString alt() const;           // "alt", ""
  std::optional<QString> monsterKey() const;  // "monsterKey"
  int count() const;             // "count" (any number, truncated), 1
  QString note() const;          // "note", ""
  std::optional<QString> sceneId() const;  // "sceneId"
  QString label() const;         // "label", ""
  std::optional<QString> tableId() const;  // "tableId"

  // The same block (id, node, type and sort order) with another body.
  BookBlock copyWith(base::Json body) const;

  // The body a new block of that type gets; a new object each time.
  static base::Json emptyBody(BlockType type);
  // Whether a body holds nothing worth keeping: its content keys absent, null or "" (lengths only, so a
  // body of spaces is kept); an image, scene link or table without its id; a stat block with neither a
  // creature nor a note.
  static bool isEmptyBody(BlockType type, const base::Json& body);

  friend bool operator==(const BookBlock& a, const BookBlock& b);

 private:
  QString _id;
  QString _nodeId;
  BlockType _type;
  base::Shared<base::Json> _body;
  int _sortOrder;
};

// A section's pin on a scene map, at world units of that scene. The id is empty for a pin placed here and
// not yet confirmed by the service.
class AreaPin {
 public:
  // Throws base::ArgumentError when x or y is not finite.
  AreaPin(QString id, QString nodeId, QString sceneId, QString areaKey, double x, double y);
  // "id", "nodeId", "sceneId", "areaKey" (texts), "x", "y" (any JSON number).
  static AreaPin fromJson(const base::Json& object);

  const QString& id() const { return _id; }
  const QString& nodeId() const { return _nodeId; }
  const QString& sceneId() const { return _sceneId; }
  const QString& areaKey() const { return _areaKey; }  // the section's key when it was pinned
  double x() const { return _x; }
  double y() const { return _y; }

  friend bool operator==(const AreaPin&, const AreaPin&) = default;

 private:
  QString _id;
  QString _nodeId;
  QString _sceneId;
  QString _areaKey;
  double _x;
  double _y;
};

// A node's parents as far as the book has them: the walk up its parent links stops at a link to a node that is
// not in the book, and where a node would repeat, so a circle of parents in a service answer ends.
struct BookAncestry {
  std::vector<BookNode> parents{};  // nearest first
  bool missingParent = false;       // the walk ended at a parent id the book does not hold
};

// What `Book::copyWith` replaces; none keeps the book's own list.
struct BookChanges {
  std::optional<std::vector<BookBlock>> blocks = std::nullopt;
  std::optional<std::vector<AreaPin>> pins = std::nullopt;
};

// The whole book of one campaign. Lists keep the service's order; copies share them.
class Book {
 public:
  // The empty book: not started, the default header, no nodes, blocks or pins.
  Book() = default;
  Book(bool exists, BookHeader header, std::vector<BookNode> nodes, std::vector<BookBlock> blocks,
       std::vector<AreaPin> pins);
  // "exists" (bool), "nodes" and "blocks" (lists) are required; "header" absent or null gives the default
  // header, "pins" absent or null no pins. Any bad node, block or pin fails the whole book.
  static Book fromJson(const base::Json& object);
  // The shared empty book, shown while the book loads or when it could not be loaded.
  static const Book& empty();

  // Whether the campaign's book was started on the service. Editors go by the node list instead.
  bool exists() const { return _exists; }
  const BookHeader& header() const { return _header; }
  const std::vector<BookNode>& nodes() const { return *_nodes; }
  const std::vector<BookBlock>& blocks() const { return *_blocks; }
  const std::vector<AreaPin>& pins() const { return *_pins; }

  // The first node with that id.
  std::optional<BookNode> node(const QString& id) const;
  // The chapters, and the sections, in the order of `nodes` (not re-sorted).
  std::vector<BookNode> chapters() const;
  std::vector<BookNode> sections() const;
  // The nodes whose parent is `id`, by sort order (ties keep the list order).
  std::vector<BookNode> childrenOf(const QString& id) const;
  // The node's parents, nearest first (see `BookAncestry`).
  BookAncestry ancestryOf(const BookNode& node) const;
  // The outline depth of a node: the parent links followed up from it, a link to a missing node counting
  // too (a chapter, or a section without a parent, is at 0).
  int depthOf(const BookNode& node) const;
  // The chapter the node belongs to, climbing its parents (a chapter is its own); none for none, and when a
  // parent is missing from the book or the parents run in a circle.
  std::optional<BookNode> chapterOf(const std::optional<BookNode>& node) const;
  // The node's blocks, by sort order (ties keep the list order).
  std::vector<BookBlock> blocksOf(const QString& nodeId) const;
  // The first pin of that node.
  std::optional<AreaPin> pinOf(const QString& nodeId) const;

  // This book with the given block and/or pin list; everything else shared.
  Book copyWith(BookChanges changes) const;

  friend bool operator==(const Book& a, const Book& b);

 private:
  bool _exists = false;
  BookHeader _header{};
  base::Shared<std::vector<BookNode>> _nodes{};
  base::Shared<std::vector<BookBlock>> _blocks{};
  base::Shared<std::vector<AreaPin>> _pins{};
};

}  // namespace app
