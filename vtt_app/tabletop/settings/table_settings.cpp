#include "vtt_app/tabletop/settings/table_settings.h"

#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QThreadPool>
#include <map>
#include <mutex>
#include <set>

#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "vtt_app/app/whole_file.h"

namespace app {

namespace {

// The file holds one object of strings; anything deeper is not ours.
constexpr std::size_t tableSettingsMaxDepth = 16;

}  // namespace

std::shared_ptr<TableSettingsFile> TableSettingsFile::standard() {
  return std::make_shared<TableSettingsFile>(QString());
}

QString TableSettingsFile::path() {
  if (_path.isEmpty()) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) throw base::StateError("The application support folder is not available");
    _path = folder + QStringLiteral("/table_settings.json");
  }
  return _path;
}

std::optional<std::string> TableSettingsFile::read() {
  QFile file(path());
  if (!file.exists()) return std::nullopt;
  if (file.size() > maxBytes) throw base::StateError("The table settings file is too large");
  if (!file.open(QIODevice::ReadOnly)) throw base::StateError("Could not open the table settings file");
  const QByteArray bytes = file.read(maxBytes + 1);
  if (bytes.size() > maxBytes) throw base::StateError("The table settings file is too large");
  return bytes.toStdString();
}

void TableSettingsFile::write(const std::string& text) {
  const QString target = path();
  if (const std::optional<QString> problem = saveWholeFile(target, QByteArray::fromStdString(text))) {
    throw base::StateError("Could not write the table settings file: " + problem->toStdString());
  }
}

// What the UI thread and the disk worker share. The worker reads the map as it is when a save runs, so a
// save queued during the restore writes the restored values too.
struct TableSettings::Disk {
  explicit Disk(std::shared_ptr<TableSettingsStorage> storage) : storage(std::move(storage)) {
    pool.setMaxThreadCount(1);  // one thread: operations never overlap and run in the order queued
  }
  ~Disk() { pool.waitForDone(); }

  std::mutex mutex;
  std::map<QString, QString> values;
  std::set<QString> written;  // every key set or removed since construction
  bool disposed = false;
  std::shared_ptr<TableSettingsStorage> storage;
  QObject uiThread;  // receives the restore's notification on the UI thread; gone with the settings
  QThreadPool pool;
};

TableSettings::TableSettings(TableSettingsOptions options)
    : _remember(options.remember),
      _disk(std::make_unique<Disk>(options.storage ? std::move(options.storage)
                                                   : std::shared_ptr<TableSettingsStorage>(
                                                         options.remember ? TableSettingsFile::standard() : nullptr))) {
  if (_remember) restore();
}

TableSettings::~TableSettings() { _disk->pool.waitForDone(); }

std::optional<QString> TableSettings::operator[](const QString& key) const {
  std::lock_guard lock(_disk->mutex);
  auto it = _disk->values.find(key);
  return it == _disk->values.end() ? std::nullopt : std::optional(it->second);
}

void TableSettings::set(const QString& key, std::optional<QString> value) {
  bool disposed = false;
  {
    std::lock_guard lock(_disk->mutex);
    auto it = _disk->values.find(key);
    const std::optional<QString> current = it == _disk->values.end() ? std::nullopt : std::optional(it->second);
    if (current == value) return;
    _disk->written.insert(key);
    if (value) {
      _disk->values.insert_or_assign(key, std::move(*value));
    } else {
      _disk->values.erase(it);
    }
    disposed = _disk->disposed;
  }
  if (!disposed) _listeners.notify();
  if (_remember) save();
}

platform::Subscription TableSettings::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

void TableSettings::dispose() {
  std::lock_guard lock(_disk->mutex);
  _disk->disposed = true;
}

bool TableSettings::isDisposed() const {
  std::lock_guard lock(_disk->mutex);
  return _disk->disposed;
}

void TableSettings::waitForDisk() { _disk->pool.waitForDone(); }

void TableSettings::restore() {
  Disk* disk = _disk.get();  // outlives its tasks: its owner waits for them
  disk->pool.start([this, disk] {
    base::Json stored;
    try {
      const std::optional<std::string> text = disk->storage->read();
      if (!text) return;
      stored = base::parseJson(*text, tableSettingsMaxDepth, "The table settings");
    } catch (...) {
      return;  // an unreadable file means the defaults
    }
    if (!stored.is_object()) return;
    {
      std::lock_guard lock(disk->mutex);
      if (disk->disposed) return;
      for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!it.value().is_string()) continue;
        const QString key = QString::fromStdString(it.key());
        // A key written since the table opened keeps the newer value.
        if (disk->written.contains(key)) continue;
        disk->values.insert_or_assign(key, QString::fromStdString(it.value().get<std::string>()));
      }
    }
    QMetaObject::invokeMethod(
        &disk->uiThread,
        [this] {
          if (!isDisposed()) _listeners.notify();
        },
        Qt::QueuedConnection);
  });
}

void TableSettings::save() {
  Disk* disk = _disk.get();
  disk->pool.start([disk] {
    try {
      base::Json object = base::Json::object();
      {
        std::lock_guard lock(disk->mutex);
        for (const auto& [key, value] : disk->values) object[key.toStdString()] = value.toStdString();
      }
      disk->storage->write(object.dump());
    } catch (...) {
      // Silent: the next change writes again.
    }
  });
}

}  // namespace app
