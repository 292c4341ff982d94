// A full table for a long while against the local service in this process (its faults are switched from
// here): the GM and twelve players, 120 s by default (BRINDLE_SOAK_SECONDS changes it), with connections
// closed every 15 to 20 s, acks lost, one reader stalled for 2 s and one spoiled event a minute. Fails when
// any table ends apart from the service's; reports commands per second, the move latency to another user's
// table, the time from a cut to live again, the resyncs and the process's resident memory at the start and
// the end, which must stay within 10 %.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_application.h"
#include "testing/table_soak.h"

namespace {

void BM_TableSoak(benchmark::State& state) {
  ensureBenchApplication();
  testing_support::TableSoakOptions options;
  if (const char* seconds = std::getenv("BRINDLE_SOAK_SECONDS"); seconds && std::atoi(seconds) > 0)
    options.duration = std::chrono::seconds(std::atoi(seconds));
  for (auto _ : state) {
    testing_support::LocalService local;
    if (!local.start()) {
      state.SkipWithError("the local service did not start");
      return;
    }
    const testing_support::TableSoakResult soak = testing_support::runTableSoak(local, options);
    const testing_support::TableSoakFigures& figures = soak.figures;
    for (const std::string& problem : soak.problems) std::fprintf(stderr, "soak: %s\n", problem.c_str());
    const double climb = figures.rssStartKb > 0
                             ? static_cast<double>(figures.rssEndKb - figures.rssStartKb) / static_cast<double>(figures.rssStartKb)
                             : 0;
    std::printf("soak: %.0f s, %zu commands (%.1f/s), %zu moves stopped by walls\n", figures.seconds, figures.commands,
                static_cast<double>(figures.commands) / figures.seconds, figures.blockedMoves);
    std::printf("soak: move to another table p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu moves)\n",
                benchPercentile(figures.moveMillis, 0.5), benchPercentile(figures.moveMillis, 0.99),
                benchPercentile(figures.moveMillis, 1.0), figures.moveMillis.size());
    std::printf("soak: cut to live again p50 %.0f ms, max %.0f ms; %zu resyncs (%zu drops, %zu lost acks, %zu spoiled, %zu stalls)\n",
                benchPercentile(figures.resyncMillis, 0.5), benchPercentile(figures.resyncMillis, 1.0), figures.resyncs,
                figures.drops, figures.lostAcks, figures.spoiled, figures.stalls);
    std::printf("soak: resident memory %lld kB at the start, %lld kB at the end (%+.1f %%); anonymous %lld kB, %lld kB\n",
                static_cast<long long>(figures.rssStartKb), static_cast<long long>(figures.rssEndKb), 100 * climb,
                static_cast<long long>(figures.anonStartKb), static_cast<long long>(figures.anonEndKb));
    state.counters["commands_per_s"] = static_cast<double>(figures.commands) / figures.seconds;
    state.counters["move_p50_ms"] = benchPercentile(figures.moveMillis, 0.5);
    state.counters["move_p99_ms"] = benchPercentile(figures.moveMillis, 0.99);
    state.counters["move_max_ms"] = benchPercentile(figures.moveMillis, 1.0);
    state.counters["resync_max_ms"] = benchPercentile(figures.resyncMillis, 1.0);
    state.counters["resyncs"] = static_cast<double>(figures.resyncs);
    state.counters["rss_start_kb"] = static_cast<double>(figures.rssStartKb);
    state.counters["rss_end_kb"] = static_cast<double>(figures.rssEndKb);
    state.counters["anon_start_kb"] = static_cast<double>(figures.anonStartKb);
    state.counters["anon_end_kb"] = static_cast<double>(figures.anonEndKb);
    if (!soak.problems.empty()) {
      state.SkipWithError("a table ended apart from the service's (see the lines above)");
      return;
    }
    if (climb > 0.10) {
      state.SkipWithError("the resident memory climbed more than 10 %");
      return;
    }
  }
}

BENCHMARK(BM_TableSoak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
