/*
 * Checks entryDiff through its returned lines alone: a table of small JSON pairs covers the
 * wording and what counts as a change, and a second test covers the line limit and the missing
 * library entry.
 */
#include <gtest/gtest.h>

#include "vtt_app/characters/entry_editor/entry_diff.h"

namespace app::characters {
namespace {

using base::Json;
using Lines = std::vector<std::string>;

// The library's name is "Bolt" in each case, so only a different currentName adds a name line;
// `what` identifies a failing case.
TEST(EntryDiff, TellsEachLabelsFirstChangeInPathOrder) {
  struct Case {
    const char* what;
    const char* current;
    const char* library;
    const char* currentName;
    Lines lines;
  };
  const char* const longText = "A bright streak flashes from your pointing finger to a point you choose.";
  // Must outlive `cases`, which keeps only a pointer to its characters.
  const std::string longBefore = Json{{"description", longText}}.dump();
  const std::vector<Case> cases{
      {"identical", R"({"level":1,"tags":["a"]})", R"({"level":1,"tags":["a"]})", "Bolt", {}},
      {"only the name, trimmed", R"({})", R"({})", "  Big Bolt ", {"Name Bolt → Big Bolt"}},
      {"false and empty text against missing", R"({})", R"({"ritual":false,"material":"","x":null})", "Bolt", {}},
      {"a list against its first element", R"({"components":["V"]})", R"({"components":["V","S"]})", "Bolt",
       {"Components V, S → V"}},
      {"the first of two effects' names", R"({"effects":[{"name":"c"},{"name":"d"}]})",
       R"({"effects":[{"name":"a"},{"name":"b"}]})", "Bolt", {"Name a → c"}},
      {"codes as labels, camel case spaced", R"({"damageType":"COLD_IRON","castingTime":"1 minute","n":true})",
       R"({"damageType":"FIRE","castingTime":"1 action","n":2})", "Bolt",
       {"Casting time 1 action → 1 minute", "Damage type Fire → Cold iron", "N 2 → yes"}},
      {"a new value against none", R"({"range":{"feet":30}})", R"({})", "Bolt", {"Feet none → 30"}},
      {"a long text", R"({"description":"Short now."})", longBefore.c_str(), "Bolt", {"Description changed"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entryDiff(Json::parse(c.current), c.currentName, Json::parse(c.library), "Bolt"), c.lines) << c.what;
  }
}

TEST(EntryDiff, CutsThirteenLinesToElevenAndACountAndTellsAGoneLibraryEntry) {
  Json before = Json::object();
  Json after = Json::object();
  // Thirteen one-letter keys, a to m, each changed from 1 to 2.
  for (char key = 'a'; key < 'a' + 13; ++key) {
    before[std::string(1, key)] = 1;
    after[std::string(1, key)] = 2;
  }
  const Lines lines = entryDiff(after, "Bolt", before, "Bolt");
  ASSERT_EQ(lines.size(), 12U);
  EXPECT_EQ(lines[0], "A 1 → 2");
  EXPECT_EQ(lines[10], "K 1 → 2");
  // K is the eleventh line, so the count stands for L and M.
  EXPECT_EQ(lines[11], "and 2 more changes");

  // With m equal again twelve changes remain, which fit without a count, so the last line is a
  // real change.
  after["m"] = 1;
  EXPECT_EQ(entryDiff(after, "Bolt", before, "Bolt").size(), 12U);
  EXPECT_EQ(entryDiff(after, "Bolt", before, "Bolt").back(), "L 1 → 2");

  // The line uses the library's name, not the current one.
  EXPECT_EQ(entryDiff(after, "Bolt", std::nullopt, "Bolt of Mine"), Lines{"The library's Bolt of Mine is gone"});
}

}  // namespace
}  // namespace app::characters
