/*
 * Checks the bit layout of explored chunks and how maps of them are built, merged, bounded and
 * compared. Chunks built from a single set byte feed both the texel reads and the maps, so an
 * expected value can be worked out by hand. Two notions of sameness run through the map tests:
 * `isSameAs` asks for shared storage, while `==` asks for equal texel sizes and the same chunk
 * objects under the same keys.
 */
#include "tabletop_core/vision/explored_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "testing/error_matchers.h"

namespace tabletop {
namespace {

using testing_support::throwsArgumentError;

// The braces zero the array, so only the bits of `value` are explored. Each call makes new
// storage, so two calls with equal arguments give chunks that are not the same.
ExploredChunk chunkWith(std::size_t byte, std::uint8_t value) {
  ExploredChunk::Bytes bytes{};
  bytes[byte] = value;
  return ExploredChunk(bytes);
}

TEST(ExploredChunk, ReadsTexelsRowByRowLeastSignificantBitFirst) {
  const auto explored = [](const ExploredChunk& chunk) {
    std::vector<std::pair<int, int>> texels;
    for (int r = 0; r < ExploredChunk::side; ++r) {
      for (int c = 0; c < ExploredChunk::side; ++c) {
        if (chunk.explored(r, c)) texels.emplace_back(r, c);
      }
    }
    return texels;
  };
  using ::testing::ElementsAre;
  using ::testing::Pair;
  // Byte 9 is row 9 / 8 = 1 and starts at column (9 % 8) × 8 = 8; bit 0 is that first column.
  EXPECT_THAT(explored(chunkWith(9, 0x01)), ElementsAre(Pair(1, 8)));
  EXPECT_THAT(explored(chunkWith(0, 0x80)), ElementsAre(Pair(0, 7)));
  EXPECT_THAT(explored(chunkWith(511, 0x81)), ElementsAre(Pair(63, 56), Pair(63, 63)));
  // Column 64 must not wrap into row 1, nor row -1 index before the array.
  EXPECT_FALSE(chunkWith(0, 0xFF).explored(0, 64));
  EXPECT_FALSE(chunkWith(0, 0xFF).explored(-1, 0));
}

TEST(ExploredChunk, TakesExactlyFiveHundredTwelveBytes) {
  const std::vector<std::uint8_t> bytes(512, 0x0F);
  const ExploredChunk chunk = ExploredChunk::fromBytes(bytes);
  // 0x0F sets the low four bits, so columns 0 to 3 of each group of eight are explored and column
  // 4 is not.
  EXPECT_TRUE(chunk.explored(5, 3));
  EXPECT_FALSE(chunk.explored(5, 4));
  EXPECT_THAT([] { ExploredChunk::fromBytes(std::vector<std::uint8_t>(511)); },
              throwsArgumentError("bytes", "must be 512 bytes long", "511"));
}

TEST(ExploredMap, StartsEmptyWithTexelSizeOne) {
  const ExploredMap none = ExploredMap::none();
  EXPECT_TRUE(none.isEmpty());
  EXPECT_EQ(none.texelSize(), 1);
  EXPECT_TRUE(none.isSameAs(ExploredMap::none()));
  EXPECT_EQ(none.toString(), "ExploredMap(1.0, 0 chunks)");
  EXPECT_EQ(none, ExploredMap(1, {}));
  // NaN needs its own case because it compares false with everything, so a plain `size <= 0` test
  // would let it through.
  for (const double size : {0.0, -1.0, double(NAN), double(INFINITY)}) {
    EXPECT_THAT([size] { ExploredMap(size, {}); }, throwsArgumentError("texelSize", "must be finite and > 0"));
    // A bad size must throw even with no new chunks to merge.
    EXPECT_THAT([size] { ExploredMap::none().merge({}, size); },
                throwsArgumentError("texelSize", "must be finite and > 0"));
  }
}

TEST(ExploredMap, BoundsChunksOnTheTexelGrid) {
  const ExploredMap map(10, {});
  // A chunk spans 64 × 10 = 640 units, so column -1 ends at 0, where column 0 begins.
  EXPECT_EQ(map.chunkBounds(-1, 0), WorldRect::fromLTRB(-640, 0, 0, 640));
  EXPECT_EQ(map.chunkBounds(2, -3), WorldRect::fromLTRB(1280, -1920, 1920, -1280));
  EXPECT_EQ(ExploredMap(0.5, {}).chunkBounds(1, 1), WorldRect::fromLTRB(32, 32, 64, 64));
}

TEST(ExploredMap, MergesWholeChunks) {
  const ExploredChunk first = chunkWith(0, 0xFF);
  const ExploredChunk second = chunkWith(1, 0x01);
  const ExploredMap map = ExploredMap::none().merge({{{0, 0}, first}, {{-1, 2}, second}}, 10);
  EXPECT_EQ(map.texelSize(), 10);
  EXPECT_EQ(map.chunks().size(), 2u);
  EXPECT_EQ(map.toString(), "ExploredMap(10.0, 2 chunks)");

  // Same storage, not just an equal map, lets a caller detect a no-op cheaply.
  EXPECT_TRUE(map.merge({}, 10).isSameAs(map));

  const ExploredChunk fewer = chunkWith(0, 0x01);
  const ExploredMap replaced = map.merge({{{0, 0}, fewer}}, 10);
  EXPECT_TRUE(replaced.chunks().at({0, 0}).isSameAs(fewer));
  // Texel (0, 1) was set in `first` and is clear in `fewer`; combining the bits would have left it
  // explored.
  EXPECT_FALSE(replaced.chunks().at({0, 0}).explored(0, 1));
  EXPECT_TRUE(replaced.chunks().at({-1, 2}).isSameAs(second));

  // A changed size alone empties the map, since the old chunks lie on another grid.
  const ExploredMap resized = map.merge({}, 20);
  EXPECT_EQ(resized.texelSize(), 20);
  EXPECT_TRUE(resized.isEmpty());
  const ExploredMap recut = map.merge({{{5, 5}, fewer}}, 5);
  EXPECT_EQ(recut.chunks().size(), 1u);
  EXPECT_TRUE(recut.chunks().contains({5, 5}));
}

TEST(ExploredMap, ComparesChunksByIdentity) {
  const ExploredChunk chunk = chunkWith(0, 0xFF);
  const ExploredMap a(10, {{{0, 0}, chunk}});
  const ExploredMap b(10, {{{0, 0}, chunk}});
  EXPECT_EQ(a, b);
  // Equal maps must hash alike; the hash takes only the texel size and chunk count, so unequal
  // maps may collide.
  EXPECT_EQ(std::hash<ExploredMap>{}(a), std::hash<ExploredMap>{}(b));
  EXPECT_FALSE(a.isSameAs(b));
  EXPECT_NE(a, ExploredMap(10, {{{0, 0}, chunkWith(0, 0xFF)}}));  // equal bits, another array
  EXPECT_NE(a, ExploredMap(10, {{{0, 1}, chunk}}));
  EXPECT_NE(a, ExploredMap(5, {{{0, 0}, chunk}}));
  EXPECT_NE(a, ExploredMap(10, {}));
}

}  // namespace
}  // namespace tabletop
