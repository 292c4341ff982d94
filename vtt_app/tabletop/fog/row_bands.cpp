#include "vtt_app/tabletop/fog/row_bands.h"

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/vector_uppers.h"

namespace app {

namespace {

// The bands of one call, claimed one at a time by whoever is free. It outlives the call: a helper the pool
// starts late finds every band claimed and leaves without touching the caller's work.
struct RowBandWork {
  int top = 0;
  int rows = 0;
  int bands = 0;
  const std::function<void(int, int)>* band = nullptr;
  std::atomic<int> next{0};
  std::mutex lock;
  std::condition_variable finished;
  int done = 0;  // under `lock`

  // Runs bands until none is left unclaimed.
  void take() {
    // Pool threads and the caller may come straight from the painter's wide fills (see base/vector_uppers.h).
    base::clearVectorUppers();
    for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) {
      (*band)(top + rows * i / bands, top + rows * (i + 1) / bands - 1);
      const std::lock_guard<std::mutex> hold(lock);
      if (++done == bands) finished.notify_all();
    }
  }
};

}  // namespace

void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band) {
  // Smaller areas are not worth waking a thread for; bands of half that size let the caller share out
  // what late helpers leave.
  constexpr int pixelsPerHelper = 128 * 1024;
  constexpr int mostHelpers = 3;
  const int rows = bottom - top + 1;
  if (rows <= 0) return;
  const int helpers = std::clamp(rows * width / pixelsPerHelper - 1, 0, mostHelpers);
  if (helpers == 0) {
    band(top, bottom);
    return;
  }
  auto work = std::make_shared<RowBandWork>();
  work->top = top;
  work->rows = rows;
  work->bands = std::min(2 * (helpers + 1), rows);
  work->band = &band;
  QThreadPool* pool = QThreadPool::globalInstance();
  for (int i = 0; i < helpers; ++i) pool->start([work] { work->take(); });
  work->take();
  std::unique_lock<std::mutex> hold(work->lock);
  work->finished.wait(hold, [&work] { return work->done == work->bands; });
}

}  // namespace app
