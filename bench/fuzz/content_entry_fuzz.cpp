// libFuzzer target for the rules content readers: any text read as a content entry, and as the data of every
// content kind through the generic entry reader (so kinds that gain a reader are covered without a change
// here), must give an entry or a reader error, never a crash or another exception. An entry that reads must
// read again from its own data to an equal entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "bench/fuzz/reader_errors_only.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/content_kind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  base::Json json;
  try {
    json = base::parseJson(std::string_view(reinterpret_cast<const char*>(data), size), 128, "Content");
  } catch (const base::FormatError&) {
    return 0;
  }
  fuzz_support::readerErrorsOnly([&] {
    const rules::ContentEntry entry = rules::ContentEntry::fromJson(json);
    if (!(rules::ContentEntry(entry.fields(), entry.data()) == entry)) std::abort();
  });
  for (const auto& word : rules::kContentKindWords) {
    fuzz_support::readerErrorsOnly([&] {
      const rules::ContentEntry entry({.id = "e1", .kind = word.value, .key = "k", .name = "n"}, json);
      if (entry.parsed().kind() != word.value) std::abort();
    });
  }
  return 0;
}
