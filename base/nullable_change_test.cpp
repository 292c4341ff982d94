/*
 * Checks the three outcomes of a change, keep, clear and set, through designated initialisers as
 * callers write them.
 */
#include "base/nullable_change.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace base {
namespace {

struct Changes {
  NullableChange<std::string> name = {};
  NullableChange<std::int64_t> hp = {};
};

TEST(NullableChange, KeepsClearsOrSets) {
  const std::optional<std::string> current = "old";
  EXPECT_EQ(Changes{}.name.applyTo(current), "old");
  EXPECT_FALSE(Changes{}.name.given());
  EXPECT_EQ(Changes{.name = std::nullopt}.name.applyTo(current), std::nullopt);
  // An empty optional counts as given, so it clears the field just as std::nullopt does.
  EXPECT_EQ(Changes{.name = std::optional<std::string>()}.name.applyTo(current), std::nullopt);
  EXPECT_EQ(Changes{.name = "new"}.name.applyTo(current), "new");
  EXPECT_EQ(Changes{.name = std::string("new")}.name.applyTo(std::nullopt), "new");
  EXPECT_EQ(Changes{.name = std::optional<std::string>("x")}.name.applyTo(current), "x");
  // The int converts to std::int64_t through the constructor template, and a field holding none
  // gains a value.
  EXPECT_EQ(Changes{.hp = 12}.hp.applyTo(std::nullopt), 12);
  EXPECT_TRUE(Changes{.hp = std::nullopt}.hp.given());
}

}  // namespace
}  // namespace base
