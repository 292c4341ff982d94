#include "base/json_object.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/json_parse.h"

namespace base {
namespace {

std::string keyNumber(std::size_t i) { return "k" + std::to_string(i * 7919 % 100003); }

std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

// Every key is found where it was put, through each kind of look-up, and nothing else is.
void expectFindsEvery(const Json& object, const std::vector<std::string>& keys) {
  ASSERT_EQ(keysOf(object), keys);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string_view view(keys[i]);
    ASSERT_TRUE(object.contains(view)) << keys[i];
    EXPECT_EQ(object.find(keys[i]).key(), keys[i]);
    EXPECT_EQ(object.at(keys[i].c_str()), object[keys[i]]);
  }
  EXPECT_FALSE(object.contains("absent"));
  EXPECT_EQ(object.count("absent"), 0u);
}

TEST(JsonObject, KeepsInsertionOrderAndFindsEveryKeyOnBothSidesOfTheIndex) {
  const std::size_t from = Json::object_t::indexFrom;
  // 100,000 members are past the size from which an object's storage comes in large blocks.
  static_assert(100'000 * sizeof(Json::object_t::value_type) > largeBlockBytes);
  for (std::size_t n :
       {std::size_t{0}, std::size_t{1}, from - 1, from, from + 1, std::size_t{5000}, std::size_t{100'000}}) {
    Json object = Json::object();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) {
      keys.push_back(keyNumber(i));
      object[keys.back()] = i;
    }
    expectFindsEvery(object, keys);
    // Setting a key again changes its value in place.
    if (n > 0) {
      object[keys.front()] = "again";
      EXPECT_EQ(object.begin().value(), "again");
      EXPECT_EQ(object.size(), n);
    }
    const Json copy = object;
    expectFindsEvery(copy, keys);
    Json moved = std::move(object);
    expectFindsEvery(moved, keys);
    EXPECT_EQ(parseJson(moved.dump(), 4, "An object"), moved) << n;
  }
}

TEST(JsonObject, ParsedDuplicateKeysKeepTheFirstPlaceAndTheLastValue) {
  for (std::size_t filler : {std::size_t{0}, std::size_t{100}}) {
    std::string text = R"({"a":1,"b":2)";
    std::vector<std::string> keys{"a", "b"};
    for (std::size_t i = 0; i < filler; ++i) {
      keys.push_back(keyNumber(i));
      text += ",\"" + keys.back() + "\":0";
    }
    text += R"(,"a":3})";
    const Json object = parseJson(text, 4, "An object");
    expectFindsEvery(object, keys);
    EXPECT_EQ(object["a"], 3);
  }
}

// Look-ups first try the member after the one found last; any other order, a copy, and members shifted by an
// erase must still find exactly what is there.
TEST(JsonObject, FindsKeysAskedForInAnyOrder) {
  for (std::size_t n : {std::size_t{6}, std::size_t{40}}) {
    Json object = Json::object();
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) {
      keys.push_back(keyNumber(i));
      object[keys.back()] = i;
    }
    for (std::size_t round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = round == 0 ? n - 1 - i : round == 1 ? (i * 5) % n : i;
        ASSERT_EQ(object.at(keys[k]), k) << n << " " << round;
      }
      EXPECT_FALSE(object.contains("absent"));
    }
    EXPECT_EQ(object.find(keys[2]).value(), 2);  // the next guess is keys[3]
    object.erase(keys[3]);
    EXPECT_FALSE(object.contains(keys[3]));
    EXPECT_EQ(object.at(keys[4]), 4);
    EXPECT_EQ(object.at(keys[n - 2]), n - 2);  // the next guess is the last member
    object.erase(keys[n - 1]);
    EXPECT_FALSE(object.contains(keys[n - 1]));  // the guess now lies past the end
    const Json copy = object;
    EXPECT_EQ(copy.at(keys[n - 2]), n - 2);
    EXPECT_EQ(copy.at(keys[0]), 0);
  }
}

TEST(JsonObject, ErasingKeepsTheOrderAndTheIndexInStep) {
  Json object = Json::object();
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < 200; ++i) {
    keys.push_back(keyNumber(i));
    object[keys.back()] = i;
  }
  EXPECT_EQ(object.erase(keys[10]), 1u);
  keys.erase(keys.begin() + 10);
  object.erase(object.find(keys[0]));
  keys.erase(keys.begin());
  EXPECT_EQ(object.erase("absent"), 0u);
  expectFindsEvery(object, keys);
  // A key added after erasing goes to the end; shrinking below the index still finds every key.
  object["late"] = true;
  keys.push_back("late");
  expectFindsEvery(object, keys);
  while (keys.size() > 3) {
    object.erase(keys[keys.size() / 2]);
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2));
  }
  expectFindsEvery(object, keys);
  object.clear();
  expectFindsEvery(object, {});
}

}  // namespace
}  // namespace base
