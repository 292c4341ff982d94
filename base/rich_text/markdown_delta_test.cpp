#include "base/rich_text/markdown_delta.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/rich_text/book_link.h"
#include "base/rich_text/html_entities.h"
#include "base/rich_text/line_breaks.h"

namespace {

using base::BookLink;
using base::Delta;
using base::Json;
using base::MarkdownDelta;

std::string roundTrip(std::string_view markdown) { return MarkdownDelta::toMarkdown(MarkdownDelta::toDelta(markdown)); }

TEST(MarkdownDeltaTest, ReadsKeptFormatsIntoLines) {
  const Delta delta =
      MarkdownDelta::toDelta("# Title\n\nSome **bold** and _it_ and [web](https://x.org).\n\n- a\n- b\n\n3. c\n4. d");
  Delta expected;
  expected.insert("Title").insert("\n", {{"header", 1}});
  expected.insert("Some ").insert("bold", {{"bold", true}}).insert(" and ").insert("it", {{"italic", true}});
  expected.insert(" and ").insert("web", {{"link", "https://x.org"}}).insert(".\n");
  expected.insert("a").insert("\n", {{"list", "bullet"}}).insert("b").insert("\n", {{"list", "bullet"}});
  expected.insert("c").insert("\n", {{"list", "ordered"}}).insert("d").insert("\n", {{"list", "ordered"}});
  EXPECT_EQ(delta.toJson().dump(), expected.toJson().dump());
}

TEST(MarkdownDeltaTest, EmptyInputAndEmptyDocument) {
  for (const char* blank : {"", "  \n\t\n "}) EXPECT_EQ(MarkdownDelta::toDelta(blank), Delta().insert("\n"));
  EXPECT_EQ(MarkdownDelta::toMarkdown(Delta()), "");
  EXPECT_EQ(MarkdownDelta::toMarkdown(Delta().insert("\n")), "");
}

TEST(MarkdownDeltaTest, ParagraphBreaks) {
  // A soft break is one space, a hard break ends the line, and blank lines only separate blocks.
  EXPECT_EQ(MarkdownDelta::toDelta("a \n  b").plainText(), "a b\n");
  EXPECT_EQ(MarkdownDelta::toDelta("a  \nb\\\nc").plainText(), "a\nb\nc\n");
  EXPECT_EQ(MarkdownDelta::toDelta("a\n\n\n\nb").plainText(), "a\nb\n");
  EXPECT_EQ(MarkdownDelta::toDelta("  a  ").plainText(), "a\n");
}

TEST(MarkdownDeltaTest, DroppedFormatsKeepTheirText) {
  struct Case {
    const char* markdown;
    const char* text;
  };
  const Case cases[] = {
      {"> quoted", "quoted\n"},
      {"```\ncode *x*\n\n  more\n```", "code *x*\nmore\n"},
      {"a `code` b", "a code b\n"},
      {"a ![alt](pic.png) b", "a  b\n"},
      {"a\n\n---\n\nb", "a\nb\n"},
      {"#### four", "four\n"},
      {"<b>html</b> ~~strike~~", "<b>html</b> ~~strike~~\n"},
      {"- [ ] task", "[ ] task\n"},
      {"&amp; &copy; &#35; &#x1F600; &bogus;", "& \xC2\xA9 # \xF0\x9F\x98\x80 &bogus;\n"},
  };
  for (const auto& [markdown, text] : cases) {
    const Delta delta = MarkdownDelta::toDelta(markdown);
    EXPECT_EQ(delta.plainText(), text) << markdown;
    for (const auto& insert : delta.inserts()) {
      EXPECT_TRUE(insert.isText()) << markdown;
      if (!insert.hasAttributes()) continue;
      for (const auto& [key, value] : insert.attributes().items()) {
        EXPECT_TRUE(key == "bold" || key == "italic" || key == "link" || key == "header" || key == "list") << key;
      }
    }
  }
}

TEST(MarkdownDeltaTest, CrossLinks) {
  const Delta delta = MarkdownDelta::toDelta("[[intro]] [[area:crypt]] [[intro|Start *here*]]");
  Delta expected;
  expected.insert("intro", {{"link", "book:intro"}}).insert(" ");
  expected.insert("crypt", {{"link", "book:area:crypt"}}).insert(" ");
  expected.insert("Start *here*", {{"link", "book:intro"}}).insert("\n");
  EXPECT_EQ(delta, expected);

  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"[[intro]]", "[[intro]]"},
      {"[[area:crypt]]", "[[area:crypt]]"},
      {"[[intro|Start here]]", "[[intro|Start here]]"},
      {"[[intro|intro]]", "[[intro]]"},
      {"[[ intro | ]]", "[[intro]]"},
      {"[b](book:area:x)", "[[area:x|b]]"},
      // a target that would not stay one link address shows as typed
      {"[[a b]]", "\\[\\[a b\\]\\]"},
      {"[[a)b]]", "\\[\\[a)b\\]\\]"},
      // a label shows as written, never formatted
      {"[[x|a_b*c]]", "[[x|a_b*c]]"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(roundTrip(in), out) << in;
}

TEST(MarkdownDeltaTest, BookLinkLabelsLoseBracketsBarsAndMarks) {
  Delta delta;
  delta.insert("a[b]|c", {{"link", "book:x"}}).insert(" ");
  delta.insert("bold", {{"link", "book:y"}, {"bold", true}}).insert(" ");
  delta.insert("pre ", {{"link", "book:z"}}).insert("mid", {{"link", "book:z"}, {"italic", true}});
  delta.insert("\n");
  EXPECT_EQ(MarkdownDelta::toMarkdown(delta), "[[x|abc]] **[[y|bold]]** [[z|pre mid]]");
}

TEST(MarkdownDeltaTest, WritesTheCanonicalForm) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"3. a\n4. b", "1. a\n2. b"},
      {"- a\n  - nested\n- b", "- a\n- nested\n- b"},
      {"Title\n=====\npara", "# Title\npara"},
      {"# H\n\n- a\n\ntext", "# H\n- a\n\ntext"},
      {"1. a\n- b\n2. c", "1. a\n- b\n\n2. c"},
      {"*a* __b__", "_a_ **b**"},
      {"un*believ*able", "un*believ*able"},
      {"\\# x\n\n12\\. x\n\na\\*b\\_c", "\\# x\n\n12\\. x\n\na\\*b\\_c"},
      {"\\- a\n\n\\+ b\n\n\\> c\n\n1\\) d", "\\- a\n\n\\+ b\n\n\\> c\n\n1\\) d"},
      {"\\---\n\n\\~~~", "\\---\n\n\\~~~"},
      {"\\<div> and \\<http://x> but a < b", "\\<div> and \\<http://x> but a \\< b"},
      {"# a \\#", "# a \\#"},
      {"\\## x and 1) y", "\\## x and 1) y"},
      {"&amp;amp; \\&copy; & x", "\\&amp; \\&copy; & x"},
      {"a \\!", "a !"},
      {"[x](<a b>) [y](a\\(b)", "[x](<a b>) [y](<a(b>)"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(roundTrip(in), out) << in;
    EXPECT_EQ(roundTrip(out), out) << "second pass of " << in;
  }
}

