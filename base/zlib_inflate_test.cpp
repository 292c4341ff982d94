/*
 * Compresses patterned bytes with zlib itself to check the inflater on both sides of its limit,
 * then damages a good stream in several ways and expects a FormatError each time.
 */
#include "base/zlib_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "base/errors.h"

namespace base {
namespace {

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9), Z_OK);
  // compress2 has replaced the worst-case bound in size with the length really written.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
  return bytes;
}

TEST(ZlibInflate, InflatesStreamsUpToAndAtTheLimit) {
  // At 512 the output leaves one of the 513 buffer bytes free, so the limit itself is not
  // exceeded.
  for (std::size_t size : {0u, 1u, 511u, 512u}) {
    const Inflated out = zlibInflate(deflated(pattern(size)), 512);
    EXPECT_FALSE(out.exceeded) << size;
    EXPECT_EQ(out.bytes, pattern(size));
  }
}

TEST(ZlibInflate, StopsOneBytePastTheLimit) {
  const Inflated justOver = zlibInflate(deflated(pattern(513)), 512);
  EXPECT_TRUE(justOver.exceeded);
  EXPECT_EQ(justOver.bytes.size(), 513u);

  // About 1 KiB that would inflate to 1 MiB: only the first limit + 1 bytes are ever made.
  const std::vector<std::uint8_t> bomb = deflated(std::vector<std::uint8_t>(1 << 20, 0));
  ASSERT_LT(bomb.size(), 2000u);
  const Inflated capped = zlibInflate(bomb, 512);
  EXPECT_TRUE(capped.exceeded);
  EXPECT_EQ(capped.bytes, std::vector<std::uint8_t>(513, 0));
}

TEST(ZlibInflate, RefusesBadStreams) {
  const std::vector<std::uint8_t> good = deflated(pattern(300));
  std::vector<std::uint8_t> badChecksum = good;
  // The last byte belongs to the Adler-32 checksum, so the data inflates whole and only the check
  // fails.
  badChecksum.back() ^= 1;
  // Six bytes take the four of the checksum and two of the deflate data before it.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 6);
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  // Fails at the header: 0x0102 is 258, not a multiple of 31.
  const std::vector<std::uint8_t> raw = {0x01, 0x02, 0x03};
  for (const auto& data : {badChecksum, truncated, trailing, raw, std::vector<std::uint8_t>{}}) {
    try {
      zlibInflate(data, 512);
      ADD_FAILURE() << "inflated " << data.size() << " bytes";
    } catch (const FormatError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Bad zlib data: ", 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace base
