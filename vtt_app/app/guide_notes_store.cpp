/*
 * Keeps the closed notes as state in memory and copies each change to a JSON file. A change waits
 * for the first load if needed, edits a copy of the set, publishes it and hands it to the store.
 * The store encodes on the caller's thread, then queues the file work on a pool with one thread
 * and awaits the result through a QFuture. The order of writes rests on that single thread and on
 * each task being queued before its coroutine first suspends.
 */
#include "vtt_app/app/guide_notes_store.h"

#include <qcoro/qcorofuture.h>

#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <string>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "vtt_app/app/whole_file.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

// {"dismissed": [strings]} is two levels deep; anything deeper is not ours.
constexpr std::size_t guideNotesMaxDepth = 2;

// Runs `work` on the store's disk thread and gives its result to the UI thread's awaiter.
template <class T, class Work>
QFuture<T> onGuideNotesDisk(QThreadPool& disk, Work work) {
  // QPromise can be moved but not copied; sharing it lets the lambda be copied and keeps the
  // promise alive after this function has returned.
  auto promise = std::make_shared<QPromise<T>>();
  QFuture<T> future = promise->future();
  promise->start();
  disk.start([promise, work = std::move(work)] {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

// Runs on the disk thread. Each way of failing here ends in the same empty set, so the caller
// cannot tell a first start from an unreadable file.
GuideNoteKeys readGuideNotesFile(const QString& path) {
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.exists() || file.size() > FileGuideNotesStore::maxFileBytes || !file.open(QIODevice::ReadOnly)) return {};
  // Asks for one byte more than the limit, so a file that grew after the size check shows up as
  // too large instead of being cut off at the limit.
  const QByteArray bytes = file.read(FileGuideNotesStore::maxFileBytes + 1);
  if (bytes.size() > FileGuideNotesStore::maxFileBytes) return {};
  return FileGuideNotesStore::decode(bytes).value_or(GuideNoteKeys());
}

// The failure's wording, or none when the file was written.
std::optional<QString> writeGuideNotesFile(const QString& path, const QByteArray& text) {
  if (path.isEmpty()) return QStringLiteral("the application support folder is not available");
  return saveWholeFile(path, text);
}

}  // namespace

QString guideNoteKey(const QString& area, const QString& note) { return area + QLatin1Char('/') + note; }

QString FileGuideNotesStore::supportFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

FileGuideNotesStore::FileGuideNotesStore(Folder folder)
    : _folder(std::move(folder)), _disk(std::make_unique<QThreadPool>()) {
  _disk->setMaxThreadCount(1);
  // A negative timeout keeps the idle thread instead of ending it and starting a new one for later
  // work.
  _disk->setExpiryTimeout(-1);
}

FileGuideNotesStore::~FileGuideNotesStore() { _disk->waitForDone(); }

QString FileGuideNotesStore::path() const {
  const QString folder = _folder ? _folder() : QString();
  return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + fileName;
}

QCoro::Task<GuideNoteKeys> FileGuideNotesStore::read() {
  const QString file = path();
  // Queued behind the writes, so it never sees an older file than the last write made.
  QFuture<GuideNoteKeys> reading = onGuideNotesDisk<GuideNoteKeys>(*_disk, [file] { return readGuideNotesFile(file); });
  co_return co_await reading;
}

QCoro::Task<> FileGuideNotesStore::write(GuideNoteKeys keys) {
  // Path and text are fixed before the first suspension, and the lambda holds its own copies. A
  // QCoro::Task starts running when called, so two calls to write queue in call order even if
  // neither task has been awaited yet.
  const QString file = path();
  const QByteArray text = encode(keys);
  QFuture<std::optional<QString>> writing =
      onGuideNotesDisk<std::optional<QString>>(*_disk, [file, text] { return writeGuideNotesFile(file, text); });
  const std::optional<QString> failure = co_await writing;
  if (failure) AppLog::warn(QStringLiteral("app"), QStringLiteral("Could not save the guide notes: ") + *failure);
}

QByteArray FileGuideNotesStore::encode(const GuideNoteKeys& keys) {
  base::Json dismissed = base::Json::array();
  for (const QString& key : keys) dismissed.push_back(key.toStdString());
  base::Json file = base::Json::object();
  file["dismissed"] = std::move(dismissed);
  return QByteArray::fromStdString(file.dump());
}

std::optional<GuideNoteKeys> FileGuideNotesStore::decode(const QByteArray& text) {
  try {
    const base::Json json = base::parseJson(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                                            guideNotesMaxDepth, "The guide notes file");
    if (!json.is_object()) return std::nullopt;
    const auto dismissed = json.find("dismissed");
    if (dismissed == json.end() || !dismissed->is_array()) return std::nullopt;
    GuideNoteKeys keys;
    for (const base::Json& key : *dismissed) {
      // One element of the wrong type rejects the whole file; the keys gathered so far are
      // dropped.
      if (!key.is_string()) return std::nullopt;
      keys.insert(QString::fromStdString(key.get<std::string>()));
    }
    return keys;
  } catch (const base::FormatError&) {
    return std::nullopt;
  }
}

bool GuideNotes::shows(const QString& area, const QString& note) const {
  if (!mounted()) return false;
  const std::optional<GuideNoteKeys>& closed = state().value();
  return closed && !closed->contains(guideNoteKey(area, note));
}

QCoro::Task<> GuideNotes::dismiss(QString area, QString note) {
  const QString key = guideNoteKey(area, note);
  // Named, not temporaries of the co_await expression: g++ 12 may destroy those twice.
  std::function<void(GuideNoteKeys&)> edit = [key](GuideNoteKeys& keys) { keys.insert(key); };
  QCoro::Task<> changing = change(std::move(edit));
  co_await std::move(changing);
}

QCoro::Task<> GuideNotes::bringBack(QString area) {
  // The slash ends the area's name: "book/" does not match "book-tab/revealing", while plain
  // "book" would.
  const QString prefix = area + QLatin1Char('/');
  std::function<void(GuideNoteKeys&)> edit = [prefix](GuideNoteKeys& keys) {
    std::erase_if(keys, [&prefix](const QString& key) { return key.startsWith(prefix); });
  };
  QCoro::Task<> changing = change(std::move(edit));
  co_await std::move(changing);
}

QCoro::Task<GuideNoteKeys> GuideNotes::build(platform::Ref& ref) {
  std::shared_ptr<GuideNotesStore> store = ref.watch(guideNotesStoreProvider);
  _store = store;
  auto loaded = std::make_shared<platform::Completion<>>();
  // Set before the read suspends, so that a change asked for during loading finds something to
  // wait on.
  _loaded = loaded;
  GuideNoteKeys keys = co_await store->read();
  // Wakes changes asked for while loading from the event loop, once these keys are the state.
  loaded->settle();
  co_return keys;
}

QCoro::Task<> GuideNotes::change(std::function<void(GuideNoteKeys&)> edit) {
  auto alive = keepAlive();
  if (!mounted()) co_return;
  if (!state().value()) {
    // Still loading: start from what the file holds, so a change made now does not write the earlier closed
    // notes away.
    std::shared_ptr<platform::Completion<>> loaded = _loaded;
    if (loaded) co_await loaded->wait();
    // The notifier may have been unmounted during the wait, so this is checked again before the
    // state is used.
    if (!mounted()) co_return;
  }
  // Nothing suspends between this read and setData, so a later change on the same thread starts
  // from the set published here and does not lose its key.
  GuideNoteKeys keys = state().value().value_or(GuideNoteKeys());
  edit(keys);
  // A local reference keeps this store alive until the write ends, even if build replaces _store
  // meanwhile.
  std::shared_ptr<GuideNotesStore> store = _store;
  setData(keys);
  if (!store) co_return;
  QCoro::Task<> writing = store->write(std::move(keys));
  co_await std::move(writing);
}

}  // namespace app