TEST(MarkdownDeltaTest, WritesDocumentsOfTheEditor) {
  struct Case {
    Delta delta;
    const char* markdown;
  };
  Case cases[] = {
      {Delta().insert("# x\n12. x\na*b_c\n"), "\\# x\n\n12\\. x\n\na\\*b\\_c"},
      {Delta().insert("deep").insert("\n", {{"header", 5}}).insert("low").insert("\n", {{"header", 0}}),
       "### deep\n# low"},
      {Delta().insert("x").insert("\n", {{"header", "2"}, {"list", "check"}, {"align", "center"}}), "x"},
      // marks nest even where their runs cross, and spaces stay outside them
      {Delta()
           .insert("a", {{"bold", true}})
           .insert("b", {{"bold", true}, {"italic", true}})
           .insert("c", {{"italic", true}}),
       "**a*b***_c_"},
      {Delta().insert("bold ", {{"bold", true}}).insert("next"), "**bold** next"},
      {Delta().insert("x").insert(" ", {{"italic", true}}).insert("y"), "x y"},
      {Delta().insert("go!").insert("there", {{"link", "https://x.org"}}), "go\\![there](https://x.org)"},
      {Delta().insert("u", {{"underline", true}, {"bold", false}}).insert("pic").insertEmbed(Json{{"image", "x"}}),
       "upic"},
      {Delta().insert("a").insert("\n", {{"list", "bullet"}}).insert("\n", {{"list", "bullet"}}).insert("b\n"),
       "- a\n- \n\nb"},
  };
  for (const auto& [delta, markdown] : cases) EXPECT_EQ(MarkdownDelta::toMarkdown(delta), markdown);
  // crossing runs read back as written
  EXPECT_EQ(MarkdownDelta::toDelta("**a*b***_c_"), Delta()
                                                       .insert("a", {{"bold", true}})
                                                       .insert("b", {{"bold", true}, {"italic", true}})
                                                       .insert("c", {{"italic", true}})
                                                       .insert("\n"));
}

