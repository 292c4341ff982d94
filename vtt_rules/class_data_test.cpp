/*
 * Checks how class and subclass JSON becomes typed records: a full class, the defaults of a nearly
 * empty one, exact column lookup, and the error text for malformed input. Most cases start from
 * `minimalClass` and change one field through `withField`, so a failure points at that field
 * alone. Feature levels are read directly through `Feature::fromJson`. The expected messages are
 * compared whole, so rewording an error in the readers means changing the tables here too.
 */
#include "vtt_rules/class_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

ClassData readClass(const std::string& json) { return ClassData::fromJson(Json::parse(json)); }

// The least a class needs: its two required objects.
Json minimalClass() { return Json::parse(R"({"primaryAbility":{},"skills":{}})"); }

// `json` is taken by value, so the caller's object stays as it was. The key is added when absent
// and overwritten when present, which lets a case replace the empty "skills" of `minimalClass` as
// well as add "weapons".
Json withField(Json json, const std::string& key, Json value) {
  json[key] = std::move(value);
  return json;
}

TEST(ClassData, ReadsEveryField) {
  const ClassData data = readClass(R"json({
    "description": "A fighter.", "hitDie": 10.9,
    "primaryAbility": {"abilities": ["STR", "DEX"], "all": false},
    "savingThrows": ["STR", "CON"],
    "skills": {"choose": 2, "from": ["ATHLETICS", "SLEIGHT_OF_HAND"]},
    "weapons": ["Simple weapons", "Martial weapons"], "armor": ["All armor"], "tools": [],
    "startingEquipment": "Chain mail or leather armor.",
    "startingPackages": [{"label": "A", "gold": 4.5,
                          "items": [{"item": "chain-mail"}, {"choose": ["longsword", "axe"], "quantity": 2,
                                                              "name": "A martial weapon"}]}],
    "spellcasting": {"progression": "THIRD", "ability": "INT", "spellLists": ["wizard"], "allSpellLists": true},
    "subclassLevel": 3, "multiclassProficiencies": ["Light armor"],
    "table": [{"name": "Second Wind", "values": ["2", "2", "2"]}],
    "features": [{"key": "second-wind", "name": "Second Wind", "levels": [1], "description": "Heal.",
                  "effects": [{"type": "initiative", "bonus": {"type": "fixed", "value": 1}}],
                  "choice": {"count": {"type": "fixed", "value": 1},
                             "options": [{"key": "a", "name": "A", "repeatable": true}, {"key": "b", "name": "B"}]}}]
  })json");
  EXPECT_EQ(data.kind(), ContentKind::characterClass);
  EXPECT_EQ(data.description(), "A fighter.");
  // The input is 10.9; the fraction is dropped, not rounded up to 11.
  EXPECT_EQ(data.hitDie(), 10);
  EXPECT_EQ(data.abilities(), (std::vector<Ability>{Ability::strength, Ability::dexterity}));
  EXPECT_FALSE(data.all());
  EXPECT_EQ(data.savingThrows(), (std::vector<Ability>{Ability::strength, Ability::constitution}));
  EXPECT_EQ(data.skillCount(), 2);
  EXPECT_EQ(data.skillOptions(), (std::vector<Skill>{Skill::athletics, Skill::sleightOfHand}));
  EXPECT_EQ(data.weapons(), (std::vector<std::string>{"Simple weapons", "Martial weapons"}));
  EXPECT_EQ(data.armor(), std::vector<std::string>{"All armor"});
  EXPECT_TRUE(data.tools().empty());
  EXPECT_EQ(data.startingEquipment(), "Chain mail or leather armor.");
  // ASSERT stops the test here when the size is wrong, because the next line takes a reference to
  // element 0.
  ASSERT_EQ(data.startingPackages().size(), 1u);
  const StartingPackage& package = data.startingPackages()[0];
  EXPECT_EQ(package.label(), "A");
  // Gold is a whole number as well, so 4.5 becomes 4.
  EXPECT_EQ(package.gold(), 4);
  ASSERT_EQ(package.items().size(), 2u);
  EXPECT_EQ(package.items()[0].item(), "chain-mail");
  // The first item gives no "quantity", which counts as 1.
  EXPECT_EQ(package.items()[0].quantity(), 1);
  EXPECT_EQ(package.items()[0].name(), std::nullopt);
  // An item that offers a choice has no fixed item: "choose" holds the candidates, and `item()`
  // stays empty.
  EXPECT_EQ(package.items()[1].item(), std::nullopt);
  EXPECT_EQ(package.items()[1].choose(), (std::vector<std::string>{"longsword", "axe"}));
  EXPECT_EQ(package.items()[1].quantity(), 2);
  EXPECT_EQ(package.items()[1].name(), "A martial weapon");
  ASSERT_TRUE(data.spellcasting());
  EXPECT_EQ(data.spellcasting()->progression(), CasterProgression::third);
  EXPECT_EQ(data.spellcasting()->ability(), Ability::intelligence);
  EXPECT_EQ(data.spellcasting()->spellLists(), std::vector<std::string>{"wizard"});
  EXPECT_TRUE(data.spellcasting()->allSpellLists());
  EXPECT_EQ(data.subclassLevel(), 3);
  EXPECT_EQ(data.multiclassProficiencies(), std::vector<std::string>{"Light armor"});
  ASSERT_EQ(data.table().size(), 1u);
  // The cells are texts in the JSON; `numberAt` gives the number. All three hold "2", so the
  // result is the same whichever cell is read.
  EXPECT_EQ(data.table()[0].numberAt(2), 2);
  ASSERT_EQ(data.features().size(), 1u);
  const Feature& feature = data.features()[0];
  EXPECT_EQ(feature.key(), "second-wind");
  EXPECT_EQ(feature.name(), "Second Wind");
  EXPECT_EQ(feature.levels(), std::vector<int>{1});
  EXPECT_EQ(feature.description(), "Heal.");
  ASSERT_EQ(feature.effects().size(), 1u);
  // `as` gives a pointer that is null when the effect holds another type, so a non-null result
  // proves that "initiative" selected the right one.
  EXPECT_NE(feature.effects()[0].as<InitiativeEffect>(), nullptr);
  ASSERT_TRUE(feature.choice());
  EXPECT_EQ(feature.choice()->count().as<FixedAmount>()->value(), 1);
  ASSERT_EQ(feature.choice()->options().size(), 2u);
  EXPECT_TRUE(feature.choice()->options()[0].repeatable());
  EXPECT_FALSE(feature.choice()->options()[1].repeatable());  // absent "repeatable"
  EXPECT_EQ(feature.choice()->options()[1].name(), "B");
  EXPECT_EQ(feature.choice()->options()[1].description(), "");
}

