#pragma once
// How this computer's user reads the adventure book: whether the table opens the book as the side panel or
// as the full book view (one choice for every campaign), and the chapter or section last read in each
// campaign. Kept in "book_reader.json" in the application support folder:
//
//   {"view":"book","place":{"c1":"node-7","c2":"node-2"}}
//
// places listed in the order they were last set. The file is read whole and rewritten whole in place, one
// write after another; a missing or broken file reads as the defaults (the panel, no places), and a failed
// write changes only what this run holds.
//
//   auto& prefs = container.read(bookReaderPrefsProvider.notifier());
//   co_await prefs.setView(BookView::book);
//   co_await prefs.setPlace(campaignId, nodeId);    // std::nullopt forgets the campaign's place
//   container.read(bookReaderPrefsProvider);        // AsyncValue<BookReaderPrefs>
#include <qcoro/qcorotask.h>

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "platform/state/state.h"
#include "vtt_app/book/support_file.h"

namespace app {

enum class BookView { panel, book };

// "panel", "book".
QString bookViewName(BookView view);

class BookReaderPrefs {
 public:
  // Campaign id and node id, in the order they were last set.
  using Places = std::vector<std::pair<QString, QString>>;

  // The defaults: the panel and no places.
  BookReaderPrefs() = default;
  // Of repeated campaign ids the last counts, at the place of the first.
  BookReaderPrefs(BookView view, Places place);

  BookView view() const { return _view; }
  const Places& place() const { return _place; }
  // The stored place of the campaign, none when there is none.
  std::optional<QString> placeOf(const QString& campaignId) const;

  BookReaderPrefs copyWith(std::optional<BookView> view, std::optional<Places> place = std::nullopt) const;
  // The campaign's place moved to the end with `nodeId`, or removed when `nodeId` is none.
  BookReaderPrefs withPlace(const QString& campaignId, const std::optional<QString>& nodeId) const;

  // {"view", "place"}.
  base::Json toJson() const;
  // The prefs of a file's JSON value: "view" is the book only when it is exactly "book"; "place" may be
  // absent, and of it only string values count. None when the value is no object or "place" is present and
  // no object.
  static std::optional<BookReaderPrefs> fromJson(const base::Json& json);

  friend bool operator==(const BookReaderPrefs&, const BookReaderPrefs&) = default;

 private:
  BookView _view = BookView::panel;
  Places _place;
};

class BookReaderStore {
 public:
  virtual ~BookReaderStore() = default;
  // The stored prefs, once every write asked for before has run; the defaults when there are none. Never
  // fails.
  virtual QCoro::Task<BookReaderPrefs> read() = 0;
  // Replaces the stored prefs, behind every earlier write; completes when this write has run. Never fails.
  virtual QCoro::Task<> write(BookReaderPrefs prefs) = 0;
};

class FileBookReaderStore final : public BookReaderStore {
 public:
  static inline const QString fileName = QStringLiteral("book_reader.json");

  explicit FileBookReaderStore(SupportJsonFile::Folder folder = &SupportJsonFile::supportFolder);

  QCoro::Task<BookReaderPrefs> read() override;
  QCoro::Task<> write(BookReaderPrefs prefs) override;

 private:
  SupportJsonFile _file;
};

inline const platform::Provider<std::shared_ptr<BookReaderStore>> bookReaderStoreProvider{
    [](platform::Ref&) -> std::shared_ptr<BookReaderStore> { return std::make_shared<FileBookReaderStore>(); }};

// The prefs for the whole run: loading until the store's first read has finished.
class BookReaderPrefsNotifier final : public platform::AsyncNotifier<BookReaderPrefs> {
 public:
  // Publish the change at once and complete once it is written; a change that changes nothing writes
  // nothing. Asked for while loading, they start from what the file holds.
  QCoro::Task<> setView(BookView view);
  QCoro::Task<> setPlace(QString campaignId, std::optional<QString> nodeId);

 private:
  QCoro::Task<BookReaderPrefs> build(platform::Ref& ref) override;
  // The prefs now: the state's, else those of the first read.
  QCoro::Task<std::optional<BookReaderPrefs>> now();
  QCoro::Task<> publish(BookReaderPrefs prefs);

  std::shared_ptr<BookReaderStore> _store;
  std::shared_ptr<platform::Completion<BookReaderPrefs>> _firstRead;
};

inline const platform::NotifierProvider<BookReaderPrefsNotifier> bookReaderPrefsProvider;

}  // namespace app
