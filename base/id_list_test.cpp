/*
 * Exercises the list edits with a small record of an id and a value. Results are flattened to
 * "id=value" texts, so one comparison covers the order, the ids and which record was kept. Edits
 * that change nothing are checked by identity, edits that change something by content, and
 * numbering by the id it yields.
 */
#include "base/id_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

using ::testing::ElementsAre;

struct Item {
  std::string _id;
  int value = 0;
  const std::string& id() const { return _id; }
  // Compares the value as well as the id, which `replaceById` needs to tell a real change from a
  // no-op.
  friend bool operator==(const Item&, const Item&) = default;
};

std::vector<std::string> idsOf(const std::vector<Item>& items) {
  std::vector<std::string> ids;
  for (const Item& item : items) ids.push_back(item.id() + "=" + std::to_string(item.value));
  return ids;
}

TEST(IdList, KeepsFirstOrLastOfEachIdAtItsFirstPlace) {
  const std::vector<Item> items{{"a", 1}, {"b", 2}, {"a", 3}, {"c", 4}, {"b", 5}};
  EXPECT_THAT(idsOf(firstOfEachId(items)), ElementsAre("a=1", "b=2", "c=4"));
  // Id "a" keeps the first place although its last record comes third, and "b" stays second with
  // the record given at the end.
  EXPECT_THAT(idsOf(lastOfEachId(items)), ElementsAre("a=3", "b=5", "c=4"));
  EXPECT_THAT(uniqueIds(std::vector<std::string>{"x", "y", "x"}), ElementsAre("x", "y"));
}

TEST(IdList, EditsReturnTheSameListWhenNothingChanges) {
  const Shared<std::vector<Item>> list(std::vector<Item>{{"a", 1}, {"b", 2}});
  EXPECT_TRUE(appendNewIds(list, {{"a", 9}}).isSameAs(list));
  EXPECT_TRUE(appendNewIds(list, {}).isSameAs(list));
  // The "b" record equals the one already there and "z" is not in the list, so no copy is started.
  EXPECT_TRUE(replaceById(list, {{"b", 2}, {"z", 7}}).isSameAs(list));
  EXPECT_TRUE(removeIds(list, {"z"}).isSameAs(list));
}

TEST(IdList, EditsBuildNewLists) {
  const Shared<std::vector<Item>> list(std::vector<Item>{{"a", 1}, {"b", 2}, {"c", 3}});
  EXPECT_THAT(idsOf(*appendNewIds(list, {{"b", 9}, {"d", 4}})), ElementsAre("a=1", "b=2", "c=3", "d=4"));
  EXPECT_THAT(idsOf(*replaceById(list, {{"c", 8}, {"a", 7}, {"z", 0}})), ElementsAre("a=7", "b=2", "c=8"));
  EXPECT_THAT(idsOf(*removeIds(list, {"a", "c", "q"})), ElementsAre("b=2"));
  // The edits above built their results in new vectors, so the source list still holds its old
  // records.
  EXPECT_THAT(idsOf(list.get()), ElementsAre("a=1", "b=2", "c=3"));
}

TEST(IdList, NumbersNewIdsAfterTheLargest) {
  const auto next = [](std::vector<std::string> ids) {
    std::vector<Item> items;
    for (auto& id : ids) items.push_back({id});
    return nextNumberedId("wall-", items);
  };
  EXPECT_EQ(next({}), "wall-0");
  EXPECT_EQ(next({"wall-7", "wall-x", "door-3"}), "wall-8");
  EXPECT_EQ(next({"wall-2", "wall-9"}), "wall-10");
  EXPECT_EQ(next({"wall-007"}), "wall-8");
  // None of these has digits alone after the exact prefix, so numbering starts at 0.
  EXPECT_EQ(next({"wall-", "wall-1a", "Wall-5", "wall-+4", "wall- 4", "xwall-4", "wall-4 "}), "wall-0");
  // The long number exceeds the signed 64-bit range, so its id is passed over and 3 is the
  // largest.
  EXPECT_EQ(next({"wall-99999999999999999999", "wall-3"}), "wall-4");
  EXPECT_EQ(next({"wall-9223372036854775807"}), "wall-9223372036854775808");
}

}  // namespace
}  // namespace base
