#include "vtt_app/tabletop/commands/palette_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

PaletteItem searchItem(std::string id, QString label, PaletteGroup group = PaletteGroup::actions,
                       QStringList keywords = {}) {
  return {.id = std::move(id), .label = std::move(label), .group = group, .keywords = std::move(keywords)};
}

// Each block as its group's label and its items' ids: "Actions: camera.zoomIn camera.zoomOut".
std::vector<std::string> searchBlocks(const std::vector<PaletteBlock>& blocks) {
  std::vector<std::string> shown;
  for (const PaletteBlock& block : blocks) {
    std::string line = paletteGroupLabel(block.group).toStdString() + ":";
    for (const PaletteItem* item : block.items) line += " " + item->id;
    shown.push_back(line);
  }
  return shown;
}

std::vector<std::string> searchFor(const QString& query, const std::vector<PaletteItem>& items,
                                   const std::vector<std::string>& recents = {},
                                   const std::vector<std::string>& suggested = {}) {
  return searchBlocks(paletteSearch(query, items, recents, suggested));
}

const std::vector<PaletteItem>& searchCommands() {
  static const std::vector<PaletteItem> items{
      searchItem("camera.zoomOut", QStringLiteral("Zoom out")),
      searchItem("camera.zoomIn", QStringLiteral("Zoom in")),
      searchItem("camera.fit", QStringLiteral("Fit the map")),
      searchItem("fog.animated.toggle", QStringLiteral("Animated fog: turn on"), PaletteGroup::actions,
                 {QStringLiteral("fog"), QStringLiteral("mist")}),
      searchItem("scene:s1", QStringLiteral("Fog Hollow"), PaletteGroup::scenes),
      searchItem("token:t1", QStringLiteral("Zombie"), PaletteGroup::tokens),
  };
  return items;
}

std::optional<int> searchScore(const QString& query, const PaletteItem& item) {
  const QStringList split = query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const std::vector<QString> words(split.begin(), split.end());
  return palette_scores::score(words, item);
}

TEST(PaletteSearchTest, WordsScoreByPrefixRunsAndWordStartsWithAPointMoreOnTheLabel) {
  struct Case {
    const char* query;
    const char* label;
    QStringList keywords;
    std::optional<int> score;
  };
  for (const Case& c : {
           Case{"zo", "Zoom in", {}, 12},
           Case{"map", "Fit the map", {}, 11},
           Case{"ft", "Fit the map", {}, 6},  // the t of "fit": not adjacent, inside a word
           Case{"fog", "Animated fog: turn on", {QStringLiteral("fog")}, 14},  // the keyword beats the label's 11
           Case{"fog", "Animated fog: turn on", {}, 11},
           Case{"zoom xyz", "Zoom in", {}, std::nullopt},  // one word found nowhere drops the item
           Case{"in zo", "Zoom in", {}, 8 + 12},           // two words may match the same text
           Case{"b", "a-b", {}, 1 + 3 + 1},                // a hyphen starts a word
           Case{"b", "\u00E9b", {}, 1 + 3 + 1},            // so does a non-ASCII letter
           Case{"b", "2b", {}, 1 + 1},                     // a digit does not
       }) {
    const PaletteItem item = searchItem("x", QString::fromUtf8(c.label), PaletteGroup::actions, c.keywords);
    EXPECT_EQ(searchScore(QString::fromUtf8(c.query), item), c.score) << c.query << " in " << c.label;
  }
  // Greedy: each letter takes its first occurrence, even where a later one would score more.
  EXPECT_EQ(palette_scores::subsequence(u"ab", u"a ab"), 1 + 3 + 1);
}

TEST(PaletteSearchTest, MatchesSortByScoreThenRecencyThenLabelInsideTheGroupsOrder) {
  const std::vector<PaletteItem>& items = searchCommands();
  EXPECT_THAT(searchFor(QStringLiteral("zo"), items), ElementsAre("Actions: camera.zoomIn camera.zoomOut", "Tokens: token:t1"));
  EXPECT_THAT(searchFor(QStringLiteral("zo"), items, {"camera.zoomOut"}),
              ElementsAre("Actions: camera.zoomOut camera.zoomIn", "Tokens: token:t1"));
  EXPECT_THAT(searchFor(QStringLiteral("ZOOM"), items), ElementsAre("Actions: camera.zoomIn camera.zoomOut"))
      << "upper-case letters find lower-case labels";
  EXPECT_THAT(searchFor(QStringLiteral("fog h"), items), ElementsAre("Scenes: scene:s1"));
  // The scene scores best (12 against the keyword's 11), but the actions block comes first.
  EXPECT_THAT(searchFor(QStringLiteral("fo"), items),
              ElementsAre("Actions: fog.animated.toggle", "Scenes: scene:s1"));
  EXPECT_THAT(searchFor(QStringLiteral("xyz"), items), IsEmpty());
  EXPECT_THAT(searchFor(QStringLiteral("zoom xyz"), items), IsEmpty());
}

TEST(PaletteSearchTest, AnEmptyQueryGivesFiveRecentPicksThenTheSuggestionsNotShownAsRecent) {
  std::vector<PaletteItem> items;
  for (int i = 0; i < 8; ++i)
    items.push_back(searchItem("c" + std::to_string(i), QStringLiteral("Command ") + QString::number(i)));
  const std::vector<std::string> recents{"c0", "gone", "c1", "c2", "c3", "c4", "c5"};
  // "gone" has no item and takes none of the 5 places; c5 is sixth and not shown as recent.
  EXPECT_THAT(searchFor(QString(), items, recents, {"c1", "c5", "c6", "missing"}),
              ElementsAre("Recent: c0 c1 c2 c3 c4", "Suggested: c5 c6"));
  EXPECT_EQ(searchFor(QStringLiteral("   \t "), items, recents, {"c6"}), searchFor(QString(), items, recents, {"c6"}))
      << "spaces are an empty query";
  EXPECT_THAT(searchFor(QString(), items, {}, {"c7"}), ElementsAre("Suggested: c7"));
  EXPECT_THAT(searchFor(QString(), items), IsEmpty());
  // Two items of one id: the later one answers for it.
  items.push_back(searchItem("c0", QStringLiteral("Later")));
  const std::vector<PaletteBlock> blocks = paletteSearch(QString(), items, std::vector<std::string>{"c0"}, {});
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].items[0]->label, QStringLiteral("Later"));
}

}  // namespace
}  // namespace app
