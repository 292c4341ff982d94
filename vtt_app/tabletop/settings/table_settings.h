#pragma once
// The table's per-device preferences: a flat map from string keys to string values, not tied to a campaign
// or scene (keys that need one carry its id). A remembered table keeps them in "table_settings.json" in the
// application support folder: the file is restored in the background once, at construction, and every
// change queues one save of the whole map behind it, so saves never overtake the restore or each other.
// Disk and parse failures are silent: a missing or broken file means the defaults everywhere, and the
// next change tries the disk again. The keys in use are in `table_settings_keys.h`.
//
//   TableSettings& settings = game.settings();
//   platform::Subscription h = settings.listen([&] { shape = settings["walls.shape"] == "room" ? room : line; });
//   settings.set("walls.shape", "room");
//
// Readers never wait for the restore: they listen and read again, and the restore's end notifies once.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/state/change_notice.h"

namespace app {

// Where remembered settings live. Both calls run on the settings' worker thread and may throw; a throw
// counts as a silent failure.
class TableSettingsStorage {
 public:
  virtual ~TableSettingsStorage() = default;
  // The stored text, or none when nothing is stored yet.
  virtual std::optional<std::string> read() = 0;
  // Replaces the stored text.
  virtual void write(const std::string& text) = 0;
};

// One settings file. A write goes to a temporary file renamed over the old one, so a crash in the middle of
// a save leaves the previous settings readable.
class TableSettingsFile final : public TableSettingsStorage {
 public:
  // Larger files are not ours and read as a failure.
  static constexpr qint64 maxBytes = 4 * 1024 * 1024;

  explicit TableSettingsFile(QString path) : _path(std::move(path)) {}
  // "table_settings.json" in the application support folder; the folder is asked for when the file is
  // first read or written.
  static std::shared_ptr<TableSettingsFile> standard();

  std::optional<std::string> read() override;
  void write(const std::string& text) override;

 private:
  QString path();

  QString _path;
};

struct TableSettingsOptions {
  // True: restored from and saved to `storage`; false: kept in memory only.
  bool remember = false;
  // None: the standard file.
  std::shared_ptr<TableSettingsStorage> storage = nullptr;
};

class TableSettings {
 public:
  explicit TableSettings(TableSettingsOptions options = {});
  TableSettings(const TableSettings&) = delete;
  TableSettings& operator=(const TableSettings&) = delete;
  // Waits for the disk operations already queued, so the last change reaches the file.
  ~TableSettings();

  bool remembers() const { return _remember; }

  // The stored value, or none.
  std::optional<QString> operator[](const QString& key) const;
  // Stores the value, or removes the key for none. A value equal to the stored one changes nothing.
  void set(const QString& key, std::optional<QString> value);

  // Told after every change, including the one a finished restore announces.
  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

  // Ends the listeners; a restore that finishes later changes nothing, saves already queued still run.
  void dispose();
  bool isDisposed() const;

  // Blocks until every queued disk operation has run (tests, closing). A finished restore's notification
  // still arrives through the event loop.
  void waitForDisk();

 private:
  struct Disk;

  void restore();
  void save();

  bool _remember;
  std::unique_ptr<Disk> _disk;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
