#pragma once
// Whether the table's sidebar panel is open and which tab it shows, one choice for the whole app (every
// campaign, both roles), kept in "table_sidebar" in the application support folder: "open" or "closed", a
// line feed and the tab's label, nothing after it ("open\nChat"; "closed\n" with no tab).
//
//   SidebarController sidebar(container.read(tableSidebarStoreProvider));   // starts reading the file
//   sidebar.toggle(QStringLiteral("Chat"));   // closes the open Chat panel, or shows Chat
//   co_await sidebar.saved();                 // the saves chained so far have run
//
// The file is read once, without waiting; a read that ends after the first change is ignored. Every change
// made to be remembered chains one save behind the earlier ones, which writes the state as it is when it
// runs; a failed save is dropped and a save still chained when the controller goes still runs. A file of
// any other shape, or one that cannot be read, leaves the defaults: the panel open on the first tab.
#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/state/change_notice.h"
#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"

namespace app {

// Where the sidebar's choice is kept.
class SidebarStore {
 public:
  virtual ~SidebarStore() = default;
  // The stored bytes; none when there are none or they cannot be read. Never fails.
  virtual QCoro::Task<std::optional<QByteArray>> read() = 0;
  // Replaces the stored bytes; fails when it cannot.
  virtual QCoro::Task<> write(QByteArray bytes) = 0;
};

// "table_sidebar" in a folder, read and rewritten in place in a background worker.
class FileSidebarStore final : public SidebarStore {
 public:
  static inline const QString fileName = QStringLiteral("table_sidebar");
  // Larger files are not ours.
  static constexpr qint64 maxFileBytes = 64 * 1024;

  // An empty folder: nothing is read, every write fails.
  explicit FileSidebarStore(QString folder) : _folder(std::move(folder)) {}

  QCoro::Task<std::optional<QByteArray>> read() override;
  QCoro::Task<> write(QByteArray bytes) override;

 private:
  QString _folder;
};

// The bytes in memory, for a table that keeps no files.
class MemorySidebarStore final : public SidebarStore {
 public:
  QCoro::Task<std::optional<QByteArray>> read() override;
  QCoro::Task<> write(QByteArray bytes) override;

  std::optional<QByteArray> bytes;
};

// The application support folder; empty when there is none.
QString tableSidebarFolder();

class SidebarController {
 public:
  struct Choice {
    bool open = true;
    std::optional<QString> tab;
    friend bool operator==(const Choice&, const Choice&) = default;
  };

  explicit SidebarController(std::shared_ptr<SidebarStore> store);
  SidebarController(const SidebarController&) = delete;
  SidebarController& operator=(const SidebarController&) = delete;
  ~SidebarController();

  bool open() const { return _state->choice.open; }
  // The stored label; none, or one the shown tabs lack, selects the first tab.
  const std::optional<QString>& tab() const { return _state->choice.tab; }

  // Selects the tab and opens the panel; `remember` false writes nothing (the next saved change writes the
  // whole state, this label included).
  void show(const QString& label, bool remember = true);
  // Closes the panel on "Book": the GM's book went over the table, and reopening shows the Book tab.
  void hide();
  // A press on the open panel's tab closes the panel; any other press shows that tab.
  void toggle(const QString& label);
  // Opens or closes the panel, keeping the tab.
  void togglePanel();
  // Opens "Chat" when the panel is closed; false when it was open, which changes nothing.
  bool reveal();

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;
  void dispose();
  // Waits for the saves chained so far.
  QCoro::Task<> saved() const;

  // What the file's bytes say: exactly two lines separated by one line feed, in UTF-8; none for any other
  // shape. The panel is closed only for a first line of exactly "closed".
  static std::optional<Choice> decode(const QByteArray& bytes);
  static QByteArray encode(const Choice& choice);

 private:
  struct State {
    Choice choice;
    bool touched = false;
    bool disposed = false;
    std::shared_ptr<platform::Completion<>> saving;
  };

  void set(std::optional<QString> label, bool open, bool save = true);
  static QCoro::Task<> restore(std::shared_ptr<State> state, std::shared_ptr<SidebarStore> store,
                               std::shared_ptr<bool> alive, SidebarController* self);
  static QCoro::Task<> saveAfter(std::shared_ptr<State> state, std::shared_ptr<SidebarStore> store,
                                 std::shared_ptr<platform::Completion<>> before,
                                 std::shared_ptr<platform::Completion<>> done);

  std::shared_ptr<SidebarStore> _store;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
