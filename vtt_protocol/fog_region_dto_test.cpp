/*
 * Checks the fog region records from the outside, through FogRegionDto: the round trip of each
 * shape, the kind of error each bad record gives, and the reading of a "regions" list. Shapes are
 * reached only through a region, so the region's own checks run first in every case.
 */
#include "vtt_protocol/fog_region_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(FogRegionDto, ReadsAndWritesEachShape) {
  // The output is compared as text, so the inputs spell numbers as 0.0 and list the keys in the
  // order the writers use. "SHADE" shows that an unknown operation is kept, and the stroke's three
  // numbers show that an odd count of points passes unchanged.
  for (const char* text : {
           R"({"id":"f1","operation":"REVEAL","shape":{"kind":"CIRCLE","x":0.0,"y":1.0,"radius":5.0}})",
           R"({"id":"f2","operation":"HIDE","shape":{"kind":"RECT","left":0.0,"top":1.0,"right":2.0,"bottom":3.0}})",
           R"({"id":"f3","operation":"SHADE","shape":{"kind":"STROKE","radius":4.0,"points":[1.0,2.0,3.0]}})",
       }) {
    EXPECT_EQ(FogRegionDto::fromJson(Json::parse(text)).toJson().dump(), text);
  }
  // Whole JSON numbers are accepted where doubles are stored: 4 and [1,2,3,4] read without a
  // decimal point.
  const auto stroke = FogRegionDto::fromJson(
      Json::parse(R"({"id":"f3","operation":"HIDE","shape":{"kind":"STROKE","radius":4,"points":[1,2,3,4]}})"));
  ASSERT_TRUE(stroke.shape().as<FogStrokeDto>());
  EXPECT_EQ(stroke.shape().as<FogStrokeDto>()->points(), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_FALSE(stroke.shape().as<FogCircleDto>());
}

TEST(FogRegionDto, FailsWithItsOwnMessagesAndTypeErrors) {
  struct Case {
    const char* text;
    const char* message;  // null: a TypeError
  };
  // The case with "id" 1, no "operation" and kind "circle" has three faults but expects "Not a
  // region: ", which pins that "operation" is checked before the other two. The rows with null
  // cover missing or mistyped keys once the operation and the kind have been accepted.
  const Case cases[] = {
      {R"({"id":"f1","operation":"REVEAL","shape":{"kind":"circle","x":0,"y":0,"radius":5}})", "Not a fog shape: "},
      {R"({"id":"f1","operation":"REVEAL","shape":{"x":0,"y":0,"radius":5}})", "Not a fog shape: "},
      {R"({"id":"f1","operation":"REVEAL","shape":{"kind":3}})", "Not a fog shape: "},
      {R"({"id":"f1","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":5}})", "Not a region: "},
      {R"({"id":1,"shape":{"kind":"circle"}})", "Not a region: "},
      {R"({"operation":"REVEAL","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":5}})", nullptr},
      {R"({"id":"f1","operation":"REVEAL","shape":[]})", nullptr},
      {R"({"id":"f1","operation":"REVEAL","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":"5"}})", nullptr},
      {R"({"id":"f1","operation":"REVEAL","shape":{"kind":"STROKE","radius":1,"points":[1,"2"]}})", nullptr},
      {R"({"id":"f1","operation":"REVEAL","shape":{"kind":"STROKE","radius":1}})", nullptr},
  };
  for (const auto& c : cases) {
    try {
      FogRegionDto::fromJson(Json::parse(c.text));
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << c.text;
    } catch (const base::FormatError& error) {
      // Must be fatal, because the next line passes the message to rfind, which needs a non-null
      // text. There, rfind from position 0 can match only at the start, so a result of 0 means the
      // error begins with the message.
      ASSERT_TRUE(c.message) << c.text << ": " << error.what();
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    } catch (const base::TypeError& error) {
      EXPECT_FALSE(c.message) << c.text << ": " << error.what();
    }
  }
}

TEST(FogRegionDto, ListsAreReadFromRegions) {
  EXPECT_TRUE(FogRegionDto::listIn(nullptr).empty());
  const Json payload =
      Json::parse(R"({"regions":[{"id":"f1","operation":"HIDE","shape":{"kind":"CIRCLE","x":0,"y":0,"radius":5}}]})");
  // Fatal on a wrong size, since the next line indexes the first element.
  ASSERT_EQ(FogRegionDto::listIn(&payload).size(), 1u);
  EXPECT_EQ(FogRegionDto::listIn(&payload)[0].operation(), "HIDE");
}

}  // namespace
}  // namespace protocol
