/*
 * Tests the field readers on small hand-written JSON, then drives the larger content readers with
 * thousands of damaged documents. In that second part, the fixtures that are entries must first
 * read unharmed; after that each round parses every fixture afresh, damages one to three places
 * and passes the result to every reader in turn. A reader may return or throw base::FormatError or
 * base::TypeError; any other exception leaves the try block and fails the test. One random
 * generator feeds every choice, so the order in which values are drawn decides which documents are
 * tried.
 */
#include "vtt_rules/content_read.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/errors.h"
#include "vtt_rules/adjustment.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect.h"
#include "vtt_rules/feat_data.h"
#include "vtt_rules/movement.h"
#include "vtt_rules/spell_data.h"
#include "vtt_rules/table_rules.h"
#include "vtt_rules/test_support.h"

namespace rules {
namespace {

using base::Json;

TEST(ContentRead, FieldsWithDefaults) {
  // A null counts as absent and gives the fallback, so "n" reads as "" or 7, but a value of the
  // wrong type throws instead of falling back. The number -2.7 is cut toward zero to -2, where
  // rounding down would give -3.
  const Json j = Json::parse(R"({"t":"x","n":null,"f":true,"i":-2.7,"bad":[1]})");
  EXPECT_EQ(readText(j, "t"), "x");
  EXPECT_EQ(readText(j, "n"), "");
  EXPECT_EQ(readText(j, "absent", "0"), "0");
  EXPECT_THROW(readText(j, "f"), base::TypeError);
  EXPECT_TRUE(readFlag(j, "f"));
  EXPECT_FALSE(readFlag(j, "n"));
  EXPECT_THROW(readFlag(j, "t"), base::TypeError);
  EXPECT_EQ(readTruncatedInt(j, "i"), -2);
  EXPECT_EQ(readTruncatedInt(j, "n", 7), 7);
  EXPECT_THROW(readTruncatedInt(j, "bad"), base::TypeError);
  EXPECT_EQ(storedTypeText(Json::parse(R"({"type":"aura"})")), "aura");
  // A "type" that is not text comes back as its JSON, and a missing one as "null", so the function
  // has an answer for every object.
  EXPECT_EQ(storedTypeText(Json::parse(R"({"type":[1,2]})")), "[1,2]");
  EXPECT_EQ(storedTypeText(Json::object()), "null");
}

TEST(ContentRead, WholeNumbersTakeOnlyJsonIntegers) {
  // 2.0 and 2e0 equal 2, but the parser stores them as floating point and the reader goes by the
  // stored kind, so both throw. "big" is 2^64 - 1, which fits only an unsigned 64-bit integer, and
  // "small" is the lowest signed one; both must stop at the bounds of int and not wrap around.
  const Json j = Json::parse(R"({"i":2,"neg":-3,"float":2.0,"exp":2e0,"text":"2","null":null,)"
                             R"("big":18446744073709551615,"small":-9223372036854775808})");
  EXPECT_EQ(readOptionalWholeNumber(j, "i"), 2);
  EXPECT_EQ(readOptionalWholeNumber(j, "neg"), -3);
  EXPECT_EQ(readOptionalWholeNumber(j, "null"), std::nullopt);
  EXPECT_EQ(readOptionalWholeNumber(j, "absent"), std::nullopt);
  EXPECT_EQ(readOptionalWholeNumber(j, "big"), std::numeric_limits<int>::max());
  EXPECT_EQ(readOptionalWholeNumber(j, "small"), std::numeric_limits<int>::min());
  for (const char* key : {"float", "exp", "text"})
    EXPECT_THROW(readOptionalWholeNumber(j, key), base::TypeError) << key;
}

TEST(ContentRead, KeyedNumbersSkipUnknownKeysAndKeepTheirOrder) {
  // "walk" in lower case and "RUN" are not known movements, so they are skipped before their
  // values are looked at: the text under "RUN" causes no error. For known keys 30.9 is cut to 30,
  // null becomes 0 and 1e300 stops at the largest int.
  const Json j = Json::parse(R"({"speed":{"SWIM":30.9,"walk":40,"FLY":null,"WALK":1e300,"RUN":"x"},)"
                             R"("bad":{"WALK":"30"},"list":[1]})");
  const auto speeds = readKeyedNumbers(j, "speed", tryParseMovement);
  // The order is that of the document. A Json type that sorted its keys would put fly first and
  // fail here.
  const std::vector<std::pair<Movement, int>> expected{
      {Movement::swim, 30}, {Movement::fly, 0}, {Movement::walk, std::numeric_limits<int>::max()}};
  EXPECT_EQ(speeds, expected);
  EXPECT_TRUE(readKeyedNumbers(j, "absent", tryParseMovement).empty());
  // The message has to name both the outer key and the key inside it, so that the bad value can be
  // found in a large entry.
  EXPECT_EQ(errorMessage<base::TypeError>([&j] { readKeyedNumbers(j, "bad", tryParseMovement); }),
            "\"bad\".WALK must be a number, found a string");
  EXPECT_THROW(readKeyedNumbers(j, "list", tryParseMovement), base::TypeError);
}

// Known-good content of every reader, to be mangled below.
const char* const kFixtures[] = {
    R"({"id":"e1","source":"CUSTOM","kind":"ITEM","key":"k","name":"N","referenced":false,
        "data":{"category":"WEAPON","type":"t","bonus":1,"rarity":"RARE",
                "weapon":{"martial":true,"damage":"1d8","damageType":"FIRE","range":{"normal":20,"long":60},
                          "properties":["LIGHT"],"mastery":"VEX"},
                "armor":{"category":"LIGHT","base":11,"strength":13},"attunement":{"required":true},
                "charges":{"max":3},"light":{"bright":20,"dim":40,"color":"#ff0000"},
                "effects":[{"type":"resource","key":"k","name":"n","uses":{"type":"byLevel","values":[1,2]},
                            "recharge":"SHORT_REST","shortRestRegain":{"type":"abilityModifier","ability":"WIS"}},
                           {"type":"spellBonus","spells":{"classes":["w"],"school":"EVOCATION","minRange":5},
                            "damage":{"type":"perLevel","multiplier":2}},
                           {"type":"wildShape","table":[{"level":2,"maxCr":"1/4"}]},
                           {"type":"rollEdge","edge":"ADVANTAGE","rolls":["SAVE"],"abilities":["DEX"]},
                           {"type":"weaponBonus","ability":"STR","damageTypes":["COLD"],"diceAt":5}]}})",
    R"({"id":"e2","source":"SRD_5_2","kind":"CLASS","key":"k","name":"N",
        "data":{"primaryAbility":{"abilities":["STR"],"all":true},"skills":{"choose":2,"from":["ARCANA"]},
                "hitDie":10,"savingThrows":["CON"],"weapons":["w"],
                "startingPackages":[{"label":"A","gold":5,"items":[{"item":"i","choose":["a"],"quantity":2}]}],
                "spellcasting":{"progression":"HALF","ability":"WIS","spellLists":["x"],"allSpellLists":false},
                "table":[{"name":"Rages","values":["2"]}],
                "features":[{"key":"f","name":"F","levels":[1,3],"effects":[{"type":"initiative",
                             "bonus":{"type":"fixed","value":1}}],
                             "choice":{"count":{"type":"column","column":"Rages"},
                                       "options":[{"key":"o","name":"O","repeatable":true,"effects":[]}]}}]}})",
    R"({"id":"e3","source":"CUSTOM","kind":"BACKGROUND","key":"k","name":"N",
        "data":{"abilityScores":["STR"],"feat":{"key":"f","choice":"c"},"skills":["ARCANA"],"tools":["t"],
                "startingPackages":[{"items":[{"name":"n"}]}]}})",
    R"({"id":"e4","source":"CUSTOM","kind":"FEAT","key":"k","name":"N",
        "data":{"category":"ORIGIN","prerequisite":"p","minimumLevel":4,"repeatable":true,
                "benefits":[{"key":"b","name":"B","choice":{"count":{"type":"fixed","value":1},
                             "options":[{"key":"o","name":"O"}]}}]}})",
    R"({"id":"e5","source":"CUSTOM","kind":"SPECIES","key":"k","name":"N",
        "data":{"sizes":["SMALL"],"speed":25,"traits":[{"key":"t","name":"T","levels":[]}]}})",
    R"({"id":"e6","source":"CUSTOM","kind":"SPELL","key":"k","name":"N",
        "data":{"level":3,"school":"EVOCATION","material":"m","classes":["c"],"light":{"bright":5,"dim":10},
                "roll":{"kind":"SAVE","save":"DEX","onSave":"HALF","damage":[{"expression":"8d6","damageType":"FIRE"}],
                        "addModifier":true,"targets":1,"appliesTo":"ATTACKS","effectDie":"1d2","name":"n",
                        "scaling":[{"at":5,"damage":[{"expression":"9d6"}],"targets":2}],
                        "effects":[{"kind":"DAMAGE","name":"e","save":"CON","damage":[{"expression":"1d4"}],
                                    "scaling":[{"at":2}],"text":"t"}]}}})",
    R"({"methods":["MANUAL"],"pointBuy":{"budget":30,"lowest":8,"highest":15},"rolling":"IN_APP"})",
    R"({"bonus":1,"set":2,"proficiency":"NONE","ability":"STR","dice":"1d6","damageType":"ACID",
        "recharge":"NEVER","add":["FIRE"],"remove":["COLD"],"by":"u","byName":"U","at":"2024-01-01T00:00:00Z"})",
};

