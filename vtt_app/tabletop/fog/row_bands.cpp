#include "vtt_app/tabletop/fog/row_bands.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <utility>
#include <vector>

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
  std::vector<std::pair<int, int>> parts;
  for (int i = 0; i < bands; ++i) parts.emplace_back(top + rows * i / bands, top + rows * (i + 1) / bands - 1);
  QtConcurrent::blockingMap(parts, [&band](const std::pair<int, int>& part) {
    // Pool threads also run the painter's own wide fills (see base/vector_uppers.h).
    base::clearVectorUppers();
    band(part.first, part.second);
  });
}

void onOnePoolThread(const std::function<void()>& work) {
  QThreadPool* pool = QThreadPool::globalInstance();
  if (pool->contains(QThread::currentThread())) {
    work();
    return;
  }
  QSemaphore done;
  const bool started = pool->tryStart([&work, &done] {
    base::clearVectorUppers();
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
