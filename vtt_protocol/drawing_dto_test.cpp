/*
 * Checks the drawing record in both directions: the exact text written with and without the
 * optional keys, the kind of error for each sort of bad input, and the reading of lists by key.
 */
#include "vtt_protocol/drawing_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(DrawingDto, WritesOptionalKeysOnlyWhenSet) {
  const DrawingDto bare = DrawingDto::fromJson(
      Json::parse(R"({"id":"d1","kind":"RECT","points":[0,0,10,10],"style":{"color":"#00aa33","width":2}})"));
  EXPECT_FALSE(bare.fill());
  EXPECT_FALSE(bare.visibility() || bare.text() || bare.authorId() || bare.areaWidth());
  // Whole numbers read from JSON are kept as doubles, so 2 comes back as 2.0 and 10 as 10.0.
  EXPECT_EQ(bare.toJson().dump(),
            R"({"id":"d1","kind":"RECT","points":[0.0,0.0,10.0,10.0],"style":{"color":"#00aa33","width":2.0}})");

  const char* full =
      R"({"id":"d2","kind":"LINE_AREA","points":[0.0,0.0,10.0,0.0],"style":{"color":"#FFAA00","width":1.5,"fill":true,"areaWidth":70.0},"visibility":"GMS","text":"x","authorId":"u1"})";
  const DrawingDto drawing = DrawingDto::fromJson(Json::parse(full));
  EXPECT_TRUE(drawing.fill());
  EXPECT_EQ(drawing.areaWidth(), 70.0);
  EXPECT_EQ(drawing.toJson().dump(), full);

  Json unfilled = Json::parse(full);
  unfilled["style"]["fill"] = false;
  EXPECT_FALSE(DrawingDto::fromJson(unfilled).toJson()["style"].contains("fill"));
}

TEST(DrawingDto, ChecksTheKindFirstThenTheTypes) {
  // The second text also has an array for its style. Getting the FormatError about the kind, not a
  // TypeError about the style, shows that the kind is checked first.
  for (const char* text : {R"({"id":"d1","points":[],"style":{"color":"#000000","width":1}})",
                           R"({"id":"d1","kind":4,"points":[],"style":[]})"}) {
    try {
      DrawingDto::fromJson(Json::parse(text));
      ADD_FAILURE() << text;
    } catch (const base::FormatError& error) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the preview of the record after it is left open.
      EXPECT_EQ(std::string(error.what()).rfind("Not a drawing: ", 0), 0u);
    }
  }
  // In turn: a style that is not an object, a text among the points, no width, a fill that is not
  // a bool, and no id.
  for (const char* text : {
           R"({"id":"d1","kind":"LINE","points":[0,0,1,1],"style":[]})",
           R"({"id":"d1","kind":"LINE","points":[0,0,1,"1"],"style":{"color":"#000000","width":1}})",
           R"({"id":"d1","kind":"LINE","points":[0,0,1,1],"style":{"color":"#000000"}})",
           R"({"id":"d1","kind":"LINE","points":[0,0,1,1],"style":{"color":"#000000","width":1,"fill":"yes"}})",
           R"({"kind":"LINE","points":[0,0,1,1],"style":{"color":"#000000","width":1}})",
       }) {
    EXPECT_THROW(DrawingDto::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

TEST(DrawingDto, ListsAreReadUnderTheGivenKey) {
  const Json payload = Json::parse(
      R"({"drawings":[{"id":"a","kind":"LINE","points":[0,0,1,1],"style":{"color":"#000000","width":1}}],"before":[]})");
  EXPECT_EQ(DrawingDto::listIn(&payload, "drawings").size(), 1u);
  EXPECT_TRUE(DrawingDto::listIn(&payload, "before").empty());
  // A key the payload lacks gives an empty list, the same as a list without elements or no payload
  // at all.
  EXPECT_TRUE(DrawingDto::listIn(&payload, "other").empty());
  EXPECT_TRUE(DrawingDto::listIn(nullptr, "drawings").empty());
}

}  // namespace
}  // namespace protocol