// Builds a random JSON value. Past depth 3 the draw runs from 0 to 7 instead of 0 to 9, which
// leaves out the two cases that recurse, so values at depth 4 are plain and the recursion ends.
Json randomValue(std::mt19937& random, int depth) {
  switch (std::uniform_int_distribution<int>(0, depth > 3 ? 7 : 9)(random)) {
    case 0:
      return nullptr;
    case 1:
      return std::uniform_int_distribution<int>(0, 1)(random) == 1;
    case 2:
      // Nearly all of this range lies outside int, so integer fields meet values that must be
      // saturated.
      return std::uniform_int_distribution<long long>(-(1LL << 62), 1LL << 62)(random);
    case 3:
      return std::uniform_real_distribution<double>(-1e300, 1e300)(random);
    case 4:
      return 18446744073709551615ull;
    case 5:
      // A valid ability word, as the fixtures use it, so a damaged ability field can still read
      // and the reader goes on to later fields.
      return "STR";
    case 6:
      return "";
    case 7:
      return -0.5;
    case 8:
      // Json::array is spelled out because a bare braced list of two pairs that each start with
      // text would become an object. Elements of a braced list are evaluated left to right, which
      // keeps the order of the random draws fixed.
      return Json::array({randomValue(random, depth + 1), randomValue(random, depth + 1)});
    default:
      // Has the shape of the tagged amounts in the fixtures, such as {"type":"fixed","value":1},
      // but with random contents.
      return Json{{"type", randomValue(random, depth + 1)}, {"value", randomValue(random, depth + 1)}};
  }
}

