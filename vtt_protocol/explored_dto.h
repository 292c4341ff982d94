#pragma once
// The explored areas of a scene as the realtime session carries them: the snapshot's "explored" entries and
// the EXPLORED_ADDED event. Each chunk's 512-byte bitmap (the layout of tabletop::ExploredChunk) travels
// zlib-compressed and then base64-encoded in "bits"; the record keeps the text and decodes it on demand.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "tabletop_core/vision/explored_map.h"

namespace protocol {

class ExploredChunkDto {
 public:
  // A chunk's bits inflate to at most this many bytes before decoding gives up; a larger stream is reported
  // as this size plus one. Far above a chunk's 512, so that a wrong size is named exactly in most cases,
  // yet small enough that a short hostile text never inflates to much.
  static constexpr std::size_t inflateLimit = 4096;

  ExploredChunkDto(std::int64_t cx, std::int64_t cy, std::string bits) : _cx(cx), _cy(cy), _bits(std::move(bits)) {}

  // "cx", "cy" (integers) and "bits" (text), all required; a TypeError names the first that is not.
  static ExploredChunkDto fromJson(const base::Json& json);
  // {"cx", "cy", "bits"}
  base::Json toJson() const;

  // The chunk's column and row.
  std::int64_t cx() const { return _cx; }
  std::int64_t cy() const { return _cy; }
  // The compressed bitmap as base64 text.
  const std::string& bits() const { return _bits; }

  // The 512 bytes of the bitmap, decoded from `bits` on every call. A FormatError for text that is not
  // base64, data that is not one zlib stream, and "A chunk is 512 bytes, not " with the inflated length
  // (inflateLimit + 1 for a stream longer than inflateLimit).
  tabletop::ExploredChunk::Bytes bytes() const { return decodeBits(_bits); }
  static tabletop::ExploredChunk::Bytes decodeBits(std::string_view bits);

 private:
  std::int64_t _cx;
  std::int64_t _cy;
  std::string _bits;
};

class ExploredDto {
 public:
  ExploredDto(double texelSize, std::vector<ExploredChunkDto> chunks)
      : _texelSize(texelSize), _chunks(std::move(chunks)) {}

  // "texelSize" (required number), then "chunks" (absent or null: none; every element an object). A texel
  // size not above 0, or so large that a chunk's bounds (chunk number × 64 texels) would not be finite, is a
  // base::FormatError.
  static ExploredDto fromJson(const base::Json& json);
  // {"texelSize", "chunks"}; a texel size that is not finite is an ArgumentError.
  base::Json toJson() const;

  // World units per texel.
  double texelSize() const { return _texelSize; }
  const std::vector<ExploredChunkDto>& chunks() const { return _chunks; }

 private:
  double _texelSize;
  std::vector<ExploredChunkDto> _chunks;
};

}  // namespace protocol
