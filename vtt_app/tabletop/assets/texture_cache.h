#pragma once
// The table's cache of decoded pictures, as the game uses it: one collection pass per frame, the counters
// its statistics publish, and disposal with the game. The reference-counted entries arrive with the map
// and token pictures; until then the cache holds nothing.
#include <cstdint>

namespace app {

class TextureCache {
 public:
  // One ageing and disposal pass.
  void collect() {}
  // Held entries, held entries still loading, and the decoded bytes of held pictures.
  std::int64_t length() const { return 0; }
  std::int64_t loading() const { return 0; }
  std::int64_t bytes() const { return 0; }
  void dispose() { _disposed = true; }
  bool isDisposed() const { return _disposed; }

 private:
  bool _disposed = false;
};

}  // namespace app
