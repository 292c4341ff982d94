// libFuzzer target for the signed-in user's own profile ("api/me"): any answer must give a profile or a
// reader error, never a crash or another exception, and a profile that reads reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "bench/fuzz/service_answer.h"
#include "vtt_app/profile/my_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<base::Json> json = fuzz_support::serviceAnswer(data, size);
  if (!json) return 0;
  fuzz_support::readerErrorsOnly([&] {
    const app::MyProfile profile = app::MyProfile::fromJson(*json);
    if (!(app::MyProfile::fromJson(*json) == profile) || profile.withAvatar(std::nullopt, false).avatarUrl) {
      std::abort();
    }
  });
  return 0;
}
