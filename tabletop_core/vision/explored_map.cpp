#include "tabletop_core/vision/explored_map.h"

#include <algorithm>
#include <ostream>

#include "base/errors.h"
#include "base/number_checks.h"
#include "base/number_text.h"

namespace tabletop {

ExploredChunk ExploredChunk::fromBytes(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != byteCount) {
    throw base::ArgumentError("bytes", "must be 512 bytes long", std::to_string(bytes.size()));
  }
  Bytes copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return ExploredChunk(copy);
}

ExploredMap ExploredMap::none() {
  static const ExploredMap empty(1, Chunks());
  return empty;
}

ExploredMap::ExploredMap(double texelSize, Chunks chunks)
    : _texelSize(base::requirePositive("texelSize", texelSize)), _chunks(std::move(chunks)) {}

ExploredMap ExploredMap::merge(const Chunks& newChunks, double texelSize) const {
  const bool sameGrid = texelSize == _texelSize;
  if (newChunks.empty() && sameGrid) return *this;
  Chunks merged = sameGrid ? *_chunks : Chunks();
  for (const auto& [key, chunk] : newChunks) merged.insert_or_assign(key, chunk);
  return ExploredMap(texelSize, std::move(merged));
}

WorldRect ExploredMap::chunkBounds(std::int64_t cx, std::int64_t cy) const {
  const double span = ExploredChunk::side * _texelSize;
  const auto x = static_cast<double>(cx);
  const auto y = static_cast<double>(cy);
  return WorldRect::fromLTRB(x * span, y * span, (x + 1) * span, (y + 1) * span);
}

std::string ExploredMap::toString() const {
  return "ExploredMap(" + base::formatNumber(_texelSize) + ", " + std::to_string(_chunks->size()) + " chunks)";
}

bool operator==(const ExploredMap& a, const ExploredMap& b) {
  if (a._texelSize != b._texelSize) return false;
  if (a._chunks.isSameAs(b._chunks)) return true;
  if (a._chunks->size() != b._chunks->size()) return false;
  for (const auto& [key, chunk] : *a._chunks) {
    const auto found = b._chunks->find(key);
    if (found == b._chunks->end() || !found->second.isSameAs(chunk)) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const ExploredMap& map) { return out << map.toString(); }

}  // namespace tabletop
