// What a description shows: its parts with text, and that text as the rich-text view reads it.
#include <gtest/gtest.h>

#include "vtt_app/ui/sheet/description_text.h"
#include "vtt_app/ui/sheet/sheet_description.h"

namespace app {
namespace {

TEST(SheetDescription, ShownKeepsThePartsWithTextInOrder) {
  const SheetDescription description{.title = "Longsword",
                                     .parts = {{"Properties", "Versatile"}, {"Notes", " \n\t "}, {std::nullopt, "Slashing"}}};
  const std::vector<SheetDescriptionPart> shown = description.shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Properties");
  EXPECT_EQ(shown[1].text, "Slashing");
  EXPECT_TRUE((SheetDescription{.title = "Blank", .parts = {{std::nullopt, "  "}}}).shown().empty());
}

TEST(DescriptionText, TrimsAndKeepsEveryLineBreak) {
  EXPECT_EQ(DescriptionText::markdownOf("  one\ntwo\n\nthree \n"), "one  \ntwo\n\nthree");
  EXPECT_EQ(DescriptionText::markdownOf("plain"), "plain");
}

}  // namespace
}  // namespace app
