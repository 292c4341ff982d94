// A full table for a long while: the GM and twelve players, each a process of its own (brindle_soak_user),
// against the local service in this process (its faults are switched from here), 120 s by default
// (BRINDLE_SOAK_SECONDS changes it, and BRINDLE_SOAK_PLAYERS the number of players), with connections closed
// every 15 to 20 s, acks lost, one reader stalled for 2 s and one spoiled event a minute. Fails when any
// table ends apart from the service's or any user's heap in use climbs more than 5 % over its baseline;
// reports commands per second, the move latency to another user's table, the time from a cut to live
// again, the resyncs, each user's heap samples, its memory once seated, halfway and at the end and, for
// information, this process's (the service and the harness). Run twice: the service holding everything in
// memory, and keeping it on disk in a data folder (each command stored before its ack).
// The heap in use is what a list growing without bound raises; resident and anonymous memory are shown
// beside it, but the allocator keeps freed chunks for reuse and a crowded machine evicts file pages, so
// they climb and fall with neither. Its baseline is taken once the user's chat log and roll history hold
// their caps (a few minutes in: once seated they hold a page), and every sample likewise, as a reconnect
// reads the log's newest page again; each sample is the median of three readings (testing/soak_memory.h).
// BRINDLE_SOAK_SAMPLE_SECONDS sets the time between samples (180), BRINDLE_SOAK_TALK_MS each user's time
// between messages and rolls (150 ms for each user at the table; less fills the lists sooner), and BRINDLE_SOAK_HOARD_CHAT=1 has every
// user keep all its chat log lets go, as a log without its cap would: a run that must fail, to show the
// measure catches growth.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_application.h"
#include "testing/table_soak.h"

