#pragma once
// A map that keeps its keys in the order they were first stored, as the stored JSON objects of a build do
// (its choices and hand adjustments are written back in that order) and as the sheet's lists built in a
// stated order do (hit dice by first appearance, the worked values). Keys are texts unless given; look-ups
// go through an index; equality ignores the order, as the stored records' equality does.
//
//   OrderedMap<int> map({{"b", 1}, {"a", 2}});
//   map.find("a");   // 2
//   map.entries();   // b, a
//   OrderedMap<int, int> dice({{8, 2}, {6, 1}});   // d8 before d6
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rules {

template <class V, class K = std::string>
class OrderedMap {
 public:
  using Entry = std::pair<K, V>;
  // What a look-up takes: a view of a text key, else the key itself.
  using KeyView = std::conditional_t<std::is_same_v<K, std::string>, std::string_view, K>;

  OrderedMap() = default;
  // A key given twice keeps its first position and its last value, as a JSON object read twice over does.
  explicit OrderedMap(std::vector<Entry> entries) {
    _entries.reserve(entries.size());
    for (auto& [key, value] : entries) set(std::move(key), std::move(value));
  }

  const V* find(KeyView key) const {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  bool contains(KeyView key) const { return _index.find(key) != _index.end(); }
  // Throws std::out_of_range for a key it does not hold, as std::map's does.
  const V& at(KeyView key) const {
    if (const V* value = find(key)) return *value;
    throw std::out_of_range("OrderedMap::at: no such key");
  }

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const std::vector<Entry>& entries() const { return _entries; }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }

  // Replaces the value in place, or adds the key at the end.
  void set(K key, V value) {
    if (const auto it = _index.find(key); it != _index.end()) {
      _entries[it->second].second = std::move(value);
      return;
    }
    _index.emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
  }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a._entries) {
      const V* other = b.find(key);
      if (!other || !(*other == value)) return false;
    }
    return true;
  }

 private:
  std::vector<Entry> _entries;
  std::map<K, std::size_t, std::less<>> _index;
};

}  // namespace rules
