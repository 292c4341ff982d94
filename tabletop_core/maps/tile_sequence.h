#pragma once
// A lazy sequence of map tiles: rectangular blocks of one level each, read block by block, each block row by
// row (y ascending) and within a row by x ascending. Iterators share the blocks, so they stay valid after
// the sequence they came from is gone.
//
//   for (const TileId& tile : image.tilesIn(view, bounds, level)) draw(tile);
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "tabletop_core/maps/tile_id.h"

namespace tabletop {

// The tiles of `level` from column firstX to lastX and row firstY to lastY, all inclusive; empty when
// first > last on either axis.
struct TileBlock {
  int level = 0;
  int firstX = 0;
  int lastX = -1;
  int firstY = 0;
  int lastY = -1;

  bool empty() const { return firstX > lastX || firstY > lastY; }
  std::int64_t size() const {
    return empty() ? 0
                   : (static_cast<std::int64_t>(lastX) - firstX + 1) * (static_cast<std::int64_t>(lastY) - firstY + 1);
  }
};

class TileSequence {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TileId;
    using difference_type = std::ptrdiff_t;
    using pointer = const TileId*;
    using reference = const TileId&;

    Iterator() = default;

    const TileId& operator*() const { return _tile; }
    const TileId* operator->() const { return &_tile; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a._block == b._block && a._tile == b._tile; }

   private:
    friend class TileSequence;
    Iterator(std::shared_ptr<const std::vector<TileBlock>> blocks, std::size_t block);
    void settle();  // moves to the first tile of the current block or the next non-empty one

    std::shared_ptr<const std::vector<TileBlock>> _blocks;
    std::size_t _block = 0;
    TileId _tile;
  };

  TileSequence() : TileSequence(std::vector<TileBlock>{}) {}
  explicit TileSequence(std::vector<TileBlock> blocks);

  Iterator begin() const { return Iterator(_blocks, 0); }
  Iterator end() const { return Iterator(_blocks, _blocks->size()); }
  bool empty() const { return size() == 0; }
  // The number of tiles, without reading them.
  std::int64_t size() const;

 private:
  std::shared_ptr<const std::vector<TileBlock>> _blocks;
};

}  // namespace tabletop
