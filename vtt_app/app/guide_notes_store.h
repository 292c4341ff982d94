#pragma once
// The guide notes a user has closed, remembered per account of the computer in "guide_notes.json" in the
// application support folder: {"dismissed": [keys]}, each key "<area>/<note>" ("packs/what-a-pack-is"),
// listed in ascending order of their UTF-16 code units.
//
//   GuideNotes& notes = container.read(guideNotesProvider.notifier());
//   if (notes.shows("packs", "what-a-pack-is")) ...
//   platform::detach(notes.dismiss("packs", "what-a-pack-is"), "Closing a guide note");
//   co_await notes.bringBack("book-editor");   // every note of the area shows again
//
// The file is rewritten whole each time, through a temporary file renamed over the old one, one write at
// a time in the order asked; a read waits for the writes queued before it. A broken or missing file counts
// as no note closed; a failed write is logged and otherwise ignored (the notes stay closed for the run and
// the previous file stays readable).
#include <qcoro/qcorotask.h>

#include <QString>
#include <QThreadPool>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "platform/state/state.h"

namespace app {

// Ascending order of UTF-16 code units, the order the file lists its keys in.
struct GuideNoteKeyOrder {
  bool operator()(const QString& a, const QString& b) const {
    return std::u16string_view(reinterpret_cast<const char16_t*>(a.utf16()), static_cast<std::size_t>(a.size())) <
           std::u16string_view(reinterpret_cast<const char16_t*>(b.utf16()), static_cast<std::size_t>(b.size()));
  }
};

using GuideNoteKeys = std::set<QString, GuideNoteKeyOrder>;

// "<area>/<note>".
QString guideNoteKey(const QString& area, const QString& note);

class GuideNotesStore {
 public:
  virtual ~GuideNotesStore() = default;
  // The closed notes, once every write queued before has finished. Never fails.
  virtual QCoro::Task<GuideNoteKeys> read() = 0;
  // Replaces the closed notes, behind every earlier write. Completes when this write is done or has failed;
  // never fails.
  virtual QCoro::Task<> write(GuideNoteKeys keys) = 0;
};

class FileGuideNotesStore final : public GuideNotesStore {
 public:
  static inline const QString fileName = QStringLiteral("guide_notes.json");
  // Larger files are not ours and read as no note closed.
  static constexpr qint64 maxFileBytes = 1024 * 1024;

  // The folder that holds the file, asked at each read and write; empty when there is none.
  using Folder = std::function<QString()>;

  // The application support folder.
  static QString supportFolder();

  explicit FileGuideNotesStore(Folder folder = &FileGuideNotesStore::supportFolder);
  // Waits for the writes already queued, so the last change reaches the file.
  ~FileGuideNotesStore() override;
  FileGuideNotesStore(const FileGuideNotesStore&) = delete;
  FileGuideNotesStore& operator=(const FileGuideNotesStore&) = delete;

  QCoro::Task<GuideNoteKeys> read() override;
  QCoro::Task<> write(GuideNoteKeys keys) override;

  // The file's JSON text for `keys`: {"dismissed":[...]} in key order.
  static QByteArray encode(const GuideNoteKeys& keys);
  // The keys of a file's text; none when the text is not such a file.
  static std::optional<GuideNoteKeys> decode(const QByteArray& text);

 private:
  QString path() const;

  Folder _folder;
  // One thread: reads and writes never overlap and run in the order queued. Last, so it is destroyed (and
  // waits for its work) first.
  std::unique_ptr<QThreadPool> _disk;
};

// The closed notes for the whole run: loading until the first read of the store has finished.
class GuideNotes final : public platform::AsyncNotifier<GuideNoteKeys> {
 public:
  // True only once the notes are loaded and `area`/`note` is not among the closed ones.
  bool shows(const QString& area, const QString& note) const;
  // Closes the note: the new set is published at once and the returned task completes once it is written.
  QCoro::Task<> dismiss(QString area, QString note);
  // Shows every note of `area` again (the keys that start with the area and "/").
  QCoro::Task<> bringBack(QString area);

 private:
  QCoro::Task<GuideNoteKeys> build(platform::Ref& ref) override;
  QCoro::Task<> change(std::function<void(GuideNoteKeys&)> edit);

  std::shared_ptr<GuideNotesStore> _store;
  std::shared_ptr<platform::Completion<>> _loaded;
};

inline const platform::Provider<std::shared_ptr<GuideNotesStore>> guideNotesStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<GuideNotesStore> { return std::make_shared<FileGuideNotesStore>(); }};

inline const platform::NotifierProvider<GuideNotes> guideNotesProvider;

}  // namespace app
