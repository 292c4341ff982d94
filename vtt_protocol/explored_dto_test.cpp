/*
 * Checks reading, writing and decoding of explored chunks against bitmaps compressed here with
 * zlib itself. Records are built as JSON text around those bitmaps, and refusals are compared by
 * exception type or exact message.
 */
#include "vtt_protocol/explored_dto.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "base/errors.h"

namespace protocol {
namespace {

using base::Json;

// Makes a "bits" text as it travels. The buffer starts at zlib's worst-case size; compress2 then
// sets size to the length really used, and the rest is cut off before encoding.
std::string chunkBits(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 6);
  out.resize(size);
  return base::base64Encode(out);
}

// Returns the error text, or "decoded" when the bits were accepted, which equals no expected
// message.
std::string failure(const std::string& bits) {
  try {
    ExploredChunkDto::decodeBits(bits);
  } catch (const base::FormatError& error) {
    return error.what();
  }
  return "decoded";
}

TEST(ExploredDto, ReadsChunksAndDecodesTheirBits) {
  std::vector<std::uint8_t> bitmap(512, 0);
  // Marking the first and last byte makes a shifted or cut bitmap show up in the comparison.
  bitmap[0] = 0x81;
  bitmap[511] = 0xFF;
  const std::string bits = chunkBits(bitmap);
  const Json json = Json::parse(R"({"texelSize":10,"chunks":[{"cx":-1,"cy":2,"bits":")" + bits + R"("}]})");
  const ExploredDto explored = ExploredDto::fromJson(json);
  EXPECT_EQ(explored.texelSize(), 10);
  ASSERT_EQ(explored.chunks().size(), 1u);
  EXPECT_EQ(explored.chunks()[0].cx(), -1);
  const auto bytes = explored.chunks()[0].bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), bitmap);
  // The texel size came in as 10 and goes out as 10.0, since it is held as a double; cx and cy
  // stay integers.
  EXPECT_EQ(explored.toJson().dump(), R"({"texelSize":10.0,"chunks":[{"cx":-1,"cy":2,"bits":")" + bits + R"("}]})");

  EXPECT_TRUE(ExploredDto::fromJson(Json::parse(R"({"texelSize":1,"chunks":null})")).chunks().empty());
}

TEST(ExploredDto, RefusesWrongTypes) {
  // In turn: no texelSize, a chunk that is no object, a fractional cx, and a chunk without bits.
  for (const char* text :
       {R"({"chunks":[]})", R"({"texelSize":1,"chunks":[1]})",
        R"({"texelSize":1,"chunks":[{"cx":1.5,"cy":0,"bits":""}]})", R"({"texelSize":1,"chunks":[{"cx":1,"cy":0}]})"}) {
    EXPECT_THROW(ExploredDto::fromJson(Json::parse(text)), base::TypeError) << text;
  }
}

TEST(ExploredDto, RefusesTexelSizesWhoseChunkBoundsWouldNotBeFinite) {
  const std::string bits = chunkBits(std::vector<std::uint8_t>(512, 0));
  // The texel size is passed as text so that the parser sees the number exactly as written in each
  // case.
  auto record = [&](const std::string& texel, std::int64_t cx) {
    return Json::parse(R"({"texelSize":)" + texel + R"(,"chunks":[{"cx":)" + std::to_string(cx) +
                       R"(,"cy":0,"bits":")" + bits + R"("}]})");
  };
  // 1e308 times 64 is already infinite, so it fails even without chunks. 1e300 passes that step
  // and fails only through the huge chunk number.
  const std::vector<std::pair<Json, std::string>> cases{
      {record("1e308", 0), "\"texelSize\" is too large: 1e+308"},
      {record("1e300", -9000000000000000000), "\"texelSize\" 1e+300 is too large for chunk (-9000000000000000000, 0)"},
      {record("0", 0), "\"texelSize\" must be above 0: 0.0"},
      {record("-5", 0), "\"texelSize\" must be above 0: -5.0"},
      {Json::parse(R"({"texelSize":1e308})"), "\"texelSize\" is too large: 1e+308"},
  };
  for (const auto& [json, message] : cases) {
    try {
      ExploredDto::fromJson(json);
      // Reached only when nothing was thrown; it records the failure and lets the other cases run.
      ADD_FAILURE() << json.dump();
    } catch (const base::FormatError& error) {
      EXPECT_EQ(error.message(), message);
    }
  }
  // The same texel size is accepted with a modest chunk number, so the limit depends on the two
  // together.
  EXPECT_EQ(ExploredDto::fromJson(record("1e300", 1000)).texelSize(), 1e300);
}

TEST(ExploredChunkDto, NamesTheSizeOfAWrongChunk) {
  EXPECT_EQ(failure(chunkBits(std::vector<std::uint8_t>(511, 1))), "A chunk is 512 bytes, not 511");
  EXPECT_EQ(failure(chunkBits({})), "A chunk is 512 bytes, not 0");
  // Exactly at inflateLimit the true size is still named; anything longer is reported as 4097.
  EXPECT_EQ(failure(chunkBits(std::vector<std::uint8_t>(4096, 1))), "A chunk is 512 bytes, not 4096");
  // A short text that would inflate to 8 MiB stops at the limit.
  const std::string bomb = chunkBits(std::vector<std::uint8_t>(8 << 20, 0));
  // Confirms that the text really is short compared with the 8388608 bytes it stands for.
  ASSERT_LT(bomb.size(), 100000u);
  EXPECT_EQ(failure(bomb), "A chunk is 512 bytes, not 4097");
}

TEST(ExploredChunkDto, RefusesBadBase64AndBadStreams) {
  // Calling rfind with position 0 tests for a prefix, leaving the rest of the message open.
  EXPECT_EQ(failure("not base64!").rfind("Not base64: ", 0), 0u);
  // These four bytes are valid base64 once encoded, but the first does not name the deflate method
  // as a zlib header must, so the failure comes from the inflate step.
  EXPECT_EQ(failure(base::base64Encode(std::vector<std::uint8_t>{1, 2, 3, 4})).rfind("Bad zlib data: ", 0), 0u);
}

}  // namespace
}  // namespace protocol
