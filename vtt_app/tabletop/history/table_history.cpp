#include "vtt_app/tabletop/history/table_history.h"

#include <utility>

namespace app {

namespace {

// Whether `second` is the next arrow-key step of `first`'s tokens, soon enough, and joining their paths
// keeps within the bounds.
bool continuesSteps(const UndoEntry& first, const UndoEntry& second) {
  if (!first.stepOf() || !second.stepOf() || !first.at() || !second.at()) return false;
  if (*first.stepOf() != *second.stepOf()) return false;
  if (second.at()->micros() - first.at()->micros() >= TableHistory::stepMergeMicros) return false;
  std::size_t total = 0;
  for (const auto& [id, path] : first.paths()) {
    const auto later = second.paths().find(id);
    const std::size_t joined = path.size() + (later == second.paths().end() ? 1 : later->second.size()) - 1;
    if (joined > TableHistory::maxPathPoints) return false;
    total += joined;
  }
  return total <= TableHistory::maxJoinedPoints;
}

}  // namespace

TableHistory::TableHistory(std::shared_ptr<platform::Clock> clock) : _clock(std::move(clock)) {}

void TableHistory::record(const std::string& sceneId, const UndoEntry& entry) {
  if (entry.isEmpty()) return;
  Lists& lists = _scenes[sceneId];
  lists.redo.clear();
  if (!lists.undo.empty() && continuesSteps(lists.undo.back(), entry)) {
    UndoEntry merged = lists.undo.back().then(entry);
    lists.undo.pop_back();
    if (!merged.isEmpty()) lists.undo.push_back(std::move(merged));
  } else {
    push(lists.undo, entry);
  }
  notify();
}

void TableHistory::undid(const std::string& sceneId, const UndoEntry& entry) {
  if (entry.isEmpty()) return;
  push(_scenes[sceneId].redo, entry);
  notify();
}

void TableHistory::redid(const std::string& sceneId, const UndoEntry& entry) {
  if (entry.isEmpty()) return;
  push(_scenes[sceneId].undo, entry);
  notify();
}

std::optional<UndoEntry> TableHistory::nextUndo(std::string_view sceneId) const {
  const Lists* lists = find(sceneId);
  if (lists == nullptr || lists->undo.empty()) return std::nullopt;
  return lists->undo.back();
}

std::optional<UndoEntry> TableHistory::nextRedo(std::string_view sceneId) const {
  const Lists* lists = find(sceneId);
  if (lists == nullptr || lists->redo.empty()) return std::nullopt;
  return lists->redo.back();
}

std::optional<UndoEntry> TableHistory::takeUndo(std::string_view sceneId) { return take(sceneId, &Lists::undo); }

std::optional<UndoEntry> TableHistory::takeRedo(std::string_view sceneId) { return take(sceneId, &Lists::redo); }

platform::Subscription TableHistory::listen(std::function<void()> onChange) const {
  return _listeners.add(std::move(onChange));
}

const TableHistory::Lists* TableHistory::find(std::string_view sceneId) const {
  const auto at = _scenes.find(sceneId);
  return at == _scenes.end() ? nullptr : &at->second;
}

void TableHistory::push(std::deque<UndoEntry>& list, const UndoEntry& entry) {
  list.push_back(entry);
  if (list.size() > maxEntries) list.pop_front();
}

std::optional<UndoEntry> TableHistory::take(std::string_view sceneId, std::deque<UndoEntry> Lists::*list) {
  const auto at = _scenes.find(sceneId);
  if (at == _scenes.end() || (at->second.*list).empty()) return std::nullopt;
  UndoEntry taken = std::move((at->second.*list).back());
  (at->second.*list).pop_back();
  notify();
  return taken;
}

}  // namespace app
