/*
 * Checks the splitter against a table of texts, then the walk by comparing lists of unit ids, then
 * the hashes by building pairs of units that differ in one respect. Books are put together in
 * memory from the small helpers at the top, with block bodies given as JSON. Many expectations
 * reach into the unit list by position, so adding a node or block to a shared book shifts the
 * numbers used further down.
 */
#include "vtt_app/book/reader/flow_units.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace app {
namespace {

using base::Json;

// A parent of nullopt makes a root. The title is empty unless given, since most cases look at ids
// and order only.
BookNode flowNode(const char* id, std::optional<QString> parent, bool chapter, int sortOrder, const char* title = "") {
  BookNodeFields f;
  f.id = QString::fromUtf8(id);
  f.parentId = std::move(parent);
  f.isChapter = chapter;
  f.title = QString::fromUtf8(title);
  f.sortOrder = sortOrder;
  return BookNode(std::move(f));
}

// Blocks left at the default sort order 0 tie, and then their order in the list decides.
BookBlock flowBlock(const char* id, const char* nodeId, BlockType type, Json body, int sortOrder = 0) {
  return BookBlock(QString::fromUtf8(id), QString::fromUtf8(nodeId), type, std::move(body), sortOrder);
}

Book flowBook(std::vector<BookNode> nodes, std::vector<BookBlock> blocks = {}) {
  return Book(true, BookHeader(), std::move(nodes), std::move(blocks), {});
}

// Comparing the ids as one list catches a missing, extra or misplaced unit in a single
// expectation.
QStringList flowIds(const std::vector<FlowUnitPtr>& units) {
  QStringList ids;
  for (const FlowUnitPtr& unit : units) ids.append(unit->id());
  return ids;
}

// Limits are tried from both sides: three and four spaces of indentation, six and seven hashes,
// nine and ten digits. For a number, a line of text comes first, because only a cut between the
// two shows that a list was recognised.
TEST(SplitMarkdown, CutsTextIntoParagraphsByItsLines) {
  const struct {
    const char* text;
    std::vector<const char*> paragraphs;
  } cases[] = {
      {"", {}},
      {"\n \n", {}},
      {"one\ntwo\n\nthree", {"one\ntwo", "three"}},
      {"one\r\ntwo\r\n\r\nthree", {"one\ntwo", "three"}},
      {"# Title\ntext", {"# Title", "text"}},
      {"   ###### six\ntext", {"   ###### six", "text"}},
      {"#hashtag\ntext", {"#hashtag\ntext"}},
      {"####### seven\ntext", {"####### seven\ntext"}},
      {"    # four spaces\ntext", {"    # four spaces\ntext"}},
      {"text\n- a\n- b", {"text", "- a\n- b"}},
      {"- a\n\n- b", {"- a\n\n- b"}},
      {"- a\n\n  more", {"- a\n\n  more"}},
      {"- a\n\nafter", {"- a", "after"}},
      {"- a\n\n\nafter", {"- a", "after"}},
      {"- a\nlazy", {"- a\nlazy"}},
      {"- a\n- b\n\n", {"- a\n- b"}},
      {"> quote\nplain", {"> quote\nplain"}},
      {"plain\n> quote", {"plain", "> quote"}},
      {"> quote\n- item", {"> quote", "- item"}},
      {"123456789. nine digits", {"123456789. nine digits"}},
      {"text\n123456789) item", {"text", "123456789) item"}},
      {"text\n1234567890. ten digits", {"text\n1234567890. ten digits"}},
      {"text\n-not an item", {"text\n-not an item"}},
      {"text\n-", {"text", "-"}},
      {"- a\n# heading", {"- a\n# heading"}},
  };
  for (const auto& each : cases) {
    QStringList expected;
    for (const char* paragraph : each.paragraphs) expected.append(QString::fromUtf8(paragraph));
    // The source text is added to the message, since a failure in the loop would not tell which
    // case it was.
    EXPECT_EQ(splitMarkdown(QString::fromUtf8(each.text)), expected) << each.text;
  }
}

TEST(SplitMarkdown, StaysLinearOnHostileText) {
  // A megabyte of one line, and ten thousand list items with blank lines between them.
  const QString line(1 << 20, u'x');
  // There is no newline to find, so the first round takes the whole text as its line and the
  // result equals the input.
  EXPECT_EQ(splitMarkdown(line), QStringList{line});
  QString items;
  for (int i = 0; i < 10000; ++i) items += QStringLiteral("- item\n\n");
  const QStringList split = splitMarkdown(items);
  // Blank lines don't close a list, so all ten thousand items form one paragraph.
  ASSERT_EQ(split.size(), 1);
  // Each item brings two newlines, 20000 in all. The two after the last item are trimmed with the
  // trailing blank lines, which leaves 19998.
  EXPECT_EQ(split.front().count(u'\n'), 2 * 10000 - 2);
}

// Chapter c1 with sections s1 (blocks t1, r1), s1's child s2 (with s3, three levels down, whose child s4
// is four down), and s5 after s1; a chapter block that is never flowed.
Book walkedBook() {
  // Nodes and blocks are listed out of reading order on purpose: s5 stands before s1 and r1 before
  // t1, so only sorting by sort order gives the expected sequence.
  return flowBook(
      {flowNode("c1", std::nullopt, true, 0, "One"), flowNode("s5", QStringLiteral("c1"), false, 2),
       flowNode("s1", QStringLiteral("c1"), false, 1), flowNode("s2", QStringLiteral("s1"), false, 0),
       flowNode("s3", QStringLiteral("s2"), false, 0), flowNode("s4", QStringLiteral("s3"), false, 0),
       flowNode("c2", std::nullopt, true, 1)},
      {flowBlock("cb", "c1", BlockType::text, Json{{"markdown", "In the chapter"}}),
       flowBlock("r1", "s1", BlockType::readAloud, Json{{"markdown", "Read\n\nthis"}}, 1),
       flowBlock("t1", "s1", BlockType::text, Json{{"markdown", "One\n\nTwo"}}, 0),
       flowBlock("i1", "s3", BlockType::image, Json{{"assetId", "a1"}}),
       flowBlock("e1", "s2", BlockType::text, Json{{"markdown", "\n\n"}}),
       flowBlock("m1", "s5", BlockType::statBlock, Json{{"monsterKey", "goblin"}}),
       flowBlock("x1", "s4", BlockType::text, Json{{"markdown", "too deep"}})});
}

TEST(FlowUnits, WalksAChapterThreeLevelsDeepInSortOrder) {
  const Book book = walkedBook();
  const std::vector<FlowUnitPtr> units = flowUnits(book, QStringLiteral("c1"), {{QStringLiteral("s3"), QStringLiteral("Cellar")}});
  // s1's own blocks come before its child s2, and s5 waits until s1's whole subtree is done. Three
  // blocks leave no trace: cb hangs on the chapter itself, e1 holds only newlines and x1 lies four
  // levels down.
  EXPECT_EQ(flowIds(units), (QStringList{"opener:c1", "heading:s1", "p:t1:0", "p:t1:1", "box:r1", "heading:s2",
                                         "heading:s3", "image:i1", "heading:s5", "row:m1"}));
  // Place 6 is "heading:s3" in the list above; the null check must stop the test before the
  // pointer is used.
  const auto* s3 = unitAs<HeadingUnit>(*units[6]);
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(s3->level(), 3);
  EXPECT_EQ(s3->sceneName(), QStringLiteral("Cellar"));
  // s5 is not in the scene map, so its heading has no name at all, not an empty one.
  EXPECT_EQ(unitAs<HeadingUnit>(*units[8])->sceneName(), std::nullopt);
  EXPECT_TRUE(units[1]->keepsWithNext());
  EXPECT_FALSE(units[0]->keepsWithNext());
  EXPECT_TRUE(units[2]->splittable());
  EXPECT_FALSE(units[4]->splittable());

  const auto* box = unitAs<BoxUnit>(*units[4]);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->parts().size(), 2u);
  // "Read\n\nthis" splits in two, so neither part is both first and last.
  EXPECT_TRUE(box->parts()[0]->inBox() && box->parts()[0]->first() && !box->parts()[0]->last());
  EXPECT_TRUE(box->parts()[1]->last() && !box->parts()[1]->first());
  EXPECT_EQ(box->parts()[1]->markdown(), QStringLiteral("this"));

