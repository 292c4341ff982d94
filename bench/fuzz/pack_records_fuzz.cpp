// libFuzzer target for the records of the service's pack resource: any answer read as a pack, a pack's
// preview, an upload or a job must give a record or a reader error, never a crash or another exception. A
// problem nested under "error" is one of status 400 or none, and a job that reads as ended is succeeded or
// failed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "bench/fuzz/reader_errors_only.h"
#include "bench/fuzz/service_answer.h"
#include "vtt_app/packs/pack_records.h"

namespace {

using fuzz_support::require;

void checkProblem(const std::optional<app::ApiProblem>& problem) {
  if (problem) require(problem->status() == 400);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace app;
  const std::optional<base::Json> json = fuzz_support::serviceAnswer(data, size);
  if (!json) return 0;
  fuzz_support::readerErrorsOnly([&] {
    const PackSummary pack = PackSummary::fromJson(*json);
    checkProblem(pack.error);
    require(PackSummary::fromJson(*json) == pack);
  });
  fuzz_support::readerErrorsOnly([&] { (void)PackPreview::fromJson(*json); });
  fuzz_support::readerErrorsOnly([&] { (void)PackInto::fromJson(*json); });
  fuzz_support::readerErrorsOnly([&] { checkProblem(PackUpload::fromJson(*json).pack.error); });
  fuzz_support::readerErrorsOnly([&] {
    const PackJob job = PackJob::fromJson(*json);
    checkProblem(job.error);
    require(job.ended() == (job.state == PackJobState::succeeded || job.state == PackJobState::failed));
  });
  // A "code" or "detail" of another type is a reader error, as in the records that hold the problem.
  if (json->is_object()) fuzz_support::readerErrorsOnly([&] { checkProblem(packProblemIn(*json)); });
  return 0;
}
