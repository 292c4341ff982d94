#pragma once
// The chat feed as a value: `ChatFeedList`, the entries newest first (`ChatFeedEntry::newestFirst`) with an
// index of their ids, and `ChatLogState`, that list with the paging flags. `ChatFeedList::merge` is the one
// way entries join a feed (pages, pushed messages, rolls), each id once.
//
//   ChatFeedList feed = ChatFeedList::merge(state.entries(), {protocol::ChatFeedEntry(message)}, state.reachedStart());
//   if (feed.isSameAs(state.entries())) ...   // nothing new: the same list, nobody to tell
//
// Copies share storage; a merge copies the entry pointers once and, on the usual line of merges from the
// newest list, extends the id index in place, so a known id costs one look-up whatever the feed's length.
// UI thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vtt_protocol/chat_feed_entry.h"

namespace app {

class ChatFeedList {
 public:
  using Entry = protocol::ChatFeedEntry;

  ChatFeedList();
  // The entries in the order given (a page as received); a repeated id keeps its first entry.
  explicit ChatFeedList(std::vector<Entry> entries);

  std::size_t size() const { return _storage->entries.size(); }
  bool empty() const { return _storage->entries.empty(); }
  const Entry& operator[](std::size_t index) const { return *_storage->entries[index]; }
  const Entry& back() const { return *_storage->entries.back(); }
  bool contains(const std::string& id) const;

  // No value equality (rolls have none): equal only when the storage is shared.
  bool isSameAs(const ChatFeedList& other) const { return _storage == other._storage; }
  friend bool operator==(const ChatFeedList& a, const ChatFeedList& b) { return a.isSameAs(b); }

  // `existing` with the entries of `incoming` whose ids it lacks (a repeat inside `incoming` counts once).
  // Unless `reachedStart`, an entry not newer than the oldest of `existing` is left for the older page it
  // belongs to. Nothing kept: `existing` itself. Else the joined list sorted newest first.
  static ChatFeedList merge(const ChatFeedList& existing, const std::vector<Entry>& incoming, bool reachedStart);
  // The newest `count` entries of `list`, with an index of their own; `list` itself when it holds no more.
  static ChatFeedList newest(const ChatFeedList& list, std::size_t count);

 private:
  // Which ids a line of merged lists holds, and from which of them on.
  struct Index {
    std::unordered_map<std::string, std::uint64_t> addedIn;  // id → the generation that added it
    std::uint64_t head = 0;                                  // the newest generation
  };
  struct Storage {
    std::vector<std::shared_ptr<const Entry>> entries;
    std::shared_ptr<Index> index;
    std::uint64_t generation = 0;
  };
  explicit ChatFeedList(std::shared_ptr<const Storage> storage) : _storage(std::move(storage)) {}
  static std::shared_ptr<Index> indexOf(const std::vector<std::shared_ptr<const Entry>>& entries);

  std::shared_ptr<const Storage> _storage;
};

// One campaign's chat log. No value equality: each state with another list is a change.
class ChatLogState {
 public:
  ChatLogState(ChatFeedList entries, bool reachedStart, bool loadingOlder)
      : _entries(std::move(entries)), _reachedStart(reachedStart), _loadingOlder(loadingOlder) {}

  // The feed, newest first, ids unique.
  const ChatFeedList& entries() const { return _entries; }
  // The last page read was short, so the chat's oldest entry is in `entries`.
  bool reachedStart() const { return _reachedStart; }
  // An older page is being read.
  bool loadingOlder() const { return _loadingOlder; }

  // Always keeps `reachedStart`.
  ChatLogState copyWith(ChatFeedList entries, bool loadingOlder) const {
    return ChatLogState(std::move(entries), _reachedStart, loadingOlder);
  }

  friend bool operator==(const ChatLogState& a, const ChatLogState& b) {
    return a._entries.isSameAs(b._entries) && a._reachedStart == b._reachedStart && a._loadingOlder == b._loadingOlder;
  }

 private:
  ChatFeedList _entries;
  bool _reachedStart;
  bool _loadingOlder;
};

}  // namespace app
