#pragma once
// What the drawing layer works out once per drawing (a freehand path, a note's glyphs, a template's
// squares and label), kept for as long as that very drawing exists. Drawings are immutable and share
// their storage between copies, so an entry is keyed by that storage and holds a weak reference to it:
// an entry whose drawing is gone is never handed out, even when a new drawing comes to live at the
// freed address, and such entries are dropped as the cache grows.
//
//   static DrawingCache<QPainterPath> paths("drawing paths");
//   const QPainterPath& path = paths.get(drawing, [&] { return pathThrough(drawing.points()); });
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "tabletop_core/drawing.h"

namespace app {

template <class Value>
class DrawingCache {
 public:
  explicit DrawingCache(std::string_view name) : _name(name) {}
  DrawingCache(const DrawingCache&) = delete;
  DrawingCache& operator=(const DrawingCache&) = delete;

  std::string_view name() const { return _name; }
  std::size_t size() const { return _entries.size(); }

  // The value made for this drawing, made by `make` when it has none.
  template <class Make>
  Value& get(const tabletop::Drawing& drawing, Make&& make) {
    return get(drawing.identity(), drawing.weak(), std::forward<Make>(make));
  }

  // The same by the storage's address and a weak reference to it.
  template <class Make>
  Value& get(const void* identity, const std::weak_ptr<const void>& owner, Make&& make) {
    auto found = _entries.find(identity);
    if (found != _entries.end()) {
      // Another object at a freed one's address: the old entry is stale.
      if (!found->second.owner.expired()) return found->second.value;
      found->second = Entry{owner, make()};
      return found->second.value;
    }
    if (_entries.size() >= _sweepAt) sweep();
    return _entries.emplace(identity, Entry{owner, make()}).first->second.value;
  }

  // Drops the entries whose drawings are gone.
  void sweep() {
    std::erase_if(_entries, [](const auto& entry) { return entry.second.owner.expired(); });
    _sweepAt = std::max(minimumSweep, 2 * _entries.size());
  }

 private:
  static constexpr std::size_t minimumSweep = 64;

  struct Entry {
    std::weak_ptr<const void> owner;
    Value value;
  };

  std::string_view _name;
  std::unordered_map<const void*, Entry> _entries;
  std::size_t _sweepAt = minimumSweep;
};

}  // namespace app
