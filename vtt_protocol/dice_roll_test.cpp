/*
 * Pins the JSON form of a dice roll and its parts by reading records, checking the accessors and
 * writing them back. Most roll tests start from one sample record and change a few keys, so each
 * test shows what that change alone does. They fix which mistakes fail the whole record, which
 * cost only its label, and whether a FormatError or a TypeError comes out. The remaining tests
 * build terms, labels and payloads directly and compare the exact text written, key order
 * included.
 */
#include "vtt_protocol/dice_roll.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

// Parses a new value on every call, so a test may edit its copy without touching another's. The
// numbers agree with each other: 2d20kh1+5 keeps the 20, drops the 3 and adds 5, which makes 25.
Json rollJson() {
  return Json::parse(R"({
    "id": "r1", "campaignId": "c1", "authorId": "u1", "authorName": "Ada",
    "expression": "2d20kh1+5",
    "result": {"terms": [
        {"kind": "dice", "negative": false, "count": 2, "sides": 20, "keep": "kh1",
         "dice": [{"value": 20, "dropped": false}, {"value": 3, "dropped": true}],
         "value": 20, "critical": true, "fumble": false},
        {"kind": "constant", "negative": false, "value": 5}],
      "total": 25},
    "visibility": "PUBLIC",
    "createdAt": "2024-05-01T12:30:00.000Z"
  })");
}

TEST(DiceRoll, ReadsAndWritesBackTheSameRecord) {
  const Json json = rollJson();
  const DiceRoll roll = DiceRoll::fromJson(json);
  EXPECT_EQ(roll.id(), "r1");
  EXPECT_EQ(roll.visibility(), RollVisibility::public_);
  EXPECT_FALSE(roll.label());
  EXPECT_FALSE(roll.tableRoll());
  ASSERT_EQ(roll.result().terms().size(), 2u);
  // A term answers dice() with a pointer that is null for other kinds, so the assertion on it has
  // to stop the test before the pointer is used.
  const DiceTerm* dice = roll.result().terms()[0].dice();
  ASSERT_TRUE(dice);
  EXPECT_EQ(dice->keep(), "kh1");
  EXPECT_TRUE(dice->dice()[1].dropped());
  EXPECT_TRUE(roll.result().terms()[1].constant());
  EXPECT_EQ(roll.result().terms()[1].value(), 5);
  EXPECT_EQ(roll.result().total(), 25);
  EXPECT_EQ(roll.toJson(), json);
  // Comparing the dumped text as well fixes the order in which the keys are written.
  EXPECT_EQ(roll.toJson().dump(), json.dump()) << "keys in the documented order";
}

// The offset is taken off on writing: 14:30 at +02:00 comes back as 12:30 in UTC, with
// milliseconds. A null "keep" on a dice term stays in the output as null, while a constant term
// gets no "keep" key at all.
TEST(DiceRoll, WritesTimesInUtcAndKeepsNullKeeps) {
  Json json = rollJson();
  json["createdAt"] = "2024-05-01T14:30:00+02:00";
  json["result"]["terms"][0]["keep"] = nullptr;
  const Json written = DiceRoll::fromJson(json).toJson();
  EXPECT_EQ(written["createdAt"], "2024-05-01T12:30:00.000Z");
  ASSERT_TRUE(written["result"]["terms"][0].contains("keep"));
  EXPECT_TRUE(written["result"]["terms"][0]["keep"].is_null());
  EXPECT_FALSE(written["result"]["terms"][1].contains("keep"));
}

