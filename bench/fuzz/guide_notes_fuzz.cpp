// libFuzzer target for the guide notes file ("guide_notes.json"): any text must give the closed notes or
// none, never a crash or an exception, and the notes read must write out to text that reads back to them.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "vtt_app/app/guide_notes_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using app::FileGuideNotesStore;
  const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<app::GuideNoteKeys> keys = FileGuideNotesStore::decode(text);
  if (keys && FileGuideNotesStore::decode(FileGuideNotesStore::encode(*keys)) != keys) std::abort();
  return 0;
}
