// libFuzzer target for the asset cache's index file ("<root>/.cache-index.json"), loaded as the cache loads
// it when a source first uses the root: any bytes must give an index (one walk of the root for a file it
// cannot read), never a crash, an overflow or an exception on the cache's worker, and the bytes it counts
// are never negative.
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bench/fuzz/local_file.h"
#include "vtt_app/assets/asset_cache_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using app::AssetCacheIndex;
  fuzz_support::writeLocalFile(QString::fromLatin1(AssetCacheIndex::fileName), data, size);
  AssetCacheIndex index(fuzz_support::localFolder());
  // A save runs on the worker behind the load.
  QCoro::Task<> saving = index.save();
  QCoro::waitFor(saving);
  if (index.total() < 0) std::abort();
  return 0;
}
