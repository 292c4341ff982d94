// libFuzzer target for the dice notation: any bytes, as UTF-8 or not, must give a DiceNotationException or a
// result, never a crash or another exception, and the results must keep the notation's promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "vtt_protocol/dice_notation.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using protocol::DiceNotation;
  using protocol::DiceNotationException;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const auto error = DiceNotation::check(text);
  if (error) {
    require(error->offset() >= 0 && error->offset() <= 200);
    require(static_cast<std::size_t>(error->offset()) <= base::utf16Length(text));
    try {
      DiceNotation::canonical(text);
      std::abort();  // check and canonical must agree
    } catch (const DiceNotationException& e) {
      require(e.message() == error->message() && e.offset() == error->offset());
    }
    return 0;
  }

  const std::string canonical = DiceNotation::canonical(text);
  require(DiceNotation::canonical(canonical) == canonical);  // writing again changes nothing
  require(DiceNotation::termCount(canonical) == DiceNotation::termCount(text));
  for (auto rewrite : {&DiceNotation::critical, &DiceNotation::criticalMaxed}) {
    try {
      const std::string written = rewrite(text);
      require(!DiceNotation::check(written));
    } catch (const DiceNotationException&) {
      // a doubled or maximised form may break a limit
    }
  }
  return 0;
}
