/*
 * Checks the list edits as instantiated for placed lights, on a fixed list of "a" at x 0 and "b"
 * at x 1. The second test chains its steps: the added list is updated, and the updated list has
 * records removed. The x positions tell apart records that share an id.
 */
#include "tabletop_core/vision/light_edit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabletop {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> ids(const LightList& lights) {
  std::vector<std::string> result;
  for (const PlacedLight& light : *lights) result.push_back(light.id());
  return result;
}

PlacedLight lightAt(const std::string& id, double x) { return PlacedLight(id, {x, 0}, 20, 20); }

const LightList lights(std::vector<PlacedLight>{lightAt("a", 0), lightAt("b", 1)});

TEST(LightEdit, ReturnsTheSameListWhenNothingChanges) {
  // The id decides, not the content: "a" is already present, so its new position is ignored.
  EXPECT_TRUE(LightAdd({lightAt("a", 9)}).applyTo(lights).isSameAs(lights));
  // An update equal to the record it would replace also counts as no change.
  EXPECT_TRUE(LightUpdate({lightAt("b", 1)}).applyTo(lights).isSameAs(lights));
  EXPECT_TRUE(LightUpdate({lightAt("z", 1)}).applyTo(lights).isSameAs(lights));
  EXPECT_TRUE(LightRemove({"z"}).applyTo(lights).isSameAs(lights));
}

TEST(LightEdit, AddsUpdatesAndRemoves) {
  // Duplicates go at construction, hence the count of 2: "c" at 2 and "a" at 4. Applying then
  // skips "a", which the list has.
  const LightAdd add({lightAt("c", 2), lightAt("c", 3), lightAt("a", 4)});
  EXPECT_EQ(add.toString(), "LightAdd(2)");
  const LightList added = add.applyTo(lights);
  EXPECT_THAT(ids(added), ElementsAre("a", "b", "c"));
  EXPECT_EQ((*added)[2].position().x(), 2);  // the first of the two "c"

  // The later "c" wins whole, so neither x 5 nor the disabled flag of the earlier one survives.
  const LightUpdate update({lightAt("c", 5).copyWith({.enabled = false}), lightAt("a", 6), lightAt("c", 7)});
  EXPECT_EQ(update.toString(), "LightUpdate(2)");
  const LightList updated = update.applyTo(added);
  EXPECT_THAT(ids(updated), ElementsAre("a", "b", "c"));
  EXPECT_EQ((*updated)[0].position().x(), 6);
  EXPECT_EQ((*updated)[2].position().x(), 7);
  EXPECT_TRUE((*updated)[2].enabled());

  const LightRemove remove({"b", "a"});
  EXPECT_EQ(remove.toString(), "LightRemove(2)");
  EXPECT_THAT(ids(remove.applyTo(updated)), ElementsAre("c"));
}

}  // namespace
}  // namespace tabletop
