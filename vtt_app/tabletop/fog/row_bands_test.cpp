#include "vtt_app/tabletop/fog/row_bands.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace app {
namespace {

// Every row of areas from one row to many bands' worth is run exactly once, and none after the call has
// returned, however the pool's threads share them out.
TEST(RowBands, EveryRowRunsOnceBeforeTheCallReturns) {
  for (const int rows : {1, 2, 7, 64, 333, 2160}) {
    for (const int width : {1, 1920, 3840}) {
      std::vector<std::atomic<int>> runs(static_cast<std::size_t>(rows));
      std::atomic<int> bands{0};
      inRowBands(10, 10 + rows - 1, width, [&](int top, int bottom) {
        ++bands;
        for (int y = top; y <= bottom; ++y) ++runs[static_cast<std::size_t>(y - 10)];
      });
      const int counted = bands.load();
      for (int y = 0; y < rows; ++y) {
        ASSERT_EQ(runs[static_cast<std::size_t>(y)].load(), 1) << rows << "×" << width << " row " << y;
      }
      QThreadPool::globalInstance()->waitForDone();
      EXPECT_EQ(bands.load(), counted) << "a band ran after the call returned";
      EXPECT_LE(counted, 8);
    }
  }
}

// Streamed pixels are the plain copy and fill, from any start in a row and of any length, and nothing
// beside them is written.
TEST(RowBands, StreamedPixelsAreThePlainCopyAndFillAtEveryAlignment) {
  std::vector<std::uint32_t> from(64);
  for (std::size_t i = 0; i < from.size(); ++i) from[i] = 0xFF000000u | std::uint32_t(i * 2654435761u);
  for (std::size_t start = 0; start < 5; ++start) {
    for (std::size_t count = 0; count < 40; ++count) {
      std::vector<std::uint32_t> copied(64, 7), filled(64, 7), expectCopied(64, 7), expectFilled(64, 7);
      streamPixels(from.data() + 3, copied.data() + start, count);
      streamFill(0xFF000000u, filled.data() + start, count);
      fenceStreamedPixels();
      std::copy_n(from.data() + 3, count, expectCopied.data() + start);
      std::fill_n(expectFilled.data() + start, count, 0xFF000000u);
      ASSERT_EQ(copied, expectCopied) << "start " << start << ", " << count << " pixels";
      ASSERT_EQ(filled, expectFilled) << "start " << start << ", " << count << " pixels";
    }
  }
}

// The work runs once, on a pool thread when one is free and on the caller when every one is busy.
TEST(RowBands, WorkOnOnePoolThreadRunsOnceWhetherThePoolIsFreeOrBusy) {
  QThreadPool* pool = QThreadPool::globalInstance();
  pool->waitForDone();
  int runs = 0;
  onOnePoolThread([&runs] { ++runs; });
  EXPECT_EQ(runs, 1);

  QSemaphore release;
  const int threads = pool->maxThreadCount();
  auto held = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < threads; ++i) {
    pool->start([&release, held] {
      ++*held;
      release.acquire();
    });
  }
  while (held->load() < threads) QThread::yieldCurrentThread();
  bool onCaller = false;
  onOnePoolThread([&] {
    ++runs;
    onCaller = !pool->contains(QThread::currentThread());
  });
  release.release(threads);
  pool->waitForDone();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(onCaller);
}

}  // namespace
}  // namespace app
