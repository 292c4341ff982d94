/*
 * Tests content entries and their summaries: reading from JSON, the error type and message for
 * each kind of bad input, the typed record made per kind, and what copies share. Most cases start
 * from one valid rope entry and replace a single field, so a failure can be traced to that field.
 * The last two tests build summaries directly from `Fields` to check how keys and precedence are
 * derived.
 */
#include "vtt_rules/content_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "vtt_rules/background_data.h"
#include "vtt_rules/class_data.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/item_data.h"
#include "vtt_rules/species_data.h"
#include "vtt_rules/spell_data.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

// The smallest entry the tests rely on. It has no owner, campaign, publisher or flags, so a test
// that needs one adds it.
Json entryJson() {
  return Json::parse(R"({"id":"e1","source":"CUSTOM","kind":"ITEM","key":"rope","name":"Rope",
                         "data":{"category":"GEAR","description":"Fifty feet."}})");
}

// Takes the JSON by value, so the caller's object stays as it was and calls can be nested to
// change several fields.
Json with(Json json, const std::string& key, Json value) {
  json[key] = std::move(value);
  return json;
}

template <class Error>
std::string errorOf(const Json& json) {
  return errorMessage<Error>([&json] { ContentEntry::fromJson(json); });
}

TEST(ContentEntry, ReadsSummaryFieldsAndParsesDataByKind) {
  const Json json = with(with(entryJson(), "ownerId", "u1"), "publisher", "Brindle Press");
  const ContentEntry entry = ContentEntry::fromJson(json);
  EXPECT_EQ(entry.id(), "e1");
  EXPECT_EQ(entry.source(), ContentSource::custom);
  EXPECT_EQ(entry.kind(), ContentKind::item);
  EXPECT_EQ(entry.key(), "rope");
  EXPECT_EQ(entry.name(), "Rope");
  EXPECT_EQ(entry.ownerId(), "u1");
  EXPECT_EQ(entry.publisher(), "Brindle Press");
  EXPECT_EQ(entry.campaignId(), std::nullopt);
  EXPECT_FALSE(entry.referenced());
  EXPECT_FALSE(entry.aiGenerated());
  // The raw data must equal the input object, not a version rebuilt from the typed record.
  EXPECT_EQ(entry.data(), json["data"]);
  ASSERT_NE(entry.parsedAs<ItemData>(), nullptr);
  EXPECT_EQ(entry.parsedAs<ItemData>()->description(), "Fifty feet.");
  EXPECT_EQ(entry.parsed().kind(), ContentKind::item);
}

TEST(ContentEntry, UnknownKindsAndSourcesAreFormatErrors) {
  // Words match exactly: the lower-case "class" is refused although "CLASS" is a kind, and "SRD"
  // is refused although "SRD_5_2" below is a source.
  EXPECT_EQ(errorOf<base::FormatError>(with(entryJson(), "kind", "class")), "Unknown content kind: class");
  EXPECT_EQ(errorOf<base::FormatError>(with(entryJson(), "source", "SRD")), "Unknown content source: SRD");
  const ContentEntry reference = ContentEntry::fromJson(with(entryJson(), "source", "SRD_5_2"));
  EXPECT_EQ(reference.source(), ContentSource::srd);
}

TEST(ContentEntry, RequiredFieldsFailInTableOrder) {
  Json json = entryJson();
  json.erase("id");
  json["kind"] = "NOPE";
  EXPECT_EQ(errorOf<base::TypeError>(json), "Missing field \"id\"");  // "id" is read before "kind"
  EXPECT_EQ(errorOf<base::TypeError>(with(entryJson(), "name", 3)), "\"name\" must be a string, found an integer");
  EXPECT_EQ(errorOf<base::TypeError>(with(entryJson(), "referenced", "yes")),
            "\"referenced\" must be a boolean, found a string");
  EXPECT_EQ(errorOf<base::TypeError>(Json::array()), "A content entry must be an object, found an array");
}

