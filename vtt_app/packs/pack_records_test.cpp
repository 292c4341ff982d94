/*
 * Checks how the pack records read JSON: the defaults for absent keys, the conversions that are
 * allowed and the values that must fail. Each test feeds literal JSON to a `fromJson` and compares
 * the resulting members, or expects a throw. No service or network takes part, and the tests share
 * nothing but the small parsing helper.
 */
#include "vtt_app/packs/pack_records.h"

#include <gtest/gtest.h>

#include <string>

#include "base/json.h"

namespace app {
namespace {

base::Json packJson(const char* text) { return base::Json::parse(text); }

// The first record has just the three required keys, so its expectations spell out the defaults;
// the second fills the nested records down to an edition's lists.
TEST(PackRecordsTest, ReadsAPackWithItsDefaults) {
  const PackSummary bare = PackSummary::fromJson(packJson(R"({"id":"p1","name":"Sunken Keep","bytes":2048})"));
  EXPECT_EQ(bare.id, "p1");
  EXPECT_EQ(bare.name, "Sunken Keep");
  EXPECT_EQ(bare.bytes, 2048);
  EXPECT_EQ(bare.state, PackState::ready);
  EXPECT_FALSE(bare.version);
  EXPECT_FALSE(bare.createdAt);
  EXPECT_FALSE(bare.error);
  EXPECT_FALSE(bare.shareBlocked);
  EXPECT_FALSE(bare.preview);

  // Packs many edge cases into one document: a state in mixed case, numbers within lists of texts,
  // an entry with both "kind" and "type", a repeated asset and a number in place of a date.
  const PackSummary full = PackSummary::fromJson(packJson(R"({"id":"p2","name":"N","bytes":1,"state":"cHeCkInG",
      "version":3,"createdAt":"2026-05-01T10:00:00Z","shareBlocked":true,"error":{"code":"PACK_FORMAT","title":"x"},
      "preview":{"summary":"Damp","verified":true,"scenes":["Gate",7],"book":true,"counts":{"scenes":2},
                 "nonSrd":[{"type":"MONSTER","name":"Eel"}],"changedSrd":[{"kind":"SPELL","type":"x"}],
                 "into":{"scenes":[{"id":"s1","usedBy":[1],"assets":["a"]}],"extras":[{"id":"h1","type":"handout",
                 "kind":"X","name":"Map"}],"conflicts":[{"id":"c1","existing":"Eel"}],"existingAssets":["a","a",2],
                 "editions":[{"importId":"i1","whole":true,"importedAt":5,"edited":[{"id":"e","scene":"s1"}],
                 "dropped":[{"name":"Old"}]}]}}})"));
  EXPECT_EQ(full.state, PackState::checking);
  EXPECT_EQ(full.version, 3);
  ASSERT_TRUE(full.createdAt);
  EXPECT_TRUE(full.shareBlocked);
  ASSERT_TRUE(full.error);
  // The error's "title" has no place in the record, and the missing "detail" becomes empty text.
  EXPECT_EQ(*full.error, ApiProblem(400, "PACK_FORMAT", ""));
  ASSERT_TRUE(full.preview);
  const PackPreview& preview = *full.preview;
  EXPECT_EQ(preview.summary, "Damp");
  EXPECT_TRUE(preview.verified && preview.book);
  EXPECT_EQ(preview.scenes, (std::vector<QString>{"Gate", "7"}));
  EXPECT_EQ(preview.counts.at("scenes"), 2);
  EXPECT_EQ(preview.nonSrd, (std::vector<PackEntry>{{"MONSTER", "Eel"}}));
  // "kind" is preferred to the "type" beside it, and the missing name is empty.
  EXPECT_EQ(preview.changedSrd, (std::vector<PackEntry>{{"SPELL", ""}}));
  ASSERT_TRUE(preview.into);
  const PackInto& into = *preview.into;
  ASSERT_EQ(into.scenes.size(), 1u);
  // This scene has no "type", so the member's default shows through.
  EXPECT_EQ(into.scenes[0].type, "scene");
  EXPECT_EQ(into.scenes[0].usedBy, (std::vector<QString>{"1"}));
  EXPECT_EQ(into.extras[0].kind, QString("X"));
  EXPECT_EQ(into.conflicts[0].existingFrom, "CAMPAIGN");
  EXPECT_EQ(into.conflicts[0].existing, "Eel");
  // Three items were given; the repeated "a" collapses and the number 2 is kept as text.
  EXPECT_EQ(into.existingAssets, (std::set<QString>{"a", "2"}));
  ASSERT_EQ(into.editions.size(), 1u);
  EXPECT_EQ(into.editions[0].version, 1);
  // "importedAt" was 5: a date that is not a string counts as absent and does not fail the
  // edition.
  EXPECT_FALSE(into.editions[0].importedAt);
  EXPECT_EQ(into.editions[0].edited, (std::vector<PackEdited>{{"e", "", "", QString("s1")}}));
  EXPECT_EQ(into.editions[0].dropped, (std::vector<PackEntry>{{"", "Old"}}));
}

TEST(PackRecordsTest, ReadsTheProblemOfAPackOnlyFromAnObject) {
  // `error` is raw JSON spliced into a pack, so the case of a string carries its own quotation
  // marks.
  struct Case {
    const char* error;
    std::optional<ApiProblem> problem;
  };
  const Case cases[] = {
      {R"({})", ApiProblem(400, "ERROR", "")},
      {R"({"code":"PACK_TOO_LARGE","detail":"Big"})", ApiProblem(400, "PACK_TOO_LARGE", "Big")},
      {R"("PACK_FORMAT")", std::nullopt},
      {R"(null)", std::nullopt},
  };
  for (const Case& each : cases) {
    const std::string text = std::string(R"({"id":"p","name":"n","bytes":0,"error":)") + each.error + "}";
    // None of these may throw: a string or null under "error" costs only the problem, never the
    // pack.
    EXPECT_EQ(PackSummary::fromJson(packJson(text.c_str())).error, each.problem) << each.error;
  }
}

TEST(PackRecordsTest, FailsAWholeRecordOnABadValue) {
  // Each text breaks one rule: a required key missing, a value of the wrong type, an unknown
  // state, a malformed date, or no object at all. Several faults sit deep in the preview, to show
  // that they fail the outer pack too. Keep new texts well-formed JSON, as these are, so that the
  // throw comes from the record and not from the parser.
  const char* packs[] = {
      R"({"name":"n","bytes":0})",
      R"({"id":"p","bytes":0})",
      R"({"id":"p","name":"n"})",
      R"({"id":"p","name":"n","bytes":"12"})",
      R"({"id":7,"name":"n","bytes":0})",
      R"({"id":"p","name":"n","bytes":0,"state":"LOST"})",
      R"({"id":"p","name":"n","bytes":0,"createdAt":"yesterday"})",
      R"({"id":"p","name":"n","bytes":0,"shareBlocked":"yes"})",
      R"({"id":"p","name":"n","bytes":0,"preview":{"counts":{"scenes":"2"}}})",
      R"({"id":"p","name":"n","bytes":0,"preview":{"into":{"scenes":[{"name":"no id"}]}}})",
      R"({"id":"p","name":"n","bytes":0,"preview":{"into":{"editions":[{"importId":"i","whole":1}]}}})",
      R"({"id":"p","name":"n","bytes":0,"preview":{"into":{"editions":[{"importId":"i","importedAt":"x"}]}}})",
      R"([])",
  };
  for (const char* text : packs) EXPECT_ANY_THROW(PackSummary::fromJson(packJson(text))) << text;
  // A job needs both id and state, and "done" given as "1" is not turned into a number.
  const char* jobs[] = {
      R"({"state":"RUNNING"})",
      R"({"id":"j"})",
      R"({"id":"j","state":"PAUSED"})",
      R"({"id":"j","state":"RUNNING","progress":{"done":"1"}})",
      R"({"id":"j","state":"RUNNING","result":{"refused":[{"name":3}]}})",
  };
  for (const char* text : jobs) EXPECT_ANY_THROW(PackJob::fromJson(packJson(text))) << text;
  // Covers a missing pack, a missing address, a relative one and a header whose value is a number.
  const char* uploads[] = {
      R"({"url":"https://s/u"})",
      R"({"pack":{"id":"p","name":"n","bytes":0}})",
      R"({"pack":{"id":"p","name":"n","bytes":0},"url":"relative/path"})",
      R"({"pack":{"id":"p","name":"n","bytes":0},"url":"https://s/u","headers":{"x-a":1}})",
  };
  for (const char* text : uploads) EXPECT_ANY_THROW(PackUpload::fromJson(packJson(text))) << text;
}

TEST(PackRecordsTest, ReadsAJobWithItsProgressAndResult) {
  const PackJob bare = PackJob::fromJson(packJson(R"({"id":"j1","state":"QUEUED"})"));
  EXPECT_EQ(bare.state, PackJobState::queued);
  EXPECT_EQ(bare.done, 0);
  EXPECT_EQ(bare.total, 0);
  EXPECT_FALSE(bare.label);
  // A queued job is still open; ended() turns true only for succeeded and failed.
  EXPECT_FALSE(bare.ended());

  const PackJob full = PackJob::fromJson(packJson(R"({"id":"j2","state":"Failed","packId":"p","campaignId":"c",
      "progress":{"done":3,"total":9,"label":"Walls"},"error":{"detail":"Broke"},
      "result":{"refused":[{},{"name":"Eel","detail":"Homebrew"}],"dropped":[{"type":"SPELL","name":"Zap"}]}})"));
  EXPECT_EQ(full.state, PackJobState::failed);
  EXPECT_TRUE(full.ended());
  EXPECT_EQ(full.done, 3);
  EXPECT_EQ(full.total, 9);
  EXPECT_EQ(full.label, QString("Walls"));
  // The mirror of the pack's case above: here the code is missing and becomes "ERROR", while the
  // detail is kept.
  EXPECT_EQ(full.error, ApiProblem(400, "ERROR", "Broke"));
  EXPECT_EQ(full.packId, QString("p"));
  EXPECT_EQ(full.campaignId, QString("c"));
  // The empty item is kept in its place and not dropped.
  EXPECT_EQ(full.refused, (std::vector<PackRefused>{{"", ""}, {"Eel", "Homebrew"}}));
  EXPECT_EQ(full.dropped, (std::vector<PackEntry>{{"SPELL", "Zap"}}));
}

TEST(PackRecordsTest, ReadsAnUploadWithPutByDefault) {
  const PackUpload upload = PackUpload::fromJson(packJson(
      R"({"pack":{"id":"p","name":"n","bytes":5,"state":"UPLOADING"},"url":"https://s/u?sig=1",
          "headers":{"Content-Type":"application/zip","x-b":"2"}})"));
  // The JSON names no method, so the header's default applies; the last check shows that a given
  // "POST" replaces it.
  EXPECT_EQ(upload.method, "PUT");
  EXPECT_EQ(upload.pack.state, PackState::uploading);
  EXPECT_EQ(upload.url, QUrl("https://s/u?sig=1"));
  const std::vector<std::pair<QByteArray, QByteArray>> headers{{"Content-Type", "application/zip"}, {"x-b", "2"}};
  EXPECT_EQ(upload.headers, headers);
  EXPECT_EQ(PackUpload::fromJson(packJson(R"({"pack":{"id":"p","name":"n","bytes":5},"method":"POST","url":"https://s/u"})"))
                .method,
            "POST");
}

}  // namespace
}  // namespace app
