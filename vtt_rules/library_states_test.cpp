/*
 * Checks how states from several sources merge into one list. stateEntry builds library entries
 * with a single feature, and the test compares the merged result as a whole, so order, keys and
 * names all count.
 */
#include "vtt_rules/library_states.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rules {
namespace {

using base::Json;

// A class or subclass whose one feature defines the states (key, name).
ContentEntry stateEntry(ContentKind kind, std::string name, const std::vector<KeyedName>& states) {
  Json data = kind == ContentKind::characterClass ? Json::parse(R"({"primaryAbility":{},"skills":{}})") : Json::object();
  Json effects = Json::array();
  for (const KeyedName& state : states) {
    Json effect = Json::object();
    effect["type"] = "state";
    effect["key"] = state.key;
    effect["name"] = state.name;
    effects.push_back(effect);
  }
  // This effect has a key and a name but another type, so "rage-uses" must not appear in any
  // result.
  effects.push_back(Json::parse(R"({"type": "somethingElse", "key": "rage-uses", "name": "Rage"})"));
  Json feature = Json::object();
  feature["key"] = "f";
  feature["name"] = "F";
  feature["effects"] = effects;
  data["features"] = Json::array({feature});
  ContentSummary::Fields fields{.id = name, .kind = kind, .key = name, .name = name};
  return ContentEntry(std::move(fields), data);
}

TEST(LibraryStates, OwnStatesComeFirstThenClassesThenSubclassesEachByName) {
  // The entries are given out of order on purpose. Barbarian sorts before Monk and classes precede
  // subclasses, so "stance" takes the name "Stance", while the own "rage" keeps "Raging" over the
  // library's "Rage".
  const ContentLibrary library({
      stateEntry(ContentKind::subclass, "Berserker", {{"frenzy", "Frenzy"}, {"stance", "Sub stance"}}),
      stateEntry(ContentKind::characterClass, "Monk", {{"stance", "Monk stance"}}),
      stateEntry(ContentKind::characterClass, "Barbarian", {{"rage", "Rage"}, {"stance", "Stance"}}),
  });
  EXPECT_EQ(libraryStates(library, {{"rage", "Raging"}}),
            (std::vector<KeyedName>{{"rage", "Raging"}, {"stance", "Stance"}, {"frenzy", "Frenzy"}}));

  // Without classes: the own states, a repeated key in its first place with its last name.
  EXPECT_EQ(libraryStates(ContentLibrary(), {{"a", "A"}, {"b", "B"}, {"a", "A again"}}),
            (std::vector<KeyedName>{{"a", "A again"}, {"b", "B"}}));
}

}  // namespace
}  // namespace rules
