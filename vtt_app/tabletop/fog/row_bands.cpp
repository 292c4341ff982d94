#include "vtt_app/tabletop/fog/row_bands.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <utility>

#include "base/vector_uppers.h"

namespace app {

void inRowBands(int top, int bottom, int width, const std::function<void(int, int)>& band) {
  // Smaller areas are not worth waking a thread for.
  constexpr int pixelsPerBand = 128 * 1024;
  constexpr int mostBands = 4;
  const int rows = bottom - top + 1;
  if (rows <= 0) return;
  const int bands = std::clamp(rows * width / pixelsPerBand, 1, mostBands);
  if (bands == 1) {
    band(top, bottom);
    return;
  }
  // The caller takes the first band and then any band no pool thread has taken yet; each other band is
  // offered to an idle pool thread, one wake apiece (the pool's own map wakes threads in a cascade, and
  // again to finish, which costs more than small bands on a virtual machine).
  const auto bandAt = [&](int i) { band(top + rows * i / bands, top + rows * (i + 1) / bands - 1); };
  std::atomic<int> next{1};
  const auto takeBands = [&] {
    for (int i = next.fetch_add(1); i < bands; i = next.fetch_add(1)) bandAt(i);
  };
  QSemaphore done;
  int helpers = 0;
  // Only a thread free now is asked, so no band ever waits behind other work.
  for (int i = 1; i < bands; ++i) {
    if (!startOnFreePoolThread([&takeBands, &done] {
          takeBands();
          done.release();
        })) {
      break;
    }
    ++helpers;
  }
  bandAt(0);
  takeBands();
  done.acquire(helpers);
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
  QSemaphore done;
  const bool started = startOnFreePoolThread([&work, &done] {
    work();
    done.release();
  });
  if (!started) {
    work();
    return;
  }
  done.acquire();
}

}  // namespace app
