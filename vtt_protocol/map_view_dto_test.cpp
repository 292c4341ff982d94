/*
 * Checks how MapViewDto turns JSON numbers into 64-bit revisions: cutting fractions, capping huge
 * values and refusing other types. It also pins the defaults of a bare record and the keys that
 * are written back.
 */
#include "vtt_protocol/map_view_dto.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(MapViewDto, CutsNumbersTowardZeroAndNeverWritesReplace) {
  const MapViewDto bare = MapViewDto::fromJson(Json::parse(R"({"assetId":"m","rev":3.9})"));
  EXPECT_EQ(bare.rev(), 3);
  EXPECT_FALSE(bare.all() || bare.replace());
  EXPECT_EQ(bare.toJson().dump(), R"({"assetId":"m","all":false,"rev":3,"tiles":{}})");

  const MapViewDto grown = MapViewDto::fromJson(
      Json::parse(R"({"assetId":"m","all":true,"rev":-2.5,"tiles":{"3_4":7.9,"x":1,"0_0":-1.2},"replace":true})"));
  // Cutting toward zero differs from rounding down for negatives: -2.5 gives -2, not -3, and below
  // -1.2 gives -1.
  EXPECT_EQ(grown.rev(), -2);
  EXPECT_TRUE(grown.replace());
  EXPECT_EQ(grown.tiles(), (MapViewDto::Tiles{{"3_4", 7}, {"x", 1}, {"0_0", -1}}));
  EXPECT_EQ(grown.toJson().dump(), R"({"assetId":"m","all":true,"rev":-2,"tiles":{"3_4":7,"x":1,"0_0":-1}})");
}

TEST(MapViewDto, SaturatesHugeNumbers) {
  // The values take different paths: 1e300 and -1e300 are floating-point and meet the range
  // checks, while 18446744073709551615 is parsed as an unsigned integer and is capped before any
  // conversion to double.
  const auto view = MapViewDto::fromJson(
      Json::parse(R"({"assetId":"m","rev":1e300,"tiles":{"1_1":-1e300,"2_2":18446744073709551615}})"));
  EXPECT_EQ(view.rev(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(view.tiles()[0].second, std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(view.tiles()[1].second, std::numeric_limits<std::int64_t>::max());
}

TEST(MapViewDto, RefusesWrongTypes) {
  // The first two texts each lack a required key; the others hold a wrong type, such as 0 for
  // "replace", which is not taken as false.
  for (const char* text : {R"({"rev":1})", R"({"assetId":"m"})", R"({"assetId":"m","rev":"1"})",
                           R"({"assetId":"m","rev":1,"tiles":[]})", R"({"assetId":"m","rev":1,"tiles":{"1_1":"2"}})",
                           R"({"assetId":"m","rev":1,"all":"yes"})", R"({"assetId":"m","rev":1,"replace":0})"}) {
    EXPECT_THROW(MapViewDto::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

}  // namespace
}  // namespace protocol
