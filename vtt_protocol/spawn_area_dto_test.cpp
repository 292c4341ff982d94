/*
 * Checks the round trip of a spawn area with and without its name, and the refusal of incomplete
 * or mistyped records.
 */
#include "vtt_protocol/spawn_area_dto.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

TEST(SpawnAreaDto, WritesTheNameOnlyWhenSet) {
  const char* named = R"({"id":"a1","minX":0.0,"minY":1.0,"maxX":2.0,"maxY":3.0,"name":"Entry"})";
  EXPECT_EQ(SpawnAreaDto::fromJson(Json::parse(named)).toJson().dump(), named);
  const auto bare = SpawnAreaDto::fromJson(Json::parse(R"({"id":"a1","minX":0,"minY":1,"maxX":2,"maxY":3})"));
  EXPECT_FALSE(bare.name());
  // Whole numbers such as 0 come back as 0.0, because the corners are held as doubles.
  EXPECT_EQ(bare.toJson().dump(), R"({"id":"a1","minX":0.0,"minY":1.0,"maxX":2.0,"maxY":3.0})");
  // maxY is missing.
  EXPECT_THROW(SpawnAreaDto::fromJson(Json::parse(R"({"id":"a1","minX":0,"minY":1,"maxX":2})")), base::TypeError);
  EXPECT_THROW(SpawnAreaDto::fromJson(Json::parse(R"({"id":"a1","minX":0,"minY":1,"maxX":2,"maxY":3,"name":1})")),
               base::TypeError);
}

}  // namespace
}  // namespace protocol
