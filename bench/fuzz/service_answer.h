#pragma once
// Fuzz targets of the service's records read the input as the REST client reads an answer's body: JSON
// nested at most as deep as a frame may be. Text that is no such JSON ends the input there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "vtt_protocol/envelope.h"

namespace fuzz_support {

inline std::optional<base::Json> serviceAnswer(const std::uint8_t* data, std::size_t size) {
  try {
    return base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), protocol::maxEnvelopeDepth,
                           "The answer");
  } catch (const base::FormatError&) {
    return std::nullopt;
  }
}

}  // namespace fuzz_support
