// libFuzzer target for the records of the user's account: the storage use ("api/me/storage") and the
// deletion preview ("api/me/deletion"). Any answer must give the record or a reader error, never a crash or
// another exception, and a record that reads reads the same again.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "bench/fuzz/service_answer.h"
#include "vtt_app/settings_page/account_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<base::Json> json = fuzz_support::serviceAnswer(data, size);
  if (!json) return 0;
  fuzz_support::readerErrorsOnly([&] {
    const app::StorageUse use = app::StorageUse::fromJson(*json);
    fuzz_support::require(app::StorageUse::fromJson(*json) == use);
  });
  fuzz_support::readerErrorsOnly([&] {
    const app::DeletionPreview preview = app::DeletionPreview::fromJson(*json);
    fuzz_support::require(app::DeletionPreview::fromJson(*json) == preview);
  });
  return 0;
}
