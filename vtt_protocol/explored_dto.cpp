/*
 * Converts explored-area records to and from JSON and unpacks chunk bitmaps. Reading checks types
 * and that chunk bounds stay finite, but leaves each bits text undecoded, so a bad bitmap fails
 * only when decodeBits runs. Writing gives that text back unchanged.
 */
#include "vtt_protocol/explored_dto.h"

#include <algorithm>
#include <cmath>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "base/number_text.h"
#include "base/zlib_inflate.h"

namespace protocol {

ExploredChunkDto ExploredChunkDto::fromJson(const base::Json& json) {
  // Read into locals because C++ does not fix the order in which arguments are evaluated; this way
  // an error names the first bad key of cx, cy and bits.
  const auto cx = base::readInt(json, "cx");
  const auto cy = base::readInt(json, "cy");
  return ExploredChunkDto(cx, cy, base::readString(json, "bits"));
}

base::Json ExploredChunkDto::toJson() const { return base::Json{{"cx", _cx}, {"cy", _cy}, {"bits", _bits}}; }

tabletop::ExploredChunk::Bytes ExploredChunkDto::decodeBits(std::string_view bits) {
  // Inflated as a stream with a cap: a few hundred bytes of text could otherwise inflate to gigabytes
  // before the size is checked.
  const base::Inflated inflated = base::zlibInflate(base::base64Decode(bits), inflateLimit);
  tabletop::ExploredChunk::Bytes bytes{};
  // Must precede the copy, which would run past the fixed array for a longer result and leave
  // trailing zeros for a shorter one.
  if (inflated.bytes.size() != bytes.size()) {
    throw base::FormatError("A chunk is 512 bytes, not " + std::to_string(inflated.bytes.size()));
  }
  std::copy(inflated.bytes.begin(), inflated.bytes.end(), bytes.begin());
  return bytes;
}

ExploredDto ExploredDto::fromJson(const base::Json& json) {
  const double texelSize = base::readDouble(json, "texelSize");
  // Written as a negation so that NaN, for which every comparison is false, is refused too.
  if (!(texelSize > 0)) throw base::FormatError("\"texelSize\" must be above 0: " + base::formatNumber(texelSize));
  std::vector<ExploredChunkDto> chunks = base::readRecords(json, "chunks", ExploredChunkDto::fromJson);
  // Chunk bounds are chunk numbers times 64 texels: refused here, before they become infinite or NaN.
  const double span = tabletop::ExploredChunk::side * texelSize;
  // The added 1 covers a chunk's far edge, and converting before abs avoids overflow at the lowest
  // int64. With texelSize 1e300 the span is 6.4e301: chunk 1000 gives about 6.4e304 and fits,
  // while chunk -9e18 exceeds the double maximum of about 1.8e308.
  auto fits = [span](std::int64_t n) { return std::isfinite((std::abs(static_cast<double>(n)) + 1) * span); };
  // Checked apart from the chunks, so it also applies when there are none.
  if (!std::isfinite(span)) {
    throw base::FormatError("\"texelSize\" is too large: " + base::formatNumber(texelSize));
  }
  for (const ExploredChunkDto& chunk : chunks) {
    if (!fits(chunk.cx()) || !fits(chunk.cy())) {
      throw base::FormatError("\"texelSize\" " + base::formatNumber(texelSize) + " is too large for chunk (" +
                              std::to_string(chunk.cx()) + ", " + std::to_string(chunk.cy()) + ")");
    }
  }
  return ExploredDto(texelSize, std::move(chunks));
}

base::Json ExploredDto::toJson() const {
  return base::Json{{"texelSize", base::jsonNumber(_texelSize, "texelSize")}, {"chunks", base::toJsonList(_chunks)}};
}

}  // namespace protocol