TEST(ContentEntry, AbsentOrNullFlagsReadAsFalse) {
  const ContentEntry entry = ContentEntry::fromJson(with(entryJson(), "referenced", nullptr));
  EXPECT_FALSE(entry.referenced());
  // A true flag has to come through as well, or a reader that gave false for everything would
  // pass.
  EXPECT_TRUE(ContentEntry::fromJson(with(entryJson(), "aiGenerated", true)).aiGenerated());
}

TEST(ContentEntry, DataIsRequiredOfEntriesButNotOfSummaries) {
  Json json = entryJson();
  json.erase("data");
  EXPECT_EQ(errorOf<base::TypeError>(json), "Missing field \"data\"");
  // The same JSON that just failed as an entry still reads as a summary.
  EXPECT_EQ(ContentSummary::fromJson(json).name(), "Rope");
  EXPECT_EQ(ContentSummary::fromJson(with(json, "data", 5)).name(), "Rope");  // a summary ignores "data"
  EXPECT_EQ(errorOf<base::TypeError>(with(entryJson(), "data", "x")), "\"data\" must be an object, found a string");
}

TEST(ContentEntry, MalformedDataFailsConstruction) {
  // An empty object passes the object check, so this error comes from the item reader.
  EXPECT_THROW(ContentEntry::fromJson(with(entryJson(), "data", Json::object())), base::TypeError);  // no category
  const Json badEffect = Json::parse(R"({"category":"RING","effects":[{"type":"sense","sense":"ESP"}]})");
  // Here each value has the right JSON type and a word is unknown, hence a FormatError rather than
  // a TypeError.
  EXPECT_THROW(ContentEntry::fromJson(with(entryJson(), "data", badEffect)), base::FormatError);
}

TEST(ContentEntry, RefusesDataNestedTooDeeply) {
  Json deep = Json::array();
  // Each pass wraps the array once more. The first array, 100 wraps and the enclosing object make
  // 102 levels, well past the limit of 64.
  for (int i = 0; i < 100; ++i) deep = Json::array({std::move(deep)});
  const Json data = {{"category", "GEAR"}, {"notes", deep}};
  EXPECT_THROW(ContentEntry::fromJson(with(entryJson(), "data", data)), base::FormatError);
}

TEST(ContentEntry, PreviewEntriesAreBuiltFromUnsavedData) {
  const Json data = {{"category", "WONDROUS"}, {"bonus", 1}};
  // Calls the constructor directly, as an editor would, without going through a whole entry
  // object.
  const ContentEntry preview(
      {.id = "preview", .source = ContentSource::custom, .kind = ContentKind::item, .key = "preview", .name = "Cloak"},
      data);
  EXPECT_EQ(preview.parsedAs<ItemData>()->summary(), "Wondrous item, +1");
  const ContentEntry copy = preview;
  EXPECT_EQ(copy, preview);
  // Compares addresses because equal values would also pass if the copy had cloned its data.
  EXPECT_EQ(&copy.data(), &preview.data());  // copies share the data
  EXPECT_EQ(&copy.parsed(), &preview.parsed());
  // The constructor makes the same object check as `fromJson`, so an array is refused on this path
  // too.
  EXPECT_THROW(ContentEntry({.id = "p", .kind = ContentKind::item, .key = "p", .name = "P"}, Json::array()),
               base::TypeError);
  const ContentEntry other({.id = "preview", .kind = ContentKind::item, .key = "preview", .name = "Cloak"},
                           {{"category", "WONDROUS"}, {"bonus", 2}});
  EXPECT_NE(other, preview);
}