  EXPECT_TRUE(flowUnits(book, QStringLiteral("missing"), {}).empty());
  // c2 has no sections, and a chapter still gets its opener.
  EXPECT_EQ(flowIds(flowUnits(book, QStringLiteral("c2"), {})), QStringList{"opener:c2"});
}

// The body has no markdown entry, so the splitter returns nothing and the box puts in its one
// empty part.
TEST(FlowUnits, AnEmptyBoxHasOneEmptyPart) {
  const BoxUnit box(flowBlock("b", "s", BlockType::sidebar, Json::object()));
  ASSERT_EQ(box.parts().size(), 1u);
  EXPECT_EQ(box.parts()[0]->markdown(), QString());
  EXPECT_TRUE(box.parts()[0]->first() && box.parts()[0]->last());
}

TEST(FlowUnits, AParentCircleOrRepeatedIdsFlowEachNodeOnce) {
  // s1 and s2 are each other's parents below the chapter; s2 is listed twice.
  const Book book = flowBook({flowNode("c1", QStringLiteral("s2"), true, 0), flowNode("s1", QStringLiteral("c1"), false, 0),
                              flowNode("s2", QStringLiteral("s1"), false, 0), flowNode("s1", QStringLiteral("s2"), false, 1),
                              flowNode("s2", QStringLiteral("s1"), false, 1)});
  // The children of c1 give the first s1, whose id leads to both s2 nodes. The first s2 leads back
  // to c1, already met, and to the second s1 at level 3, where the walk stops. The second s2 then
  // follows at level 2, and its children have all been met.
  EXPECT_EQ(flowIds(flowUnits(book, QStringLiteral("c1"), {})),
            (QStringList{"opener:c1", "heading:s1", "heading:s2", "heading:s1", "heading:s2"}));
}

