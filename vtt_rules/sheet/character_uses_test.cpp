/*
 * Pins how character uses are read from and written to JSON, and what a change to them keeps or
 * drops. Values mostly start as literal JSON passed through `read`, then go through the copying
 * methods, and the results are compared by getter, by dumped text or as whole values. The dumped
 * text fixes the order of the keys too, while equality and hash are expected to ignore the order
 * in which entries were stored.
 */
#include "vtt_rules/sheet/character_uses.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace rules {
namespace {

using base::Json;

CharacterUses read(const char* json) { return CharacterUses::fromJson(Json::parse(json)); }

TEST(CharacterUses, ReadsAndWritesAllEightKeys) {
  EXPECT_EQ(
      read("{}").toJson().dump(),
      R"({"resources":{},"spellSlots":{},"pactSlots":0,"hitDice":{},"riders":{},"states":[],"companions":{},"form":null})");
  // The input is uneven on purpose: 2.7 must truncate to 2, the slot levels arrive as 2 then 1 and
  // leave sorted, the repeated "rage" state collapses to one, and the wolf's missing tempHp
  // becomes 0.
  const CharacterUses uses = read(R"({"resources":{"rage":2.7,"ki":1},"spellSlots":{"2":1,"1":3},"pactSlots":1,
      "hitDice":{"10":2},"riders":{"hex":true,"mark":false},"states":["rage","dodge","rage"],
      "companions":{"wolf-1":{"hp":11}},"form":"m1"})");
  EXPECT_EQ(uses.resource("rage"), 2);
  EXPECT_EQ(uses.resource("none"), 0);
  EXPECT_EQ(uses.slots(1), 3);
  EXPECT_EQ(uses.slots(9), 0);
  EXPECT_EQ(
      uses.toJson().dump(),
      R"({"resources":{"rage":2,"ki":1},"spellSlots":{"1":3,"2":1},"pactSlots":1,"hitDice":{"10":2},)"
      R"("riders":{"hex":true,"mark":false},"states":["dodge","rage"],"companions":{"wolf-1":{"hp":11,"tempHp":0}},)"
      R"("form":"m1"})");
  EXPECT_EQ(read(uses.toJson().dump().c_str()), uses);
  EXPECT_EQ(read(R"({"form":null,"states":null})").form(), std::nullopt);

  EXPECT_THROW(read(R"({"spellSlots":{"first":1}})"), base::FormatError);
  EXPECT_THROW(read(R"({"hitDice":{"8x":1}})"), base::FormatError);
  EXPECT_THROW(read(R"({"resources":{"rage":"2"}})"), base::TypeError);
  EXPECT_THROW(read(R"({"riders":{"hex":1}})"), base::TypeError);
  // A companion's "hp" has no default when read, unlike its "tempHp", so an entry without it is a
  // TypeError.
  EXPECT_THROW(read(R"({"companions":{"wolf":{"tempHp":1}}})"), base::TypeError);
  EXPECT_THROW(read(R"({"states":[1]})"), base::TypeError);
  EXPECT_THROW(read(R"([])"), base::TypeError);
}

TEST(CharacterUses, CopiesDropCountsOfZeroOrLess) {
  // Reading keeps a stored zero; it goes only with the next copy, even one that changes nothing.
  const CharacterUses uses = read(R"({"resources":{"rage":2,"ki":1},"spellSlots":{"1":0}})");
  EXPECT_EQ(uses.spellSlots().size(), 1u);  // kept as read
  EXPECT_TRUE(uses.copyWith({}).spellSlots().empty());
  EXPECT_FALSE(uses.withResource("rage", 0).resources().contains("rage"));
  EXPECT_FALSE(uses.withResource("rage", -1).resources().contains("rage"));
  // A changed count keeps its place in the stored order and a new key goes to the end.
  const CharacterUses more = uses.withResource("rage", 3).withResource("new", 1);
  EXPECT_EQ(more.resources().entries().front(), (std::pair<std::string, int>{"rage", 3}));
  EXPECT_EQ(more.resources().entries().back().first, "new");
  EXPECT_EQ(uses.withSlots(2, 1).slots(2), 1);
  EXPECT_EQ(uses.copyWith({.form = [] { return std::optional<std::string>("m2"); }}).form(), "m2");
  // A function that returns nullopt clears the form, whereas leaving `form` out, as in the next
  // check, keeps "m1".
  EXPECT_EQ(read(R"({"form":"m1"})").copyWith({.form = [] { return std::optional<std::string>(); }}).form(),
            std::nullopt);
  EXPECT_EQ(read(R"({"form":"m1"})").copyWith({.pactSlots = 2}).form(), "m1");
}

TEST(CharacterUses, RidersAndStates) {
  CharacterUses uses;
  // Fills the map to `kMaxRiders`, so the eleventh key is refused.
  for (int i = 0; i < 10; ++i) uses = uses.withRider("r" + std::to_string(i));
  EXPECT_EQ(uses.withRider("r10"), uses);
  EXPECT_FALSE(uses.withRider("r10").riders().contains("r10"));
  const CharacterUses off = uses.withRiderOn("r3", false);
  EXPECT_EQ(*off.riders().find("r3"), false);
  EXPECT_EQ(off.riders().entries()[3].first, "r3");
  // The full map does not stop this, since "r3" is already stored and needs no new place.
  EXPECT_EQ(*off.withRider("r3").riders().find("r3"), true);
  EXPECT_EQ(uses.withRiderOn("other", true), uses);
  EXPECT_EQ(uses.withoutRider("r0").riders().size(), 9u);
  EXPECT_EQ(uses.withoutRider("absent"), uses);

  const CharacterUses states = read(R"({"states":["b","a"]})");
  EXPECT_EQ(states.withoutState("a").toJson()["states"], Json::parse(R"(["b"])"));
  EXPECT_EQ(states.withoutState("c"), states);
}

TEST(CharacterUses, EqualityAndHashIgnoreOrder) {
  const CharacterUses a = read(R"({"resources":{"x":1,"y":2},"riders":{"p":true,"q":false},"states":["s","t"],
                                   "companions":{"c1":{"hp":3},"c2":{"hp":4,"tempHp":1}}})");
  const CharacterUses b = read(R"({"companions":{"c2":{"hp":4,"tempHp":1},"c1":{"hp":3}},"states":["t","s"],
                                   "riders":{"q":false,"p":true},"resources":{"y":2,"x":1}})");
  EXPECT_EQ(a, b);
  // Equal values must hash alike, so the hash cannot depend on the stored order of the resources,
  // riders or companions.
  EXPECT_EQ(std::hash<CharacterUses>{}(a), std::hash<CharacterUses>{}(b));
  EXPECT_NE(a, a.withResource("x", 2));
  EXPECT_NE(a, read(R"({"resources":{"x":1,"y":2}})"));
}

}  // namespace
}  // namespace rules
