#include "tabletop_core/maps/tile_sequence.h"

#include <utility>

namespace tabletop {

TileSequence::TileSequence(std::vector<TileBlock> blocks)
    : _blocks(std::make_shared<const std::vector<TileBlock>>(std::move(blocks))) {}

std::int64_t TileSequence::size() const {
  std::int64_t count = 0;
  for (const TileBlock& block : *_blocks) count += block.size();
  return count;
}

TileSequence::Iterator::Iterator(std::shared_ptr<const std::vector<TileBlock>> blocks, std::size_t block)
    : _blocks(std::move(blocks)), _block(block) {
  settle();
}

void TileSequence::Iterator::settle() {
  while (_block < _blocks->size() && (*_blocks)[_block].empty()) ++_block;
  if (_block < _blocks->size()) {
    const TileBlock& block = (*_blocks)[_block];
    _tile = {block.level, block.firstX, block.firstY};
  } else {
    _tile = {};  // every end iterator compares equal
  }
}

TileSequence::Iterator& TileSequence::Iterator::operator++() {
  const TileBlock& block = (*_blocks)[_block];
  if (_tile.x < block.lastX) {
    ++_tile.x;
  } else if (_tile.y < block.lastY) {
    _tile.x = block.firstX;
    ++_tile.y;
  } else {
    ++_block;
    settle();
  }
  return *this;
}

}  // namespace tabletop
