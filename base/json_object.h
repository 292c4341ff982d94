#pragma once
// The object type of base::Json: members in the order they were inserted (so writers emit the documented order
// and a value read and written again keeps the sender's order), with a hash index once an object holds more
// than a few members, so that finding or adding a key costs the same however many keys a sender puts in one
// object. The index holds positions, not pointers, so it survives the vector's reallocations and copies; the
// hash is keyed with a per-process random secret, so a sender cannot choose keys that collide. The members
// and index of a huge object are large blocks (base/large_block.h).
//
// Only what nlohmann's basic_json calls on its object type is offered; every mutation goes through a member
// that keeps the index in step.
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/large_block.h"

namespace base {

namespace json_object_detail {

// SipHash-2-4 of the key under a random key made once per process.
std::uint64_t keyHash(std::string_view key) noexcept;

// std::allocator, except for blocks of at least `largeBlockBytes`.
template <class V>
struct LargeBlockAllocator {
  using value_type = V;

  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  V* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(V)) throw std::bad_array_new_length();
    if (n * sizeof(V) >= largeBlockBytes) return static_cast<V*>(allocateLargeBlock(n * sizeof(V)));
    return std::allocator<V>().allocate(n);
  }
  void deallocate(V* block, std::size_t n) noexcept {
    if (n * sizeof(V) >= largeBlockBytes) {
      freeLargeBlock(block);
    } else {
      std::allocator<V>().deallocate(block, n);
    }
  }

  friend bool operator==(const LargeBlockAllocator&, const LargeBlockAllocator&) { return true; }
};

}  // namespace json_object_detail