TEST(MarkdownDeltaTest, MarksOpenAndCloseNodeByNode) {
  // A mark opens only where the previous node does not carry it and closes only where the next one does not;
  // for a link, carrying it means the same address. Each written form reads back as the document.
  const Json bold{{"bold", true}};
  const Json link{{"link", "https://x.org"}};
  struct Case {
    Delta delta;
    const char* markdown;
  };
  const Case cases[] = {
      {Delta().insert("a", bold).insert(" ").insert("b", bold), "**a** **b**"},
      {Delta().insert("a", link).insert(" ").insert("b", link), "[a](https://x.org) [b](https://x.org)"},
      {Delta().insert("a", {{"link", "book:intro"}}).insert(" ").insert("b", {{"link", "book:intro"}}),
       "[[intro|a]] [[intro|b]]"},
      {Delta().insert("a", bold).insert(" c ").insert("b", bold), "**a** c **b**"},
      {Delta().insert("a", link).insert("b", {{"italic", true}, {"link", "https://x.org"}}),
       "[a*b*](https://x.org)"},
      {Delta().insert("a", link).insert("b", {{"link", "https://y.org"}}), "[a](https://x.org)[b](https://y.org)"},
  };
  for (const auto& [delta, markdown] : cases) {
    const Delta document = Delta(delta).insert("\n");
    EXPECT_EQ(MarkdownDelta::toMarkdown(document), markdown);
    EXPECT_EQ(MarkdownDelta::toDelta(markdown).toJson().dump(), document.toJson().dump());
  }
  // White space carrying what both its neighbours carry keeps that mark open; a mark of its own cannot be
  // written around it.
  const Delta spaced = Delta().insert("a", bold).insert(" ", {{"bold", true}, {"italic", true}}).insert("b", bold);
  EXPECT_EQ(MarkdownDelta::toMarkdown(Delta(spaced).insert("\n")), "**a b**");
}

TEST(MarkdownDeltaTest, LineWhoseMarksDoNotReadBackKeepsItsText) {
  // Written with its marks, "1*.* x" would read as literal asterisks; without them, the text of the former
  // nodes stands together and its list marker is escaped as a whole.
  const Delta delta = Delta().insert("1").insert(".", {{"italic", true}}).insert(" x\n");
  const std::string written = MarkdownDelta::toMarkdown(delta);
  EXPECT_EQ(written, "1\\. x");
  EXPECT_EQ(MarkdownDelta::toDelta(written), Delta().insert("1. x\n"));
}

TEST(MarkdownDeltaTest, WhiteSpaceAtTheEdgesOfALineLeavesItsTextAsText) {
  // White space at the start would make the line code, which shows escapes and marks as typed; white space at
  // the end goes, and must not leave a thematic break behind.
  struct Case {
    Delta delta;
    const char* markdown;
    Delta read;
  };
  const Json bullet{{"list", "bullet"}};
  const Case cases[] = {
      {Delta().insert("    a*b\n"), "a\\*b", Delta().insert("a*b\n")},
      {Delta().insert("\t").insert("x", {{"bold", true}}).insert("\n", bullet), "- **x**",
       Delta().insert("x", {{"bold", true}}).insert("\n", bullet)},
      {Delta().insert("----\f\n"), "\\----", Delta().insert("----\n")},
      {Delta().insert("--\v").insert("\n", bullet), "- \\--", Delta().insert("--").insert("\n", bullet)},
  };
  for (const auto& [delta, markdown, read] : cases) {
    EXPECT_EQ(MarkdownDelta::toMarkdown(delta), markdown);
    EXPECT_EQ(MarkdownDelta::toDelta(markdown).toJson().dump(), read.toJson().dump()) << markdown;
  }
}

