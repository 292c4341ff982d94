#include "vtt_protocol/adapters/map_view_wire.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;
using tabletop::SeenMapView;
using tabletop::SeenTileRevisions;

MapViewDto mapViewRecord(const std::string& json) { return MapViewDto::fromJson(Json::parse(json)); }

TEST(MapViewWire, KeepsOnlyTileKeysOfTwoWholeNumbers) {
  const SeenMapView view = MapViewWire::toModel(mapViewRecord(
      R"({"assetId":"m","rev":4,"tiles":{"3_4":2,"0_0":1,"1_2_3":5,"-1_2":5,"a_1":5,"1_":5,"_1":5,"+1_2":5," 1_2":5,"1_99999999999":5,"１_2":5}})"));
  EXPECT_EQ(view.map(), "m");
  EXPECT_EQ(view.rev(), 4);
  EXPECT_EQ(view.tiles(), (SeenTileRevisions{{{3, 4}, 2}, {{0, 0}, 1}}));
}

TEST(MapViewWire, GrowsTheTilesOfTheSameMapOnly) {
  const SeenMapView before("m", false, 3, {{{0, 0}, 1}, {{1, 0}, 2}});
  const SeenMapView grown = MapViewWire::apply(before, mapViewRecord(R"({"assetId":"m","rev":5,"tiles":{"1_0":5,"2_0":5}})"));
  EXPECT_EQ(grown, SeenMapView("m", false, 5, {{{0, 0}, 1}, {{1, 0}, 5}, {{2, 0}, 5}}));

  const SeenMapView replaced =
      MapViewWire::apply(before, mapViewRecord(R"({"assetId":"m","rev":6,"tiles":{"2_0":6},"replace":true})"));
  EXPECT_EQ(replaced, SeenMapView("m", false, 6, {{{2, 0}, 6}}));
  const SeenMapView otherMap = MapViewWire::apply(before, mapViewRecord(R"({"assetId":"n","rev":1,"all":true})"));
  EXPECT_EQ(otherMap, SeenMapView("n", true, 1));
  EXPECT_EQ(MapViewWire::apply(std::nullopt, mapViewRecord(R"({"assetId":"m","rev":1,"tiles":{"0_0":1}})")),
            SeenMapView("m", false, 1, {{{0, 0}, 1}}));

  const SeenMapView same = MapViewWire::apply(before, mapViewRecord(R"({"assetId":"m","rev":3,"tiles":{"0_0":1}})"));
  EXPECT_TRUE(same.isSameAs(before));
}

TEST(MapViewWire, ReadsTheSnapshotEntry) {
  EXPECT_TRUE(MapViewWire::fromSnapshot(nullptr).empty());
  const Json entry = Json::parse(R"({"s1":{"assetId":"m","rev":2,"all":true}})");
  const auto views = MapViewWire::fromSnapshot(&entry);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views.at("s1"), SeenMapView("m", true, 2));
  const Json bad = Json::parse(R"({"s1":{"rev":2}})");
  EXPECT_THROW(MapViewWire::fromSnapshot(&bad), base::TypeError);
}

}  // namespace
}  // namespace protocol