// Only the two required objects are given, both empty, so each value checked first is a default:
// the hit die 8, the subclass level 3 and no skills to choose.
TEST(ClassData, DefaultsOfAnAlmostEmptyClass) {
  const ClassData data = ClassData::fromJson(minimalClass());
  EXPECT_EQ(data.hitDie(), 8);
  EXPECT_EQ(data.subclassLevel(), 3);
  EXPECT_EQ(data.skillCount(), 0);
  EXPECT_TRUE(data.skillOptions().empty());
  EXPECT_TRUE(data.abilities().empty());
  EXPECT_FALSE(data.all());
  EXPECT_EQ(data.spellcasting(), std::nullopt);
  EXPECT_TRUE(data.startingPackages().empty());
  EXPECT_TRUE(data.features().empty());
  // An explicit null means the same as an absent "spellcasting"; it is not an error, unlike a null
  // "primaryAbility".
  EXPECT_EQ(ClassData::fromJson(withField(minimalClass(), "spellcasting", nullptr)).spellcasting(), std::nullopt);
  // A negative fraction shows the direction of the cut: toward zero gives -6, where rounding down
  // would give -7. The sign is kept.
  EXPECT_EQ(ClassData::fromJson(withField(minimalClass(), "hitDie", -6.5)).hitDie(), -6);
}

