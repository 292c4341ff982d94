/*
 * Builds a whole adventure book as JSON from a shape, drawing words and paragraph forms from one
 * seeded generator. One writer serves one book: it walks the chapters, each chapter recurses
 * through its sections, and nodes, blocks and pins pile up in shared arrays that are put together
 * at the end. Counters that run over the whole book decide which extras a section gets. The text
 * depends on the order of the draws, so adding or moving one changes what is generated after it.
 */
#include "testing/generated_book.h"

#include <string>

#include "base/seeded_random.h"

namespace testing_support {

namespace {

// Each word starts with a lower-case ASCII letter, which the capital in sentence() relies on.
constexpr const char* kWords[] = {
    "the",   "lantern", "keep",   "stairs", "cold",   "goblin", "door",    "moss",  "whisper", "old",
    "river", "bridge",  "guard",  "silver", "rune",   "shadow", "through", "under", "beyond",  "torch",
    "ash",   "bone",    "market", "harbor", "knight", "fog",    "ember",   "vault", "song",    "crown"};

class BookWriter {
 public:
  // The seed is fixed, so equal shapes give equal books.
  explicit BookWriter(const GeneratedBookShape& shape) : _shape(shape), _random(178) {}

  base::Json write() {
    for (int c = 0; c < _shape.chapters; ++c) chapter(c);
    return {{"exists", true},
            {"header", {{"levelMin", 1}, {"levelMax", 5}, {"playersMin", 3}, {"playersMax", 5},
                        {"playersRecommended", 4}, {"advancement", "MILESTONE"}}},
            {"nodes", _nodes},
            {"blocks", _blocks},
            {"pins", _pins}};
  }

 private:
  // Needs at least one word, since the first character is rewritten.
  std::string sentence(int words) {
    std::string text;
    for (int i = 0; i < words; ++i) {
      if (i > 0) text += ' ';
      text += kWords[_random.nextInt(static_cast<int>(std::size(kWords)))];
    }
    // Shifts the first letter to upper case: 'l' - 'a' + 'A' is 'L'.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text + '.';
  }

  // About 290 characters of prose.
  std::string prose() {
    std::string text;
    for (int i = 0; i < 4; ++i) text += (i > 0 ? " " : "") + sentence(10 + _random.nextInt(6));
    return text;
  }

  // Joins `count` parts with blank lines. A list part has a blank line of its own, so splitting
  // the text at blank lines can give more than `count` pieces.
  std::string paragraphs(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += "\n\n";
      switch (_random.nextInt(8)) {
        case 0:
          // The middle item has a second paragraph, indented by two spaces so that Markdown keeps
          // it inside the item.
          text += "- " + sentence(8) + "\n- " + sentence(9) + "\n\n  " + sentence(12) + "\n- " + sentence(7);
          break;
        case 1:
          // The second line has no marker; Markdown still reads it as part of the quoted
          // paragraph.
          text += "> " + sentence(14) + "\n" + sentence(12);
          break;
        case 2:
          text += "### " + sentence(4) + "\n" + prose();
          break;
        default:
          text += prose();
      }
    }
    return text;
  }

  void node(const std::string& id, const base::Json& parent, bool chapter, int sortOrder, const std::string& title,
            const char* kind) {
    base::Json record = {{"id", id},
                         {"parentId", parent},
                         {"kind", chapter ? "CHAPTER" : "SECTION"},
                         {"chapterKind", chapter ? base::Json(kind) : base::Json(nullptr)},
                         {"sectionKind", chapter ? base::Json(nullptr) : base::Json(kind)},
                         {"anchor", id},
                         {"title", title},
                         {"areaKey", nullptr},
                         {"levelUp", nullptr},
                         {"sortOrder", sortOrder}};
    // Chapters 2, 5, 8 and 11 of the default twelve get a level-up.
    if (chapter && sortOrder % 3 == 2) record["levelUp"] = {{"levels", 1}, {"note", "At the end of " + title}};
    if (!chapter && std::string(kind) == "AREA") {
      // Areas are numbered through the whole book, not per chapter; the third is "A3", pinned at
      // 120, 90.
      const std::string key = "A" + std::to_string(++_areas);
      record["areaKey"] = key;
      _pins.push_back({{"id", "pin-" + id}, {"nodeId", id}, {"sceneId", _shape.sceneId}, {"areaKey", key},
                       {"x", 40 * _areas}, {"y", 30 * _areas}});
    }
    _nodes.push_back(std::move(record));
  }

