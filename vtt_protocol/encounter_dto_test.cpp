/*
 * Checks that encounters survive a round trip with key order intact, that missing optional values
 * get their defaults, and that one bad value anywhere fails the whole read with a TypeError.
 */
#include "vtt_protocol/encounter_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(EncounterDto, ReadsAndWritesTheOrder) {
  const Json json = Json::parse(R"({"id":"e1","sceneId":"s1","round":2,"started":true,"activeEntryId":"n2",
      "entries":[{"id":"n1","tokenId":"t1","name":"Ada","initiative":17,"modifier":0,"hidden":false},
                 {"id":"n2","name":"Goblin","initiative":12,"modifier":2,"hidden":true}]})");
  const auto encounter = EncounterDto::fromJson(json);
  EXPECT_EQ(encounter.round(), 2);
  EXPECT_EQ(encounter.activeEntryId(), "n2");
  ASSERT_EQ(encounter.entries().size(), 2u);
  // Zero must arrive as a set value, different from a modifier that was not given.
  EXPECT_EQ(encounter.entries()[0].modifier(), 0);
  EXPECT_FALSE(encounter.entries()[1].tokenId());
  EXPECT_TRUE(encounter.entries()[1].hidden());
  EXPECT_EQ(encounter.toJson().dump(), json.dump()) << "a modifier of 0 is still written";
}

TEST(EncounterDto, WritesNullActiveEntryAndBareEntries) {
  const auto encounter =
      EncounterDto::fromJson(Json::parse(R"({"id":"e1","sceneId":"s1","round":0,"started":false,"entries":[]})"));
  EXPECT_FALSE(encounter.activeEntryId());
  EXPECT_EQ(encounter.toJson().dump(),
            R"({"id":"e1","sceneId":"s1","round":0,"started":false,"activeEntryId":null,"entries":[]})");

  const auto entry = EncounterEntryDto::fromJson(Json::parse(R"({"id":"n1","name":"Ada"})"));
  EXPECT_FALSE(entry.tokenId() || entry.initiative() || entry.modifier());
  EXPECT_FALSE(entry.hidden());
  EXPECT_EQ(entry.toJson().dump(), R"({"id":"n1","name":"Ada","hidden":false})");
}

TEST(EncounterDto, FailsWholeOnABadValue) {
  // In turn: a round sent as text, an entry that is not an object, no entries key, an entry
  // without a name, and an initiative of 1.5, which is refused and not rounded.
  for (const char* text : {
           R"({"id":"e1","sceneId":"s1","round":"2","started":true,"entries":[]})",
           R"({"id":"e1","sceneId":"s1","round":2,"started":true,"entries":[1]})",
           R"({"id":"e1","sceneId":"s1","round":2,"started":true})",
           R"({"id":"e1","sceneId":"s1","round":2,"started":true,"entries":[{"id":"n1"}]})",
           R"({"id":"e1","sceneId":"s1","round":2,"started":true,"entries":[{"id":"n1","name":"A","initiative":1.5}]})",
       }) {
    EXPECT_THROW(EncounterDto::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

}  // namespace
}  // namespace protocol
