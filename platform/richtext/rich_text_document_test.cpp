/*
 * Checks that a delta survives the way into a QTextDocument and back, that formatting a range
 * shows in what is read, and that normalise strips what has no kept form. The tests build their
 * input from Markdown, change the document, and compare the result as a delta, as Markdown or as
 * plain text. The look given to the checks has to be the one the document was written with, since
 * hasUnkeptFormats compares the formats with it.
 */
#include "platform/richtext/rich_text_document.h"

#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>

#include "base/rich_text/markdown_delta.h"

namespace {

using base::Delta;
using base::MarkdownDelta;

platform::RichTextLook testLook() {
  platform::RichTextLook look;
  look.body.setPixelSize(14);
  for (auto& heading : look.headings) heading.setPixelSize(18);
  look.text = Qt::white;
  look.link = Qt::white;
  look.linkUnderline = Qt::gray;
  return look;
}

TEST(RichTextDocumentTest, DeltaWrittenIntoADocumentReadsBack) {
  const Delta delta =
      MarkdownDelta::toDelta("# Title\n\nSome **bold** _it_ [[intro|Start]]\n\n- a\n- b\n\n1. c\n2. d\n\n- e\n\nend");
  QTextDocument document;
  platform::writeDelta(document, delta, testLook());
  EXPECT_EQ(platform::readDelta(document), delta);
  EXPECT_FALSE(platform::hasUnkeptFormats(document, 0, document.characterCount(), testLook()));
}

TEST(RichTextDocumentTest, FormatsRangesAndReportsAttributes) {
  QTextDocument document;
  const auto look = testLook();
  platform::writeDelta(document, MarkdownDelta::toDelta("one two\n\nthree"), look);
  platform::formatRange(document, 0, 3, "bold", true, look);
  platform::formatRange(document, 4, 3, "link", "book:x", look);
  // "one two" fills positions 0 to 6 and its line break 7, so 8 is the t of "three". One character
  // is enough, as a block attribute covers the whole line.
  platform::formatRange(document, 8, 1, "list", "ordered", look);
  EXPECT_EQ(MarkdownDelta::toMarkdown(platform::readDelta(document)), "**one** [[x|two]]\n\n1. three");
  EXPECT_EQ(platform::attributesAt(document, 0, 2).value("bold", false), true);
  EXPECT_EQ(platform::attributesAt(document, 9, 0).value("list", ""), "ordered");
  platform::formatRange(document, 0, 3, "bold", nullptr, look);
  platform::formatRange(document, 8, 1, "list", nullptr, look);
  platform::formatRange(document, 8, 1, "header", 2, look);
  EXPECT_EQ(MarkdownDelta::toMarkdown(platform::readDelta(document)), "one [[x|two]]\n\n## three");
}

TEST(RichTextDocumentTest, NormaliseDropsFormatsThatAreNotKept) {
  QTextDocument document;
  const auto look = testLook();
  platform::writeDelta(document, MarkdownDelta::toDelta("plain"), look);
  QTextCursor cursor(&document);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat underline;
  underline.setFontUnderline(true);
  underline.setForeground(Qt::red);
  cursor.insertText(" under", underline);
  cursor.insertImage("missing.png");
  // "plain" takes 0 to 4, " under" 5 to 10 and the image 11, so 7 characters from 5 cover both
  // insertions.
  EXPECT_TRUE(platform::hasUnkeptFormats(document, 5, 7, look));
  platform::normalise(document, 5, 7, look);
  EXPECT_FALSE(platform::hasUnkeptFormats(document, 0, document.characterCount(), look));
  EXPECT_EQ(document.toPlainText(), "plain under");
}

}  // namespace