  void block(const std::string& nodeId, const char* type, base::Json body) {
    const std::string id = "blk-" + std::to_string(_blocks.size() + 1);
    _blocks.push_back({{"id", id}, {"nodeId", nodeId}, {"type", type}, {"body", std::move(body)},
                       {"sortOrder", _blockOrder++}});
  }

  // Picks the blocks from the section's number n, counted from 1. Section 18 gets READ_ALOUD,
  // TEXT, a long SIDEBAR, STAT_BLOCK with a count of 3 and a closing TEXT, with sort orders 0 to
  // 4.
  void sectionBlocks(const std::string& nodeId) {
    const int n = ++_sections;
    _blockOrder = 0;
    if (n % 3 == 0) block(nodeId, "READ_ALOUD", {{"markdown", paragraphs(2)}});
    block(nodeId, "TEXT", {{"markdown", paragraphs(_shape.paragraphsPerText)}});
    // A divisor, so `longBoxEvery` must not be 0. The long box wins over the small tip: section 36
    // gets only the long one.
    if (n % _shape.longBoxEvery == 0) {
      block(nodeId, n % 2 ? "READ_ALOUD" : "SIDEBAR",
            {{"variant", "LORE"}, {"title", sentence(3)}, {"markdown", paragraphs(_shape.longBoxParagraphs)}});
    } else if (n % 4 == 0) {
      block(nodeId, "SIDEBAR", {{"variant", "TIP"}, {"title", ""}, {"markdown", paragraphs(2)}});
    }
    if (n % 5 == 0) {
      block(nodeId, "IMAGE", {{"assetId", _shape.assetPrefix + std::to_string(n % 7)}, {"caption", sentence(6)},
                              {"alt", sentence(3)}});
    }
    if (n % 6 == 0) block(nodeId, "STAT_BLOCK", {{"monsterKey", "goblin"}, {"count", 1 + n % 4}, {"note", ""}});
    if (n % 7 == 0) block(nodeId, "SCENE_LINK", {{"sceneId", _shape.sceneId}, {"label", sentence(2)}});
    if (n % 8 == 0) block(nodeId, "TABLE", {{"tableId", "table-" + std::to_string(n % 3)}});
    if (n % 2 == 0) block(nodeId, "TEXT", {{"markdown", paragraphs(1)}});
  }

  void section(const std::string& id, const std::string& parent, int sortOrder, int level) {
    static constexpr const char* kinds[] = {"GENERAL", "AREA", "EVENT", "NPC", "AREA", "FEATURES"};
    // `_sections` still counts the sections before this one, as sectionBlocks() raises it later.
    // The first section reads index 0 + 1, an AREA; its first child reads 1 + 2, an NPC.
    node(id, parent, false, sortOrder, sentence(3), kinds[static_cast<std::size_t>(_sections + level) % std::size(kinds)]);
    sectionBlocks(id);
    if (level == 1) {
      // A level 1 section thus makes five in all: itself, two children and one grandchild under
      // each. The default shape has 12 x 4 x 5 = 240 sections.
      for (int i = 0; i < 2; ++i) section(id + "." + std::to_string(i + 1), id, i, 2);
    } else if (level == 2) {
      section(id + ".1", id, 0, 3);
    }
  }

  void chapter(int c) {
    static constexpr const char* kinds[] = {"INTRO", "CHAPTER", "CHAPTER", "APPENDIX"};
    const std::string id = "ch-" + std::to_string(c + 1);
    node(id, nullptr, true, c, "Chapter " + std::to_string(c + 1) + ": " + sentence(3), kinds[c % 4 == 0 ? 0 : 1]);
    for (int s = 0; s < _shape.sectionsPerChapter; ++s) section(id + "-s" + std::to_string(s + 1), id, s, 1);
  }

  // Held by reference, so the shape must outlive the writer.
  const GeneratedBookShape& _shape;
  base::SeededRandom _random;
  base::Json _nodes = base::Json::array();
  base::Json _blocks = base::Json::array();
  base::Json _pins = base::Json::array();
  int _sections = 0;
  int _areas = 0;
  int _blockOrder = 0;
};

}  // namespace

base::Json generatedBook(const GeneratedBookShape& shape) { return BookWriter(shape).write(); }

}  // namespace testing_support
