#include "vtt_protocol/explored_dto.h"

#include <algorithm>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json_list.h"
#include "base/json_read.h"
#include "base/zlib_inflate.h"

namespace protocol {

ExploredChunkDto ExploredChunkDto::fromJson(const base::Json& json) {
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
  if (inflated.bytes.size() != bytes.size()) {
    throw base::FormatError("A chunk is 512 bytes, not " + std::to_string(inflated.bytes.size()));
  }
  std::copy(inflated.bytes.begin(), inflated.bytes.end(), bytes.begin());
  return bytes;
}

ExploredDto ExploredDto::fromJson(const base::Json& json) {
  const double texelSize = base::readDouble(json, "texelSize");
  return ExploredDto(texelSize, base::readRecords(json, "chunks", ExploredChunkDto::fromJson));
}

base::Json ExploredDto::toJson() const {
  return base::Json{{"texelSize", base::jsonNumber(_texelSize, "texelSize")}, {"chunks", base::toJsonList(_chunks)}};
}

}  // namespace protocol