// The allocator nlohmann passes is std::allocator, stateless; the members use LargeBlockAllocator instead.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class IgnoredAllocator = std::allocator<std::pair<const Key, T>>>
class IndexedObject
    : private std::vector<std::pair<const Key, T>, json_object_detail::LargeBlockAllocator<std::pair<const Key, T>>> {
  using Container =
      std::vector<std::pair<const Key, T>, json_object_detail::LargeBlockAllocator<std::pair<const Key, T>>>;

  template <class K>
  static constexpr bool isKeyLike = std::is_convertible_v<const K&, std::string_view>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using allocator_type = typename Container::allocator_type;
  using reference = typename Container::reference;
  using const_reference = typename Container::const_reference;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reverse_iterator = typename Container::reverse_iterator;
  using const_reverse_iterator = typename Container::const_reverse_iterator;
  using key_compare = std::equal_to<>;

  // Objects smaller than this are searched member by member, which beats hashing at that size.
  static constexpr size_type indexFrom = 32;

  IndexedObject() = default;
  explicit IndexedObject(const IgnoredAllocator&) {}
  template <class It>
  IndexedObject(It first, It last, const IgnoredAllocator& = IgnoredAllocator()) {
    insert(first, last);
  }
  IndexedObject(std::initializer_list<value_type> init, const IgnoredAllocator& = IgnoredAllocator()) {
    insert(init.begin(), init.end());
  }
  IndexedObject(const IndexedObject&) = default;
  IndexedObject(IndexedObject&& other) noexcept
      : Container(std::move(static_cast<Container&>(other))), _slots(std::move(other._slots)) {
    other.clear();
  }
  IndexedObject& operator=(const IndexedObject&) = default;
  IndexedObject& operator=(IndexedObject&& other) noexcept {
    if (this != &other) {
      Container::operator=(std::move(static_cast<Container&>(other)));
      _slots = std::move(other._slots);
      other.clear();
    }
    return *this;
  }
  ~IndexedObject() = default;

  using Container::back;
  using Container::begin;
  using Container::cbegin;
  using Container::cend;
  using Container::crbegin;
  using Container::crend;
  using Container::empty;
  using Container::end;
  using Container::front;
  using Container::get_allocator;
  using Container::max_size;
  using Container::rbegin;
  using Container::rend;
  using Container::size;

  // Room for `members` members, in the index too, so filling up to that size moves and rehashes nothing.
  void reserve(size_type members) {
    Container::reserve(members);
    if (members >= indexFrom && _slots.size() < members * 2) rebuild(tableSizeFor(members, 2));
  }

  template <class K, class... Args>
  requires isKeyLike<K> std::pair<iterator, bool> emplace(K&& key, Args&&... args) {
    return emplaceAt(locate(key), std::forward<K>(key), std::forward<Args>(args)...);
  }

  // For a caller adding many members to a reserved object: `emplaceHashed(keyHash(key), key, ...)` is
  // `emplace`, and `prefetch(keyHash(laterKey))` a few keys ahead starts loading the index slot that later
  // key will probe, so that in a large object those cache misses overlap instead of coming one by one.
  static std::uint32_t keyHash(std::string_view key) {
    return static_cast<std::uint32_t>(json_object_detail::keyHash(key) >> 32);
  }
  // Inlined early: a call whose only effect is a prefetch would otherwise be dropped as doing nothing.
  [[gnu::always_inline]] void prefetch(std::uint32_t hash) const noexcept {
    if (!_slots.empty()) __builtin_prefetch(&_slots[hash & (_slots.size() - 1)]);
  }
  template <class K, class... Args>
  requires isKeyLike<K> std::pair<iterator, bool> emplaceHashed(std::uint32_t hash, K&& key, Args&&... args) {
    return emplaceAt(locate(key, hash), std::forward<K>(key), std::forward<Args>(args)...);
  }

  template <class K>
  requires isKeyLike<K> T& operator[](K&& key) { return emplace(std::forward<K>(key), T{}).first->second; }
  template <class K>
  requires isKeyLike<K>
  const T& operator[](const K& key) const { return at(key); }

  template <class K>
  requires isKeyLike<K> T& at(const K& key) {
    const size_type position = positionOf(key);
    if (position == npos) throw std::out_of_range("key not found");
    return Container::operator[](position).second;
  }
  template <class K>
  requires isKeyLike<K>
  const T& at(const K& key) const {
    const size_type position = positionOf(key);
    if (position == npos) throw std::out_of_range("key not found");
    return Container::operator[](position).second;
  }

  template <class K>
  requires isKeyLike<K> iterator find(const K& key) {
    const size_type position = positionOf(key);
    return position == npos ? end() : begin() + static_cast<difference_type>(position);
  }
  template <class K>
  requires isKeyLike<K> const_iterator find(const K& key)
  const {
    const size_type position = positionOf(key);
    return position == npos ? end() : begin() + static_cast<difference_type>(position);
  }

  template <class K>
  requires isKeyLike<K> size_type count(const K& key)
  const { return positionOf(key) == npos ? 0 : 1; }

  std::pair<iterator, bool> insert(value_type&& value) { return emplace(value.first, std::move(value.second)); }
  std::pair<iterator, bool> insert(const value_type& value) { return emplace(value.first, value.second); }
  // Keeps the first of duplicate keys, as a map does.
  template <class It>
  requires std::is_convertible_v<typename std::iterator_traits<It>::iterator_category, std::input_iterator_tag>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }

  template <class K>
  requires isKeyLike<K> size_type erase(const K& key) {
    const size_type position = locate(key).position;
    if (position == npos) return 0;
    erase(begin() + static_cast<difference_type>(position));
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator first, iterator last) {
    const auto offset = static_cast<size_type>(first - begin());
    const auto removed = static_cast<size_type>(last - first);
    if (removed == 0) return first;
    // Keys are const, so the members after the gap are rebuilt in place one step down.
    for (size_type i = offset; i + removed < size(); ++i) {
      value_type& slot = Container::operator[](i);
      slot.~value_type();
      new (&slot) value_type(std::move(Container::operator[](i + removed)));
    }
    Container::resize(size() - removed);
    reindexAfterErase(offset, removed);
    return begin() + static_cast<difference_type>(offset);
  }

  void clear() noexcept {
    Container::clear();
    _slots.clear();
  }

  void swap(IndexedObject& other) noexcept {
    Container::swap(other);
    _slots.swap(other._slots);
  }

  friend bool operator==(const IndexedObject& a, const IndexedObject& b) { return a.members() == b.members(); }
  friend auto operator<=>(const IndexedObject& a, const IndexedObject& b) { return a.members() <=> b.members(); }

 private:
  static constexpr size_type npos = static_cast<size_type>(-1);
  // A slot is 0 when empty, else the high 32 bits of the key's hash over the member's position + 1.
  using Slot = std::uint64_t;

  struct Found {
    size_type position;  // npos when absent
    size_type slot;      // where an absent key would go, when indexed
    std::uint32_t hash;
  };

  // Where a look-up tries first: just past the member found last. Readers mostly ask for a record's fields in
  // the order it was written, so most look-ups end at the first comparison, without hashing or scanning. It
  // is only a guess, checked before use, and atomic because one const object may be read from several
  // threads at once. A copy starts guessing afresh.
  struct NextGuess {
    mutable std::atomic<std::uint32_t> position{0};
    NextGuess() = default;
    NextGuess(const NextGuess&) noexcept {}
    NextGuess& operator=(const NextGuess&) noexcept { return *this; }
  };

  const Container& members() const { return *this; }

  template <class K>
  size_type positionOf(const K& key) const {
    const std::string_view wanted(key);
    const size_type guess = _guess.position.load(std::memory_order_relaxed);
    const size_type position = guess < size() && std::string_view(Container::operator[](guess).first) == wanted
                                   ? guess
                                   : locate(wanted).position;
    if (position != npos) _guess.position.store(static_cast<std::uint32_t>(position + 1), std::memory_order_relaxed);
    return position;
  }

  template <class K, class... Args>
  std::pair<iterator, bool> emplaceAt(const Found& found, K&& key, Args&&... args) {
    if (found.position != npos) return {begin() + static_cast<difference_type>(found.position), false};
    Container::emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                            std::forward_as_tuple(std::forward<Args>(args)...));
    indexLast(found);
    return {std::prev(end()), true};
  }
  static Slot slotOf(std::uint32_t hash, size_type position) {
    return (static_cast<Slot>(hash) << 32) | static_cast<Slot>(position + 1);
  }
  static size_type positionIn(Slot slot) { return static_cast<size_type>(slot & 0xFFFFFFFFu) - 1; }
  static std::uint32_t hashIn(Slot slot) { return static_cast<std::uint32_t>(slot >> 32); }

  template <class K>
  Found locate(const K& key) const {
    const std::string_view wanted(key);
    if (_slots.empty()) {
      for (size_type i = 0; i < size(); ++i) {
        if (std::string_view(Container::operator[](i).first) == wanted) return {i, 0, 0};
      }
      return {npos, 0, 0};
    }
    return locate(wanted, keyHash(wanted));
  }

  // `hash` is the key's `keyHash`, used only once the object is indexed.
  template <class K>
  Found locate(const K& key, std::uint32_t hash) const {
    const std::string_view wanted(key);
    if (_slots.empty()) return locate(wanted);
    const size_type mask = _slots.size() - 1;
    for (size_type i = hash & mask;; i = (i + 1) & mask) {
      const Slot slot = _slots[i];
      if (slot == 0) return {npos, i, hash};
      if (hashIn(slot) == hash && std::string_view(Container::operator[](positionIn(slot)).first) == wanted) {
        return {positionIn(slot), i, hash};
      }
    }
  }

  // Indexes the member just appended; `found` is where locate left its key.
  void indexLast(const Found& found) {
    if (_slots.empty()) {
      if (size() >= indexFrom) rebuild(tableSizeFor(size()));
      return;
    }
    if (size() * 2 > _slots.size()) {
      grow();
      place(keyHash(std::string_view(Container::back().first)), size() - 1);
    } else {
      _slots[found.slot] = slotOf(found.hash, size() - 1);
    }
  }

  // A table at most 1 / `spread` full with `members` members; a table is grown once it is half full.
  static size_type tableSizeFor(size_type members, size_type spread = 4) {
    // Positions and table sizes must fit the 32 bits a slot gives them.
    if (members > (size_type{1} << 30)) throw std::length_error("JSON object too large");
    size_type table = 32;
    while (table < members * spread) table *= 2;
    return table;
  }

  void place(std::uint32_t hash, size_type position) {
    const size_type mask = _slots.size() - 1;
    size_type i = hash & mask;
    while (_slots[i] != 0) i = (i + 1) & mask;
    _slots[i] = slotOf(hash, position);
  }

  // Hashes every member anew into a table of `tableSize` slots.
  void rebuild(size_type tableSize) {
    _slots.assign(tableSize, 0);
    for (size_type i = 0; i < size(); ++i) place(keyHash(std::string_view(Container::operator[](i).first)), i);
  }

  // Doubles the table, reusing the hashes the slots keep; the member just appended is not in it yet.
  void grow() {
    auto old = std::move(_slots);
    _slots.assign(tableSizeFor(size()), 0);
    for (const Slot slot : old) {
      if (slot != 0) place(hashIn(slot), positionIn(slot));
    }
  }

  void reindexAfterErase(size_type offset, size_type removed) {
    if (_slots.empty()) return;
    if (size() < indexFrom) {
      _slots.clear();
      return;
    }
    auto old = std::move(_slots);
    _slots.assign(old.size(), 0);
    for (const Slot slot : old) {
      if (slot == 0) continue;
      const size_type position = positionIn(slot);
      if (position < offset) {
        place(hashIn(slot), position);
      } else if (position >= offset + removed) {
        place(hashIn(slot), position - removed);
      }
    }
  }

  std::vector<Slot, json_object_detail::LargeBlockAllocator<Slot>> _slots;
  NextGuess _guess;
};

}  // namespace base
