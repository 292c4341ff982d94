#include "vtt_app/tabletop/fog/row_bands.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/vector_uppers.h"

namespace app {

namespace {

// What the caller and its helpers share. A helper the scheduler starts late may find every band taken and
// the caller gone: it then touches only this, which it co-owns, never the caller's band.
struct SharedBands {
  explicit SharedBands(int count) : bands(count) {}
  const int bands;
  std::atomic<int> next{1};
  std::atomic<int> finished{0};
  QSemaphore done;  // released once, by whoever finishes the last of bands 1..
  const std::function<void(int)>* run = nullptr;

  void takeAll() {
    for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) {
      (*run)(i);
      fenceStreamedPixels();
      if (finished.fetch_add(1) + 1 == bands - 1) done.release();
    }
  }
};

}  // namespace

void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band) {
  // Smaller areas are not worth waking a thread for.
  constexpr int pixelsPerBand = 128 * 1024;
  // Up to eight bands among the caller and three helpers: a helper the machine's load holds back leaves
  // the caller (or another helper) half as much to take over as with one band a thread.
  constexpr int mostBands = 8;
  constexpr int mostHelpers = 3;
  const int rows = bottom - top + 1;
  if (rows <= 0) return;
  const int bands = std::clamp(rows * width / pixelsPerBand, 1, mostBands);
  if (bands == 1) {
    band(top, bottom);
    fenceStreamedPixels();
    return;
  }
  // The caller takes the first band and then any band nobody has taken yet; helpers are offered to idle
  // pool threads, one wake apiece (the pool's own map wakes threads in a cascade, and again to finish, which
  // costs more than small bands on a virtual machine). The caller waits for the bands, never for a helper:
  // one woken but not yet run (its core busy with other work) costs nothing once the bands are done.
  const std::function<void(int)> bandAt = [&](int i) {
    band(top + rows * i / bands, top + rows * (i + 1) / bands - 1);
  };
  auto shared = std::make_shared<SharedBands>(bands);
  shared->run = &bandAt;
  // Only a thread free now is asked, so no band ever waits behind other work.
  for (int i = 0; i < std::min(bands - 1, mostHelpers); ++i) {
    if (!startOnFreePoolThread([shared] { shared->takeAll(); })) break;
  }
  bandAt(0);
  fenceStreamedPixels();
  shared->takeAll();
  shared->done.acquire();
}

namespace {

// Plain stores up to the first 16-byte boundary of `to`: the number of pixels written.
template <typename Pixel>
std::size_t streamHead(std::uint32_t* to, std::size_t count, const Pixel& pixel) {
  std::size_t x = 0;
  for (; x < count && (reinterpret_cast<std::uintptr_t>(to + x) & 15) != 0; ++x) to[x] = pixel(x);
  return x;
}

}  // namespace

void streamPixels(const std::uint32_t* from, std::uint32_t* to, std::size_t count) {
  std::size_t x = 0;
#if defined(__SSE2__)
  x = streamHead(to, count, [from](std::size_t i) { return from[i]; });
  for (; x + 4 <= count; x += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + x), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
  }
#endif
  for (; x < count; ++x) to[x] = from[x];
}

void streamFill(std::uint32_t value, std::uint32_t* to, std::size_t count) {
  std::size_t x = 0;
#if defined(__SSE2__)
  x = streamHead(to, count, [value](std::size_t) { return value; });
  const __m128i four = _mm_set1_epi32(static_cast<int>(value));
  for (; x + 4 <= count; x += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(to + x), four);
#endif
  for (; x < count; ++x) to[x] = value;
}

void fenceStreamedPixels() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

bool startOnFreePoolThread(std::function<void()> work) {
  return QThreadPool::globalInstance()->tryStart([work = std::move(work)] {
    // Pool threads also run the painter's own wide fills (see base/vector_uppers.h).
    base::clearVectorUppers();
    work();
  });
}

void onOnePoolThread(const std::function<void()>& work) {
  if (QThreadPool::globalInstance()->contains(QThread::currentThread())) {
    work();
    return;
  }
  // Whoever claims the work first runs it: a pool thread that has not started within a millisecond (its
  // core busy with other work) leaves it to the caller, and finds it taken when it does start.
  struct OneJob {
    std::atomic<bool> claimed{false};
    QSemaphore started;
    QSemaphore done;
    const std::function<void()>* work = nullptr;
  };
  auto job = std::make_shared<OneJob>();
  job->work = &work;
  const bool asked = startOnFreePoolThread([job] {
    if (job->claimed.exchange(true)) return;
    job->started.release();
    (*job->work)();
    job->done.release();
  });
  if (!asked || (!job->started.tryAcquire(1, 1) && !job->claimed.exchange(true))) {
    work();
    return;
  }
  job->done.acquire();
}

}  // namespace app