namespace {

constexpr double kHeapBound = 0.05;

double climbOf(std::int64_t start, std::int64_t end) {
  return start > 0 ? static_cast<double>(end - start) / static_cast<double>(start) : 0;
}

void BM_TableSoak(benchmark::State& state) {
  ensureBenchApplication();
  testing_support::TableSoakOptions options;
  if (const char* seconds = std::getenv("BRINDLE_SOAK_SECONDS"); seconds && std::atoi(seconds) > 0)
    options.duration = std::chrono::seconds(std::atoi(seconds));
  if (const char* players = std::getenv("BRINDLE_SOAK_PLAYERS"); players && std::atoi(players) >= 2)
    options.players = std::atoi(players);
  if (const char* every = std::getenv("BRINDLE_SOAK_SAMPLE_SECONDS"); every && std::atoi(every) > 0)
    options.sampleEvery = std::chrono::seconds(std::atoi(every));
  // The whole table says about seven things a second, whatever its size: a reconnect reads the chat log's
  // newest page again, and each user's log must fill to its cap between reconnects for a sample.
  options.talkEvery = std::chrono::milliseconds(150 * (options.players + 1));
  if (const char* talk = std::getenv("BRINDLE_SOAK_TALK_MS"); talk && std::atoi(talk) >= 100)
    options.talkEvery = std::chrono::milliseconds(std::atoi(talk));
  if (const char* hoard = std::getenv("BRINDLE_SOAK_HOARD_CHAT"); hoard && std::string(hoard) == "1") options.hoardChat = true;
  const bool onDisk = state.range(0) == 1;
  for (auto _ : state) {
    QTemporaryDir folder;
    testing_support::LocalService local;
    local.service().keepRequests = false;  // a long run's requests, kept for tests to look at
    if (onDisk && !local.openStore(folder.path(), nullptr)) {
      state.SkipWithError("the data folder could not be opened");
      return;
    }
    if (!local.start()) {
      state.SkipWithError("the local service did not start");
      return;
    }
    const testing_support::TableSoakResult soak =
        testing_support::runTableSoakInProcesses(local, options, QStringLiteral(BRINDLE_SOAK_USER));
    // The harness's own record is gone by now: what is left over the start is the service's (and the figures).
    const std::int64_t heapAfterKb = testing_support::heapInUseKb();
    const testing_support::TableSoakFigures& figures = soak.figures;
    for (const std::string& problem : soak.problems) std::fprintf(stderr, "soak: %s\n", problem.c_str());
    std::printf("soak (%s): %.0f s, %zu commands (%.1f/s), %zu moves stopped by walls\n", onDisk ? "on disk" : "in memory", figures.seconds, figures.commands,
                static_cast<double>(figures.commands) / figures.seconds, figures.blockedMoves);
    std::printf("soak: move to another table p50 %.1f ms, p99 %.1f ms, max %.1f ms (%zu moves)\n",
                benchPercentile(figures.moveMillis, 0.5), benchPercentile(figures.moveMillis, 0.99),
                benchPercentile(figures.moveMillis, 1.0), figures.moveMillis.size());
    std::printf("soak: cut to live again p50 %.0f ms, max %.0f ms; %zu resyncs (%zu drops, %zu lost acks, %zu spoiled, %zu stalls)\n",
                benchPercentile(figures.resyncMillis, 0.5), benchPercentile(figures.resyncMillis, 1.0), figures.resyncs,
                figures.drops, figures.lostAcks, figures.spoiled, figures.stalls);
    double maxClimb = 0;
    std::string climber = "nobody", notFlat;
    for (const testing_support::SoakUserMemory& user : figures.users) {
      const testing_support::SoakHeapVerdict verdict = testing_support::judgeSoakHeap(user.samples, kHeapBound);
      std::string samples;
      for (const testing_support::SoakHeapSample& sample : user.samples) {
        char one[48];
        std::snprintf(one, sizeof one, " %.1f'=%lld", sample.minutes, static_cast<long long>(sample.heapKb));
        samples += one;
      }
      std::printf("soak: %-12s heap samples (minute=kB):%s: %+.1f %% from the baseline%s%s\n", user.name.c_str(),
                  samples.c_str(), 100 * verdict.largestClimb, verdict.flat ? "" : ", NOT FLAT: ", verdict.why.c_str());
      std::printf("soak: %-12s seated, halfway, end: heap in use %6lld, %6lld, %6lld kB, anonymous %6lld, %6lld, %6lld kB, "
                  "resident %6lld, %6lld, %6lld kB\n",
                  user.name.c_str(), static_cast<long long>(user.heapStartKb), static_cast<long long>(user.heapMiddleKb),
                  static_cast<long long>(user.heapEndKb), static_cast<long long>(user.anonStartKb),
                  static_cast<long long>(user.anonMiddleKb), static_cast<long long>(user.anonEndKb),
                  static_cast<long long>(user.rssStartKb), static_cast<long long>(user.rssMiddleKb),
                  static_cast<long long>(user.rssEndKb));
      if (&user == &figures.users.front() || verdict.largestClimb > maxClimb) {
        maxClimb = verdict.largestClimb;
        climber = user.name;
      }
      if (!verdict.flat && notFlat.empty()) notFlat = user.name + ": " + verdict.why;
    }
    std::printf("soak: the largest heap climb from a baseline %+.1f %% (%s); the service's process %lld kB -> %lld kB (%+.1f %%), anonymous %lld kB -> %lld kB\n",
                100 * maxClimb, climber.c_str(), static_cast<long long>(figures.rssStartKb),
                static_cast<long long>(figures.rssEndKb), 100 * climbOf(figures.rssStartKb, figures.rssEndKb),
                static_cast<long long>(figures.anonStartKb), static_cast<long long>(figures.anonEndKb));
    std::printf("soak: this process's heap in use %lld kB -> %lld kB with the harness's %zu move notes, %lld kB without\n",
                static_cast<long long>(figures.heapStartKb), static_cast<long long>(figures.heapEndKb), figures.moveNotes,
                static_cast<long long>(heapAfterKb));
    state.counters["commands_per_s"] = static_cast<double>(figures.commands) / figures.seconds;
    state.counters["move_p50_ms"] = benchPercentile(figures.moveMillis, 0.5);
    state.counters["move_p99_ms"] = benchPercentile(figures.moveMillis, 0.99);
    state.counters["move_max_ms"] = benchPercentile(figures.moveMillis, 1.0);
    state.counters["resync_max_ms"] = benchPercentile(figures.resyncMillis, 1.0);
    state.counters["resyncs"] = static_cast<double>(figures.resyncs);
    state.counters["user_heap_max_climb_pct"] = 100 * maxClimb;
    state.counters["service_rss_start_kb"] = static_cast<double>(figures.rssStartKb);
    state.counters["service_rss_end_kb"] = static_cast<double>(figures.rssEndKb);
    if (!soak.problems.empty()) {
      state.SkipWithError("the soak found problems (see the lines above)");
      return;
    }
    if (figures.users.empty()) {
      state.SkipWithError("no user's memory was read");
      return;
    }
    if (!notFlat.empty()) {
      state.SkipWithError(("a user's heap in use was not flat within 5 % (" + notFlat + ")").c_str());
      return;
    }
  }
}

BENCHMARK(BM_TableSoak)->ArgName("on_disk")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