TEST(DiceRoll, ReadsALabelAndATableRoll) {
  Json json = rollJson();
  // Json keeps keys in the order they were added. Taking this key out and setting it again after
  // "label" and "tableRoll" puts the input in the order toJson writes.
  json.erase("createdAt");  // written last
  json["label"] = Json::parse(R"({"kind": "ATTACK", "title": "Longsword", "characterId": "ch1",
      "damage": [{"expression": "1d8+3", "damageType": "SLASHING",
                  "extra": [{"name": "Hex", "expression": "1d6", "damageType": "NECROTIC"}]}],
      "critical": true, "parts": [{"expression": "1d8+3", "source": "Longsword"}]})");
  json["tableRoll"] = Json::parse(R"({"tableId": "t1", "tableName": "Weather", "rowText": "Rain"})");
  json["createdAt"] = "2024-05-01T12:30:00.000Z";
  const DiceRoll roll = DiceRoll::fromJson(json);
  ASSERT_TRUE(roll.label());
  EXPECT_EQ(roll.label()->kind(), RollKind::attack);
  EXPECT_EQ(roll.label()->characterId(), "ch1");
  EXPECT_FALSE(roll.label()->characterName());
  ASSERT_EQ(roll.label()->damage().size(), 1u);
  EXPECT_FALSE(roll.label()->damage()[0].name());
  EXPECT_EQ(roll.label()->damage()[0].extra()[0].damageType(), "NECROTIC");
  EXPECT_TRUE(roll.label()->critical());
  EXPECT_EQ(roll.label()->parts()[0].source(), "Longsword");
  EXPECT_EQ(roll.tableRoll()->rowText(), "Rain");
  EXPECT_EQ(roll.toJson(), json);
}

// The labels fail in different ways: an unknown kind, no title, a damage element that is not an
// object, a text in place of the object, and null. In each case the label is unset and the key is
// gone when the roll is written again.
TEST(DiceRoll, DropsALabelThatDoesNotReadButKeepsTheRoll) {
  for (const char* label : {R"({"kind": "FLIRT", "title": "x"})", R"({"kind": "CHECK"})",
                            R"({"kind": "CHECK", "title": "x", "damage": [1]})", R"("CHECK")", "null"}) {
    Json json = rollJson();
    json["label"] = Json::parse(label);
    const DiceRoll roll = DiceRoll::fromJson(json);
    EXPECT_FALSE(roll.label()) << label;
    EXPECT_EQ(roll.id(), "r1");
    EXPECT_FALSE(roll.toJson().contains("label"));
  }
}

TEST(DiceRoll, FailsWholeOnBadRequiredParts) {
  struct Case {
    const char* pointer;
    Json value;
    // True where the value is a text, as it should be, but its content is not recognised, which is
    // a FormatError. False where the JSON type is wrong or a required key is missing, which is a
    // TypeError.
    bool formatError;
  };
  const Case cases[] = {
      {"/visibility", "public", true},  // wire texts are upper case only
      {"/createdAt", "yesterday", true},
      {"/result/terms/1/kind", "modifier", true},
      {"/id", 7, false},
      {"/result/total", 2.5, false},
      {"/result/terms/0/dice/0", "20", false},
      {"/tableRoll", Json::parse(R"({"tableId": "t1"})"), false},
  };
  for (const auto& c : cases) {
    Json json = rollJson();
    // Indexing a mutable Json by pointer adds a last key that is absent. The "/tableRoll" case
    // needs this, as the sample has none; unlike a bad label, a table roll with keys missing fails
    // the whole roll.
    json[Json::json_pointer(c.pointer)] = c.value;
    if (c.formatError) {
      EXPECT_THROW(DiceRoll::fromJson(json), base::FormatError) << c.pointer;
    } else {
      EXPECT_THROW(DiceRoll::fromJson(json), base::TypeError) << c.pointer;
    }
  }
  // Leaving out "result" altogether is a TypeError too, and so is a record that is not an object.
  Json json = rollJson();
  json.erase("result");
  EXPECT_THROW(DiceRoll::fromJson(json), base::TypeError);
  EXPECT_THROW(DiceRoll::fromJson(Json::array()), base::TypeError);
}

