/*
 * Remembers whether the table's sidebar is open and on which tab, and tells its listeners about
 * changes. The controller starts reading the stored choice when it is made, and a change made
 * before that read ends wins over the stored one. Saves form a chain in which each waits for the
 * one before it. The coroutines share the state and the store instead of relying on the
 * controller, so a queued save can finish after the controller is gone.
 */
#include "vtt_app/scenes/sidebar_controller.h"

#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <stdexcept>

#include "platform/state/detached_task.h"
#include "vtt_app/app/whole_file.h"
#include "vtt_app/tabletop/assets/worker_task.h"

namespace app {

namespace {

const QString sidebarClosed = QStringLiteral("closed");

}  // namespace

QString tableSidebarFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

// A missing, oversized or unreadable file gives no value instead of an error, so the caller just
// keeps its defaults. The reading function owns a copy of the path and does not touch the store
// while it runs.
QCoro::Task<std::optional<QByteArray>> FileSidebarStore::read() {
  if (_folder.isEmpty()) co_return std::nullopt;
  const QString path = _folder + QLatin1Char('/') + fileName;
  const std::function<std::optional<QByteArray>()> reading = [path]() -> std::optional<QByteArray> {
    QFile file(path);
    if (!file.exists() || file.size() > maxFileBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte above the limit: getting it shows that the file grew past the limit after
    // its size was checked.
    QByteArray bytes = file.read(maxFileBytes + 1);
    if (bytes.size() > maxFileBytes || file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
  };
  try {
    std::optional<QByteArray> bytes = co_await inWorker(reading);
    co_return bytes;
  } catch (...) {
    co_return std::nullopt;
  }
}

// Unlike read, this throws on failure, and the caller decides what becomes of the error.
QCoro::Task<> FileSidebarStore::write(QByteArray bytes) {
  if (_folder.isEmpty()) throw std::runtime_error("There is no application support folder");
  const QString folder = _folder;
  const std::function<bool()> writing = [folder, bytes] {
    return !saveWholeFile(folder + QLatin1Char('/') + fileName, bytes);
  };
  const bool written = co_await inWorker(writing);
  if (!written) throw std::runtime_error("The sidebar's choice could not be written");
}

QCoro::Task<std::optional<QByteArray>> MemorySidebarStore::read() {
  // A copy: g++ 12 moves from a member named in co_return.
  std::optional<QByteArray> copy = bytes;
  co_return copy;
}

QCoro::Task<> MemorySidebarStore::write(QByteArray written) {
  bytes = std::move(written);
  co_return;
}

SidebarController::SidebarController(std::shared_ptr<SidebarStore> store) : _store(std::move(store)) {
  // Starts with a settled completion, so the first save and an early saved() have nothing to wait
  // for.
  _state->saving = std::make_shared<platform::Completion<>>();
  _state->saving->settle();
  platform::detach(restore(_state, _store, _alive, this), "Reading the sidebar's choice", {});
}

SidebarController::~SidebarController() { dispose(); }

void SidebarController::dispose() {
  if (_state->disposed) return;
  _state->disposed = true;
  *_alive = false;
}

platform::Subscription SidebarController::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

// Waits for the saves queued up to this call; the tail is copied first, so later ones are not
// included.
QCoro::Task<> SidebarController::saved() const {
  const std::shared_ptr<platform::Completion<>> tail = _state->saving;
  co_await tail->wait();
}

// Expects valid UTF-8 of exactly two lines. \"closed\\nChat\" gives a closed sidebar on Chat, and
// a first line other than \"closed\" counts as open. An empty second line means no tab.
std::optional<SidebarController::Choice> SidebarController::decode(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  const QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() != 2) return std::nullopt;
  return Choice{.open = lines[0] != sidebarClosed,
                .tab = lines[1].isEmpty() ? std::nullopt : std::optional<QString>(lines[1])};
}

// A label with a line break would make more than two lines, which decode turns down.
QByteArray SidebarController::encode(const Choice& choice) {
  return ((choice.open ? QStringLiteral("open") : sidebarClosed) + QLatin1Char('\n') + choice.tab.value_or(QString()))
      .toUtf8();
}

void SidebarController::show(const QString& label, bool remember) { set(label, true, remember); }

void SidebarController::hide() { set(QStringLiteral("Book"), false); }

void SidebarController::toggle(const QString& label) {
  if (open() && tab() == label) {
    set(label, false);
  } else {
    show(label);
  }
}

void SidebarController::togglePanel() { set(tab(), !open()); }

// Returns whether it had to open the sidebar; an open one keeps its tab.
bool SidebarController::reveal() {
  if (open()) return false;
  show(QStringLiteral("Chat"));
  return true;
}

// Repeating the current label and open state neither notifies nor saves. A change made with save
// off is not written by itself, but a later save writes it along with the rest if it still holds.
void SidebarController::set(std::optional<QString> label, bool open, bool save) {
  if (_state->disposed) return;
  if (label == tab() && open == this->open()) return;
  _state->touched = true;
  _state->choice = Choice{.open = open, .tab = std::move(label)};
  _listeners.notify();
  if (!save) return;
  auto done = std::make_shared<platform::Completion<>>();
  // Puts this save at the end of the chain and takes the former end as the one to wait for.
  std::shared_ptr<platform::Completion<>> before = std::exchange(_state->saving, done);
  platform::detach(saveAfter(_state, _store, std::move(before), std::move(done)), "Saving the sidebar's choice", {});
}

QCoro::Task<> SidebarController::saveAfter(std::shared_ptr<State> state, std::shared_ptr<SidebarStore> store,
                                           std::shared_ptr<platform::Completion<>> before,
                                           std::shared_ptr<platform::Completion<>> done) {
  co_await before->wait();
  try {
    // The state as it is now, which later changes may have moved on from.
    QCoro::Task<> writing = store->write(encode(state->choice));
    co_await std::move(writing);
  } catch (...) {
    // Dropped: the next change saves the whole state again.
  }
  // Settled after a failed write too, or the next save and saved() would wait forever.
  done->settle();
}

QCoro::Task<> SidebarController::restore(std::shared_ptr<State> state, std::shared_ptr<SidebarStore> store,
                                         std::shared_ptr<bool> alive, SidebarController* self) {
  std::optional<QByteArray> bytes;
  try {
    QCoro::Task<std::optional<QByteArray>> reading = store->read();
    bytes = co_await std::move(reading);
  } catch (...) {
    co_return;
  }
  // These are checked after the read because things may have changed meanwhile. The alive flag
  // must be tested before `self` is used, as the controller may have been destroyed.
  if (!bytes || !*alive || state->touched || state->disposed) co_return;
  const std::optional<Choice> stored = decode(*bytes);
  if (!stored) co_return;
  state->choice = *stored;
  self->_listeners.notify();
}

}  // namespace app
