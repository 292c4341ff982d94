/*
 * Checks the explored-area reader with zlib-compressed, base64-encoded chunks built here: which
 * chunks survive decoding, which duplicate wins, and how snapshot entries are read or refused.
 */
#include "vtt_protocol/adapters/explored_wire.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "base/base64.h"
#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

// Compresses `size` bytes of `fill` and encodes them. compressBound gives the worst-case buffer
// size, compress2 writes the real length back into `length`, and the resize cuts the unused tail,
// which would otherwise be encoded too.
std::string chunkBits(std::size_t size, std::uint8_t fill) {
  const std::vector<std::uint8_t> bytes(size, fill);
  uLongf length = compressBound(static_cast<uLong>(size));
  std::vector<std::uint8_t> out(length);
  compress2(out.data(), &length, bytes.data(), static_cast<uLong>(size), 6);
  out.resize(length);
  return base::base64Encode(out);
}

Json chunk(int cx, int cy, const std::string& bits) { return Json{{"cx", cx}, {"cy", cy}, {"bits", bits}}; }

TEST(ExploredWire, SkipsChunksThatDoNotDecodeAndKeepsTheLastOfAKey) {
  // Of the six entries, 511 bytes is one short, "%%%%" is not base64 and eight 7s are no zlib
  // stream. Keys (0, 0) and (2, 0) remain, the first with the fill 4 of its second entry.
  const ExploredDto record = ExploredDto::fromJson(
      Json{{"texelSize", 10},
           {"chunks",
            {chunk(0, 0, chunkBits(512, 1)), chunk(1, 0, chunkBits(511, 2)), chunk(2, 0, chunkBits(512, 3)),
             chunk(3, 0, "%%%%"), chunk(4, 0, base::base64Encode(std::vector<std::uint8_t>(8, 7))),
             chunk(0, 0, chunkBits(512, 4))}}});
  const auto chunks = ExploredWire::chunks(record);
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks.at({0, 0}).bytes()[0], 4);
  EXPECT_EQ(chunks.at({2, 0}).bytes()[511], 3);
}

TEST(ExploredWire, ReadsTheSnapshotEntry) {
  EXPECT_TRUE(ExploredWire::fromSnapshot(nullptr).empty());
  const Json entry{{"s1", {{"texelSize", 5}, {"chunks", {chunk(-1, 2, chunkBits(512, 255))}}}},
                   {"s2", {{"texelSize", 1}}}};
  const auto maps = ExploredWire::fromSnapshot(&entry);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps.at("s1").texelSize(), 5);
  // 512 bytes are 4096 bits, or 64 by 64 texels, so with every byte 255 the far corner must be
  // set.
  EXPECT_TRUE(maps.at("s1").chunks().at({-1, 2}).explored(63, 63));
  EXPECT_TRUE(maps.at("s2").isEmpty());

  const Json zeroTexel{{"s1", {{"texelSize", 0}}}};
  EXPECT_THROW(ExploredWire::fromSnapshot(&zeroTexel), base::FormatError);
  const Json notObject{{"s1", 5}};
  EXPECT_THROW(ExploredWire::fromSnapshot(&notObject), base::TypeError);
}

}  // namespace
}  // namespace protocol
