#include "tabletop_core/maps/map_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

std::vector<std::pair<int, int>> levelSizes(const MapImage& image) {
  std::vector<std::pair<int, int>> sizes;
  for (const TileLevel& level : image.levels()) sizes.emplace_back(level.width(), level.height());
  return sizes;
}

std::vector<TileId> collect(const TileSequence& tiles) { return {tiles.begin(), tiles.end()}; }

std::string manifestError(const base::Json& json) {
  try {
    MapImage::fromJson(json);
  } catch (const base::FormatError& e) {
    return e.what();
  }
  return "no error";
}

TEST(TileLevel, RefusesNegativeIndexAndNonPositiveSizes) {
  EXPECT_THAT(
      [] { TileLevel(-1, 10, 10, 10); },
      throwsArgumentError("TileLevel needs a non-negative index and positive sizes: TileLevel(-1, 10x10, tile 10)"));
  EXPECT_THROW(TileLevel(0, 0, 10, 10), base::ArgumentError);
  EXPECT_THROW(TileLevel(0, 10, -3, 10), base::ArgumentError);
  EXPECT_THROW(TileLevel(0, 10, 10, 0), base::ArgumentError);
  const TileLevel level(2, 4097, 100, 2048);
  EXPECT_EQ(level.columns(), 3);
  EXPECT_EQ(level.rows(), 1);
  EXPECT_EQ(level.toString(), "TileLevel(2, 4097x100, tile 2048)");
}

