/*
 * Checks the fog conversions in both directions: regions of each shape, the shapes that are
 * refused, snapshot entries, commands and events. Most inputs are JSON texts read through the
 * record readers, so these tests cover the readers together with the adapter.
 */
#include "vtt_protocol/adapters/fog_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::FogOperation;
using tabletop::FogRegion;

// Goes through the envelope's own reader, so `edit` is given what a parsed message would give it.
Envelope event(const Json& json) { return Envelope::fromJson(json); }

// The result is compared as dumped text, so the inputs must list their fields in output order and
// write whole numbers as 1.0 rather than 1.
TEST(FogWire, ConvertsRegionsOfEveryShapeBothWays) {
  for (const char* text : {
           R"({"id":"f1","operation":"REVEAL","shape":{"kind":"CIRCLE","x":1.0,"y":2.0,"radius":5.0}})",
           R"({"id":"f2","operation":"HIDE","shape":{"kind":"RECT","left":0.0,"top":1.0,"right":2.0,"bottom":3.0}})",
           R"({"id":"f3","operation":"HIDE","shape":{"kind":"STROKE","radius":4.0,"points":[1.0,2.0,3.0,4.0]}})",
       }) {
    const FogRegion region = FogWire::toRegion(FogRegionDto::fromJson(Json::parse(text)));
    EXPECT_EQ(FogWire::toDto(region).toJson().dump(), text);
  }
  // Two lenient readings at once: the unknown operation "SHADE" becomes reveal, and of five
  // numbers the pairs (1, 2) and (3, 4) are kept while the odd 5 is dropped.
  const FogRegion stroke = FogWire::toRegion(FogRegionDto::fromJson(
      Json::parse(R"({"id":"f","operation":"SHADE","shape":{"kind":"STROKE","radius":2,"points":[1,2,3,4,5]}})")));
  EXPECT_EQ(stroke.operation(), FogOperation::reveal);
  EXPECT_EQ(stroke.shape().as<tabletop::FogStroke>()->points(), (std::vector<tabletop::WorldPoint>{{1, 2}, {3, 4}}));
}

// The cases are a radius of 0, a right edge of 1 before a left edge of 2, a width of 0, and a
// stroke whose single number makes no pair and so leaves no points.
TEST(FogWire, PassesOnWhatTheShapesRefuse) {
  for (const char* text : {
           R"({"id":"f","operation":"HIDE","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":0}})",
           R"({"id":"f","operation":"HIDE","shape":{"kind":"RECT","left":2,"top":0,"right":1,"bottom":3}})",
           R"({"id":"f","operation":"HIDE","shape":{"kind":"RECT","left":1,"top":0,"right":1,"bottom":3}})",
           R"({"id":"f","operation":"HIDE","shape":{"kind":"STROKE","radius":2,"points":[1]}})",
       }) {
    EXPECT_THROW(FogWire::toRegion(FogRegionDto::fromJson(Json::parse(text))), base::ArgumentError) << text;
  }
}

TEST(FogWire, ReadsASnapshotEntry) {
  const auto fog = FogWire::toModel(Json::parse(
      R"({"enabled":true,"regions":[{"id":"f1","operation":"HIDE","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":5}}]})"));
  EXPECT_TRUE(fog.enabled());
  ASSERT_EQ(fog.regions().size(), 1u);
  EXPECT_EQ(fog.regions()[0].operation(), FogOperation::hide);
  // An empty object is a valid entry and means fog off without regions, while an array or an
  // "enabled" that is not a boolean is a type error.
  const auto bare = FogWire::toModel(Json::object());
  EXPECT_FALSE(bare.enabled());
  EXPECT_TRUE(bare.regions().empty());
  EXPECT_THROW(FogWire::toModel(Json::array()), base::TypeError);
  EXPECT_THROW(FogWire::toModel(Json::parse(R"({"enabled":"yes"})")), base::TypeError);
  // Both regions have the id "f1" but differ in operation, so finding hide after the read shows
  // that the first one was kept.
  const char* first = R"({"id":"f1","operation":"HIDE","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":5}})";
  const char* again = R"({"id":"f1","operation":"REVEAL","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":9}})";
  const auto repeated = FogWire::toModel(Json::parse(std::string(R"({"regions":[)") + first + "," + again + "]}"));
  ASSERT_EQ(repeated.regions().size(), 1u);
  EXPECT_EQ(repeated.regions()[0].operation(), FogOperation::hide);
}

