#pragma once
// The undo and redo lists of every scene visited while a table is open, oldest first, at most 100 entries
// each. A new change drops its scene's redo list; quick arrow-key steps of the same tokens merge into one
// entry. Nothing is saved: the history lives as long as the table's undo.
//
//   TableHistory history(container.read(platform::clockProvider));
//   history.record(sceneId, UndoEntry::between(before, after, "Move Goblin", {.at = history.now()}));
//   if (std::optional<UndoEntry> entry = history.takeUndo(sceneId)) ...   // replay plans its revert
//   history.undid(sceneId, doneNow);                                      // what was undone, to redo
//
// Runs on the UI thread; listeners are told synchronously after every change of a list.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/timestamp.h"
#include "platform/state/change_notice.h"
#include "platform/state/clock.h"
#include "vtt_app/tabletop/history/undo_entry.h"

namespace app {

class TableHistory {
 public:
  static constexpr std::size_t maxEntries = 100;
  // Arrow-key steps merge only while each joined path keeps at most this many points,
  static constexpr std::size_t maxPathPoints = 64;
  // and all joined paths together at most this many.
  static constexpr std::size_t maxJoinedPoints = 1000;
  // Steps of the same tokens merge when they come less than this apart.
  static constexpr std::int64_t stepMergeMicros = 1'000'000;

  explicit TableHistory(std::shared_ptr<platform::Clock> clock);
  TableHistory(const TableHistory&) = delete;
  TableHistory& operator=(const TableHistory&) = delete;

  // The clock's time, which recording stamps entries with.
  base::Timestamp now() const { return _clock->now(); }

  // A new change: drops the scene's redo list, then merges into the last entry when it continues that
  // arrow-key step (a merge that cancels out removes the last entry) or else is appended. An empty entry
  // changes nothing.
  void record(const std::string& sceneId, const UndoEntry& entry);
  // What an undo did, onto the redo list; `redid` puts what a redo did onto the undo list. Neither clears
  // the other list; empty entries are ignored.
  void undid(const std::string& sceneId, const UndoEntry& entry);
  void redid(const std::string& sceneId, const UndoEntry& entry);

  // The entry an undo or redo would use next, or none.
  std::optional<UndoEntry> nextUndo(std::string_view sceneId) const;
  std::optional<UndoEntry> nextRedo(std::string_view sceneId) const;
  // That entry, removed from its list.
  std::optional<UndoEntry> takeUndo(std::string_view sceneId);
  std::optional<UndoEntry> takeRedo(std::string_view sceneId);

  [[nodiscard]] platform::Subscription listen(std::function<void()> onChange) const;

 private:
  struct Lists {
    std::deque<UndoEntry> undo;
    std::deque<UndoEntry> redo;
  };

  const Lists* find(std::string_view sceneId) const;
  static void push(std::deque<UndoEntry>& list, const UndoEntry& entry);
  std::optional<UndoEntry> take(std::string_view sceneId, std::deque<UndoEntry> Lists::*list);
  void notify() { _listeners.notify(); }

  std::shared_ptr<platform::Clock> _clock;
  std::map<std::string, Lists, std::less<>> _scenes;
  mutable platform::ChangeNotice _listeners;
};

}  // namespace app
