// One save in a campaign of 1,000 handouts and 1,000 roll tables: the time from `save` until the list holds
// the new value and every watcher of the list has rebuilt (the goal: under 1 ms each, p50 and p95), with
// the PATCH that follows answered outside the timing. Three watchers stand for the pages that read a list:
// each walks the whole list on every change, as a page rebuilding its rows does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_gm_campaign.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "testing/local_service.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kWatchers = 3;

struct HandoutListsBench {
  explicit HandoutListsBench(benchmark::State& state) {
    ensureBenchApplication();
    if (!benchStartGmCampaign(state, local, container, campaign)) return;
    for (int i = 0; i < kRecords; ++i) {
      local.addHandout(campaign, QStringLiteral("Handout %1").arg(i), QStringLiteral("A body of a few words."));
      local.addRollTable(campaign, QStringLiteral("Table %1").arg(i),
                         {{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {1, QStringLiteral("Three")}});
    }
    for (int i = 0; i < kWatchers; ++i) {
      holding.push_back(container->listen(app::handoutsProvider(campaign), [this](const auto& list) {
        if (list.value())
          for (const app::Handout& handout : *list.value()) seen += handout.shown() ? 1 : handout.title().size();
      }));
      holding.push_back(container->listen(app::rollTablesProvider(campaign), [this](const auto& list) {
        if (list.value())
          for (const app::RollTable& table : *list.value()) seen += table.rows().size();
      }));
    }
    while (!handouts().held() || !tables().held()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  app::HandoutsController& handouts() { return container->read(app::handoutsProvider(campaign).notifier()); }
  app::RollTablesController& tables() { return container->read(app::rollTablesProvider(campaign).notifier()); }

  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  std::vector<platform::Subscription> holding;
  std::size_t seen = 0;
};

double handoutListsMicrosSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void handoutListsReport(benchmark::State& state, const std::vector<double>& saves) {
  state.counters["p50_us"] = benchPercentile(saves, 0.50);
  benchReportTail(state, "p95_us", saves);
  state.counters["records"] = kRecords;
  state.counters["watchers"] = kWatchers;
}

void BM_HandoutSaveInAThousand(benchmark::State& state) {
  HandoutListsBench bench(state);
  if (!bench.container) return;
  std::vector<double> saves;
  int n = 0;
  for (auto _ : state) {
    const app::Handout edited = (*bench.handouts().held())[static_cast<std::size_t>(n % kRecords)].copyWith(
        {.title = QStringLiteral("Edited %1").arg(n)});
    ++n;
    const auto start = std::chrono::steady_clock::now();
    QCoro::Task<app::Handout> saving = bench.handouts().save(edited);
    const double took = handoutListsMicrosSince(start);
    state.SetIterationTime(took / 1e6);
    saves.push_back(took);
    benchAwait(std::move(saving));
  }
  benchmark::DoNotOptimize(bench.seen);
  handoutListsReport(state, saves);
}

void BM_RollTableSaveInAThousand(benchmark::State& state) {
  HandoutListsBench bench(state);
  if (!bench.container) return;
  std::vector<double> saves;
  int n = 0;
  for (auto _ : state) {
    const app::RollTable& table = (*bench.tables().held())[static_cast<std::size_t>(n % kRecords)];
    std::vector<app::RollTableRow> rows = table.rows();
    rows.push_back({.weight = 1, .text = QStringLiteral("Row %1").arg(n)});
    const app::RollTable edited = table.copyWith(table.name(), std::move(rows));
    ++n;
    const auto start = std::chrono::steady_clock::now();
    QCoro::Task<app::RollTable> saving = bench.tables().save(edited);
    const double took = handoutListsMicrosSince(start);
    state.SetIterationTime(took / 1e6);
    saves.push_back(took);
    benchAwait(std::move(saving));
  }
  benchmark::DoNotOptimize(bench.seen);
  handoutListsReport(state, saves);
}

}  // namespace

BENCHMARK(BM_HandoutSaveInAThousand)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RollTableSaveInAThousand)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
