// libFuzzer target for the envelope decoder: any frame text must give an envelope or a FormatError, never a
// crash or another exception; an envelope read must encode to text that decodes and encodes to the same text.
// The readers the client runs on a payload (problems, synced, view change sets, token lists) must likewise
// give a record or a reader error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "bench/fuzz/reader_errors_only.h"
#include "vtt_protocol/envelope.h"
#include "vtt_protocol/token_dto.h"

namespace {

using base::Json;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace protocol;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<Envelope> envelope;
  try {
    envelope = Envelope::decode(text);
  } catch (const base::FormatError&) {
    return 0;
  }

  const std::string encoded = envelope->encode();
  if (Envelope::decode(encoded).encode() != encoded) std::abort();
  (void)envelope->toString();

  const Json* payload = envelope->payload();
  fuzz_support::readerErrorsOnly([&] { (void)Problem::fromPayload(payload); });
  fuzz_support::readerErrorsOnly([&] {
    if (Synced::fromPayload(payload).toJson().dump().empty()) std::abort();
  });
  fuzz_support::readerErrorsOnly([&] {
    for (const char* key : {"tokens", "encounters"}) (void)ViewChange::of(envelope->view(), key).isEmpty();
  });
  fuzz_support::readerErrorsOnly([&] {
    for (const TokenDto& token : TokenDto::listIn(payload)) {
      const Json written = token.toJson();
      if (TokenDto::fromJson(written).toJson() != written) std::abort();
    }
  });
  return 0;
}
