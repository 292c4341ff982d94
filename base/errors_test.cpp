/*
 * Pins the text and the accessors of ArgumentError, and shows that a handler for one reader error
 * does not catch the other.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace base {
namespace {

TEST(ArgumentError, SaysTheParameterTheReasonAndTheValue) {
  const ArgumentError full("width", "must be finite and >= 0", "-1.0");
  EXPECT_STREQ(full.what(), "width: must be finite and >= 0: -1.0");
  EXPECT_EQ(full.name(), "width");
  EXPECT_EQ(full.message(), "must be finite and >= 0");
  EXPECT_EQ(full.value(), "-1.0");
  // Without a value the text ends after the reason, with no trailing colon.
  EXPECT_STREQ(ArgumentError("factor", "must be finite and > 0").what(), "factor: must be finite and > 0");
  // A message that speaks for itself is the whole text.
  const ArgumentError bare("CellRange is inverted: GridCell(3, 0) to GridCell(1, 2)");
  EXPECT_STREQ(bare.what(), "CellRange is inverted: GridCell(3, 0) to GridCell(1, 2)");
  EXPECT_EQ(bare.name(), "");
  EXPECT_EQ(bare.value(), std::nullopt);
}

TEST(ReaderErrors, AreSiblingsSoCatchingOneLetsTheOtherPass) {
  // If either type derived from the other, a handler for the base would catch both.
  static_assert(!std::is_base_of_v<FormatError, TypeError> && !std::is_base_of_v<TypeError, FormatError>);
  try {
    // The inner block has only the wrong handler, so the exception must pass through it to the
    // outer one.
    try {
      throw TypeError("\"id\" must be a string, found an integer");
    } catch (const FormatError&) {
      FAIL() << "a format handler caught a type error";
    }
  } catch (const TypeError& e) {
    EXPECT_EQ(e.message(), "\"id\" must be a string, found an integer");
  }
}

}  // namespace
}  // namespace base
