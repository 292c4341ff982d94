/*
 * Checks how features are found in an entry, how a copy's feature is compared with the shared one,
 * and which records come out for a list of candidates or a whole sheet. Entries are built through
 * the real content reader from short JSON texts. An entry given a character id, such as "hero", is
 * that character's copy, and one without is shared. Copies have keys such as "barbarian~b", whose
 * original key is "barbarian".
 */
#include "vtt_rules/feature_copies.h"

#include <gtest/gtest.h>

#include <map>

namespace rules {
namespace {

using base::Json;

// The data is written as the class, species, feat and spell readers accept it.
ContentEntry copyEntry(const char* id, const char* kind, const char* key, const char* data,
                       std::optional<std::string> characterId = std::nullopt) {
  Json object = {{"id", id},   {"source", "CUSTOM"}, {"kind", kind},
                 {"key", key}, {"name", "Entry"},    {"data", Json::parse(data)}};
  // The field is left out altogether for shared entries, not written as null.
  if (characterId) object["characterId"] = *characterId;
  return ContentEntry::fromJson(object);
}

ContentEntry classEntry(const char* id, const char* key, const char* features,
                        std::optional<std::string> characterId = std::nullopt) {
  const std::string data = std::string(R"({"primaryAbility":{},"skills":{},"features":)") + features + "}";
  return copyEntry(id, "CLASS", key, data.c_str(), std::move(characterId));
}

// The shared class that copies are measured against; a copy with exactly this text has no changes.
constexpr const char* kSharedFeatures =
    R"([{"key":"rage","name":"Rage","levels":[1]},{"key":"danger-sense","name":"Danger Sense","levels":[2]}])";

TEST(FeatureCopies, FeaturesAreFoundByKindAndKey) {
  // The feat also carries a "features" list, which must be ignored because feats keep theirs under
  // "benefits".
  const ContentEntry feat = copyEntry("f", "FEAT", "lucky",
                                      R"({"category":"GENERAL","benefits":[{"key":"luck","name":"Luck"}],
                                          "features":[{"key":"other","name":"Other"}]})");
  ASSERT_NE(featureJson(feat, "luck"), nullptr);
  EXPECT_EQ((*featureJson(feat, "luck"))["name"], "Luck");
  EXPECT_EQ(featureJson(feat, "other"), nullptr);
  // Spells keep no features, so even a matching element in the data is not found.
  EXPECT_EQ(featureJson(copyEntry("s", "SPELL", "bless", R"({"school":"ENCHANTMENT","features":[{"key":"a"}]})"), "a"),
            nullptr);
  // A null list reads as absent and does not throw.
  EXPECT_EQ(featureJson(copyEntry("sp", "SPECIES", "elf", R"({"traits":null})"), "a"), nullptr);
  // With a key used twice, the first element wins.
  const ContentEntry twice = classEntry("c", "x", R"([{"key":"a","name":"First"},{"key":"a","name":"Second"}])");
  EXPECT_EQ((*featureJson(twice, "a"))["name"], "First");
}

TEST(FeatureCopies, DiffersAndResettable) {
  const ContentEntry shared = classEntry("c1", "barbarian", kSharedFeatures);
  // One feature is the same, one has its keys in another order and one is the character's own
  // addition.
  const ContentEntry copy = classEntry("c2", "barbarian~1",
                                       R"([{"key":"rage","name":"Rage","levels":[1]},
                                           {"name":"Danger Sense","key":"danger-sense","levels":[2]},
                                           {"key":"extra","name":"Extra"}])",
                                       "hero");
  EXPECT_FALSE(featureDiffers(copy, &shared, "rage"));
  EXPECT_TRUE(featureDiffers(copy, &shared, "danger-sense"));  // the same keys in another order
  EXPECT_TRUE(featureResettable(copy, &shared, "danger-sense"));
  // An added feature differs, but the shared entry has nothing to reset it to.
  EXPECT_TRUE(featureDiffers(copy, &shared, "extra"));
  EXPECT_FALSE(featureResettable(copy, &shared, "extra"));
  // A key the copy itself lacks is no difference, unlike a key that only the shared entry lacks.
  EXPECT_FALSE(featureDiffers(copy, &shared, "missing"));
  // With no shared entry at all, even an untouched feature differs, and again nothing can be
  // reset.
  EXPECT_TRUE(featureDiffers(copy, nullptr, "rage"));
  EXPECT_FALSE(featureResettable(copy, nullptr, "rage"));

  // 1 and 1.0 are different texts; 1.5 written again is 1.5.
  EXPECT_TRUE(featureDiffers(
      classEntry("c3", "barbarian~2", R"([{"key":"rage","name":"Rage","levels":[1.0]}])", "hero"), &shared, "rage"));
  const ContentEntry half = classEntry("c4", "x", R"([{"key":"a","name":"A","levels":[1.5]}])");
  EXPECT_FALSE(
      featureDiffers(classEntry("c5", "x~1", R"([{"key":"a","name":"A","levels":[1.5]}])", "hero"), &half, "a"));
}

