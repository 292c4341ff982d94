/*
 * Checks the species JSON functions on small maps parsed from literals, mostly as tables of input
 * and expected result. The tests cover taking the lineage trait out and putting it back, the data
 * for new lineages, sizes and speeds, the order of the gaps, and data of odd shapes, which must
 * come through unchanged. No widgets are needed, as the functions take only plain values and JSON.
 */
#include "vtt_app/content_editors/species_wizard/species_json.h"

#include <gtest/gtest.h>

namespace app::content_editors {
namespace {

using base::Json;

// The valid size keeps speciesGaps() from reporting a missing one, so tests of the traits see only
// gaps of their own.
Json speciesWith(const char* traits) {
  Json data = Json::parse(R"({"sizes": ["MEDIUM"]})");
  data["traits"] = Json::parse(traits);
  return data;
}

std::vector<std::string> traitNames(const Json& data) {
  std::vector<std::string> names;
  for (const Json& trait : data["traits"]) names.push_back(trait.value("name", ""));
  return names;
}

TEST(SpeciesJson, TheFirstTraitWithAChoiceIsTheLineageTraitAndGoesBackBeforeEveryOtherChoice) {
  // A skill pick before the lineage trait is taken as the lineage trait: the first choice decides.
  Json data = speciesWith(R"([{"name": "Darkvision"}, {"name": "Skillful", "choice": {"options": []}},
                              {"name": "Elf Lineage", "choice": {"options": []}}])");
  const std::optional<LineageSplit> split = splitLineage(data);
  ASSERT_TRUE(split.has_value());
  EXPECT_EQ(split->position, 1u);
  EXPECT_EQ(split->trait["name"], "Skillful");
  EXPECT_EQ(traitNames(data), (std::vector<std::string>{"Darkvision", "Elf Lineage"}));

  Json plain = speciesWith(R"([{"name": "Darkvision", "choice": null}])");
  const Json before = plain;
  EXPECT_FALSE(splitLineage(plain).has_value()) << "a null choice is none";
  EXPECT_EQ(plain, before);

