#pragma once
// Pixel work on large images split into bands of rows among the thread pool, as the painter does with its
// own large fills. The calling thread takes bands too and never waits for a helper that has not started:
// on a busy machine it does the rest itself, so the work never takes much longer than on one thread.
#include <functional>

namespace app {

// Runs `band(top, bottom)` over rows top..bottom of an area `width` pixels wide, in up to eight bands shared
// by the caller and up to three pool threads when the area is large. The rows must be independent of each
// other.
void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band);

}  // namespace app