// The message shows the kind that was found: a text without quotes, a missing key as "null", the
// number 7 as "7" and a nested array only as "an array".
TEST(RollTerm, NamesAnUnknownKind) {
  for (const auto& [term, message] :
       {std::pair{R"({"kind": "percent", "value": 1})", "percent"}, std::pair{R"({"value": 1})", "null"},
        std::pair{R"({"kind": 7})", "7"}, std::pair{R"({"kind": [[]]})", "an array"}}) {
    try {
      RollTerm::fromJson(Json::parse(term));
      // FAIL returns from the test, so the first term that wrongly reads ends the loop.
      FAIL() << term;
    } catch (const base::FormatError& e) {
      EXPECT_EQ(e.message(), std::string("Unknown roll term kind: ") + message);
    }
  }
  // A term that is not an object is a TypeError; only a term whose kind is not known gives the
  // FormatError above.
  EXPECT_THROW(RollTerm::fromJson(Json::array()), base::TypeError);
}

TEST(RollResult, TellsCriticalAndFumbleFromDiceTermsOnly) {
  // The die shows 1 in every term built here, even the one marked critical, so the expectations
  // depend on the flags passed in and not on the faces.
  const auto dice = [](bool critical, bool fumble) {
    return DiceTerm(false, 1, 1, 20, std::nullopt, {Die(1, false)}, critical, fumble);
  };
  const RollResult constants({ConstantTerm(false, 3), ConstantTerm(true, 1)}, 2);
  EXPECT_FALSE(constants.critical());
  EXPECT_FALSE(constants.fumble());
  // The two flags come from different terms, and one does not cancel the other: the result is
  // critical and a fumble at once.
  const RollResult both({dice(true, false), dice(false, true)}, 21);
  EXPECT_TRUE(both.critical());
  EXPECT_TRUE(both.fumble());
  const RollResult neither({dice(false, false)}, 10);
  EXPECT_FALSE(neither.critical() || neither.fumble());
}

TEST(RollLabel, WritesOnlyWhatIsSet) {
  EXPECT_EQ(RollLabel(RollKind::check, "Perception").toJson().dump(), R"({"kind":"CHECK","title":"Perception"})");
  // An empty damage list and a critical of false are left out of the text, just like the character
  // id that is not set.
  const RollLabel label(RollKind::damage, "Fire Bolt", std::nullopt, "Ada", {}, "r1", "FIRE", false);
  EXPECT_EQ(label.toJson().dump(),
            R"({"kind":"DAMAGE","title":"Fire Bolt","characterName":"Ada","attackRollId":"r1","damageType":"FIRE"})");
  EXPECT_EQ(DamageOption(std::nullopt, "1d6").toJson().dump(), R"({"expression":"1d6"})");
  EXPECT_EQ(RollPart("1d6").toJson().dump(), R"({"expression":"1d6"})");
  // Null for "critical" reads as false, and a missing "damage" as an empty list.
  const RollLabel read = RollLabel::fromJson(Json::parse(R"({"kind":"SAVE","title":"Dex","critical":null})"));
  EXPECT_FALSE(read.critical());
  EXPECT_TRUE(read.damage().empty());
}

// The expression goes out exactly as typed, leading space included, and "label" appears only when
// one is given.
TEST(DiceMessages, BuildsTheRollPayload) {
  EXPECT_EQ(DiceMessages::rollPayload(" 1d20 + 5", RollVisibility::gm).dump(),
            R"({"expression":" 1d20 + 5","visibility":"GM"})");
  EXPECT_EQ(
      DiceMessages::rollPayload("1d20", RollVisibility::self, RollLabel(RollKind::initiative, "Initiative")).dump(),
      R"({"expression":"1d20","visibility":"SELF","label":{"kind":"INITIATIVE","title":"Initiative"}})");
}

// Wire lookup is case sensitive, so "healing" finds nothing. The log name drops the underscore
// that public_ carries because public is a C++ keyword.
TEST(RollEnumerations, HaveWireTextsAndLogNames) {
  EXPECT_EQ(wireText(RollKind::scores), "SCORES");
  EXPECT_EQ(rollKindFromWire("HEALING"), RollKind::healing);
  EXPECT_FALSE(rollKindFromWire("healing"));
  EXPECT_EQ(toString(RollKind::check), "RollKind.check");
  EXPECT_EQ(toString(RollVisibility::public_), "RollVisibility.public");
  EXPECT_EQ(rollVisibilityFromWire("SELF"), RollVisibility::self);
}

}  // namespace
}  // namespace protocol