// Replaces one value somewhere inside `json` (or drops it from its object).
void mangle(Json& json, std::mt19937& random) {
  // Collects a pointer to every value in the tree, the root included, so the whole document can be
  // replaced too. The pointers stay valid because nothing in the tree changes until the single
  // write at the end.
  std::vector<Json*> places;
  std::vector<Json*> pending{&json};
  while (!pending.empty()) {
    Json* current = pending.back();
    pending.pop_back();
    places.push_back(current);
    if (current->is_structured()) {
      for (Json& child : *current) pending.push_back(&child);
    }
  }
  // Both bounds of the distribution are inclusive, hence size() - 1; the root is always in the
  // list, so this cannot wrap below zero.
  Json* target = places[std::uniform_int_distribution<std::size_t>(0, places.size() - 1)(random)];
  *target = randomValue(random, 0);
}

TEST(ContentRead, NoShapeOfContentEscapesTheReaderErrors) {
  // Every reader gets every document, whatever kind it was meant for, so an adjustment is also
  // read as an entry and an entry as table rules.
  const std::vector<std::function<void(const Json&)>> readers{
      [](const Json& j) {
        const ContentEntry entry = ContentEntry::fromJson(j);
        // The parsed data is used as well as read, because a bad value that got through the read
        // might only fail when the text, damage or targets are worked out.
        if (const auto* feat = entry.parsedAs<FeatData>()) feat->text(entry.name());
        if (const auto* spell = entry.parsedAs<SpellData>(); spell && spell->roll()) {
          spell->roll()->summary();
          spell->roll()->damageAt(20);
          spell->roll()->targetsAt(20);
        }
      },
      [](const Json& j) { TableRules::fromJson(j).toJson(); },
      [](const Json& j) { Adjustment::fromJson(j).toJson(); },
      [](const Json& j) {
        // The contains checks must come first: a const Json indexed with a missing key is
        // undefined behaviour, not an exception.
        if (j.contains("data") && j["data"].contains("effects") && j["data"]["effects"].is_array()) {
          for (const Json& effect : j["data"]["effects"]) {
            // Elements that are no objects are passed over, so one of them does not end the loop
            // with an error before the later effects are read.
            if (effect.is_object()) Effect::fromJson(effect);
          }
        }
      },
  };
  for (const char* fixture : kFixtures) {  // the entries themselves read, so mangling reaches every field
    const Json json = Json::parse(fixture);
    if (json.contains("kind")) {
      EXPECT_NO_THROW(ContentEntry::fromJson(json)) << fixture;
    }
  }
  // The fixed seed repeats the same documents on each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20240501);
  int read = 0;
  // 3000 rounds over 8 fixtures and 4 readers make 96,000 reader calls.
  for (int round = 0; round < 3000; ++round) {
    for (const char* fixture : kFixtures) {
      Json json = Json::parse(fixture);
      // A later change may land inside a value that an earlier one put in.
      for (int i = std::uniform_int_distribution<int>(1, 3)(random); i > 0; --i) mangle(json, random);
      for (const auto& reader : readers) {
        try {
          reader(json);
          // Reached only when the reader returned without throwing.
          ++read;
        } catch (const base::FormatError&) {
        } catch (const base::TypeError&) {
        }
      }
    }
  }
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace rules
