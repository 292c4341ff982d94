/*
 * Builds the storage behind each feed list, which copies then share and later merges leave as it
 * was. A page is stripped of repeated ids and indexed; a merge filters incoming entries against
 * that index, orders them and produces new storage. Lists descended from one another may share a
 * single id index and are told apart by a generation number, so that number has to stay in step
 * with the index's head.
 */
#include "vtt_app/chat/chat_log_state.h"

#include <algorithm>
#include <unordered_set>

namespace app {

namespace {

bool newestFirstShared(const std::shared_ptr<const protocol::ChatFeedEntry>& a,
                       const std::shared_ptr<const protocol::ChatFeedEntry>& b) {
  return protocol::ChatFeedEntry::newestFirst(*a, *b);
}

}  // namespace

ChatFeedList::ChatFeedList() : ChatFeedList(std::vector<Entry>()) {}

ChatFeedList::ChatFeedList(std::vector<Entry> entries) {
  auto storage = std::make_shared<Storage>();
  storage->entries.reserve(entries.size());
  std::unordered_set<std::string> seen;
  for (Entry& entry : entries) {
    if (seen.insert(entry.id()).second) storage->entries.push_back(std::make_shared<const Entry>(std::move(entry)));
  }
  storage->index = indexOf(storage->entries);
  _storage = std::move(storage);
}

std::shared_ptr<ChatFeedList::Index> ChatFeedList::indexOf(const std::vector<std::shared_ptr<const Entry>>& entries) {
  auto index = std::make_shared<Index>();
  index->addedIn.reserve(entries.size());
  for (const auto& entry : entries) index->addedIn.emplace(entry->id(), 0);
  return index;
}

// A shared index may also hold ids added by later merges, so finding the id is not enough. For an
// id added in generation 2, a list of generation 1 answers false and one of generation 2 answers
// true.
bool ChatFeedList::contains(const std::string& id) const {
  const auto found = _storage->index->addedIn.find(id);
  return found != _storage->index->addedIn.end() && found->second <= _storage->generation;
}

ChatFeedList ChatFeedList::merge(const ChatFeedList& existing, const std::vector<Entry>& incoming, bool reachedStart) {
  const Entry* oldest = existing.empty() ? nullptr : &existing.back();
  std::vector<std::shared_ptr<const Entry>> kept;
  std::unordered_set<std::string> taken;
  for (const Entry& entry : incoming) {
    // The id is marked as taken before the age check below, so its first occurrence alone decides
    // and a later repeat is not looked at.
    if (existing.contains(entry.id()) || !taken.insert(entry.id()).second) continue;
    // Not newer than the oldest loaded entry: it comes with the older page it belongs to.
    if (!reachedStart && oldest && !Entry::newestFirst(entry, *oldest)) continue;
    kept.push_back(std::make_shared<const Entry>(entry));
  }
  if (kept.empty()) return existing;

  const auto& before = existing._storage->entries;
  std::sort(kept.begin(), kept.end(), newestFirstShared);
  auto storage = std::make_shared<Storage>();
  storage->entries.reserve(before.size() + kept.size());
  if (std::is_sorted(before.begin(), before.end(), newestFirstShared)) {
    std::merge(before.begin(), before.end(), kept.begin(), kept.end(), std::back_inserter(storage->entries),
               newestFirstShared);
  } else {
    // A page the service sent out of order: the whole list is sorted once.
    storage->entries = before;
    storage->entries.insert(storage->entries.end(), kept.begin(), kept.end());
    std::stable_sort(storage->entries.begin(), storage->entries.end(), newestFirstShared);
  }
  const std::shared_ptr<Index>& index = existing._storage->index;
  if (index->head == existing._storage->generation) {
    // The newest of its line: the index grows in place, and older lists ignore the new generation.
    storage->index = index;
    storage->generation = ++index->head;
    // None of these ids can be in the index yet: a list at the head sees every generation, and
    // contains has already ruled them out.
    for (const auto& entry : kept) index->addedIn.emplace(entry->id(), storage->generation);
  } else {
    storage->index = indexOf(storage->entries);
  }
  return ChatFeedList(std::shared_ptr<const Storage>(std::move(storage)));
}

ChatFeedList ChatFeedList::newest(const ChatFeedList& list, std::size_t count) {
  const auto& entries = list._storage->entries;
  if (entries.size() <= count) return list;
  auto storage = std::make_shared<Storage>();
  // The cut is by position, so the entries must already be newest first. The fresh index files
  // each id under generation 0, which matches the new storage, and the dropped ids are no longer
  // found.
  storage->entries.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(count));
  storage->index = indexOf(storage->entries);
  return ChatFeedList(std::shared_ptr<const Storage>(std::move(storage)));
}

}  // namespace app
