// The server's storage at size: starting on a data folder that holds 100 campaigns (each the sample: scenes
// and tokens, book, handouts, chat, characters and the village map's files), the resident memory it takes,
// and the write after one request there.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "bench/bench_application.h"
#include "testing/local_service.h"

namespace {

// This process's resident memory in kB, from /proc; 0 where there is none.
std::int64_t residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
  }
  return 0;
}

void BM_ServerStartWith100Campaigns(benchmark::State& state) {
  ensureBenchApplication();
  QTemporaryDir folder;
  {
    testing_support::LocalService filling;
    if (!filling.openStore(folder.path(), nullptr)) {
      state.SkipWithError("the store did not open");
      return;
    }
    for (int i = 0; i < 100; ++i) filling.addSample();
    if (!filling.saveNow()) {
      state.SkipWithError("the store was not written");
      return;
    }
  }
  // The first start's growth: later ones reuse the memory the first one gave back.
  std::int64_t grew = 0, resident = 0;
  for (auto _ : state) {
    const std::int64_t before = residentKb();
    testing_support::LocalService local;
    QString error;
    if (!local.openStore(folder.path(), &error) || !local.start()) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    resident = residentKb();
    grew = std::max(grew, resident - before);
    benchmark::DoNotOptimize(local.campaignCount());
  }
  state.counters["resident_grew_kb"] = static_cast<double>(grew);
  state.counters["resident_kb"] = static_cast<double>(resident);
  std::printf("server start with 100 campaigns: resident memory grew %lld kB, to %lld kB\n",
              static_cast<long long>(grew), static_cast<long long>(resident));
}

BENCHMARK(BM_ServerStartWith100Campaigns)->Unit(benchmark::kMillisecond)->Iterations(5);

// One small change stored on that folder, as after a request: every record compared, one row written.
void BM_ServerWriteWith100Campaigns(benchmark::State& state) {
  ensureBenchApplication();
  QTemporaryDir folder;
  testing_support::LocalService local;
  if (!local.openStore(folder.path(), nullptr)) {
    state.SkipWithError("the store did not open");
    return;
  }
  for (int i = 0; i < 100; ++i) local.addSample();
  local.saveNow();
  int sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    local.addFeedback(QStringLiteral("BUG"), QStringLiteral("Report %1").arg(++sent));
    state.ResumeTiming();
    if (!local.saveNow()) {
      state.SkipWithError("the store was not written");
      return;
    }
  }
}

BENCHMARK(BM_ServerWriteWith100Campaigns)->Unit(benchmark::kMillisecond);

}  // namespace
