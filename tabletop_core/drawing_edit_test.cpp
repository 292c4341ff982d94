#include "tabletop_core/drawing_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tabletop {
namespace {

Drawing line(const std::string& id, double y = 0, std::uint32_t color = 0xff000000) {
  return Drawing(id, DrawingKind::line, {{0, y}, {10, y}}, color, 2, "u1", DrawingVisibility::everyone);
}

std::vector<std::string> idsOf(const DrawingList& list) {
  std::vector<std::string> ids;
  for (const Drawing& d : *list) ids.push_back(d.id());
  return ids;
}

using Ids = std::vector<std::string>;

class DrawingEditTest : public ::testing::Test {
 protected:
  const DrawingList before{std::vector<Drawing>{line("a"), line("b", 5), line("c", 10)}};
};

TEST_F(DrawingEditTest, AddAppendsNewIdsAndKeepsTheFirstOfEach) {
  const DrawingAdd add({line("d"), line("b", 99), line("e"), line("d", 42)});
  // The edit itself holds each id once, so the command made from it never repeats one.
  EXPECT_EQ(add.drawings(), (std::vector{line("d"), line("b", 99), line("e")}));
  EXPECT_EQ(add.toString(), "DrawingAdd(3)");
  const DrawingList after = add.applyTo(before);
  EXPECT_EQ(idsOf(after), (Ids{"a", "b", "c", "d", "e"}));
  EXPECT_EQ((*after)[1], line("b", 5));  // an existing id is not replaced
  EXPECT_EQ((*after)[3], line("d"));     // the first of a repeated id is kept
  EXPECT_EQ(idsOf(before), (Ids{"a", "b", "c"}));

  EXPECT_TRUE(DrawingAdd({line("a", 1), line("c")}).applyTo(before).isSameAs(before));
  EXPECT_TRUE(DrawingAdd({}).applyTo(before).isSameAs(before));
}

TEST_F(DrawingEditTest, UpdateReplacesInPlaceAppendsAbsentIdsAndRemoves) {
  const DrawingList after = DrawingUpdate({line("b", 7), line("z")}, {"a"}).applyTo(before);
  EXPECT_EQ(idsOf(after), (Ids{"b", "c", "z"}));
  EXPECT_EQ((*after)[0], line("b", 7));

  // An id both removed and updated is replaced (or, when absent, appended), not dropped.
  EXPECT_EQ(*DrawingUpdate({line("a", 3)}, {"a"}).applyTo(before),
            (std::vector{line("a", 3), line("b", 5), line("c", 10)}));
  EXPECT_EQ(idsOf(DrawingUpdate({line("z")}, {"z"}).applyTo(before)), (Ids{"a", "b", "c", "z"}));

  // Of two new drawings with one id the later value counts, in the earlier one's place.
  EXPECT_EQ(*DrawingUpdate({line("y", 1), line("x"), line("y", 2)}).applyTo(before),
            (std::vector{line("a"), line("b", 5), line("c", 10), line("y", 2), line("x")}));
}

TEST_F(DrawingEditTest, UpdateThatChangesNothingGivesTheSameList) {
  // Equal in value, not the same objects.
  EXPECT_TRUE(DrawingUpdate({line("b", 5), line("a")}).applyTo(before).isSameAs(before));
  EXPECT_TRUE(DrawingUpdate({}, {"gone"}).applyTo(before).isSameAs(before));
  EXPECT_FALSE(DrawingUpdate({line("b", 5, 0xff00ff00)}).applyTo(before).isSameAs(before));
  EXPECT_FALSE(DrawingUpdate({}, {"c"}).applyTo(before).isSameAs(before));
}

TEST_F(DrawingEditTest, RemoveAndClear) {
  EXPECT_EQ(idsOf(DrawingRemove({"c", "a", "c"}).applyTo(before)), (Ids{"b"}));
  EXPECT_TRUE(DrawingRemove({"x", "y"}).applyTo(before).isSameAs(before));
  EXPECT_TRUE(DrawingRemove({}).applyTo(before).isSameAs(before));

  const DrawingList cleared = DrawingClear().applyTo(before);
  EXPECT_TRUE(cleared->empty());
  EXPECT_TRUE(DrawingClear().applyTo(DrawingList(std::vector{line("q")})).isSameAs(cleared));  // one shared empty list
  const DrawingList empty;
  EXPECT_TRUE(DrawingClear().applyTo(empty).isSameAs(empty));
}

TEST_F(DrawingEditTest, EditsWorkThroughTheBaseAndNameThemselves) {
  std::vector<std::unique_ptr<DrawingEdit>> edits;
  edits.push_back(std::make_unique<DrawingAdd>(std::vector{line("d"), line("e")}));
  edits.push_back(std::make_unique<DrawingUpdate>(std::vector{line("a", 1)}, std::vector<std::string>{"b", "c", "b"}));
  edits.push_back(std::make_unique<DrawingRemove>(std::vector<std::string>{"e", "d"}));
  edits.push_back(std::make_unique<DrawingClear>());
  Ids texts;
  DrawingList list = before;
  for (const auto& edit : edits) {
    list = edit->applyTo(list);
    texts.push_back(edit->toString());
  }
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(texts, (Ids{"DrawingAdd(2)", "DrawingUpdate(1, {b, c})", "DrawingRemove({e, d})", "DrawingClear()"}));
  EXPECT_EQ(DrawingUpdate({}).toString(), "DrawingUpdate(0, {})");
}

}  // namespace
}  // namespace tabletop
