// libFuzzer target for the small JSON files of the application support folder that share one reader
// (SupportJsonFile): the run guide's "run_guide.json", the book reader's "book_reader.json", the preparation
// guide's "prep_guide.json" and the library's "library_recent.json". Each input is written as the file and
// read through each store, as the app reads it: any bytes must give the store's value (its defaults for a
// broken file), never a crash or an exception. What a store reads must write out to JSON that reads back to
// it. The campaign asked for is the file's first key, so the fuzzer reaches the entries.
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/fuzz/local_file.h"
#include "bench/fuzz/reader_errors_only.h"
#include "vtt_app/book/reader/book_reader_prefs.h"
#include "vtt_app/book/run_guide_store.h"
#include "vtt_app/book/support_file.h"
#include "vtt_app/scenes/prep_guide/prep_guide_store.h"
#include "vtt_app/scenes/recent_entries.h"

namespace {

using fuzz_support::require;

QString folder() { return fuzz_support::localFolder(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace app;
  static const QString name = QStringLiteral("support.json");
  fuzz_support::writeLocalFile(name, data, size);
  // Made once: each read reads the file afresh, and each store's disk thread is started only once.
  static SupportJsonFile file(name, &folder);
  static FileRunGuideStore runGuide(&folder);
  static FilePrepGuideStore prepGuide(&folder);
  QCoro::Task<std::optional<base::Json>> reading = file.read();
  const std::optional<base::Json> json = QCoro::waitFor(reading);
  std::string campaign = "c1";
  if (json && json->is_object() && !json->empty()) campaign = json->begin().key();
  const QString campaignId = QString::fromStdString(campaign);

  const std::vector<std::string> recent = RecentEntries::listIn(json, campaign);
  require(RecentEntries::listIn(base::Json{{campaign, recent}}, campaign) == recent);

  // The book reader's store reads its file as exactly this.
  const std::optional<BookReaderPrefs> prefs = json ? BookReaderPrefs::fromJson(*json) : std::nullopt;
  if (prefs) require(BookReaderPrefs::fromJson(prefs->toJson()) == prefs);

  // The run guide's and the preparation guide's stores read what they take of their own file.
  fuzz_support::writeLocalFile(FileRunGuideStore::fileName, data, size);
  fuzz_support::writeLocalFile(FilePrepGuideStore::fileName, data, size);
  QCoro::Task<bool> closed = runGuide.closed(campaignId);
  (void)QCoro::waitFor(closed);
  QCoro::Task<std::map<QString, PrepRecord>> records = prepGuide.read(campaignId);
  for (const auto& [scene, record] : QCoro::waitFor(records)) require(PrepRecord::fromJson(record.toJson()) == record);
  return 0;
}