TEST(ClassData, FeatureLevelsAndFirstLevel) {
  const struct {
    const char* levels;
    // An empty or null list counts as level 1. The cut to a whole number applies to each level, so
    // 2.9 gives 2, and 1e300 is held at the largest 32-bit int instead of overflowing.
    int firstLevel;
  } cases[] = {{"[]", 1}, {"[3, 7]", 3}, {"[2.9]", 2}, {"null", 1}, {"[1e300]", 2147483647}};
  for (const auto& c : cases) {
    // The pieces join into one object, for example {"key":"k","name":"n","levels":[3, 7]}. The key
    // and name are there because a feature without them fails to read.
    const Feature feature =
        Feature::fromJson(Json::parse(std::string(R"({"key":"k","name":"n","levels":)") + c.levels + "}"));
    EXPECT_EQ(feature.firstLevel(), c.firstLevel) << c.levels;
  }
}

TEST(ClassData, ColumnMatchesTheNameExactly) {
  // Three columns differ only in case or in position: "rages" with "1", "Rages" with "2", and a
  // second "Rages" without values. The lookup has to pass over the first and stop at the second.
  const ClassData data =
      ClassData::fromJson(withField(minimalClass(), "table",
                                    Json::parse(R"([{"name":"rages","values":["1"]},)"
                                                R"({"name":"Rages","values":["2"]},{"name":"Rages"}])")));
  ASSERT_TRUE(data.column("Rages"));
  EXPECT_EQ(data.column("Rages")->values(), std::vector<std::string>{"2"});  // the first named exactly so
  EXPECT_EQ(data.column("RAGES"), std::nullopt);
  EXPECT_EQ(data.column(""), std::nullopt);
}

TEST(ClassData, MalformedDataFailsTheRead) {
  // Gives the outcome of a read as one text, with the kind of exception in front, so a single
  // comparison checks both the kind and the message. An exception of another kind is not caught
  // here and fails the test.
  const auto errorOf = [](const Json& json) {
    try {
      ClassData::fromJson(json);
    } catch (const base::FormatError& error) {
      return std::string("format: ") + error.what();
    } catch (const base::TypeError& error) {
      return std::string("type: ") + error.what();
    }
    return std::string("no error");
  };
  // The two required objects are broken in different ways, one erased and one set to null, and
  // both are reported as a missing field.
  Json noSkills = minimalClass();
  noSkills.erase("skills");
  Json nullAbility = minimalClass();
  nullAbility["primaryAbility"] = nullptr;
  EXPECT_EQ(errorOf(noSkills), "type: Missing field \"skills\"");
  EXPECT_EQ(errorOf(nullAbility), "type: Missing field \"primaryAbility\"");
  EXPECT_EQ(errorOf(Json::array()), "type: Class data must be an object, found an array");

  // Each row puts one bad value under `key`. A word outside the known set is a format error, and
  // the match is exact, so "str" fails where "STR" is read. A wrong JSON type or a missing field
  // is a type error. For list elements the message carries the index from 0, as in "weapons"[1]
  // for the second entry. A fault deep inside names only the nearest field: a bad level is
  // reported as "levels"[1], without the feature around it.
  const struct {
    const char* key;
    const char* value;
    const char* error;
  } cases[] = {
      {"primaryAbility", R"({"abilities":["str"]})", "format: Unknown ability: str"},
      {"savingThrows", R"(["WIS", "LUCK"])", "format: Unknown ability: LUCK"},
      {"skills", R"({"from":["Athletics"]})", "format: Unknown skill: Athletics"},
      {"skills", R"({"choose":"2"})", "type: \"choose\" must be a number, found a string"},
      {"skills", R"([])", "type: \"skills\" must be an object, found an array"},
      {"spellcasting", R"({"progression":"full","ability":"INT"})", "format: Unknown caster progression: full"},
      {"spellcasting", R"({"progression":"FULL","ability":"int"})", "format: Unknown ability: int"},
      {"spellcasting", R"({"ability":"INT"})", "type: Missing field \"progression\""},
      {"spellcasting", R"("FULL")", "type: \"spellcasting\" must be an object, found a string"},
      {"weapons", R"(["Simple", 3])", "type: \"weapons\"[1] must be a string, found an integer"},
      {"table", R"([{"values":[]}])", "type: Missing field \"name\""},
      {"table", R"([null])", "type: \"table\"[0] must not be null"},
      {"features", R"([{"name":"n"}])", "type: Missing field \"key\""},
      {"features", R"([{"key":"k"}])", "type: Missing field \"name\""},
      {"features", R"(["k"])", "type: \"features\"[0] must be an object, found a string"},
      {"features", R"([{"key":"k","name":"n","levels":[1,null]}])", "type: \"levels\"[1] must not be null"},
      {"features", R"([{"key":"k","name":"n","levels":["1"]}])",
       "type: \"levels\"[0] must be a number, found a string"},
      {"features", R"([{"key":"k","name":"n","choice":{"options":[]}}])", "type: Missing field \"count\""},
      {"features", R"([{"key":"k","name":"n","choice":{"count":{"type":"fixed","value":1},"options":[{"key":"o"}]}}])",
       "type: Missing field \"name\""},
      {"features", R"([{"key":"k","name":"n","effects":[{"type":"sense","sense":"ESP"}]}])",
       "format: Unknown sense: ESP"},
      {"startingPackages", R"([{"items":[{"quantity":"x"}]}])", "type: \"quantity\" must be a number, found a string"},
      {"startingPackages", R"({"label":"A"})", "type: \"startingPackages\" must be an array, found an object"},
  };
  for (const auto& c : cases) {
    // Every row gets a fresh `minimalClass`, so no change carries over to the next. The streamed
    // key and value tell which row failed, since several rows share a key.
    EXPECT_EQ(errorOf(withField(minimalClass(), c.key, Json::parse(c.value))), c.error) << c.key << " " << c.value;
  }
}

