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
  const Json j = Json::parse(R"({"items":[{"id":"a"},{"id":"b"}],"none":null})");
  const auto items = readList(j, "items", Item::fromJson);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "b");
  EXPECT_EQ(toJsonList(items), j["items"]);
  EXPECT_TRUE(readOptionalList(j, "none", Item::fromJson).empty());
  EXPECT_TRUE(readOptionalList(j, "absent", Item::fromJson).empty());
  EXPECT_EQ(toJsonList(std::vector<Item>{}).dump(), "[]");
}

TEST(JsonList, NamesTheBadElement) {
  const Json j = Json::parse(R"({"items":[{"id":"a"},null],"texts":["a",1],"ints":[1,2.5],"object":{}})");
  try {
    readList(j, "items", Item::fromJson);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"items\"[1] must be an object, found null");
  }
  try {
    readStringList(j, "texts");
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"texts\"[1] must be a string, found an integer");
  }
  EXPECT_THROW(readIntList(j, "ints"), TypeError);
  EXPECT_THROW(readList(j, "object", Item::fromJson), TypeError);
  EXPECT_THROW(readOptionalList(j, "object", Item::fromJson), TypeError);
  EXPECT_THROW(readStringList(j, "absent"), TypeError);
  EXPECT_TRUE(readOptionalStringList(j, "absent").empty());
}

}  // namespace
}  // namespace base