  // Each row starts from A, then Elf Lineage with a choice. Position 9 is first clamped to 2, then
  // drawn forward to 1 because Elf Lineage must stay behind the trait put back.
  const struct {
    std::optional<std::size_t> position;
    std::vector<std::string> names;
  } cases[] = {
      {std::nullopt, {"A", "L", "Elf Lineage"}},  // the end, but before the other choice
      {0, {"L", "A", "Elf Lineage"}},
      {9, {"A", "L", "Elf Lineage"}},
  };
  for (const auto& each : cases) {
    Json back = speciesWith(R"([{"name": "A"}, {"name": "Elf Lineage", "choice": {}}])");
    putBackLineage(back, Json{{"name", "L"}, {"choice", Json::object()}}, each.position);
    EXPECT_EQ(traitNames(back), each.names);
    // The optional is read without a check, which holds because both L and Elf Lineage have a
    // choice.
    EXPECT_EQ(splitLineage(back)->trait["name"], "L") << "splitting again finds it";
  }
  Json onlyPlain = speciesWith(R"([{"name": "A"}])");
  putBackLineage(onlyPlain, Json{{"name", "L"}}, 9);
  EXPECT_EQ(traitNames(onlyPlain), (std::vector<std::string>{"A", "L"})) << "past the end appends";
  // Position 2 lies behind Pick, so the search for an earlier choice moves the insert to 0,
  // although L has no choice itself.
  Json choiceFirst = speciesWith(R"([{"name": "Pick", "choice": {}}, {"name": "A"}, {"name": "B"}])");
  putBackLineage(choiceFirst, Json{{"name", "L"}}, 2);
  EXPECT_EQ(traitNames(choiceFirst), (std::vector<std::string>{"L", "Pick", "A", "B"}));
}

TEST(SpeciesJson, NewLineageTraitsAndLineagesCarryPlaceholdersAndTheSpeciesName) {
  const struct {
    const char* species;
    const char* trait;
  } names[] = {{"  Elf  ", "Elf Lineage"}, {"", "Lineage"}, {" \t", "Lineage"}, {"Tidefolk", "Tidefolk Lineage"}};
  for (const auto& each : names) EXPECT_EQ(lineageTraitName(each.species), each.trait) << each.species;

  // Compared as whole maps, so a field added to or dropped from the defaults in newFeature() or
  // newOption() fails here.
  const Json trait = newLineageTrait(" Elf ");
  EXPECT_EQ(trait, Json::parse(R"({"key": "lineage", "name": "Elf Lineage", "levels": [], "description": "",
                                  "effects": [], "choice": {"count": {"type": "fixed", "value": 1}, "options": []}})"));
  EXPECT_EQ(newLineage(), Json::parse(R"({"key": "option", "name": "", "description": "", "effects": []})"));
}

TEST(SpeciesJson, SizesReadOnlyStoredNamesAndEveryToggleWritesThemOnceInOrder) {
  // The lower-case "small" and the 3 are skipped, while the repeated SMALL comes back twice:
  // sizesOf() doesn't remove repeats, only setSize() does.
  EXPECT_EQ(sizesOf(Json::parse(R"({"sizes": ["LARGE", "small", "SMALL", "SMALL", 3]})")),
            (std::vector<rules::Size>{rules::Size::large, rules::Size::small, rules::Size::small}));
  EXPECT_TRUE(sizesOf(Json::parse(R"({"sizes": "MEDIUM"})")).empty());

  // Adding one size also tidies the rest: MEDIUM is kept once, "odd" is dropped and SMALL moves to
  // the front.
  Json data = Json::parse(R"({"sizes": ["MEDIUM", "SMALL", "MEDIUM", "odd"]})");
  setSize(data, rules::Size::gargantuan, true);
  EXPECT_EQ(data["sizes"], Json::parse(R"(["SMALL", "MEDIUM", "GARGANTUAN"])"));
  setSize(data, rules::Size::small, false);
  setSize(data, rules::Size::medium, false);
  setSize(data, rules::Size::gargantuan, false);
  // With the last size off the key stays, holding an empty list, which speciesGaps() reports as a
  // missing size.
  EXPECT_EQ(data["sizes"], Json::array());

  // 2147483647 is the largest int, so one more is refused; the long run of nines would overflow a
  // long long if the limit were tested only at the end.
  const struct {
    const char* text;
    std::optional<int> feet;
  } speeds[] = {{"35", 35}, {" 40 ", 40}, {"", std::nullopt}, {"  ", std::nullopt}, {"2147483647", 2147483647},
                {"2147483648", std::nullopt}, {"99999999999999999999999", std::nullopt}, {"3a", std::nullopt}};
  for (const auto& each : speeds) EXPECT_EQ(typedSpeed(each.text), each.feet) << each.text;
}

TEST(SpeciesJson, GapsListNameSizeTraitsAndLineagesInOrder) {
  const Json lineages = Json::parse(R"({"choice": {"options": [{"name": " "}]}})");
  const Json twoNamed = Json::parse(R"({"choice": {"options": [{"name": "High"}, {"name": "Wood"}]}})");
  const struct {
    const char* name;
    const char* data;
    const Json* lineage;
    // Written as "step: text". A stored trait name is quoted untrimmed, hence the extra spaces
    // around Gift, and the number 7 counts as a name where null doesn't.
    std::vector<std::string> gaps;
  } cases[] = {
      {"Tidefolk", R"({"sizes": ["SMALL"], "traits": [{"name": " Gift ", "choice": {"options": [{"name": ""}]}}]})",
       nullptr, {"traits: A name for each of  Gift 's options"}},
      {" ", R"({"traits": []})", nullptr, {"basics: A name", "basics: Its size"}},
      {"Elf", R"({"sizes": []})", nullptr, {"basics: Its size"}},
      {"Elf", R"({"sizes": ["small"]})", nullptr, {}},  // the raw list counts
      {"Elf", R"({"sizes": ["SMALL"], "traits": [{"name": "A"}, {}, {"name": null}, {"name": 7}]})", nullptr,
       {"traits: A name for trait 2", "traits: A name for trait 3"}},
      {"Elf", R"({"sizes": ["SMALL"]})", &lineages,
       {"lineages: At least two lineages", "lineages: A name for each lineage"}},
      {"Elf", R"({"sizes": ["SMALL"]})", &twoNamed, {}},
  };
  for (const auto& each : cases) {
    std::vector<std::string> shown;
    for (const SpeciesGap& gap : speciesGaps(each.name, Json::parse(each.data), each.lineage)) {
      shown.push_back(std::string(rules::valueName(gap.step)) + ": " + gap.text);
    }
    EXPECT_EQ(shown, each.gaps) << each.data;
  }
}

// Data of another shape reads as absent and stays as it came.
TEST(SpeciesJson, TraitsChoicesAndOptionsOfAnotherTypeReadAsAbsentAndStayAsTheyCame) {
  // `lineage` tells whether a split is expected. In the last row the choice is an object, so the
  // trait is taken although its "options" can't be read.
  const struct {
    const char* traits;
    bool lineage;
  } odd[] = {{R"("three traits")", false},
             {R"([1, "x", {"name": "Odd", "choice": "pick one"}])", false},
             {R"([{"name": "Odd", "choice": {"options": "many"}}])", true}};
  for (const auto& each : odd) {
    Json data = speciesWith(each.traits);
    const Json before = data;
    const std::optional<LineageSplit> split = splitLineage(data);
    EXPECT_EQ(split.has_value(), each.lineage) << each.traits;
    if (split) {
      EXPECT_EQ(lineageOptions(split->trait), nullptr);
      // The rest of the data has a size and no other traits, so the lineage gap comes first.
      EXPECT_EQ(speciesGaps("Elf", data, &split->trait).front().text, "At least two lineages");
      putBackLineage(data, split->trait, split->position);
    }
    EXPECT_EQ(data, before) << each.traits;
    EXPECT_TRUE(speciesGaps("Elf", data, nullptr).empty()) << each.traits;
  }
  Json words = speciesWith(R"("three traits")");
  EXPECT_EQ(traits(words), nullptr);
  putBackLineage(words, newLineageTrait("Elf"), std::nullopt);
  EXPECT_EQ(words["traits"], "three traits");
  Json none = Json::object();
  ASSERT_NE(traits(none), nullptr);
  EXPECT_EQ(none["traits"], Json::array()) << "an absent list is stored first";
}

}  // namespace
}  // namespace app::content_editors