TEST(SubclassData, ReadsFeaturesSpellcastingAndColumns) {
  const SubclassData data = SubclassData::fromJson(Json::parse(R"json({
    "description": "Knights of magic.", "spellcasting": {"progression": "THIRD", "ability": "INT"},
    "table": [{"name": "Cantrips Known", "values": ["-", "-", "2"]}],
    "features": [{"key": "war-bond", "name": "War Bond", "levels": [3]}]})json"));
  EXPECT_EQ(data.kind(), ContentKind::subclass);
  EXPECT_EQ(data.description(), "Knights of magic.");
  EXPECT_EQ(data.spellcasting()->progression(), CasterProgression::third);
  // Neither "spellLists" nor "allSpellLists" is given: the list is then empty and the flag false.
  EXPECT_EQ(data.spellcasting()->spellLists(), std::vector<std::string>{});
  EXPECT_FALSE(data.spellcasting()->allSpellLists());
  EXPECT_EQ(data.table()[0].name(), "Cantrips Known");
  EXPECT_EQ(data.features()[0].firstLevel(), 3);

  const SubclassData empty = SubclassData::fromJson(Json::object());  // what the editor starts with
  EXPECT_EQ(empty.description(), "");
  EXPECT_EQ(empty.spellcasting(), std::nullopt);
  EXPECT_TRUE(empty.features().empty());
  // The missing "ability" makes this a type error; an unknown progression would have been a format
  // error, as in the class cases above.
  EXPECT_THROW(SubclassData::fromJson(Json::parse(R"({"spellcasting":{"progression":"PACT"}})")), base::TypeError);
  // A number is not converted to text, so the description fails to read instead of becoming "7".
  EXPECT_THROW(SubclassData::fromJson(Json::parse(R"({"description":7})")), base::TypeError);
}

// The starting data has no "spellcasting" or "startingPackages" and must still be readable. It
// asks for two skills from an empty list: the count is kept at 2 and not limited to the number of
// options.
TEST(ClassData, ReadsTheDataTheEditorStartsWith) {
  const ClassData data = readClass(R"json({
    "description": "", "hitDie": 8, "primaryAbility": {"abilities": ["STR"], "all": false}, "savingThrows": [],
    "skills": {"choose": 2, "from": []}, "weapons": [], "armor": [], "tools": [], "startingEquipment": "",
    "subclassLevel": 3, "multiclassProficiencies": [], "table": [], "features": []})json");
  EXPECT_EQ(data.abilities(), std::vector<Ability>{Ability::strength});
  EXPECT_EQ(data.skillCount(), 2);
  EXPECT_TRUE(data.skillOptions().empty());
}

}  // namespace
}  // namespace rules
