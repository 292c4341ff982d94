/*
 * Checks both list forms with no elements and with two, where the separator first appears.
 */
#include "base/list_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

// listText asks nothing of an element but a const toString().
struct Named {
  std::string name;
  std::string toString() const { return "Named(" + name + ")"; }
};

TEST(ListText, WritesElementsInTheirOwnForms) {
  EXPECT_EQ(listText(std::vector<Named>{}), "[]");
  EXPECT_EQ(listText(std::vector<Named>{{"a"}, {"b"}}), "[Named(a), Named(b)]");
  EXPECT_EQ(setText({}), "{}");
  EXPECT_EQ(setText({"a", "b"}), "{a, b}");
}

}  // namespace
}  // namespace base
