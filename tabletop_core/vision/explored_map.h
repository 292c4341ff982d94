#pragma once
// The parts of a scene's map that the players have seen, as the service records them: square chunks of
// 64 × 64 texels, one bit each, kept only where at least one texel is explored. The service sends whole
// chunks; the app never sets bits itself, it merges what arrives and the fog layer draws each chunk as a
// 64 × 64 image over the chunk's world rectangle.
//
// Chunk layout, shared with the service: 64 rows of 8 bytes. Row r runs along world x at increasing
// world y, column c increases with world x, and texel (r, c) is bit c % 8 (bit 0 the least significant)
// of byte r * 8 + c / 8; a set bit means explored. Chunk (cx, cy) covers world x from cx × 64 × texelSize
// to (cx + 1) × 64 × texelSize, and y alike with cy; texel (r, c) covers the texelSize square at
// ((cx × 64 + c) × texelSize, (cy × 64 + r) × texelSize). Chunk coordinates may be negative.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <span>
#include <string>

#include "base/hash.h"
#include "base/shared.h"
#include "tabletop_core/world_rect.h"

namespace tabletop {

// One chunk's 512 bytes in shared immutable storage. Chunks compare by identity (isSameAs): the service
// resends a chunk whole whenever it changes, so the same bytes object means the same content.
class ExploredChunk {
 public:
  static constexpr int side = 64;  // texels per row and per column
  static constexpr std::size_t byteCount = side * side / 8;
  using Bytes = std::array<std::uint8_t, byteCount>;

  explicit ExploredChunk(const Bytes& bytes) : _bytes(bytes) {}
  // Throws base::ArgumentError "bytes" "must be 512 bytes long" with the length for any other size.
  static ExploredChunk fromBytes(std::span<const std::uint8_t> bytes);

  const Bytes& bytes() const { return *_bytes; }
  // Whether texel (row, column) is explored; a texel outside 0..63 is not part of the chunk and gives false.
  bool explored(int row, int column) const {
    if (row < 0 || row >= side || column < 0 || column >= side) return false;
    return ((*_bytes)[static_cast<std::size_t>(row * 8 + column / 8)] >> (column % 8)) & 1;
  }

  bool isSameAs(const ExploredChunk& other) const { return _bytes.isSameAs(other._bytes); }

 private:
  base::Shared<Bytes> _bytes;
};

// A chunk's column cx and row cy.
struct ExploredChunkKey {
  std::int64_t cx;
  std::int64_t cy;

  friend auto operator<=>(const ExploredChunkKey&, const ExploredChunkKey&) = default;
};

class ExploredMap {
 public:
  using Chunks = std::map<ExploredChunkKey, ExploredChunk>;

  // The explored map of a new scene and of one whose explored areas were cleared: texel size 1, no
  // chunks. Every call shares one storage.
  static ExploredMap none();

  // Throws base::ArgumentError "texelSize" "must be finite and > 0".
  ExploredMap(double texelSize, Chunks chunks);

  // The side of one texel in world units.
  double texelSize() const { return _texelSize; }
  const Chunks& chunks() const { return *_chunks; }
  bool isEmpty() const { return _chunks->empty(); }

  // The map after an explored-area event: each new chunk replaces the one under its key whole (bits are
  // never combined); a new texel size drops the old chunks, which were cut on another grid. This very map
  // when there are no new chunks and the size is unchanged. Throws as the constructor for a bad size.
  ExploredMap merge(const Chunks& newChunks, double texelSize) const;

  // The world rectangle that chunk (cx, cy) covers.
  WorldRect chunkBounds(std::int64_t cx, std::int64_t cy) const;

  bool isSameAs(const ExploredMap& other) const {
    return _texelSize == other._texelSize && _chunks.isSameAs(other._chunks);
  }

  // "ExploredMap(10.0, 3 chunks)"
  std::string toString() const;

  // Equal texel sizes and, under every key, the very same chunk bytes.
  friend bool operator==(const ExploredMap& a, const ExploredMap& b);

 private:
  double _texelSize;
  base::Shared<Chunks> _chunks;
};

std::ostream& operator<<(std::ostream& out, const ExploredMap& map);

}  // namespace tabletop

template <>
struct std::hash<tabletop::ExploredMap> {
  std::size_t operator()(const tabletop::ExploredMap& m) const noexcept {
    return base::hashValues(m.texelSize(), m.chunks().size());
  }
};
