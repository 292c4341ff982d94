// What a description shows: its parts with text, and that text as the rich-text view reads it.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "vtt_app/ui/sheet/description_text.h"
#include "vtt_app/ui/sheet/sheet_description.h"

namespace app {
namespace {

TEST(SheetDescription, ShownKeepsThePartsWithTextInOrder) {
  // The middle part has a name but only white space as text, so the name alone must not keep it.
  const SheetDescription description{.title = "Longsword",
                                     .parts = {{"Properties", "Versatile"}, {"Notes", " \n\t "}, {std::nullopt, "Slashing"}}};
  const std::vector<SheetDescriptionPart> shown = description.shown();
  // Stops the test here on a wrong size, before the indexing below could read past the end.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].name, "Properties");
  EXPECT_EQ(shown[1].text, "Slashing");
  EXPECT_TRUE((SheetDescription{.title = "Blank", .parts = {{std::nullopt, "  "}}}).shown().empty());
}

TEST(SheetDescription, PlainTextJoinsTheShownPartsWithABlankLine) {
  const SheetDescription description{.title = "Fire Bolt",
                                     .kind = "Cantrip",
                                     .parts = {{std::nullopt, "A"}, {"Blank", "  "}, {"Range", "  30 ft \n"}},
                                     .notes = {{"note-1", "Needs a free hand"}}};
  // The blank part leaves neither its name nor an extra blank line, and the title, kind and note
  // stay out of the text.
  EXPECT_EQ(description.plain(), "A\n\nRange\n30 ft");
  EXPECT_FALSE(description.isEmpty());
  // Notes are not shown parts.
  EXPECT_TRUE(SheetDescription::text("Shield", "Item", " ", std::nullopt, {{"n", "Worn"}}).isEmpty());
}

TEST(DescriptionText, TrimsAndKeepsEveryLineBreak) {
  // The single break after "one" is doubled, the blank line after "two" stays as it is, and the
  // space and break at the end are trimmed.
  EXPECT_EQ(DescriptionText::markdownOf("  one\ntwo\n\nthree \n"), "one\n\ntwo\n\nthree");
  EXPECT_EQ(DescriptionText::markdownOf("plain"), "plain");
}

TEST(DescriptionText, ShowsAnImageTheTextNamesAsTextAndLoadsNothing) {
  const DescriptionText text("See ![map](https://example.com/a.png) and [this](https://example.com/b)");
  for (QTextBlock block = text.document()->begin(); block.isValid(); block = block.next()) {
    // A text document keeps an image as a fragment with an image format, so finding none in any
    // block shows that the image syntax did not become one.
    for (auto it = block.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
  }
  EXPECT_EQ(text.textInteractionFlags(), Qt::NoTextInteraction);
  EXPECT_EQ(text.focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace app
