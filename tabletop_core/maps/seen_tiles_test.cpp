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

TEST(SeenMapKeys, ParsesWhatTheyWriteAndRefusesAnyOtherKeyPartByPart) {
  EXPECT_EQ(SeenMapKeys::parse(SeenMapKeys::tile("map-1", "s1", {2, 3, 4}, 7, "png")),
            (SeenMapKeyParts{"s1", TileId{2, 3, 4}, 7, "png"}));
  EXPECT_EQ(SeenMapKeys::parse(SeenMapKeys::tile("map-1", "s1", {0, 0, 0}, 9223372036854775807, "jpg")),
            (SeenMapKeyParts{"s1", TileId{0, 0, 0}, 9223372036854775807, "jpg"}));
  EXPECT_EQ(SeenMapKeys::parse(SeenMapKeys::manifest("map-1", "s1")), (SeenMapKeyParts{"s1", std::nullopt, 0, ""}));

  const std::string kilobytes(4096, 'a');
  const std::vector<std::string> paths = {
      "seen/../0/1_2@3.png",
      "seen/s1/../1_2@3.png",
      "seen/s1/0/../1_2@3.png",
      "seen/%2e%2e/0/1_2@3.png",
      "seen/s1/%2e%2e/1_2@3.png",
      std::string("seen/s1/0/1_2@3.png\0", 20),
      std::string("seen/s\0" "1/manifest.json", 22),
      "seen/s1\\..\\x/manifest.json",
      "seen/s1/0/1_2@3\\.png",
      "seen/C:/0/1_2@3.png",
      "seen/s1/C:1/1_2@3.png",
      "seen/CON/manifest.json",
      "seen/.s1/manifest.json",
      "seen//manifest.json",
      "seen/" + kilobytes + "/manifest.json",
      "seen/s1/0/1_2@" + std::string(30, '9') + ".png",
      "seen/s1/0/1_2@" + std::string(30, '0') + "3.png",
      "seen/s1/0/1_" + std::string(11, '1') + "@3.png",
      "seen/s1/-1/1_2@3.png",
      "seen/s1/0/1_2@-3.png",
      "seen/s1/0/1_2@+3.png",
      "seen/s1/0/1_2@ 3.png",
      "seen/s1/0/1_2_3@3.png",
      "seen/s1/0/1@3.png",
      "seen/s1/0/1_2@3.webp",
      "seen/s1/0/1_2@3..png",
      "seen/s1/0/1_2@3.png/x",
      "seen/s1/0/1/1_2@3.png",
      "seen/s1/manifest.json.partial-7",
      "seen/s1",
      "tiles/0/1_2.png",
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(SeenMapKeys::parse(AssetKey("map-1", path)), std::nullopt) << path.substr(0, 80);
  }
  for (const std::string& source : {std::string(".."), std::string("C:"), std::string("a\\b"), std::string(),
                                    std::string("%2e%2e"), kilobytes}) {
    EXPECT_EQ(SeenMapKeys::parse(AssetKey(source, "seen/s1/manifest.json")), std::nullopt) << source.substr(0, 80);
  }
}

}  // namespace
}  // namespace tabletop