TEST(FlowUnits, HashesChangeWithWhatChangesTheDrawnHeight) {
  const auto hashOf = [](const FlowUnit& unit) { return unit.contentHash(); };
  const BookBlock text = flowBlock("t", "s", BlockType::text, Json{{"markdown", "One\n\nTwo\n\nThree"}});
  const Book before = flowBook({flowNode("c", std::nullopt, true, 0), flowNode("s", QStringLiteral("c"), false, 0)}, {text});
  const Book edited = before.copyWith({.blocks = std::vector<BookBlock>{text.copyWith(Json{{"markdown", "One\n\nTwo!\n\nThree"}})}});
  const Book inserted = before.copyWith({.blocks = std::vector<BookBlock>{text.copyWith(Json{{"markdown", "Zero\n\nOne\n\nTwo\n\nThree"}})}});
  const auto a = flowUnits(before, QStringLiteral("c"), {});
  const auto b = flowUnits(edited, QStringLiteral("c"), {});
  // Has to stop the test on a mismatch, because the loop indexes both lists with one counter.
  ASSERT_EQ(a.size(), b.size());
  // Expects equality for every unit but the edited paragraph, so a hash that took in the whole
  // block's markdown would fail at "p:t:0" and "p:t:2".
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(*a[i] == *b[i], a[i]->id() != "p:t:1") << a[i]->id().toStdString();
  // Inserting a paragraph moves the ids of the later ones: "One" is now p:t:1.
  const auto c = flowUnits(inserted, QStringLiteral("c"), {});
  // Place 3 follows the opener, the heading and "Zero".
  EXPECT_EQ(unitAs<ParagraphUnit>(*c[3])->markdown(), QStringLiteral("One"));
  EXPECT_EQ(c[3]->id(), QStringLiteral("p:t:1"));

  const BookNode section = flowNode("s", QStringLiteral("c"), false, 0, "Hall");
  // The node is the same in both units, so the level alone must make the difference.
  EXPECT_NE(hashOf(HeadingUnit(section, 1, std::nullopt)), hashOf(HeadingUnit(section, 2, std::nullopt)));
  EXPECT_NE(hashOf(HeadingUnit(section, 1, std::nullopt)), hashOf(HeadingUnit(section, 1, QStringLiteral("Cellar"))));
  const BookBlock sidebar = flowBlock("b", "s", BlockType::sidebar, Json{{"title", "A"}, {"markdown", "x\n\ny"}});
  const BoxUnit box(sidebar);
  const BoxUnit retitled(sidebar.copyWith(Json{{"title", "B"}, {"markdown", "x\n\ny"}}));
  EXPECT_NE(hashOf(box), hashOf(retitled));
  EXPECT_NE(hashOf(*box.parts()[0]), hashOf(*retitled.parts()[0]));  // the first part draws the title
  // The second part has inBox and last set, and its hash is finished before the title is mixed in.
  EXPECT_EQ(hashOf(*box.parts()[1]), hashOf(*retitled.parts()[1]));
  const BookBlock picture = flowBlock("i", "s", BlockType::image, Json{{"assetId", "a"}, {"caption", ""}});
  EXPECT_NE(hashOf(ImageUnit(picture)), hashOf(ImageUnit(picture.copyWith(Json{{"assetId", "a"}, {"caption", "Map"}}))));
}

TEST(FlowUnits, ARowsHashFollowsItsBodyAndWhatItShowsFromElsewhere) {
  const BookBlock row = flowBlock("m", "s", BlockType::statBlock, Json{{"monsterKey", "goblin"}, {"count", 2}});
  // Returns the hash by value, so the unit it is read from may be a temporary.
  const auto hashOf = [&](const BookBlock& block, QStringList texts) { return RowUnit(block, std::move(texts)).contentHash(); };
  // A number in the body counts through its JSON text, here 2 against 3.
  EXPECT_NE(hashOf(row, {}), hashOf(row.copyWith(Json{{"monsterKey", "goblin"}, {"count", 3}}), {}));
  // A creature that was loading and then turned out missing takes a second line: the height changes.
  EXPECT_NE(hashOf(row, {QStringLiteral("…")}),
            hashOf(row, {QStringLiteral("Missing creature"), QStringLiteral("It's no longer in the library.")}));
  // Two separately built units with equal content must agree, or a height measured before a
  // re-flow would not be found again.
  EXPECT_EQ(hashOf(row, {QStringLiteral("Goblin")}), hashOf(row, {QStringLiteral("Goblin")}));

  const Book book = flowBook({flowNode("c", std::nullopt, true, 0), flowNode("s", QStringLiteral("c"), false, 0)}, {row});
  // Counts the calls to show that one row asks for its texts once in the whole flow.
  int asked = 0;
  const auto units = flowUnits(book, QStringLiteral("c"), {}, [&](const BookBlock& block) {
    ++asked;
    return QStringList{block.id() + QStringLiteral(" shown")};
  });
  EXPECT_EQ(asked, 1);
  // The row is the last unit because the only section holds this one block.
  EXPECT_EQ(unitAs<RowUnit>(*units.back())->texts(), QStringList{"m shown"});
}

}  // namespace
}  // namespace app
