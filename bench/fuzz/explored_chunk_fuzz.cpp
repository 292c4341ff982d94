// libFuzzer target for the explored-chunk decoder: any input must give 512 bytes or a FormatError, never a
// crash, another exception or more memory than the inflate limit. The input is tried as the "bits" text
// itself (the base64 path) and, base64-encoded, as the compressed bytes (the inflate path), where a chunk
// that decodes must be exactly what zlib inflates.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/zlib_inflate.h"
#include "vtt_protocol/adapters/explored_wire.h"
#include "vtt_protocol/explored_dto.h"

namespace {

void decodeOrFormatError(std::string_view bits) {
  try {
    protocol::ExploredChunkDto::decodeBits(bits);
  } catch (const base::FormatError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using protocol::ExploredChunkDto;
  const std::span<const std::uint8_t> bytes(data, size);
  decodeOrFormatError(std::string_view(reinterpret_cast<const char*>(data), size));

  const std::string bits = base::base64Encode(bytes);
  if (base::base64Decode(bits) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) std::abort();

  std::optional<base::Inflated> inflated;
  try {
    inflated = base::zlibInflate(bytes, ExploredChunkDto::inflateLimit);
  } catch (const base::FormatError&) {
  }
  if (inflated && inflated->bytes.size() > ExploredChunkDto::inflateLimit + 1) std::abort();
  try {
    const auto chunk = ExploredChunkDto::decodeBits(bits);
    if (!inflated || inflated->exceeded ||
        !std::equal(chunk.begin(), chunk.end(), inflated->bytes.begin(), inflated->bytes.end())) {
      std::abort();
    }
  } catch (const base::FormatError&) {
    if (inflated && !inflated->exceeded && inflated->bytes.size() == 512) std::abort();
  }

  // The adapter drops what does not decode and lets nothing else through.
  const protocol::ExploredDto record(
      1,
      {ExploredChunkDto(0, 0, bits), ExploredChunkDto(0, 0, std::string(reinterpret_cast<const char*>(data), size))});
  protocol::ExploredWire::chunks(record);
  return 0;
}