TEST(MarkdownDeltaTest, FoundInputsWriteACanonicalForm) {
  // Inputs on which the written form once changed at each saving. The first keeps its italics; the marks
  // of the other two cannot be written so that they read back, so those lines keep their text, unmarked.
  const auto bytes = [](std::string_view base64) {
    const std::vector<std::uint8_t> decoded = base::base64Decode(base64);
    return std::string(decoded.begin(), decoded.end());
  };
  const Json italic{{"italic", true}};
  const std::string first = bytes("Ki0tLS0tLSogKi06ImwqICotLS0tLS0tXf///wVd////BS18Kg==");
  const std::string second = bytes("8CoqKtjY2NjYJgAAAAAEMdjY2CYAAAAABDGsJSolKiorfiolJSUqJSoqK34qKgomKip1bWw7I34qKCo=");
  const std::string third = bytes(
      "KjIqLgkAAAAAAAAAdHA8MIFxDTUNNQ3w8PDw8As88CoqKtgABColejANKgAADTUNdA01DTww/g0xMip0hjwwgXENMQ0AKioqADAqCCoA"
      "AA01DSoANd4BBwAADTX/////////////////////////////////////////////////2AAEKiV6MA0qAAAN");
  struct Case {
    const std::string& input;
    Delta document;
  };
  const Case cases[] = {
      {first, Delta()
                  .insert("------", italic)
                  .insert(" ")
                  .insert("-:\"l", italic)
                  .insert(" ")
                  .insert("-------]\xff\xff\xff\x05]\xff\xff\xff\x05-|", italic)
                  .insert("\n")},
      {second, Delta().insert(MarkdownDelta::toDelta(second).plainText())},
      {third, Delta().insert(MarkdownDelta::toDelta(third).plainText())},
  };
  for (const auto& [input, document] : cases) {
    const std::string written = roundTrip(input);
    EXPECT_EQ(MarkdownDelta::toDelta(written), document) << written;
    EXPECT_EQ(roundTrip(written), written);
  }
}

TEST(MarkdownDeltaTest, JsonFormReadsBackAndRefusesOtherShapes) {
  Delta delta;
  delta.insert("a", {{"bold", true}}).insertEmbed(Json{{"image", "x"}}).insert("\n", {{"header", 2}});
  EXPECT_EQ(Delta::fromJson(delta.toJson()), delta);
  for (const char* bad :
       {R"({})", R"([1])", R"([{"x":1}])", R"([{"insert":2}])", R"([{"insert":"a","attributes":3}])"}) {
    EXPECT_ANY_THROW(Delta::fromJson(Json::parse(bad))) << bad;
  }
}

TEST(BookLinkTest, ParsesAndNamesTargets) {
  EXPECT_FALSE(BookLink::parse("https://x.org"));
  EXPECT_EQ(BookLink::parse("book:")->target(), "");
  const BookLink area = *BookLink::parse("book:area:crypt");
  EXPECT_EQ(area.areaKey(), "crypt");
  EXPECT_FALSE(area.anchor());
  EXPECT_EQ(area.label(), "crypt");
  EXPECT_EQ(area.href(), "book:area:crypt");
  const BookLink section("intro");
  EXPECT_EQ(section.anchor(), "intro");
  EXPECT_EQ(section.label(), "intro");
  EXPECT_EQ(std::hash<BookLink>{}(section), std::hash<BookLink>{}(BookLink("intro")));
}

TEST(LineBreaksTest, KeepsSingleBreaks) {
  EXPECT_EQ(base::keepLineBreaks("a\r\nb"), "a\n\nb");
  EXPECT_EQ(base::keepLineBreaks("a\n\nb\n\n\nc\nd"), "a\n\nb\n\n\nc\n\nd");
  EXPECT_EQ(MarkdownDelta::toDelta(base::keepLineBreaks("one\ntwo")).plainText(), "one\ntwo\n");
}

TEST(HtmlEntitiesTest, ResolvesReferences) {
  EXPECT_EQ(base::resolveCharacterReference("&amp;"), "&");
  EXPECT_EQ(base::resolveCharacterReference("&#0;"), "\xEF\xBF\xBD");
  EXPECT_EQ(base::resolveCharacterReference("&#xD800;"), "\xEF\xBF\xBD");
  for (const char* bad : {"&;", "&#;", "&#x;", "&#12345678;", "&nope;", "amp;", "&amp"}) {
    EXPECT_FALSE(base::resolveCharacterReference(bad)) << bad;
  }
}

}  // namespace
