#pragma once
// A map from text keys that keeps its keys in the order they were first stored, as the stored JSON objects
// of a build do (its choices and hand adjustments are written back in that order). Look-ups go through an
// index; equality ignores the order, as the stored records' equality does.
//
//   OrderedMap<int> map({{"b", 1}, {"a", 2}});
//   map.find("a");   // 2
//   map.entries();   // b, a
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rules {

template <class V>
class OrderedMap {
 public:
  using Entry = std::pair<std::string, V>;

  OrderedMap() = default;
  // A key given twice keeps its first position and its last value, as a JSON object read twice over does.
  explicit OrderedMap(std::vector<Entry> entries) {
    _entries.reserve(entries.size());
    for (auto& [key, value] : entries) set(std::move(key), std::move(value));
  }

  const V* find(std::string_view key) const {
    const auto it = _index.find(key);
    return it == _index.end() ? nullptr : &_entries[it->second].second;
  }
  bool contains(std::string_view key) const { return _index.find(key) != _index.end(); }

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const std::vector<Entry>& entries() const { return _entries; }
  auto begin() const { return _entries.begin(); }
  auto end() const { return _entries.end(); }

  // Replaces the value in place, or adds the key at the end.
  void set(std::string key, V value) {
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
  std::map<std::string, std::size_t, std::less<>> _index;
};

}  // namespace rules
