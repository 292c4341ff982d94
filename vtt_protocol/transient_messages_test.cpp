/*
 * Checks how drags, rulers and pings are read from JSON text and written back. Most expectations
 * compare the dumped text, which pins key order, number format and left-out keys together. The
 * failure cases separate what may be absent or null from what must be present and of the right
 * type.
 */
#include "vtt_protocol/transient_messages.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::WorldPoint;

TEST(TokenDragging, ReadsADragWithItsRuler) {
  const auto drag = TokenDragging::fromJson(Json::parse(R"({"userId":"u1",
      "tokens":[{"id":"t1","x":105,"y":35.5,"width":1,"height":1,"rotation":90}],
      "ruler":{"tokenId":"t1","turns":[{"x":70,"y":0}],"end":{"x":105,"y":35.5},"snapped":true}})"));
  // An empty optional never equals a value, so this also proves that the id was read.
  EXPECT_EQ(drag.userId(), "u1");
  ASSERT_EQ(drag.tokens().size(), 1u);
  EXPECT_EQ(drag.tokens()[0].x(), 105.0);
  ASSERT_TRUE(drag.ruler());
  EXPECT_EQ(drag.ruler()->turns(), std::vector<WorldPoint>{WorldPoint(70, 0)});
  EXPECT_EQ(drag.ruler()->end(), WorldPoint(105, 35.5));
  // 105 goes in and 105.0 comes out: whole numbers are written with a fraction.
  EXPECT_EQ(drag.toJson().dump(),
            R"({"tokens":[{"id":"t1","x":105.0,"y":35.5,"width":1.0,"height":1.0,"rotation":90.0}],)"
            R"("ruler":{"tokenId":"t1","turns":[{"x":70.0,"y":0.0}],"end":{"x":105.0,"y":35.5},"snapped":true}})")
      << "the sender's id is the service's to fill in";

  // A null ruler reads as none and is then left out, not written back as null.
  const auto ended = TokenDragging::fromJson(Json::parse(R"({"tokens":[],"ruler":null})"));
  EXPECT_TRUE(ended.tokens().empty());
  EXPECT_FALSE(ended.ruler());
  EXPECT_FALSE(ended.userId());
  EXPECT_EQ(ended.toJson().dump(), R"({"tokens":[]})");
  // The turns differ from the ruler here: null reads as an empty list, and the empty list is
  // written as [].
  const auto bare = DragRuler::fromJson(Json::parse(R"({"tokenId":"t1","turns":null})"));
  EXPECT_TRUE(bare.turns().empty());
  EXPECT_EQ(bare.toJson().dump(), R"({"tokenId":"t1","turns":[]})");
}

TEST(TokenDragging, FailsOnMissingOrMistypedKeys) {
  // Each text breaks one rule: no token list, a null pose, a pose without rotation, a ruler that
  // is an array, a ruler without its token id, a turn without y, and a numeric sender id. A fault
  // deep inside fails the whole message.
  for (const char* text : {
           R"({"userId":"u1"})",
           R"({"tokens":[null]})",
           R"({"tokens":[{"id":"t1","x":1,"y":1,"width":1,"height":1}]})",
           R"({"tokens":[],"ruler":[]})",
           R"({"tokens":[],"ruler":{"turns":[]}})",
           R"({"tokens":[],"ruler":{"tokenId":"t1","turns":[{"x":1}]}})",
           R"({"tokens":[],"userId":3})",
       }) {
    EXPECT_THROW(TokenDragging::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

TEST(RulerMessage, ShowsOnlyWithAStartAndAnEnd) {
  // Half a ruler is still a valid message; it reads without an error and only shown() turns false.
  const auto startOnly = RulerMessage::fromJson(Json::parse(R"({"waypoints":[{"x":0,"y":0}]})"));
  EXPECT_FALSE(startOnly.shown());
  const auto endOnly = RulerMessage::fromJson(Json::parse(R"({"waypoints":[],"end":{"x":1,"y":1}})"));
  EXPECT_FALSE(endOnly.shown());
  const auto shown = RulerMessage::fromJson(
      Json::parse(R"({"userId":"u2","waypoints":[{"x":0,"y":0}],"end":{"x":1,"y":1},"snapped":false})"));
  EXPECT_TRUE(shown.shown());
  EXPECT_EQ(shown.userId(), "u2");
  // The false flag that was read explicitly is gone from the output, as is the sender.
  EXPECT_EQ(shown.toJson().dump(), R"({"waypoints":[{"x":0.0,"y":0.0}],"end":{"x":1.0,"y":1.0}})");
  EXPECT_EQ(RulerMessage({WorldPoint(0, 0)}, WorldPoint(1, 1), true).toJson().dump(),
            R"({"waypoints":[{"x":0.0,"y":0.0}],"end":{"x":1.0,"y":1.0},"snapped":true})");
  EXPECT_EQ(RulerMessage().toJson().dump(), R"({"waypoints":[]})") << "the message that removes a ruler";
  EXPECT_TRUE(RulerMessage::fromJson(Json::object()).waypoints().empty());

  // Leniency covers absent keys, not wrong ones: a null waypoint, a number as the end and a text
  // as the flag all throw.
  EXPECT_THROW(RulerMessage::fromJson(Json::parse(R"({"waypoints":[null]})")), base::TypeError);
  EXPECT_THROW(RulerMessage::fromJson(Json::parse(R"({"waypoints":[],"end":5})")), base::TypeError);
  EXPECT_THROW(RulerMessage::fromJson(Json::parse(R"({"waypoints":[],"snapped":"yes"})")), base::TypeError);
}

TEST(PingMessage, WritesNoSenderAndPullOnlyForAPull) {
  EXPECT_EQ(PingMessage(WorldPoint(1, 2)).toJson().dump(), R"({"x":1.0,"y":2.0})");
  EXPECT_EQ(PingMessage(WorldPoint(1, 2.5), true).toJson().dump(), R"({"x":1.0,"y":2.5,"pull":true})");
  // A null flag counts as false, so the ping written back has no "pull".
  const auto received = PingMessage::fromJson(Json::parse(R"({"userId":"u1","x":3,"y":4,"pull":null})"));
  EXPECT_EQ(received.userId(), "u1");
  EXPECT_EQ(received.point(), WorldPoint(3, 4));
  EXPECT_FALSE(received.pull());
  EXPECT_EQ(received.toJson().dump(), R"({"x":3.0,"y":4.0})");
  EXPECT_THROW(PingMessage::fromJson(Json::parse(R"({"x":3})")), base::TypeError);
  // A number in quotes is not converted.
  EXPECT_THROW(PingMessage::fromJson(Json::parse(R"({"x":"3","y":4})")), base::TypeError);
  // Building the ping with NaN is accepted; the check comes when it is written.
  EXPECT_THROW(PingMessage(WorldPoint(std::numeric_limits<double>::quiet_NaN(), 0)).toJson(), base::ArgumentError);
}

}  // namespace
}  // namespace protocol
