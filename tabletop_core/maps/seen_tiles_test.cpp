#include "tabletop_core/maps/seen_tiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

// 10000 x 8000 in 2048-pixel tiles: levels of 5 x 4, 3 x 2, 2 x 1, 1 x 1 and 1 x 1 tiles.
const MapImage& seenLargeMap() {
  static const MapImage image = MapImage::plan("jpg", 10000, 8000);
  return image;
}

TEST(SeenTiles, AllGivesEveryTileTheViewsRevision) {
  const SeenTiles seen = SeenTiles::of(seenLargeMap(), SeenMapView("map-1", true, 4, {{{0, 0}, 9}}));
  for (const TileId& tile : seenLargeMap().allTiles()) EXPECT_EQ(seen.revOf(tile), 4) << tile;
}

TEST(SeenTiles, LevelZeroTilesHaveTheirOwnRevisionOrNone) {
  const SeenTiles seen = SeenTiles::of(seenLargeMap(), SeenMapView("map-1", false, 9, {{{1, 2}, 7}, {{3, 0}, 9}}));
  EXPECT_EQ(seen.revOf({0, 1, 2}), 7);
  EXPECT_EQ(seen.revOf({0, 3, 0}), 9);
  EXPECT_EQ(seen.revOf({0, 0, 0}), std::nullopt);
  EXPECT_EQ(seen.revOf({0, 2, 1}), std::nullopt);
}

TEST(SeenTiles, CoarseTilesTakeTheHighestRevisionUnderThem) {
  // Few seen tiles under the preview (walked through the seen map) and many (walked through the range)
  // must agree.
  const SeenTiles few = SeenTiles::of(seenLargeMap(), SeenMapView("map-1", false, 9, {{{1, 2}, 7}, {{3, 0}, 9}}));
  EXPECT_EQ(few.level0Under({4, 0, 0}), (Level0Tiles{0, 4, 0, 3}));
  EXPECT_EQ(few.revOf({4, 0, 0}), 9);
  EXPECT_EQ(few.revOf({3, 0, 0}), 9);
  // Level 1 column 1 (pixels 2048..4096) lies over level-0 columns 2 and 3, rows 0 and 1.
  EXPECT_EQ(few.level0Under({1, 1, 0}), (Level0Tiles{2, 3, 0, 1}));
  EXPECT_EQ(few.revOf({1, 1, 0}), 9);
  EXPECT_EQ(few.revOf({1, 0, 1}), 7);  // columns 0..1, rows 2..3
  EXPECT_EQ(few.revOf({1, 2, 1}), std::nullopt);

  SeenTileRevisions many;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) many[{x, y}] = 10 * y + x;
  }
  const SeenTiles full = SeenTiles::of(seenLargeMap(), SeenMapView("map-1", false, 40, many));
  EXPECT_EQ(full.revOf({4, 0, 0}), 34);
  EXPECT_EQ(full.revOf({1, 1, 0}), 13);
  EXPECT_EQ(full.revOf({2, 0, 0}), 33);  // level 2 column 0: pixels 0..2048 of 2500, level-0 columns 0..3

  // A tile outside the pyramid has no revision and no tiles under it.
  EXPECT_EQ(few.revOf({1, 3, 0}), std::nullopt);
  EXPECT_EQ(few.revOf({7, 0, 0}), std::nullopt);
  EXPECT_THAT(
      [&few] {
        few.level0Under({1, 3, 0});
      },
      throwsArgumentError("tile", "is not a tile of MapImage(10000x8000, tile 2048, jpg, 5 levels)",
                          "TileId(1, 3, 0)"));
}

TEST(SeenTiles, LevelZeroRangesRoundOutward) {
  // 4097 wide: level 1 (2049 wide) column 1 is its last pixel, which covers level-0 pixels 4095..4097,
  // so columns 1 and 2 (a plain halving would give only column 2).
  const SeenTiles seen = SeenTiles::of(MapImage::plan("png", 4097, 100), SeenMapView("m", false, 1));
  EXPECT_EQ(seen.level0Under({1, 1, 0}), (Level0Tiles{1, 2, 0, 0}));
  EXPECT_EQ(seen.level0Under({1, 0, 0}), (Level0Tiles{0, 1, 0, 0}));
  EXPECT_EQ(seen.level0Under({3, 0, 0}), (Level0Tiles{0, 2, 0, 0}));
  EXPECT_EQ(seen.level0Under({0, 2, 0}), (Level0Tiles{2, 2, 0, 0}));
}

TEST(SeenMapKeys, NamesSeenCopiesInTheMapsFolder) {
  const AssetKey key = SeenMapKeys::tile("map-asset", "scene-1", {2, 1, 0}, 5, "jpg");
  EXPECT_EQ(key, AssetKey("map-asset", "seen/scene-1/2/1_0@5.jpg"));
  EXPECT_EQ(key.toString(), "map-asset/seen/scene-1/2/1_0@5.jpg");
  EXPECT_TRUE(SeenMapKeys::owns(key));
  const AssetKey manifest = SeenMapKeys::manifest("map-asset", "scene-1");
  EXPECT_EQ(manifest, AssetKey("map-asset", "seen/scene-1/manifest.json"));
  EXPECT_TRUE(SeenMapKeys::owns(manifest));

  const MapImage image = MapImage::plan("jpg", 10000, 8000);
  EXPECT_FALSE(SeenMapKeys::owns(AssetKey("map-asset", image.pathOf({2, 1, 0}))));
  EXPECT_FALSE(SeenMapKeys::owns(AssetKey("seen", "tiles/0/0_0.jpg")));
  EXPECT_FALSE(SeenMapKeys::owns(AssetKey("map-asset", "seenx/0")));
  EXPECT_NE(SeenMapKeys::tile("map-asset", "scene-1", {2, 1, 0}, 6, "jpg"), key);  // a new revision, a new file
}

}  // namespace
}  // namespace tabletop
