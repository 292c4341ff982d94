/*
 * Builds the lookup tables of a content library and answers queries from them. Construction first
 * indexes the entries, then settles the winner of each kind and key for the viewer; both results
 * are held by shared pointers in a state that copies of the library share. Queries work with
 * positions in the entry list and hand out pointers into it. An owner's view or a change of table
 * rules makes a new state over the same entries, and only a view has its winners settled again.
 */
#include "vtt_rules/sheet/content_library.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "base/utf8.h"

namespace rules {

namespace {

constexpr std::size_t kLibraryKinds = kContentKindWords.size();

// The result indexes the per-kind arrays unchecked, so each kind's value must stay below
// `kLibraryKinds`.
std::size_t kindIndex(ContentKind kind) { return static_cast<std::size_t>(kind); }

bool isCharacterCopy(const ContentEntry& entry) { return entry.characterId().has_value(); }

// The rank for a viewer, doubled to stay whole: an owner's own linked entry 3 (between campaign and
// homebrew), else twice the entry's precedence.
int libraryRank(const ContentEntry& entry, const std::optional<std::string>& viewer) {
  // Every other rank is even, so 3 can never tie with one.
  if (entry.referenced() && entry.ownerId() == viewer) return 3;
  return 2 * entry.precedence();
}

}  // namespace

// The entries themselves, indexed once per list and shared by every view of them.
struct ContentLibrary::Entries {
  // Not changed once indexed, which keeps the stored positions and the pointers handed out valid.
  std::vector<ContentEntry> list;
  std::unordered_map<std::string, std::size_t> byId;
  // Per kind, the positions of the entries that are not copies, sorted by name (ties in list order).
  std::array<std::vector<std::size_t>, kLibraryKinds> byName;
  // The owners of referenced entries: the only owners whose view differs.
  std::set<std::string, std::less<>> linkedOwners;
};

// Per kind, the position of each key's winner.
struct ContentLibrary::Winners {
  std::array<std::unordered_map<std::string, std::size_t>, kLibraryKinds> byKey;
};

struct ContentLibrary::State {
  std::shared_ptr<const Entries> entries;
  // Depends on the entries and the viewer alone, so a state that changes neither can share it.
  std::shared_ptr<const Winners> winners;
  std::optional<std::string> viewer;
  std::optional<TableRules> tableRules;
  std::optional<std::string> campaignId;
  // Filled by `forOwner`. A view holds the shared entries but no handle back to this state, so the
  // cache forms no ownership cycle.
  std::map<std::string, ContentLibrary, std::less<>> ownerViews;
};

namespace {

std::shared_ptr<const ContentLibrary::Entries> indexLibraryEntries(std::vector<ContentEntry> given) {
  auto entries = std::make_shared<ContentLibrary::Entries>();
  entries->list.reserve(given.size());
  for (ContentEntry& entry : given) {
    if (const auto it = entries->byId.find(entry.id()); it != entries->byId.end()) {
      // The id is the same, so `byId` already points at the right position. For ids b, a, b the
      // list ends as the second b, then a.
      entries->list[it->second] = std::move(entry);
      continue;
    }
    entries->byId.emplace(entry.id(), entries->list.size());
    entries->list.push_back(std::move(entry));
  }
  // Runs only after all replacements are done, because a replacing entry may have another kind,
  // name or owner than the one it displaced.
  for (std::size_t i = 0; i < entries->list.size(); ++i) {
    const ContentEntry& entry = entries->list[i];
    if (entry.referenced() && entry.ownerId()) entries->linkedOwners.insert(*entry.ownerId());
    if (!isCharacterCopy(entry)) entries->byName[kindIndex(entry.kind())].push_back(i);
  }
  for (auto& positions : entries->byName) {
    // Positions were added in ascending order, so the stable sort leaves entries of equal name in
    // list order.
    std::stable_sort(positions.begin(), positions.end(), [&list = entries->list](std::size_t a, std::size_t b) {
      return base::compareUtf16(list[a].name(), list[b].name()) < 0;
    });
  }
  return entries;
}

std::shared_ptr<const ContentLibrary::Winners> settleLibraryWinners(const ContentLibrary::Entries& entries,
                                                                    const std::optional<std::string>& viewer) {
  auto winners = std::make_shared<ContentLibrary::Winners>();
  for (std::size_t i = 0; i < entries.list.size(); ++i) {
    const ContentEntry& entry = entries.list[i];
    if (isCharacterCopy(entry)) continue;
    auto& keys = winners->byKey[kindIndex(entry.kind())];
    // `emplace` leaves a key's present winner alone and returns it. Only a strictly higher rank
    // then displaces it, so among equals the earliest in the list wins.
    const auto [it, added] = keys.emplace(entry.key(), i);
    if (!added && libraryRank(entry, viewer) > libraryRank(entries.list[it->second], viewer)) it->second = i;
  }
  return winners;
}

}  // namespace

ContentLibrary::ContentLibrary() : ContentLibrary(std::vector<ContentEntry>{}) {}

ContentLibrary::ContentLibrary(std::vector<ContentEntry> entries) : ContentLibrary(std::move(entries), Options{}) {}

ContentLibrary::ContentLibrary(std::vector<ContentEntry> entries, Options options) {
  auto indexed = indexLibraryEntries(std::move(entries));
  // Must come before the state is built, which moves both the index and the viewer away.
  auto winners = settleLibraryWinners(*indexed, options.viewer);
  _state = std::make_shared<State>(State{std::move(indexed),
                                         std::move(winners),
                                         std::move(options.viewer),
                                         std::move(options.tableRules),
                                         std::move(options.campaignId),
                                         {}});
}

const std::optional<std::string>& ContentLibrary::viewer() const { return _state->viewer; }
const std::optional<TableRules>& ContentLibrary::tableRules() const { return _state->tableRules; }
const std::optional<std::string>& ContentLibrary::campaignId() const { return _state->campaignId; }
const std::vector<ContentEntry>& ContentLibrary::entries() const { return _state->entries->list; }

bool operator==(const ContentLibrary& a, const ContentLibrary& b) {
  if (a._state == b._state) return true;
  const ContentLibrary::State& x = *a._state;
  const ContentLibrary::State& y = *b._state;
  // The lists are enough to compare: the indexes follow from the list, and the winners from the
  // list and the viewer. Libraries that share their entries skip the comparison of each entry. The
  // cached owner views take no part.
  return x.viewer == y.viewer && x.tableRules == y.tableRules && x.campaignId == y.campaignId &&
         (x.entries == y.entries || x.entries->list == y.entries->list);
}

const ContentEntry* ContentLibrary::byId(std::string_view id) const {
  const Entries& entries = *_state->entries;
  const auto it = entries.byId.find(std::string(id));
  return it == entries.byId.end() ? nullptr : &entries.list[it->second];
}

const ContentEntry* ContentLibrary::byKey(ContentKind kind, std::string_view key) const {
  const auto& keys = _state->winners->byKey[kindIndex(kind)];
  const auto it = keys.find(std::string(key));
  return it == keys.end() ? nullptr : &_state->entries->list[it->second];
}

const ContentEntry* ContentLibrary::ofKindById(ContentKind kind, std::string_view id) const {
  const ContentEntry* entry = byId(id);
  return entry && entry->kind() == kind ? entry : nullptr;
}

std::vector<const ContentEntry*> ContentLibrary::ofKind(ContentKind kind) const {
  const Entries& entries = *_state->entries;
  std::vector<const ContentEntry*> out;
  out.reserve(entries.byName[kindIndex(kind)].size());
  for (const std::size_t i : entries.byName[kindIndex(kind)]) out.push_back(&entries.list[i]);
  return out;
}

std::vector<const ContentEntry*> ContentLibrary::inUse(ContentKind kind) const {
  const Entries& entries = *_state->entries;
  std::vector<std::size_t> positions;
  for (const auto& [key, position] : _state->winners->byKey[kindIndex(kind)]) positions.push_back(position);
  // The winners come out of an unordered map, so they are first put in list order. The stable sort
  // by name then gives a repeatable result: two winners named alike at positions 4 and 1 come out
  // as 1, 4.
  std::sort(positions.begin(), positions.end());
  std::stable_sort(positions.begin(), positions.end(), [&entries](std::size_t a, std::size_t b) {
    return base::compareUtf16(entries.list[a].name(), entries.list[b].name()) < 0;
  });
  std::vector<const ContentEntry*> out;
  out.reserve(positions.size());
  for (const std::size_t i : positions) out.push_back(&entries.list[i]);
  return out;
}

std::vector<const ContentEntry*> ContentLibrary::ofKindFor(ContentKind kind, std::span<const std::string> ids) const {
  std::map<std::string, const ContentEntry*, std::less<>> copies;
  for (const std::string& id : ids) {
    const ContentEntry* entry = ofKindById(kind, id);
    // Filed under the key it was copied from, so that it can be matched to shared entries. If two
    // picked copies have the same original key, the later id wins.
    if (entry && isCharacterCopy(*entry)) copies[entry->originalKey()] = entry;
  }
  std::vector<const ContentEntry*> out = ofKind(kind);
  if (copies.empty()) return out;
  // Replacing in place keeps the order of the shared names, even if the copy is named differently.
  // A copy shows once for each shared entry of its key, so two entries keyed "wizard" give it
  // twice, and not at all if there is none.
  for (const ContentEntry*& entry : out) {
    if (const auto it = copies.find(entry->key()); it != copies.end()) entry = it->second;
  }
  return out;
}

std::vector<const ContentEntry*> ContentLibrary::subclassesOf(std::string_view classId) const {
  std::optional<std::string> sharedClassId;
  // Stays empty unless `classId` is a copy whose original key has a winner; subclasses of the
  // shared class are then offered too.
  if (const ContentEntry* copy = ofKindById(ContentKind::characterClass, classId); copy && isCharacterCopy(*copy)) {
    if (const ContentEntry* shared = byKey(ContentKind::characterClass, copy->originalKey())) {
      sharedClassId = shared->id();
    }
  }
  std::vector<const ContentEntry*> out;
  for (const ContentEntry* subclass : ofKind(ContentKind::subclass)) {
    const auto& parent = subclass->parentId();
    // The check that a parent exists comes first, as an absent parent would otherwise equal an
    // empty `sharedClassId`.
    if (parent && (*parent == classId || parent == sharedClassId)) out.push_back(subclass);
  }
  return out;
}

ContentLibrary ContentLibrary::forOwner(const std::optional<std::string>& ownerId) const {
  // A library that already has a viewer returns itself, so views never nest and keep the ranking
  // they were made with.
  if (!ownerId || _state->viewer || !_state->entries->linkedOwners.contains(*ownerId)) return *this;
  auto& views = _state->ownerViews;
  if (const auto it = views.find(*ownerId); it != views.end()) return it->second;
  auto state = std::make_shared<State>(State{_state->entries,
                                             settleLibraryWinners(*_state->entries, ownerId),
                                             ownerId,
                                             _state->tableRules,
                                             _state->campaignId,
                                             {}});
  // Later calls for this owner return a handle to the same state, which `isSameAs` can recognise.
  return views.emplace(*ownerId, ContentLibrary(std::move(state))).first->second;
}

ContentLibrary ContentLibrary::withTableRules(std::optional<TableRules> rules) const {
  if (rules == _state->tableRules) return *this;
  // The cache starts empty because a view carries the table rules it was made with, and the old
  // ones would be out of date. The winners can be shared, since table rules play no part in
  // ranking.
  return ContentLibrary(std::make_shared<State>(
      State{_state->entries, _state->winners, _state->viewer, std::move(rules), _state->campaignId, {}}));
}

std::string nameFromKey(std::string_view key) {
  std::string name;
  name.reserve(key.size());
  bool partStart = true;
  for (const char c : key) {
    if (c == '-') {
      name += ' ';
      partStart = true;
      continue;
    }
    // Only a to z are raised; other characters pass unchanged but still end the start of the part,
    // so "9lives" keeps its small l. Each hyphen gives its own space, so "a--b" becomes "A  B".
    name += partStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    partStart = false;
  }
  return name;
}

}  // namespace rules
