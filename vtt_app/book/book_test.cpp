/*
 * Pins down how a book is read from the service's JSON, looked up, named and written back. Small
 * builders make complete node and block records, and the tests then alter one key at a time, so a
 * result can be traced to that key. Two kinds of leniency are kept apart: unknown words and odd
 * values inside a block body fall back to defaults, while a missing or mistyped structural field
 * fails the whole read. The lookup tests share one deliberately untidy outline with shuffled
 * orders, a lost parent and a circle of parents.
 */
#include "vtt_app/book/book.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/errors.h"

namespace app {
namespace {

// Writes all the keys of a node, with null for the optional ones, so a test can set or erase a
// single key and leave the rest valid. The anchor is derived from the id: "s1" gives "a-s1".
base::Json bookNodeJson(const char* id, const char* kind, base::Json parentId, int sortOrder, const char* title = "") {
  return {{"id", id},          {"parentId", std::move(parentId)}, {"kind", kind},  {"chapterKind", nullptr},
          {"sectionKind", nullptr}, {"anchor", std::string("a-") + id}, {"title", title}, {"areaKey", nullptr},
          {"levelUp", nullptr}, {"sortOrder", sortOrder}};
}

// The body defaults to an empty object, because a list in its place is refused.
base::Json bookBlockJson(const char* id, const char* nodeId, const char* type, int sortOrder,
                         base::Json body = base::Json::object()) {
  return {{"id", id}, {"nodeId", nodeId}, {"type", type}, {"body", std::move(body)}, {"sortOrder", sortOrder}};
}

// Reduces nodes to their ids, so that a failed comparison prints the order instead of whole
// records.
std::vector<QString> bookIdsOf(const std::vector<BookNode>& nodes) {
  std::vector<QString> ids;
  for (const BookNode& node : nodes) ids.push_back(node.id());
  return ids;
}

std::vector<QString> bookIdsOf(const std::vector<BookBlock>& blocks) {
  std::vector<QString> ids;
  for (const BookBlock& block : blocks) ids.push_back(block.id());
  return ids;
}

// Chapters c1, c2 (listed in that order, sorted the other way), sections below them, one nested section,
// one whose chapter is gone, and two that are each other's parent.
Book bookOutlineFixture() {
  // s2 comes before s1 in the list but sorts after it (5 against 2), and the blocks of s1 are
  // stored as 3, 1, 2, so a lookup that forgets to sort is caught. Both pins belong to s1, to show
  // which one wins.
  base::Json json = {{"exists", true},
                     {"nodes",
                      {bookNodeJson("c2", "CHAPTER", nullptr, 1), bookNodeJson("c1", "CHAPTER", nullptr, 0),
                       bookNodeJson("s2", "SECTION", "c1", 5), bookNodeJson("s1", "SECTION", "c1", 2),
                       bookNodeJson("deep", "SECTION", "s1", 0), bookNodeJson("orphan", "SECTION", "gone", 0),
                       bookNodeJson("loopA", "SECTION", "loopB", 0), bookNodeJson("loopB", "SECTION", "loopA", 0)}},
                     {"blocks",
                      {bookBlockJson("b3", "s1", "TEXT", 3), bookBlockJson("b1", "s1", "TEXT", 1),
                       bookBlockJson("other", "s2", "TEXT", 0), bookBlockJson("b2", "s1", "TEXT", 2)}},
                     {"pins",
                      {{{"id", "p1"}, {"nodeId", "s1"}, {"sceneId", "sc"}, {"areaKey", "B3"}, {"x", 10}, {"y", 2.5}},
                       {{"id", "p2"}, {"nodeId", "s1"}, {"sceneId", "sc"}, {"areaKey", "B3"}, {"x", 0}, {"y", 0}}}}};
  return Book::fromJson(json);
}

TEST(BookRecord, ReadsTheServiceJsonWithItsDefaults) {
  base::Json node = bookNodeJson("s1", "SECTION", "c1", 4, "Guard room");
  node["sectionKind"] = "AREA";
  node["areaKey"] = "B3";
  node["levelUp"] = {{"levels", 2}, {"note", nullptr}};
  // Header and pins are left out on purpose: their absence must give the default header and an
  // empty pin list.
  const base::Json json = {{"exists", true},
                           {"nodes", {node}},
                           {"blocks", {bookBlockJson("b1", "s1", "READ_ALOUD", 0, {{"markdown", "Hush."}})}}};
  const Book book = Book::fromJson(json);
  EXPECT_TRUE(book.exists());
  EXPECT_EQ(book.header(), BookHeader());
  EXPECT_EQ(book.header().fields().levelMax, 20);
  EXPECT_TRUE(book.pins().empty());
  ASSERT_EQ(book.nodes().size(), 1u);
  const BookNode& read = book.nodes()[0];
  EXPECT_FALSE(read.isChapter());
  EXPECT_EQ(read.parentId(), QString("c1"));
  EXPECT_EQ(read.sectionKind(), SectionKind::area);
  EXPECT_EQ(read.chapterKind(), std::nullopt);
  EXPECT_EQ(read.anchor(), "a-s1");
  EXPECT_EQ(read.areaKey(), QString("B3"));
  // The null note in the JSON reads as an empty text, not as an error.
  EXPECT_EQ(read.levelUp(), LevelUp(2, ""));
  EXPECT_EQ(read.sortOrder(), 4);
  EXPECT_EQ(read.heading(), QString::fromUtf8("B3 · Guard room"));
  ASSERT_EQ(book.blocks().size(), 1u);
  EXPECT_EQ(book.blocks()[0].type(), BlockType::readAloud);
  EXPECT_EQ(book.blocks()[0].markdown(), "Hush.");

  base::Json withNullPins = json;
  // Null must mean the same as absent for these two keys. Null blocks, in contrast, make the read
  // fail.
  withNullPins["pins"] = nullptr;
  withNullPins["header"] = nullptr;
  EXPECT_EQ(Book::fromJson(withNullPins), book);

  // Pin positions take integers and reals alike.
  const Book pinned = bookOutlineFixture();
  EXPECT_EQ(pinned.pins()[0], AreaPin("p1", "s1", "sc", "B3", 10.0, 2.5));
}

TEST(BookRecord, UnknownWordsTakeTheirDefaults) {
  // The expected kinds are optional because a null word stays unset, while an unknown word becomes
  // that field's default.
  const struct {
    const char* what;
    base::Json node;
    bool chapter;
    std::optional<ChapterKind> chapterKind;
    std::optional<SectionKind> sectionKind;
  } nodes[] = {
      {"a section carrying a chapter kind", [] {
         // A chapter kind on a section is kept as read. It does not turn the section into a
         // chapter: "kind" alone decides that.
         base::Json n = bookNodeJson("n", "SECTION", "c", 0);
         n["chapterKind"] = "CHAPTER";
         return n;
       }(), false, ChapterKind::chapter, std::nullopt},
      {"an unknown chapter kind", [] {
         base::Json n = bookNodeJson("n", "CHAPTER", nullptr, 0);
         n["chapterKind"] = "PROLOGUE";
         return n;
       }(), true, ChapterKind::chapter, std::nullopt},
      {"an unknown section kind", [] {
         base::Json n = bookNodeJson("n", "SECTION", "c", 0);
         // Words match by exact case, so "area" is unknown and becomes general, while "AREA" would
         // be read as area.
         n["sectionKind"] = "area";
         return n;
       }(), false, std::nullopt, SectionKind::general},
      {"an unknown node kind", bookNodeJson("n", "PART", nullptr, 0), false, std::nullopt, std::nullopt},
      {"a chapter kind word of its own", [] {
         base::Json n = bookNodeJson("n", "CHAPTER", nullptr, 0);
         n["chapterKind"] = "APPENDIX";
         return n;
       }(), true, ChapterKind::appendix, std::nullopt},
  };
  for (const auto& c : nodes) {
    const BookNode node = BookNode::fromJson(c.node);
    EXPECT_EQ(node.isChapter(), c.chapter) << c.what;
    EXPECT_EQ(node.chapterKind(), c.chapterKind) << c.what;
    EXPECT_EQ(node.sectionKind(), c.sectionKind) << c.what;
    // A one-node book ties the flag to the lookup: the unknown kind "PART" reads as no chapter, so
    // chapters() must stay empty.
    const Book book(true, {}, {node}, {}, {});
    EXPECT_EQ(book.chapters().size(), c.chapter ? 1u : 0u) << c.what;
  }

  // An unknown block type turns into text, so the block stays in the book instead of failing it.
  EXPECT_EQ(BookBlock::fromJson(bookBlockJson("b", "n", "VIDEO", 0)).type(), BlockType::text);
  // This body has no variant key at all, and tip is the answer for that as well.
  EXPECT_EQ(BookBlock::fromJson(bookBlockJson("b", "n", "SIDEBAR", 0)).variant(), SidebarVariant::tip);
  EXPECT_EQ(BookBlock::fromJson(bookBlockJson("b", "n", "SIDEBAR", 0, {{"variant", "LORE"}})).variant(),
            SidebarVariant::lore);
  EXPECT_EQ(sidebarVariantOf(std::nullopt), SidebarVariant::tip);

  base::Json header = BookHeader().toJson();
  // Lower-case "xp" is unknown and gives milestone. The exact "XP" below shows that the key itself
  // is read.
  header["advancement"] = "xp";
  EXPECT_EQ(BookHeader::fromJson(header).advancement(), Advancement::milestone);
  header["advancement"] = "XP";
  EXPECT_EQ(BookHeader::fromJson(header).advancement(), Advancement::xp);
  header.erase("advancement");
  EXPECT_EQ(BookHeader::fromJson(header).advancement(), Advancement::milestone);
}

TEST(BookRecord, EveryWordReadsBackAsItsValue) {
  // Walks the word tables themselves, so an added entry is covered without touching the test. If
  // two values shared a wire word, one of them would read back as the other and fail here.
  for (const auto& word : kBlockTypeWords) {
    EXPECT_EQ(blockTypeOf(wireText(word.value)), word.value);
    EXPECT_FALSE(label(word.value).isEmpty());
    EXPECT_FALSE(hint(word.value).isEmpty());
  }
  for (const auto& word : kChapterKindWords) EXPECT_EQ(chapterKindOf(wireText(word.value)), word.value);
  for (const auto& word : kSectionKindWords) EXPECT_EQ(sectionKindOf(wireText(word.value)), word.value);
  for (const auto& word : kSidebarVariantWords) EXPECT_EQ(sidebarVariantOf(wireText(word.value)), word.value);
  EXPECT_EQ(label(BlockType::readAloud), "Read-aloud");
  EXPECT_EQ(hint(SectionKind::features), "What's true throughout a place: light, ceilings, doors.");
  EXPECT_EQ(label(SidebarVariant::rule), "Rule");
}

TEST(BookRecord, ABadRecordFailsTheWholeBook) {
  // The smallest record that reads. The cases below change one thing in it or in a nested record,
  // and the last line of the test proves that it is accepted unchanged, so the failures come from
  // the change.
  const base::Json good = {{"exists", false}, {"nodes", base::Json::array()}, {"blocks", base::Json::array()}};
  // Works on a copy, so the cases do not affect one another.
  const auto without = [&](const char* key) {
    base::Json json = good;
    json.erase(key);
    return json;
  };
  const auto with = [&](const char* key, base::Json value) {
    base::Json json = good;
    json[key] = std::move(value);
    return json;
  };
  base::Json nodeWithoutId = bookNodeJson("n", "CHAPTER", nullptr, 0);
  nodeWithoutId.erase("id");
  // Starts from a complete written header, which shows that a header, once given, must carry this
  // key; its default serves only when the header itself is absent or null.
  base::Json headerWithoutCount = BookHeader().toJson();
  headerWithoutCount.erase("playersRecommended");
  const struct {
    const char* what;
    base::Json json;
  } cases[] = {
      {"no exists", without("exists")},
      {"no nodes", without("nodes")},
      {"null blocks", with("blocks", nullptr)},
      {"nodes not a list", with("nodes", base::Json::object())},
      {"a node without an id", with("nodes", {nodeWithoutId})},
      {"a node whose sort order is a real", with("nodes", {[] {
                                                   // Sort orders must be integers: 1.5 is refused
                                                   // rather than cut to 1. Pin positions, by contrast,
                                                   // may be reals.
                                                   base::Json n = bookNodeJson("n", "CHAPTER", nullptr, 0);
                                                   n["sortOrder"] = 1.5;
                                                   return n;
                                                 }()})},
      {"a block without a body", with("blocks", {{{"id", "b"}, {"nodeId", "n"}, {"type", "TEXT"}, {"sortOrder", 0}}})},
      {"a block whose body is a list", with("blocks", {bookBlockJson("b", "n", "TEXT", 0, base::Json::array())})},
      {"a pin whose x is a text",
       with("pins", {{{"id", "p"}, {"nodeId", "n"}, {"sceneId", "s"}, {"areaKey", "A"}, {"x", "1"}, {"y", 0}}})},
      {"a header without a count", with("header", headerWithoutCount)},
      {"a level-up without levels", with("nodes", {[] {
                                           base::Json n = bookNodeJson("n", "CHAPTER", nullptr, 0);
                                           // A note alone is not enough: the level-up may be null
                                           // as a whole, but once it is an object it needs its
                                           // levels.
                                           n["levelUp"] = {{"note", "x"}};
                                           return n;
                                         }()})},
      {"a list for the book", base::Json::array()},
  };
  // One error type covers missing keys, wrong types and a wrong outermost value, so a caller has a
  // single thing to catch.
  for (const auto& c : cases) EXPECT_THROW(Book::fromJson(c.json), base::TypeError) << c.what;
  EXPECT_NO_THROW(Book::fromJson(good));
}

TEST(BookRecord, LookupsFollowTheOutline) {
  const Book book = bookOutlineFixture();
  // The node list's order, not the sort order.
  EXPECT_EQ(bookIdsOf(book.chapters()), (std::vector<QString>{"c2", "c1"}));
  // Sections include the nested one, the orphan and both nodes of the circle: a broken parent link
  // does not hide a node from this list.
  EXPECT_EQ(bookIdsOf(book.sections()), (std::vector<QString>{"s2", "s1", "deep", "orphan", "loopA", "loopB"}));
  // Children are sorted, unlike the two lists above: s1 has order 2 and s2 has 5, so s1 leads
  // although it is stored later. Only direct children count, so "deep" is not among them.
  EXPECT_EQ(bookIdsOf(book.childrenOf("c1")), (std::vector<QString>{"s1", "s2"}));
  EXPECT_TRUE(book.childrenOf("nothing").empty());
  // Stored as b3, b1, b2 and returned by sort order, with the block of s2 left out.
  EXPECT_EQ(bookIdsOf(book.blocksOf("s1")), (std::vector<QString>{"b1", "b2", "b3"}));

  const struct {
    const char* node;
    std::optional<QString> chapter;
  } climbs[] = {{"c1", QString("c1")}, {"s1", QString("c1")}, {"deep", QString("c1")},
                {"orphan", std::nullopt}, {"loopA", std::nullopt}};
  // A chapter is its own chapter, and "deep" climbs through s1 to c1. The climb must give up at a
  // missing parent, and for loopA it must also stop instead of going round for good.
  for (const auto& c : climbs) {
    const std::optional<BookNode> chapter = book.chapterOf(book.node(c.node));
    EXPECT_EQ(chapter ? std::optional<QString>(chapter->id()) : std::nullopt, c.chapter) << c.node;
  }
  // Depth counts a link to a missing node and ends where a circle of parents closes.
  const struct {
    const char* node;
    int depth;
    std::vector<QString> parents;
  } walks[] = {{"c1", 0, {}}, {"s1", 1, {"c1"}}, {"deep", 2, {"s1", "c1"}}, {"orphan", 1, {}},
               {"loopA", 1, {"loopB"}}, {"loopB", 1, {"loopA"}}};
  // Depth is not simply the number of parents found. The orphan has depth 1 because its link
  // counts, but an empty list because "gone" is no node. For loopA the walk adds loopB, sees that
  // the next link returns to loopA, and ends at 1.
  for (const auto& c : walks) {
    const BookNode node = *book.node(c.node);
    EXPECT_EQ(book.depthOf(node), c.depth) << c.node;
    EXPECT_EQ(bookIdsOf(book.ancestryOf(node).parents), c.parents) << c.node;
  }
  // This flag tells the two broken shapes apart: a link to nothing sets it, a closed circle does
  // not.
  EXPECT_TRUE(book.ancestryOf(*book.node("orphan")).missingParent);
  EXPECT_FALSE(book.ancestryOf(*book.node("loopA")).missingParent);
  // Taking an optional lets the result of node() be passed straight in, as the loop above does,
  // without checking first that it was found.
  EXPECT_EQ(book.chapterOf(std::nullopt), std::nullopt);

  EXPECT_EQ(book.node("missing"), std::nullopt);
  EXPECT_EQ(book.pinOf("s1")->id(), "p1");  // the first of the node's pins
  EXPECT_EQ(book.pinOf("s2"), std::nullopt);

  // An empty list is a value and replaces the pins, whereas a field left out of the argument keeps
  // the old one, as the copy with no fields further down shows.
  const Book moved = book.copyWith({.pins = std::vector<AreaPin>{}});
  EXPECT_TRUE(moved.pins().empty());
  EXPECT_EQ(moved.blocks(), book.blocks());
  EXPECT_EQ(moved.nodes(), book.nodes());
  // Only the pins differ, so this proves that they take part in the comparison.
  EXPECT_NE(moved, book);
  EXPECT_EQ(book.copyWith({}), book);
  EXPECT_FALSE(Book::empty().exists());
  EXPECT_TRUE(Book::empty().nodes().empty());
}

TEST(BookRecord, HeadingsNameUntitledNodesAndLeadWithTheAreaKey) {
  // Sets the area key after building the node, since the builder always writes it as null. Passing
  // Json allows null and the empty text to be tried separately.
  const auto headed = [](const char* kind, const char* title, base::Json areaKey) {
    base::Json json = bookNodeJson("n", kind, nullptr, 0, title);
    json["areaKey"] = std::move(areaKey);
    return BookNode::fromJson(json).heading();
  };
  EXPECT_EQ(headed("CHAPTER", "", nullptr), "Untitled chapter");
  EXPECT_EQ(headed("SECTION", "", nullptr), "Untitled section");
  EXPECT_EQ(headed("SECTION", "", "B3"), QString::fromUtf8("B3 · Untitled section"));
  EXPECT_EQ(headed("CHAPTER", "The road", nullptr), "The road");
  EXPECT_EQ(headed("SECTION", "Crypt", ""), "Crypt") << "an empty key is no key";
}

TEST(BookRecord, AnAreaIsNamedByItsKeyElseItsTitleElseAsUntitled) {
  const auto named = [](const char* kind, const char* title, base::Json areaKey) {
    base::Json json = bookNodeJson("n", kind, nullptr, 0, title);
    json["areaKey"] = std::move(areaKey);
    return BookNode::fromJson(json).areaName();
  };
  // Unlike the heading, which would be "B3 · Guard room", the name is the key alone.
  EXPECT_EQ(named("SECTION", "Guard room", "B3"), "B3");
  EXPECT_EQ(named("SECTION", "The Crypt Door", nullptr), "The Crypt Door");
  EXPECT_EQ(named("SECTION", "The Crypt Door", ""), "The Crypt Door");
  EXPECT_EQ(named("SECTION", "", nullptr), "Untitled section");
  EXPECT_EQ(named("CHAPTER", "", nullptr), "Untitled chapter");
}

TEST(BookRecord, BodiesReadWithTheirDefaults) {
  // An empty body is valid for a stat block: the readers supply one creature, no monster, an empty
  // note and the tip variant.
  const BookBlock bare("b", "n", BlockType::statBlock, base::Json::object(), 0);
  EXPECT_EQ(bare.count(), 1);
  EXPECT_EQ(bare.monsterKey(), std::nullopt);
  EXPECT_EQ(bare.note(), "");
  EXPECT_EQ(bare.variant(), SidebarVariant::tip);
  // Values of the wrong type are treated as absent: "three" gives a count of 1 and the number 7
  // gives no monster. The readers answer for keys foreign to the block's type too, as the caption
  // shows.
  const BookBlock odd("b", "n", BlockType::statBlock,
                      {{"count", "three"}, {"monsterKey", 7}, {"note", nullptr}, {"caption", "Map"}}, 0);
  EXPECT_EQ(odd.count(), 1);
  EXPECT_EQ(odd.monsterKey(), std::nullopt);
  EXPECT_EQ(odd.caption(), "Map");
  // The new content goes into a copy that keeps the block's id.
  const BookBlock set = bare.copyWith({{"monsterKey", "goblin"}, {"count", 3}});
  EXPECT_EQ(set.count(), 3);
  EXPECT_EQ(set.monsterKey(), QString("goblin"));
  EXPECT_EQ(set.id(), "b");
  // Building directly with a list for a body raises ArgumentError, while the same mistake in JSON
  // raises TypeError, so the error tells a caller's slip from bad data.
  EXPECT_THROW(BookBlock("b", "n", BlockType::text, base::Json::array(), 0), base::ArgumentError);
  EXPECT_THROW(AreaPin("p", "n", "s", "A", std::nan(""), 0), base::ArgumentError);

  // Settings do not count as content, but what was written or picked does. A count of 4 with no
  // monster and no note is still empty, while a note by itself is enough. A caption without an
  // asset, or a link label without a scene, leaves the block empty.
  const struct {
    BlockType type;
    base::Json body;
    bool empty;
  } bodies[] = {
      {BlockType::text, base::Json::object(), true},
      {BlockType::readAloud, {{"markdown", nullptr}}, true},
      {BlockType::text, {{"markdown", "  "}}, false},  // lengths only
      {BlockType::sidebar, {{"variant", "RULE"}, {"title", ""}, {"markdown", ""}}, true},
      {BlockType::sidebar, {{"title", "Note"}}, false},
      {BlockType::image, {{"caption", "A map"}}, true},
      {BlockType::image, {{"assetId", "a1"}}, false},
      {BlockType::statBlock, {{"monsterKey", nullptr}, {"note", "x"}}, false},
      {BlockType::statBlock, {{"monsterKey", nullptr}, {"count", 4}, {"note", ""}}, true},
      {BlockType::sceneLink, {{"label", "Go"}}, true},
      {BlockType::table, {{"tableId", "t1"}}, false},
  };
  for (const auto& c : bodies) {
    EXPECT_EQ(BookBlock::isEmptyBody(c.type, c.body), c.empty) << wireText(c.type) << " " << c.body.dump();
  }
  for (const auto& word : kBlockTypeWords) {
    // A freshly made body must count as empty although it is not blank: the sidebar carries the
    // variant "TIP" and the stat block a count of 1.
    EXPECT_TRUE(BookBlock::isEmptyBody(word.value, BookBlock::emptyBody(word.value))) << word.wire;
  }
  // Comparing the dumped text fixes the order of the keys as well as their values, which comparing
  // parsed objects might let through.
  EXPECT_EQ(BookBlock::emptyBody(BlockType::sidebar).dump(), R"({"variant":"TIP","title":"","markdown":""})");
  EXPECT_EQ(BookBlock::emptyBody(BlockType::statBlock).dump(), R"({"monsterKey":null,"count":1,"note":""})");
}

TEST(BookRecord, TheHeaderAndLevelUpWriteEveryKeyInOrder) {
  EXPECT_EQ(BookHeader().toJson().dump(),
            R"({"levelMin":1,"levelMax":20,"playersMin":3,"playersMax":5,"playersRecommended":4,"advancement":"MILESTONE"})");
  // Fields not named keep their defaults, so the round trip covers changed and default values
  // together.
  const BookHeader header({.levelMin = 3, .levelMax = 5, .advancement = Advancement::xp});
  EXPECT_EQ(BookHeader::fromJson(header.toJson()), header);
  // The note is written even when empty, so the key is present in the output.
  EXPECT_EQ(LevelUp(2).toJson().dump(), R"({"levels":2,"note":""})");
}

}  // namespace
}  // namespace app
