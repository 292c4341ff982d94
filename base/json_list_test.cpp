#include "base/json_list.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace base {
namespace {

struct Item {
  std::string id;
  static Item fromJson(const Json& json) { return Item{readString(json, "id")}; }
  Json toJson() const { return Json{{"id", id}}; }
};

TEST(JsonList, ReadsAndWritesListsOfRecords) {
  const Json j = Json::parse(R"({"items":[{"id":"a"},{"id":"b"}],"none":null,"texts":["x"]})");
  const auto items = readRequiredRecords(j, "items", Item::fromJson);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(toJsonList(items), j["items"]);
  EXPECT_EQ(readRecords(j, "items", Item::fromJson).size(), 2u);
  EXPECT_TRUE(readRecords(j, "none", Item::fromJson).empty());
  EXPECT_TRUE(readRecords(j, "absent", Item::fromJson).empty());
  EXPECT_EQ(readRequiredList(j, "texts", asString), std::vector<std::string>{"x"});
  EXPECT_EQ(toJsonList(std::vector<Item>{}).dump(), "[]");
}

TEST(JsonList, NamesTheBadElementAndRequiresWhatIsRequired) {
  const Json j = Json::parse(R"({"items":[{"id":"a"},"b"],"texts":["a",1],"object":{},"none":null})");
  try {
    readRecords(j, "items", Item::fromJson);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"items\"[1] must be an object, found a string");
  }
  EXPECT_THROW(readRequiredList(j, "texts", asString), TypeError);
  EXPECT_THROW(readRecords(j, "object", Item::fromJson), TypeError);
  EXPECT_THROW(readRequiredRecords(j, "none", Item::fromJson), TypeError);
  EXPECT_THROW(readRequiredList(j, "absent", asString), TypeError);
}

}  // namespace
}  // namespace base
