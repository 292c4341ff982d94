/*
 * Checks that a species is read in full from JSON, which values stand in for absent fields, and
 * which input is refused. A word outside the stored set raises a FormatError, a value of the wrong
 * JSON type a TypeError.
 */
#include "vtt_rules/species_data.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

TEST(SpeciesData, ReadsSizesSpeedAndTraits) {
  // The speed of 25.5 tests truncation, and the effect type "newKind" is one the reader does not
  // know.
  const SpeciesData data = SpeciesData::fromJson(Json::parse(R"json({
    "description": "Small folk.", "creatureType": "Humanoid", "sizes": ["SMALL", "MEDIUM"],
    "sizeDescription": "About 3 feet tall.", "speed": 25.5,
    "traits": [{"key": "brave", "name": "Brave", "effects": [{"type": "newKind"}]}]})json"));
  EXPECT_EQ(data.kind(), ContentKind::species);
  EXPECT_EQ(data.description(), "Small folk.");
  EXPECT_EQ(data.creatureType(), "Humanoid");
  EXPECT_EQ(data.sizes(), (std::vector<Size>{Size::small, Size::medium}));
  EXPECT_EQ(data.sizeDescription(), "About 3 feet tall.");
  EXPECT_EQ(data.speed(), 25);
  ASSERT_EQ(data.traits().size(), 1u);
  EXPECT_EQ(data.traits()[0].name(), "Brave");
  EXPECT_NE(data.traits()[0].effects()[0].as<UnknownEffect>(), nullptr);  // kept, not refused
}

TEST(SpeciesData, DefaultsAndFailures) {
  const SpeciesData empty = SpeciesData::fromJson(Json::parse(R"({"sizes":[]})"));
  EXPECT_EQ(empty.speed(), 30);
  EXPECT_TRUE(empty.sizes().empty());
  EXPECT_EQ(empty.creatureType(), "");
  EXPECT_TRUE(empty.traits().empty());
  // "Medium" is refused because sizes must be given as the stored word, "MEDIUM".
  EXPECT_THROW(SpeciesData::fromJson(Json::parse(R"({"sizes":["Medium"]})")), base::FormatError);
  EXPECT_THROW(SpeciesData::fromJson(Json::parse(R"({"sizes":"MEDIUM"})")), base::TypeError);
  // Text is not converted, even when it starts with a number.
  EXPECT_THROW(SpeciesData::fromJson(Json::parse(R"({"speed":"30 ft"})")), base::TypeError);
  // This trait has a key but no name.
  EXPECT_THROW(SpeciesData::fromJson(Json::parse(R"({"traits":[{"key":"k"}]})")), base::TypeError);
  EXPECT_THROW(SpeciesData::fromJson(Json::parse(R"([])")), base::TypeError);
}

}  // namespace
}  // namespace rules
