#pragma once
// Pixel work on large images split into bands of rows among the thread pool, as the painter does with its
// own large fills. The calling thread waits, taking bands itself when the pool is busy, so the work never
// takes much longer than on one thread.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace app {

// Runs `band(top, bottom)` over rows top..bottom of an area `width` pixels wide, in up to eight bands among
// the caller and up to three pool threads when the area is large. The rows must be independent of each other.
void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band);

// `count` pixels copied, or set to `value`, in a row of a frame that nothing reads back before it is shown:
// the row's pixels are wholly replaced, so they are written past the caches where the processor can rather
// than read in first, as a plain copy or fill must. Stores written so are seen by other threads once the
// writer has called `fenceStreamedPixels`, which `inRowBands` does after every band.
void streamPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count);
void streamFill(std::uint32_t value, std::uint32_t* to, std::size_t count);
void fenceStreamedPixels();

// Starts `work` on a pool thread that is free now, as the other helpers here do; false, running nothing,
// when none is.
bool startOnFreePoolThread(std::function<void()> work);

// Runs `work` (painting into an image) on one pool thread while the caller waits, or on the caller when no
// pool thread is free or none has started it within a millisecond. The painter splits each large shape's fill among the pool's threads, waking them one
// shape at a time, except on a pool thread: many shapes drawn there cost one wake instead of many.
void onOnePoolThread(const std::function<void()>& work);

}  // namespace app
