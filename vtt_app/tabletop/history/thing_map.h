#pragma once
// A map from id to value that keeps the order ids were first put in: a scene snapshot's tokens, walls or
// fog regions, and an undo entry's changes, which are replayed in that order (fog regions stack by it).
//
//   ThingMap<Wall> walls;
//   walls.put(wall.id(), wall);                 // in place of an earlier value of that id, else at the end
//   if (const Wall* w = walls.find("wall-3")) ...
//   for (const auto& [id, wall] : walls) ...    // in order
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace app {

template <class T>
class ThingMap {
 public:
  using Item = std::pair<std::string, T>;

  const T* find(const std::string& id) const {
    const auto at = _index.find(id);
    return at == _index.end() ? nullptr : &_items[at->second].second;
  }
  bool contains(const std::string& id) const { return _index.contains(id); }
  std::size_t size() const { return _items.size(); }
  bool empty() const { return _items.empty(); }
  auto begin() const { return _items.cbegin(); }
  auto end() const { return _items.cend(); }

  // Stores the value under the id: at the position of an earlier value of that id, else at the end.
  void put(const std::string& id, T value) {
    const auto [at, added] = _index.try_emplace(id, _items.size());
    if (added) {
      _items.emplace_back(id, std::move(value));
    } else {
      _items[at->second].second = std::move(value);
    }
  }

  // Same ids, values and order.
  friend bool operator==(const ThingMap& a, const ThingMap& b) { return a._items == b._items; }

 private:
  std::vector<Item> _items;
  std::unordered_map<std::string, std::size_t> _index;
};

}  // namespace app
