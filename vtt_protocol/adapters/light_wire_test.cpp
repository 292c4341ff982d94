/*
 * Checks the light adapter from its parts upwards: first the colour and animation texts, then
 * whole records in both directions, then commands and events. Bad text is expected to fall back to
 * none, and a bad number to throw.
 */
#include "vtt_protocol/adapters/light_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::LightAnimation;
using tabletop::PlacedLight;

TEST(LightWire, ReadsColoursLenientlyAndWritesThemInUpperCase) {
  EXPECT_EQ(LightWire::colorFrom("#ff9329"), 0xFFFF9329u);
  EXPECT_EQ(LightWire::colorFrom("#FF9329"), 0xFFFF9329u);
  EXPECT_EQ(LightWire::colorFrom("#000000"), 0xFF000000u);
  // The cases are a missing "#", five and eight digits, letters past f, a sign, a space, an empty
  // text and a lone "#". "#+f9329" and "# f9329" have the right length, so only the digit check
  // can refuse them.
  for (const char* bad : {"ff9329", "#ff932", "#ff932900", "#ff93zz", "#+f9329", "# f9329", "", "#"}) {
    EXPECT_FALSE(LightWire::colorFrom(bad)) << bad;
  }
  EXPECT_FALSE(LightWire::colorFrom(std::nullopt));
  // The alpha of 0x80 disappears, and in the next check the leading zeros of a small value are
  // kept to fill six digits.
  EXPECT_EQ(LightWire::colorTo(0x80ff9329u), "#FF9329");
  EXPECT_EQ(LightWire::colorTo(0xFF00000Au), "#00000A");
  EXPECT_FALSE(LightWire::colorTo(std::nullopt));
  EXPECT_EQ(*LightWire::colorTo(LightWire::colorFrom("#a0b1c2")), "#A0B1C2");
}

TEST(LightWire, ReadsAnimationsByTheirWireNames) {
  EXPECT_EQ(LightWire::animationFrom("TORCH"), LightAnimation::torch);
  EXPECT_EQ(LightWire::animationFrom("PULSE"), LightAnimation::pulse);
  // The lower-case "torch" is also in the names table, but not as the wire name, so it must not
  // match.
  for (const char* other : {"torch", "FLICKER", ""}) EXPECT_EQ(LightWire::animationFrom(other), LightAnimation::none);
  EXPECT_EQ(LightWire::animationFrom(std::nullopt), LightAnimation::none);
  EXPECT_EQ(LightWire::animationTo(LightAnimation::pulse), "PULSE");
}

TEST(LightWire, ConvertsEveryFieldBothWays) {
  // The six numbers all differ, so two swapped fields would show in the dumped text.
  const PlacedLight torch(
      "l1", {350, 210}, 20, 10,
      {.angle = 90, .rotation = 45, .enabled = false, .color = 0xFFFF9329, .animation = LightAnimation::torch});
  const LightDto record = LightWire::toDto(torch);
  EXPECT_EQ(
      record.toJson().dump(),
      R"({"id":"l1","x":350.0,"y":210.0,"bright":20.0,"dim":10.0,"angle":90.0,"rotation":45.0,"enabled":false,"color":"#FF9329","animation":"TORCH","darkness":false})");
  EXPECT_EQ(LightWire::toModel(LightDto::fromJson(record.toJson())), torch);

  const PlacedLight plain("l2", {0, 0}, 5, 0, {.darkness = true});
  EXPECT_EQ(LightWire::toDto(plain).toJson()["color"], Json());
  // Neither text is known, yet the light is still read; the radius of -1 below throws instead.
  const LightDto odd("l3", 0, 0, 5, 5, 360, 0, true, "red", "FLICKER");
  EXPECT_FALSE(LightWire::toModel(odd).color());
  EXPECT_EQ(LightWire::toModel(odd).animation(), LightAnimation::none);
  EXPECT_THROW(LightWire::toModel(LightDto("l4", 0, 0, -1, 0, 360, 0, true)), base::ArgumentError);
}

TEST(LightWire, BuildsCommandsAndReadsEvents) {
  const PlacedLight light("l1", {0, 0}, 20, 20);
  const WireCommand add = LightWire::command(tabletop::LightAdd({light}));
  EXPECT_EQ(add.type, "LIGHT_ADD");
  EXPECT_EQ(add.payload["lights"][0]["id"], "l1");
  EXPECT_EQ(LightWire::command(tabletop::LightUpdate({light})).type, "LIGHT_UPDATE");
  // `command` passes on the edit's ids as they are, so it is `LightRemove` that drops the repeated
  // "l1".
  const WireCommand remove = LightWire::command(tabletop::LightRemove({"l1", "l2", "l1"}));
  EXPECT_EQ(remove.type, "LIGHT_REMOVE");
  EXPECT_EQ(remove.payload.dump(), R"({"ids":["l1","l2"]})");

  // Reuses the command's payload, which checks that LIGHT_ADD and LIGHTS_ADDED share one layout.
  const Envelope added =
      Envelope::fromJson(Json{{"kind", "event"}, {"type", "LIGHTS_ADDED"}, {"payload", add.payload}});
  const auto edit = LightWire::edit(added);
  ASSERT_TRUE(edit);
  const tabletop::LightList lights = edit->applyTo(tabletop::LightList());
  ASSERT_EQ(lights->size(), 1u);
  EXPECT_EQ((*lights)[0], light);
  // No payload still gives a remove edit and not null.
  const auto removed = LightWire::edit(Envelope::fromJson(Json{{"kind", "event"}, {"type", "LIGHTS_REMOVED"}}));
  ASSERT_TRUE(dynamic_cast<const tabletop::LightRemove*>(removed.get()));
  EXPECT_FALSE(LightWire::edit(Envelope::fromJson(Json{{"kind", "event"}, {"type", "WALLS_ADDED"}})));
}

}  // namespace
}  // namespace protocol
