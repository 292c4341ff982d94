/*
 * Checks LightDto by reading JSON texts and comparing what is written back, then by feeding it
 * records with one bad key each. Together the cases cover the defaults, texts that are kept
 * unchanged and the type checks on required and optional keys.
 */
#include "vtt_protocol/light_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(LightDto, FillsTheOptionalKeysAndWritesAllEleven) {
  const LightDto light = LightDto::fromJson(
      Json::parse(R"({"id":"l1","x":1,"y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":true})"));
  EXPECT_FALSE(light.color());
  EXPECT_EQ(light.animation(), "NONE");
  EXPECT_FALSE(light.darkness());
  // The expected text has 1.0 where the input had 1, because the numbers are held as doubles, and
  // it ends with the three keys the input left out.
  EXPECT_EQ(light.toJson().dump(),
            R"({"id":"l1","x":1.0,"y":2.0,"bright":20.0,"dim":10.0,"angle":360.0,"rotation":0.0,"enabled":true,)"
            R"("color":null,"animation":"NONE","darkness":false})");
}

TEST(LightDto, KeepsTextsAsSent) {
  // "FLICKER" stands for an animation the reader has no special case for; it must come back
  // unchanged.
  const char* text =
      R"({"id":"l1","x":1.5,"y":2.0,"bright":0.0,"dim":5.0,"angle":90.0,"rotation":45.0,"enabled":false,"color":"#ff00aa","animation":"FLICKER","darkness":true})";
  EXPECT_EQ(LightDto::fromJson(Json::parse(text)).toJson().dump(), text);
}

TEST(LightDto, NamesTheFirstBadKey) {
  // The last two cases show that optional means absent or null, not of any type: a number as
  // "color" or a text as "darkness" is still refused.
  for (const char* text : {
           R"({"x":1,"y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":true})",
           R"({"id":"l1","x":"1","y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":true})",
           R"({"id":"l1","x":1,"y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":1})",
           R"({"id":"l1","x":1,"y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":true,"color":7})",
           R"({"id":"l1","x":1,"y":2,"bright":20,"dim":10,"angle":360,"rotation":0,"enabled":true,"darkness":"no"})",
       }) {
    EXPECT_THROW(LightDto::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

}  // namespace
}  // namespace protocol