TEST(FeatureCopies, RecordsForTheCharactersOwnChangedCopies) {
  std::map<std::string, ContentEntry> library;
  library.emplace("barbarian", classEntry("c1", "barbarian", kSharedFeatures));
  // Stands in for the library. The kind is checked as well as the key, and the key is copied to a
  // string because the map cannot be searched by a view.
  const EntryByKey byKey = [&library](ContentKind kind, std::string_view key) -> std::optional<ContentEntry> {
    const auto found = library.find(std::string(key));
    if (found == library.end() || found->second.kind() != kind) return std::nullopt;
    return found->second;
  };

  const ContentEntry sharedClass = library.at("barbarian");
  // Belongs to the character but equals the shared class, so it must leave no record.
  const ContentEntry sameCopy = classEntry("c2", "barbarian~a", kSharedFeatures, "hero");
  const ContentEntry changed = classEntry(
      "c3", "barbarian~b",
      R"([{"key":"rage","name":"Rage","levels":[1]},{"key":"danger-sense","name":"Sense","levels":[2]}])", "hero");
  // The map holds no "berserker", so both of its features count as changed.
  const ContentEntry orphan = copyEntry("c4", "SUBCLASS", "berserker~c",
                                        R"({"features":[{"key":"frenzy","name":"Frenzy"},
                                                        {"key":"retaliation","name":"Retaliation"}]})",
                                        "hero");
  // Its shared entry is missing too, but with no traits there is no key to report and so no
  // record.
  const ContentEntry species = copyEntry("s1", "SPECIES", "elf~d", R"({"traits":[]})", "hero");

  // The changed class stands in the list twice to show that an id gives one record, at its first
  // place.
  const std::vector<ContentEntry> candidates{sharedClass, sameCopy, changed, orphan, changed, species};
  const auto copies = featureCopies(candidates, byKey);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].entry().id(), "c3");
  // Only the renamed feature is listed; "rage" has the same text as in the shared class.
  EXPECT_EQ(copies[0].keys(), std::vector<std::string>{"danger-sense"});
  ASSERT_TRUE(copies[0].shared());
  EXPECT_EQ(copies[0].shared()->id(), "c1");
  EXPECT_EQ(copies[1].entry().id(), "c4");
  EXPECT_EQ(copies[1].shared(), std::nullopt);
  // The keys come in the order of the copy's own list.
  EXPECT_EQ(copies[1].keys(), (std::vector<std::string>{"frenzy", "retaliation"}));
}

TEST(FeatureCopies, OfASheetWalkClassesSubclassesThenSpecies) {
  const ContentEntry sharedClass = classEntry("c1", "barbarian", kSharedFeatures);
  const ContentEntry othersCopy =
      classEntry("c2", "barbarian~x", R"([{"key":"rage","name":"Other rage","levels":[1]}])", "someone-else");
  const ContentEntry sharedSubclass =
      copyEntry("b1", "SUBCLASS", "berserker", R"({"features":[{"key":"frenzy","name":"Frenzy"}]})");
  const ContentEntry subclassCopy =
      copyEntry("b2", "SUBCLASS", "berserker~y", R"({"features":[{"key":"frenzy","name":"Mad"}]})", "hero");
  const ContentEntry speciesCopy =
      copyEntry("s1", "SPECIES", "elf~z", R"({"traits":[{"key":"trance","name":"Trance"}]})", "hero");
  // Both the shared entries and the copies go into the library. There is no shared "elf", so the
  // species copy will find nothing to compare with.
  const ContentLibrary library({sharedClass, othersCopy, sharedSubclass, subclassCopy, speciesCopy});

  // The shared class stands on the sheet, so the other character's copy of it is no record here.
  CharacterSheet::Fields fields;
  // Two classes share one subclass copy, which makes it a candidate twice.
  fields.classes = {SheetClass{.entry = sharedClass, .subclass = subclassCopy, .level = 3},
                    SheetClass{.entry = sharedClass, .subclass = subclassCopy, .level = 1}};
  fields.species = speciesCopy;
  const auto copies = featureCopies(CharacterSheet(fields), library);
  // The subclass copy gives one record despite its two places, and the species follows it. The
  // shared class gives none.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].entry().id(), "b2");
  ASSERT_TRUE(copies[0].shared());
  EXPECT_EQ(copies[0].shared()->id(), "b1");
  EXPECT_EQ(copies[0].keys(), std::vector<std::string>{"frenzy"});
  // The species has no shared entry, so its trait is reported as changed but cannot be reset.
  EXPECT_EQ(copies[1].entry().id(), "s1");
  EXPECT_EQ(copies[1].shared(), std::nullopt);
  EXPECT_FALSE(featureResettable(copies[1].entry(), nullptr, "trance"));

  // A sheet without classes or species has no candidates, whatever the library holds.
  EXPECT_TRUE(featureCopies(CharacterSheet({}), library).empty());
}

}  // namespace
}  // namespace rules
