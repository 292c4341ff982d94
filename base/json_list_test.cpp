/*
 * Reads lists of small records and texts from parsed JSON and writes records back. One test covers
 * fields that can be read, including null and absent ones; the other covers the refusals and the
 * name an error gives the bad element.
 */
#include "base/json_list.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace base {
namespace {

struct ListedItem {
  std::string id;
  static ListedItem fromJson(const Json& json) { return ListedItem{readString(json, "id")}; }
  Json toJson() const { return Json{{"id", id}}; }
};

TEST(JsonList, ReadsAndWritesListsOfRecords) {
  const Json j = Json::parse(R"({"items":[{"id":"a"},{"id":"b"}],"none":null,"texts":["x"]})");
  const auto items = readRequiredRecords(j, "items", ListedItem::fromJson);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].id, "b");
  // Written back, the records equal the JSON they came from, as "id" is their only field.
  EXPECT_EQ(toJsonList(items), j["items"]);
  EXPECT_EQ(readRecords(j, "items", ListedItem::fromJson).size(), 2u);
  EXPECT_TRUE(readRecords(j, "none", ListedItem::fromJson).empty());
  EXPECT_TRUE(readRecords(j, "absent", ListedItem::fromJson).empty());
  EXPECT_EQ(readRequiredList(j, "texts", asString), std::vector<std::string>{"x"});
  EXPECT_EQ(toJsonList(std::vector<ListedItem>{}).dump(), "[]");
}

TEST(JsonList, NamesTheBadElementAndRequiresWhatIsRequired) {
  const Json j = Json::parse(R"({"items":[{"id":"a"},"b"],"texts":["a",1],"object":{},"none":null})");
  try {
    readRecords(j, "items", ListedItem::fromJson);
    FAIL();
  } catch (const TypeError& e) {
    EXPECT_STREQ(e.what(), "\"items\"[1] must be an object, found a string");
  }
  EXPECT_THROW(readRequiredList(j, "texts", asString), TypeError);
  // An empty object is not taken for an empty list.
  EXPECT_THROW(readRecords(j, "object", ListedItem::fromJson), TypeError);
  // `readRecords` turns null into an empty list, but the required form refuses it.
  EXPECT_THROW(readRequiredRecords(j, "none", ListedItem::fromJson), TypeError);
  EXPECT_THROW(readRequiredList(j, "absent", asString), TypeError);
}

}  // namespace
}  // namespace base