// The payloads are compared as text, which also pins the empty object of FOG_CLEAR: it has to be
// {} and not null.
TEST(FogWire, BuildsEveryCommand) {
  const FogRegion region("fog-1", FogOperation::hide, tabletop::FogCircle({1, 2}, 3));
  const WireCommand add = FogWire::command(tabletop::FogAdd({region}));
  EXPECT_EQ(add.type, "FOG_ADD");
  EXPECT_EQ(
      add.payload.dump(),
      R"({"regions":[{"id":"fog-1","operation":"HIDE","shape":{"kind":"CIRCLE","x":1.0,"y":2.0,"radius":3.0}}]})");
  const WireCommand remove = FogWire::command(tabletop::FogRemove({"fog-1", "fog-3"}));
  EXPECT_EQ(remove.type, "FOG_REMOVE");
  EXPECT_EQ(remove.payload.dump(), R"({"ids":["fog-1","fog-3"]})");
  const WireCommand clear = FogWire::command(tabletop::FogClear());
  EXPECT_EQ(clear.type, "FOG_CLEAR");
  EXPECT_EQ(clear.payload.dump(), "{}");
  const WireCommand enable = FogWire::command(tabletop::FogEnable(true));
  EXPECT_EQ(enable.type, "FOG_ENABLE");
  EXPECT_EQ(enable.payload.dump(), R"({"enabled":true})");
}

TEST(FogWire, TurnsFogEventsIntoEdits) {
  // The shared starting point: fog on, with the one region "fog-1". It is const and `applyTo`
  // returns its result, so no check below affects the next.
  const tabletop::FogModel on(true, {FogRegion("fog-1", FogOperation::reveal, tabletop::FogCircle({0, 0}, 1))});
  // The payload of a FOG_ADD command is reused for the FOG_ADDED event, so this also checks that
  // both have the same layout. The new id "fog-2" takes the count from one to two.
  const auto added = FogWire::edit(event(
      Json{{"kind", "event"},
           {"type", "FOG_ADDED"},
           {"payload",
            FogWire::command(tabletop::FogAdd({FogRegion("fog-2", FogOperation::hide, tabletop::FogCircle({0, 0}, 1))}))
                .payload}}));
  ASSERT_TRUE(added);
  EXPECT_EQ(added->applyTo(on).regions().size(), 2u);

  const auto removed =
      FogWire::edit(event(Json::parse(R"({"kind":"event","type":"FOG_REMOVED","payload":{"ids":["fog-1"]}})")));
  EXPECT_TRUE(removed->applyTo(on).regions().empty());
  // The stray "x" shows that a clear does not look at its payload.
  const auto cleared = FogWire::edit(event(Json::parse(R"({"kind":"event","type":"FOG_CLEARED","payload":{"x":1}})")));
  EXPECT_TRUE(cleared->applyTo(on).regions().empty());
  const auto enabledOff = FogWire::edit(event(Json::parse(R"({"kind":"event","type":"FOG_ENABLED"})")));
  EXPECT_FALSE(enabledOff->applyTo(on).enabled());
  // Applied to `none()`, as `on` already has fog enabled and would prove nothing.
  const auto enabledOn =
      FogWire::edit(event(Json::parse(R"({"kind":"event","type":"FOG_ENABLED","payload":{"enabled":true}})")));
  EXPECT_TRUE(enabledOn->applyTo(tabletop::FogModel::none()).enabled());
  // A missing payload gives an edit that adds nothing, not a null pointer, whereas the type of
  // another feature, in the last check, does give null.
  const auto addedNothing = FogWire::edit(event(Json::parse(R"({"kind":"event","type":"FOG_ADDED"})")));
  EXPECT_TRUE(addedNothing->applyTo(on).isSameAs(on));
  EXPECT_FALSE(FogWire::edit(event(Json::parse(R"({"kind":"event","type":"DRAWING_CLEARED"})"))));
}

}  // namespace
}  // namespace protocol
