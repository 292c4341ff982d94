#pragma once
// Pixel work on large images split into bands of rows among the thread pool, as the painter does with its
// own large fills. The calling thread waits, taking bands itself when the pool is busy, so the work never
// takes much longer than on one thread.
#include <functional>

namespace app {

// Runs `band(top, bottom)` over rows top..bottom of an area `width` pixels wide, in up to four bands when
// the area is large. The rows must be independent of each other.
void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band);

// Starts `work` on a pool thread that is free now, as the other helpers here do; false, running nothing,
// when none is.
bool startOnFreePoolThread(std::function<void()> work);

// Runs `work` (painting into an image) on one pool thread while the caller waits, or on the caller when no
// pool thread is free. The painter splits each large shape's fill among the pool's threads, waking them one
// shape at a time, except on a pool thread: many shapes drawn there cost one wake instead of many.
void onOnePoolThread(const std::function<void()>& work);

}  // namespace app