TEST(ContentEntry, EachKindGetsItsTypedRecord) {
  // Swaps both kind and data in the rope entry. The kind alone would not do, since the gear data
  // would then go to another kind's reader.
  const auto parse = [](const char* kind, const char* data) {
    return ContentEntry::fromJson(with(with(entryJson(), "kind", kind), "data", Json::parse(data)));
  };
  EXPECT_EQ(parse("CLASS", R"({"primaryAbility":{},"skills":{},"hitDie":12})").parsedAs<ClassData>()->hitDie(), 12);
  EXPECT_NE(parse("SUBCLASS", "{}").parsedAs<SubclassData>(), nullptr);
  // Empty data is enough for a species, and the speed of 30 is the reader's default.
  EXPECT_EQ(parse("SPECIES", "{}").parsedAs<SpeciesData>()->speed(), 30);
  EXPECT_EQ(parse("BACKGROUND", R"({"feat":{"key":"alert"}})").parsedAs<BackgroundData>()->feat().key(), "alert");
  EXPECT_EQ(parse("FEAT", R"({"category":"ORIGIN"})").parsedAs<FeatData>()->category(), FeatCategory::origin);
  EXPECT_EQ(parse("SPELL", R"({"school":"DIVINATION"})").parsedAs<SpellData>()->school(), School::divination);
  EXPECT_EQ(parse("SPELL", R"({"school":"DIVINATION"})").parsed().kind(), ContentKind::spell);
  // No entry with unparsed data ever exists: a class without its primary abilities is never made.
  EXPECT_EQ(errorOf<base::TypeError>(with(with(entryJson(), "kind", "CLASS"), "data", {{"skills", Json::object()}})),
            "Missing field \"primaryAbility\"");
  EXPECT_THROW(parse("FEAT", R"({"category":"general"})"), base::FormatError);
}

TEST(ContentEntry, KeepsItsRawDataBesideTheTypedRecord) {
  // The condition reader accepts data holding nothing but "x", and the key must still be found in
  // the raw data afterwards.
  const ContentEntry entry = ContentEntry::fromJson(with(with(entryJson(), "kind", "CONDITION"), "data", {{"x", 1}}));
  EXPECT_EQ(entry.kind(), ContentKind::condition);
  EXPECT_EQ(entry.parsed().kind(), ContentKind::condition);
  // `parsedAs` is a dynamic cast, so asking for another kind's record gives null instead of
  // throwing.
  EXPECT_EQ(entry.parsedAs<ItemData>(), nullptr);
  EXPECT_EQ(entry.data()["x"], 1);
}

TEST(ContentSummary, OriginalKeyOfACharactersCopy) {
  // The key is cut at its first "~", and only for a character's copy: "a~b~c" gives "a", not
  // "a~b", while "~x" leaves an empty key. Without a character id the whole key stays.
  const struct {
    const char* key;
    bool characterCopy;
    const char* original;
  } cases[] = {
      {"fighter~3f2a", true, "fighter"},
      {"fighter~3f2a", false, "fighter~3f2a"},
      {"a~b~c", true, "a"},
      {"fighter", true, "fighter"},
      {"~x", true, ""},
  };
  for (const auto& c : cases) {
    ContentSummary::Fields fields{.id = "e", .kind = ContentKind::characterClass, .key = c.key, .name = "n"};
    if (c.characterCopy) fields.characterId = "c1";
    EXPECT_EQ(ContentSummary(fields).originalKey(), c.original) << c.key;
  }
}

TEST(ContentSummary, PrecedenceRanksEntriesThatShareAKey) {
  // The rows fix the order of the checks: referenced gives -1 whatever else is set, then a
  // campaign gives 2 even beside an owner, an owner alone gives 1, and neither gives 0.
  const struct {
    bool referenced;
    bool campaign;
    bool owner;
    int precedence;
  } cases[] = {
      {true, true, false, -1}, {true, false, true, -1}, {false, true, true, 2},
      {false, true, false, 2}, {false, false, true, 1}, {false, false, false, 0},
  };
  for (const auto& c : cases) {
    ContentSummary::Fields fields{.id = "e", .key = "k", .name = "n", .referenced = c.referenced};
    if (c.campaign) fields.campaignId = "c";
    if (c.owner) fields.ownerId = "u";
    EXPECT_EQ(ContentSummary(fields).precedence(), c.precedence);
  }
}

}  // namespace
}  // namespace rules
