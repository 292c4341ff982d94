/*
 * Checks how token records are read from JSON and written back, by comparing field values, exact
 * dumped text, and error types with their messages. Many cases start from one small valid record
 * and spoil or add a single key, so that the outcome can be put down to that key. Two kinds of
 * failure are kept apart: a FormatError for a record that is no token or has an impossible size,
 * and a TypeError for a missing or mistyped field. Exact text matters because key order and number
 * form are part of what is compared.
 */
#include "vtt_protocol/token_dto.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "vtt_protocol/transient_messages.h"

namespace protocol {
namespace {

using base::Json;

// Must stay readable as it is: a fault here would surface in the cases built on it. Its keys are
// deliberately not in wire order, and x is the integer 70, so writing it back shows both the
// reordering and the change to 70.0.
const char* const goblin =
    R"({"layer":"TOKEN","visibility":"VISIBLE","id":"t1","name":"Goblin","x":70,"y":35.5,"width":1,"height":1,)"
    R"("rotation":0,"z":2})";

// Parses the text anew on each call, so no change leaks from one case to the next. A key already
// in the record is replaced, any other is added.
Json with(const char* base, const char* key, const Json& value) {
  Json json = Json::parse(base);
  json[key] = value;
  return json;
}

TEST(TokenDto, BareRecordReadsWithDefaultsAndWritesEveryAlwaysKey) {
  const TokenDto token = TokenDto::fromJson(Json::parse(goblin));
  EXPECT_EQ(token.id(), "t1");
  EXPECT_EQ(token.x(), 70.0);
  EXPECT_EQ(token.y(), 35.5);
  EXPECT_EQ(token.z(), 2);
  EXPECT_TRUE(token.ownerIds().empty());
  EXPECT_TRUE(token.conditions().empty());
  EXPECT_EQ(token.hpVisibility(), "DESCRIPTIVE");
  EXPECT_FALSE(token.vision() || token.light() || token.companion());
  EXPECT_FALSE(token.dead());
  // Doubles come out with a fraction (70 as 70.0) while the integer z stays 2. Unset optionals up
  // to "ac" are written as null, but hpStatus, vision, dead and the other late keys are left out
  // altogether.
  EXPECT_EQ(token.toJson().dump(),
            R"({"id":"t1","name":"Goblin","x":70.0,"y":35.5,"width":1.0,"height":1.0,"rotation":0.0,"layer":"TOKEN",)"
            R"("z":2,"imageAssetId":null,"characterId":null,"currentHp":null,"maxHp":null,"ac":null,)"
            R"("visibility":"VISIBLE","ownerIds":[],"conditions":[],"hpVisibility":"DESCRIPTIVE"})");
}

TEST(TokenDto, FullRecordSurvivesAReadAndWrite) {
  // Already in wire order with fractions on its doubles, since the comparison below is on text: a
  // width sent as 2 would come back as 2.0 and differ. The owner ids are unsorted to show that
  // their order is kept, and the second condition has neither level nor note, so no null may
  // appear for them.
  const Json full = Json::parse(
      R"({"id":"t2","name":"Wolf","x":1.5,"y":-2.0,"width":2.0,"height":2.0,"rotation":90.0,"layer":"OVERHEAD",)"
      R"("z":-1,"imageAssetId":"a1","characterId":"c1","currentHp":3,"maxHp":11,"ac":13,"visibility":"GM_ONLY",)"
      R"("ownerIds":["u2","u1"],"conditions":[{"key":"exhaustion","level":2,"note":"worn"},{"key":"prone"}],)"
      R"("hpVisibility":"HIDDEN","hpStatus":"BLOODIED","monsterId":"wolf",)"
      R"("vision":{"enabled":true,"range":60.0,"darkvision":60.0,"blindsight":0.0,"truesight":0.0,)"
      R"("tremorsense":0.0,"devilsSight":0.0},)"
      R"("light":{"bright":20.0,"dim":20.0,"color":"#FF9329","animation":"TORCH","lit":false,)"
      R"("source":{"kind":"ITEM","id":"torch-1"}},"dead":true,"companion":{"characterId":"c1","companionId":"w1"},)"
      R"("formMonsterId":"bear"})");
  const TokenDto token = TokenDto::fromJson(full);
  EXPECT_EQ(token.layer(), "OVERHEAD");
  EXPECT_EQ(token.conditions()[0].level(), 2);
  // Stops the test here if the light or its source is missing, because the next line dereferences
  // both optionals.
  ASSERT_TRUE(token.light() && token.light()->source());
  EXPECT_EQ(token.light()->source()->id(), "torch-1");
  EXPECT_EQ(token.toJson().dump(), full.dump());
}

TEST(TokenDto, MissingLayerOrVisibilityIsAFormatErrorBeforeAnythingElse) {
  // Two faults at once: visibility is absent and id is a number. The FormatError has to win over
  // the TypeError that the id alone would give.
  EXPECT_THROW(TokenDto::fromJson(Json::parse(R"({"layer":"TOKEN","id":5})")), base::FormatError);
  EXPECT_THROW(TokenDto::fromJson(with(goblin, "layer", 3)), base::FormatError);
  EXPECT_THROW(TokenDto::fromJson(Json::array()), base::FormatError);
  try {
    TokenDto::fromJson(Json::parse(R"({"visibility":"VISIBLE"})"));
    FAIL();
  } catch (const base::FormatError& error) {
    EXPECT_EQ(error.message(), R"(Not a token: {"visibility":"VISIBLE"})");
  }
}

TEST(TokenDto, WrongTypesAreTypeErrors) {
  // Integer fields refuse even a whole double such as 2.0, whereas x and y accept integers. An
  // empty object as "vision" fails for want of "enabled"; only a value that is not an object reads
  // as no vision.
  const struct {
    const char* key;
    Json value;
  } cases[] = {
      {"z", 2.0},
      {"x", "70"},
      {"id", nullptr},
      {"currentHp", 1.5},
      {"ownerIds", {1}},
      {"ownerIds", "u1"},
      {"conditions", {1}},
      {"conditions", {Json::object()}},
      {"vision", Json::object()},
      {"light", Json::parse(R"({"bright":20})")},
      {"companion", Json::parse(R"({"characterId":"c1"})")},
      {"hpVisibility", 1},
      {"vision", Json::parse(R"({"enabled":"yes"})")},
  };
  for (const auto& c : cases) {
    EXPECT_THROW(TokenDto::fromJson(with(goblin, c.key, c.value)), base::TypeError) << c.key << " " << c.value;
  }
  // With layer and visibility in place the record counts as a token, so what is missing next is a
  // TypeError, not a FormatError.
  EXPECT_THROW(TokenDto::fromJson(Json::parse(R"({"layer":"TOKEN","visibility":"VISIBLE"})")), base::TypeError);
}

// The reader finds the fields in one pass, so the fault it names must not depend on the order they were sent.
TEST(TokenDto, TheFirstFaultInReadingOrderIsNamedWhateverOrderTheKeysCameIn) {
  // Relies on JSON objects keeping the order in which keys were inserted; the members are gathered
  // first because they are then walked backwards.
  const auto reversed = [](Json json) {
    Json out = Json::object();
    std::vector<std::pair<std::string, Json>> members;
    for (auto& [key, value] : json.items()) members.emplace_back(key, value);
    for (auto it = members.rbegin(); it != members.rend(); ++it) out[it->first] = it->second;
    return out;
  };
  // Plants a second fault in a record, to show which of the two is reported.
  const auto also = [](Json json, const char* key, const Json& value) {
    json[key] = value;
    return json;
  };
  Json noId = Json::parse(goblin);
  noId.erase("id");
  noId["z"] = 2.5;
  // Where a record has two faults, the expected message names the one earlier in reading order: a
  // bad x before a bad z, a light without "bright" before a numeric formMonsterId. A null for a
  // required number counts as missing, as "dim" shows, while a null list element has its own
  // message with its index from 0.
  const std::vector<std::pair<Json, std::string>> cases{
      {noId, R"(Missing field "id")"},
      {also(with(goblin, "x", "1"), "z", "2"), R"("x" must be a number, found a string)"},
      {with(goblin, "ownerIds", Json::parse(R"(["u1",null])")), R"("ownerIds"[1] must not be null)"},
      {with(goblin, "ownerIds", Json::parse(R"(["u1",3])")), R"("ownerIds"[1] must be a string, found an integer)"},
      {with(goblin, "conditions", Json::parse(R"([{"key":"prone"},null])")), R"("conditions"[1] must not be null)"},
      {with(goblin, "vision", Json::parse(R"({"range":60,"darkvision":"x"})")), R"(Missing field "enabled")"},
      {with(goblin, "light", Json::parse(R"({"lit":1,"dim":2,"bright":1})")),
       R"("lit" must be a boolean, found an integer)"},
      {with(goblin, "light", Json::parse(R"({"source":{},"dim":null,"bright":1})")), R"(Missing field "dim")"},
      {also(with(goblin, "light", Json::parse(R"({"dim":1})")), "formMonsterId", 1), R"(Missing field "bright")"},
  };
  for (const auto& [json, message] : cases) {
    for (const Json& record : {json, reversed(json)}) {
      try {
        TokenDto::fromJson(record);
        // Records the failure and goes on, so the remaining records are still tried.
        ADD_FAILURE() << record.dump();
      } catch (const base::TypeError& error) {
        EXPECT_EQ(error.message(), message) << record.dump();
      }
    }
  }
  EXPECT_EQ(TokenDto::fromJson(reversed(Json::parse(goblin))).toJson(),
            TokenDto::fromJson(Json::parse(goblin)).toJson());
}

TEST(TokenDto, SizesWhoseGeometryWouldOverflowAreRefusedWhereTheyAreRead) {
  // A size is later multiplied by the cell size and turned: 1e307 cells of 70 units would be infinite.
  const std::vector<std::pair<Json, std::string>> cases{
      {with(goblin, "width", 1e307), "\"width\" must be above 0 and at most 10000 cells: 1e+307"},
      {with(goblin, "height", 0), "\"height\" must be above 0 and at most 10000 cells: 0.0"},
      {with(goblin, "width", -2), "\"width\" must be above 0 and at most 10000 cells: -2.0"},
      {Json::parse(R"({"tokens":[{"id":"t1","x":1,"y":1,"width":1,"height":1e300,"rotation":0}]})"),
       "\"height\" must be above 0 and at most 10000 cells: 1e+300"},
  };
  for (const auto& [json, message] : cases) {
    try {
      // The record with a "tokens" list goes through TokenDragging, which must refuse a bad size
      // with the same wording. Its entry has no layer or visibility, so TokenDto would reject it
      // before reaching the height.
      if (json.contains("tokens")) {
        TokenDragging::fromJson(json);
      } else {
        TokenDto::fromJson(json);
      }
      ADD_FAILURE() << json.dump();
    } catch (const base::FormatError& error) {
      EXPECT_EQ(error.message(), message);
    }
  }
  // The upper bound itself is still allowed.
  EXPECT_EQ(TokenDto::fromJson(with(goblin, "width", 10000)).width(), 10000);
}

TEST(TokenDto, LenientFieldsFallBackWithoutError) {
  EXPECT_EQ(TokenDto::fromJson(with(goblin, "x", 70.0)).x(), 70.0);
  EXPECT_FALSE(TokenDto::fromJson(with(goblin, "dead", "true")).dead());
  EXPECT_FALSE(TokenDto::fromJson(with(goblin, "dead", 1)).dead());
  EXPECT_TRUE(TokenDto::fromJson(with(goblin, "dead", true)).dead());
  // A part that is no object is dropped and the token still reads; an object with bad contents is
  // an error instead.
  EXPECT_FALSE(TokenDto::fromJson(with(goblin, "vision", Json::array())).vision());
  EXPECT_FALSE(TokenDto::fromJson(with(goblin, "light", "bright")).light());
  EXPECT_FALSE(TokenDto::fromJson(with(goblin, "companion", nullptr)).companion());
  // Null means no owners, but a text in place of the list is a TypeError.
  EXPECT_TRUE(TokenDto::fromJson(with(goblin, "ownerIds", nullptr)).ownerIds().empty());
}

TEST(TokenDto, PartsReadTheirDefaultsAndWriteThemBack) {
  const auto vision = TokenVisionDto::fromJson(Json::parse(R"({"enabled":true})"));
  EXPECT_EQ(vision.toJson().dump(),
            R"({"enabled":true,"range":null,"darkvision":0.0,"blindsight":0.0,"truesight":0.0,"tremorsense":0.0,)"
            R"("devilsSight":0.0})");

  const auto light = TokenLightDto::fromJson(Json::parse(R"({"bright":20,"dim":20})"));
  EXPECT_FALSE(light.color());
  EXPECT_EQ(light.animation(), "NONE");
  EXPECT_TRUE(light.lit());
  EXPECT_FALSE(light.source());
  EXPECT_EQ(light.toJson().dump(), R"({"bright":20.0,"dim":20.0,"color":null,"animation":"NONE","lit":true})");
  // A source without a text kind and id costs only the source: the light around it is still read.
  for (const char* source : {R"({"kind":"ITEM"})", R"({"kind":"ITEM","id":5})", R"("ITEM")", "null"}) {
    Json json = Json::parse(R"({"bright":20,"dim":20})");
    json["source"] = Json::parse(source);
    EXPECT_FALSE(TokenLightDto::fromJson(json).source()) << source;
  }

  // A null level is the same as none, so the key disappears on writing instead of returning as
  // null.
  const Json condition = with(goblin, "conditions", Json::parse(R"([{"key":"poisoned","level":null}])"));
  EXPECT_EQ(TokenDto::fromJson(condition).toJson()["conditions"].dump(), R"([{"key":"poisoned"}])");
}

TEST(TokenDto, RefusesToWriteNumbersJsonCannotHold) {
  TokenDto::Fields fields;
  fields.id = "t1";
  // JSON text has no NaN, so the fields are filled directly instead of being read.
  fields.x = std::nan("");
  EXPECT_THROW(TokenDto(fields).toJson(), base::ArgumentError);
}

TEST(TokenDto, ListInReadsTheTokensOfAPayload) {
  // No payload and a payload without "tokens" both give an empty list; a "tokens" value of the
  // wrong kind, tried at the end, is an error.
  EXPECT_TRUE(TokenDto::listIn(nullptr).empty());
  const Json none = Json::parse(R"({"ids":["t1"]})");
  EXPECT_TRUE(TokenDto::listIn(&none).empty());
  Json two = Json::object();
  two["tokens"] = Json::array({Json::parse(goblin), with(goblin, "id", "t2")});
  const auto tokens = TokenDto::listIn(&two);
  // Must stop the test on a wrong count, since the second element is indexed next.
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[1].id(), "t2");
  for (const char* broken : {R"({"tokens":[1]})", R"({"tokens":17})", R"({"tokens":{"id":"t1"}})"}) {
    const Json payload = Json::parse(broken);
    EXPECT_THROW(TokenDto::listIn(&payload), base::TypeError) << broken;
  }
}

}  // namespace
}  // namespace protocol