TEST(TileId, SortsCoarseLevelsFirstThenRowsThenColumns) {
  std::vector<TileId> tiles{{0, 1, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 0}};
  std::sort(tiles.begin(), tiles.end());
  EXPECT_EQ(tiles, (std::vector<TileId>{{2, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ((TileId{2, 1, 0}.toString()), "TileId(2, 1, 0)");
}

TEST(MapImage, PlansTileSizeAndLevels) {
  struct Case {
    int width;
    int height;
    int tileSize;
    std::vector<std::pair<int, int>> levels;
  };
  const std::vector<Case> cases{
      {800, 600, 800, {{800, 600}}},
      {1, 1, 1, {{1, 1}}},
      {1024, 1024, 1024, {{1024, 1024}}},
      {1025, 10, 1025, {{1025, 10}, {513, 5}}},
      {3000, 2000, 3000, {{3000, 2000}, {1500, 1000}, {750, 500}}},
      {4096, 100, 4096, {{4096, 100}, {2048, 50}, {1024, 25}}},
      {4097, 100, 2048, {{4097, 100}, {2049, 50}, {1025, 25}, {513, 13}}},
      {10000, 8000, 2048, {{10000, 8000}, {5000, 4000}, {2500, 2000}, {1250, 1000}, {625, 500}}},
  };
  for (const Case& c : cases) {
    const MapImage image = MapImage::plan("jpg", c.width, c.height);
    EXPECT_EQ(image.tileSize(), c.tileSize) << c.width << "x" << c.height;
    EXPECT_EQ(levelSizes(image), c.levels) << c.width << "x" << c.height;
    EXPECT_EQ(image.preview().tileCount(), 1);
  }
  const MapImage big = MapImage::plan("png", 10000, 8000);
  EXPECT_EQ(big.toString(), "MapImage(10000x8000, tile 2048, png, 5 levels)");
  EXPECT_EQ(big.previewTile(), (TileId{4, 0, 0}));
  std::vector<int> columns;
  for (const TileLevel& level : big.levels()) columns.push_back(level.columns() * 10 + level.rows());
  EXPECT_EQ(columns, (std::vector<int>{54, 32, 21, 11, 11}));
}

TEST(MapImage, PlanRefusesAnEmptyPictureWidthFirst) {
  EXPECT_THAT([] { MapImage::plan("jpg", 0, 10); }, throwsArgumentError("Image size must be positive: 0x10"));
  EXPECT_THAT([] { MapImage::plan("jpg", 10, -1); }, throwsArgumentError("Image size must be positive: 10x-1"));
  EXPECT_THAT([] { MapImage::plan("jpg", MapImage::maxSide + 1, 10); },
              throwsArgumentError("A MapImage is too large: MapImage(65537x10, tile 2048, jpg, 8 levels)"));
}

TEST(MapImage, ConstructorChecksThePyramidInOrder) {
  using Levels = std::vector<TileLevel>;
  EXPECT_THAT([] { MapImage(10, 10, 10, "jpg", {}); }, throwsArgumentError("A MapImage needs levels"));
  EXPECT_THAT([] { MapImage(10, 10, 10, "jpg", Levels{TileLevel(1, 10, 10, 10)}); },
              throwsArgumentError("Level 0 does not fit the pyramid: TileLevel(1, 10x10, tile 10)"));
  EXPECT_THAT(
      [] {
        MapImage(10, 10, 10, "jpg", Levels{TileLevel(0, 10, 10, 10), TileLevel(1, 5, 5, 8)});
      },
      throwsArgumentError("Level 1 does not fit the pyramid: TileLevel(1, 5x5, tile 8)"));
  // The fit of every level is checked before level 0's size.
  EXPECT_THAT(
      [] {
        MapImage(10, 10, 10, "jpg", Levels{TileLevel(0, 9, 10, 10), TileLevel(2, 5, 5, 10)});
      },
      throwsArgumentError("Level 1 does not fit the pyramid: TileLevel(2, 5x5, tile 10)"));
  EXPECT_THAT([] { MapImage(10, 10, 10, "jpg", Levels{TileLevel(0, 9, 10, 10)}); },
              throwsArgumentError("Level 0 must be the full image: TileLevel(0, 9x10, tile 10)"));
  EXPECT_THAT(
      [] {
        MapImage(9, 9, 9, "jpg", Levels{TileLevel(0, 9, 9, 9), TileLevel(1, 4, 5, 9)});
      },
      throwsArgumentError("Level 1 is not half of level 0: TileLevel(1, 4x5, tile 9)"));
  EXPECT_THAT([] { MapImage(20, 10, 10, "jpg", Levels{TileLevel(0, 20, 10, 10)}); },
              throwsArgumentError("The preview must be one tile: TileLevel(0, 20x10, tile 10)"));
  // Halving stops at one pixel, so further one-pixel levels are halves too.
  EXPECT_EQ(MapImage(2, 1, 2, "png", Levels{TileLevel(0, 2, 1, 2), TileLevel(1, 1, 1, 2), TileLevel(2, 1, 1, 2)})
                .levels()
                .size(),
            3u);
}

TEST(MapImage, EqualityAndHashFollowTheFields) {
  const MapImage a = MapImage::plan("jpg", 3000, 2000);
  EXPECT_EQ(a, MapImage::plan("jpg", 3000, 2000));
  EXPECT_EQ(std::hash<MapImage>{}(a), std::hash<MapImage>{}(MapImage::plan("jpg", 3000, 2000)));
  EXPECT_NE(a, MapImage::plan("png", 3000, 2000));
  EXPECT_NE(a, MapImage::plan("jpg", 3000, 2001));
}

TEST(MapImage, WritesTheManifestExactlyAndReadsItBack) {
  EXPECT_EQ(
      MapImage::plan("jpg", 800, 600).toJson().dump(),
      R"({"version":1,"width":800,"height":600,"tileSize":800,"format":"jpg","levels":[{"width":800,"height":600}]})");
  for (const MapImage& image : {MapImage::plan("png", 10000, 8000), MapImage::plan("jpg", 4097, 100)}) {
    EXPECT_EQ(MapImage::fromJson(base::Json::parse(image.toJson().dump())), image);
  }
}

TEST(MapImage, ReadingRefusesBadManifests) {
  const base::Json good = MapImage::plan("jpg", 3000, 2000).toJson();
  const auto with = [&good](const char* key, base::Json value) {
    base::Json json = good;
    json[key] = std::move(value);
    return json;
  };
  const auto withLevel = [&good](std::size_t index, base::Json value) {
    base::Json json = good;
    json["levels"][index] = std::move(value);
    return json;
  };
  base::Json noVersion = good;
  noVersion.erase("version");
  base::Json noFormat = good;
  noFormat.erase("format");

  EXPECT_EQ(manifestError(with("version", 2)), "Unknown MapImage version: 2");
  EXPECT_EQ(manifestError(with("version", "1")), "Unknown MapImage version: \"1\"");
  EXPECT_EQ(manifestError(noVersion), "Unknown MapImage version: null");
  EXPECT_EQ(manifestError(base::Json::array()), "Unknown MapImage version: null");

  const std::string prefix = "Not a MapImage manifest: ";
  EXPECT_EQ(manifestError(withLevel(1, {{"width", 1500}, {"height", 999}})),
            prefix + "Level 1 is not half of level 0: TileLevel(1, 1500x999, tile 3000)");
  EXPECT_EQ(manifestError(with("width", -3000)),
            prefix + "Level 0 must be the full image: TileLevel(0, 3000x2000, tile 3000)");
  EXPECT_EQ(manifestError(withLevel(0, {{"width", -3000}, {"height", 2000}})),
            prefix + "TileLevel needs a non-negative index and positive sizes: TileLevel(0, -3000x2000, tile 3000)");
  EXPECT_EQ(manifestError(with("tileSize", 0)),
            prefix + "TileLevel needs a non-negative index and positive sizes: TileLevel(0, 3000x2000, tile 0)");
  for (const base::Json& bad :
       {with("width", 3000.5), with("width", "3000"), with("tileSize", nullptr), with("levels", base::Json::object()),
        withLevel(2, 7), withLevel(2, {{"width", 750}}), with("width", std::uint64_t{1} << 40),
        with("width", std::uint64_t(-1)), with("height", 1e300), noFormat, with("format", 7), with("format", "../x"),
        with("format", ""), with("format", "jpg/")}) {
    EXPECT_THAT(manifestError(bad), testing::StartsWith(prefix)) << bad.dump();
  }
  EXPECT_EQ(manifestError(with("format", "a b")),
            prefix + "format: must be a file extension of ASCII letters and digits: \"a b\"");
  EXPECT_EQ(manifestError(with("width", std::int64_t{1} << 40)), prefix + "width: is out of range: 1099511627776");
}

TEST(MapImage, ReadingRefusesPyramidsTooLargeToWalk) {
  // A 2^31-pixel picture of one-pixel tiles would hold 2^62 tiles: refused before anything iterates it.
  base::Json levels = base::Json::array();
  for (std::int64_t side = 2147483647;; side = (side + 1) / 2) {
    levels.push_back({{"width", side}, {"height", side}});
    if (side == 1) break;
  }
  const base::Json huge{{"version", 1},  {"width", 2147483647}, {"height", 2147483647},
                        {"tileSize", 1}, {"format", "png"},     {"levels", levels}};
  EXPECT_EQ(
      manifestError(huge),
      "Not a MapImage manifest: A MapImage is too large: MapImage(2147483647x2147483647, tile 1, png, 32 levels)");

  // Within the side limit, small tiles can still hold too many.
  EXPECT_NO_THROW(MapImage::plan("png", MapImage::maxSide, MapImage::maxSide));
  std::vector<TileLevel> fine;
  for (int side = 4096, index = 0;; side = (side + 1) / 2, ++index) {
    fine.emplace_back(index, side, side, 2);
    if (side <= 2) break;
  }
  EXPECT_THAT([&fine] { MapImage(4096, 4096, 2, "png", fine); },
              testing::ThrowsMessage<base::ArgumentError>(testing::StartsWith("A MapImage is too large: ")));
}

TEST(MapImage, ChoosesTheCoarsestLevelFineEnough) {
  const MapImage image = MapImage::plan("jpg", 10000, 8000);
  const WorldRect bounds = WorldRect::fromLTWH(0, 0, 10000, 8000);
  EXPECT_EQ(image.levelFor(bounds, 2.0), 0);
  EXPECT_EQ(image.levelFor(bounds, 1.0), 0);
  EXPECT_EQ(image.levelFor(bounds, 0.5), 1);           // exactly level 1's resolution
  EXPECT_EQ(image.levelFor(bounds, 0.5000000001), 1);  // short only in the last bits
  EXPECT_EQ(image.levelFor(bounds, 0.51), 0);
  EXPECT_EQ(image.levelFor(bounds, 0.3), 1);
  EXPECT_EQ(image.levelFor(bounds, 0.25), 2);
  EXPECT_EQ(image.levelFor(bounds, 1e-6), 4);
  // The smaller of the two axes' resolutions counts: drawn 5000 wide, level 0 gives 2 per unit across but 1 down.
  EXPECT_EQ(image.levelFor(WorldRect::fromLTWH(0, 0, 5000, 8000), 1.5), 0);
  EXPECT_EQ(image.levelFor(WorldRect::fromLTWH(0, 0, 5000, 8000), 1.0), 0);
  EXPECT_EQ(image.levelFor(WorldRect::fromLTWH(0, 0, 5000, 4000), 1.0), 1);
}

TEST(MapImage, FindsTheTilesAnAreaOverlaps) {
  const MapImage image = MapImage::plan("jpg", 10000, 8000);
  const WorldRect bounds = WorldRect::fromLTWH(100, 200, 5000, 4000);  // drawn at half size, offset
  // The whole map: every tile of the level, rows first.
  const std::vector<TileId> whole = collect(image.tilesIn(WorldRect::fromLTRB(-1e9, -1e9, 1e9, 1e9), bounds, 1));
  EXPECT_EQ(whole, (std::vector<TileId>{{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 0, 1}, {1, 1, 1}, {1, 2, 1}}));
  EXPECT_EQ(image.tilesIn(bounds, bounds, 0).size(), 20);
  // Level 0 tiles are 1024 world units wide here: x 1124..2148 spans columns 1 and 2; y 200..1224 row 0 only.
  EXPECT_EQ(collect(image.tilesIn(WorldRect::fromLTRB(1124, 200, 2148.5, 1224), bounds, 0)),
            (std::vector<TileId>{{0, 1, 0}, {0, 2, 0}}));
  EXPECT_EQ(collect(image.tilesIn(WorldRect::fromLTRB(1124, 200, 2148, 1224), bounds, 0)),
            (std::vector<TileId>{{0, 1, 0}}));
  // Touching an edge from outside, lying outside, or empty: nothing.
  for (const WorldRect& area : {WorldRect::fromLTRB(5100, 200, 6000, 900), WorldRect::fromLTRB(0, 0, 100, 4200),
                                WorldRect::fromLTRB(0, 4200, 9000, 9000), WorldRect::fromLTRB(-50, -50, -10, -10),
                                WorldRect::fromLTRB(300, 300, 300, 900)}) {
    EXPECT_TRUE(image.tilesIn(area, bounds, 0).empty()) << area;
    EXPECT_TRUE(collect(image.tilesIn(area, bounds, 0)).empty()) << area;
  }
  EXPECT_THAT([&] { image.tilesIn(bounds, bounds, 5); },
              throwsArgumentError("level", "is not a level of MapImage(10000x8000, tile 2048, jpg, 5 levels)", "5"));
  EXPECT_THAT([&] { image.tilesIn(bounds, bounds, -1); },
              throwsArgumentError("level", "is not a level of MapImage(10000x8000, tile 2048, jpg, 5 levels)", "-1"));
}

TEST(MapImage, TileBoundsEndExactlyOnTheMapEdges) {
  const MapImage image = MapImage::plan("jpg", 10000, 8000);
  const WorldRect bounds = WorldRect::fromLTRB(0.1, 0.2, 1000.3, 800.7);
  EXPECT_EQ(image.tileBounds({0, 4, 3}, bounds).right(), bounds.right());
  EXPECT_EQ(image.tileBounds({0, 4, 3}, bounds).bottom(), bounds.bottom());
  EXPECT_EQ(image.tileBounds({4, 0, 0}, bounds), bounds);
  const WorldRect first = image.tileBounds({0, 0, 0}, bounds);
  EXPECT_EQ(first.left(), bounds.left());
  EXPECT_DOUBLE_EQ(first.right(), 0.1 + 2048 * (1000.2 / 10000));
  // Neighbours share their edge.
  EXPECT_EQ(image.tileBounds({1, 1, 0}, bounds).left(), image.tileBounds({1, 0, 0}, bounds).right());
  // The right-most column is narrower: level 0's last 1808 pixels.
  const WorldRect plain = WorldRect::fromLTWH(0, 0, 10000, 8000);
  EXPECT_EQ(image.tileBounds({0, 4, 0}, plain), WorldRect::fromLTRB(8192, 0, 10000, 2048));
  EXPECT_THAT(
      [&] {
        image.tileBounds({0, 5, 0}, plain);
      },
      throwsArgumentError("tile", "is not a tile of MapImage(10000x8000, tile 2048, jpg, 5 levels)",
                          "TileId(0, 5, 0)"));
  EXPECT_THROW(image.tileBounds({5, 0, 0}, plain), base::ArgumentError);
}

TEST(MapImage, NamesTilePathsAndListsEveryTile) {
  const MapImage image = MapImage::plan("png", 10000, 8000);
  EXPECT_EQ(image.pathOf({2, 1, 0}), "tiles/2/1_0.png");
  const TileSequence all = image.allTiles();
  const std::vector<TileId> tiles = collect(all);
  EXPECT_EQ(all.size(), 30);
  ASSERT_EQ(tiles.size(), 30u);
  EXPECT_EQ(tiles[0], (TileId{0, 0, 0}));
  EXPECT_EQ(tiles[4], (TileId{0, 4, 0}));
  EXPECT_EQ(tiles[5], (TileId{0, 0, 1}));
  EXPECT_EQ(tiles[20], (TileId{1, 0, 0}));
  EXPECT_EQ(tiles.back(), (TileId{4, 0, 0}));
  // An iterator outlives the sequence it came from.
  auto it = image.allTiles().begin();
  EXPECT_EQ(*++it, (TileId{0, 1, 0}));
}

}  // namespace
}  // namespace tabletop
