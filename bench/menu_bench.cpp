// Kit menus of 1,000 items: opening the list (its rows are painted, so no widget per item), filtering it,
// and a screen reader's first walk over every row, whose accessible children are made only when asked for.
#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QString>
#include <memory>
#include <vector>

#include "bench/bench_application.h"
#include "vtt_app/ui/brindle_menu.h"

namespace {

constexpr int menuItems = 1000;

app::BrindleMenuList::Options thousandItems() {
  std::vector<app::BrindleMenuEntry> entries;
  entries.reserve(menuItems);
  for (int i = 0; i < menuItems; ++i) {
    const QString label = QStringLiteral("Creature %1").arg(i);
    entries.push_back(app::BrindleMenuItem{.value = label, .label = label});
  }
  return app::BrindleMenuList::Options{.entries = std::move(entries), .maxHeight = 480};
}

std::unique_ptr<app::BrindleMenuList> sizedMenu(const app::BrindleMenuList::Options& options) {
  auto list = std::make_unique<app::BrindleMenuList>(options);
  list->resize(420, 480);
  return list;
}

void BM_MenuOpenThousandItems(benchmark::State& state) {
  ensureBenchApplication();
  const app::BrindleMenuList::Options options = thousandItems();
  for (auto _ : state) {
    auto list = sizedMenu(options);
    benchmark::DoNotOptimize(list->sizeHint());
  }
}
BENCHMARK(BM_MenuOpenThousandItems)->Unit(benchmark::kMillisecond);

void BM_MenuFilterThousandItems(benchmark::State& state) {
  ensureBenchApplication();
  auto list = sizedMenu(thousandItems());
  bool narrow = false;
  for (auto _ : state) {
    narrow = !narrow;
    list->filterField()->setText(narrow ? QStringLiteral("creature 9") : QString());
    benchmark::DoNotOptimize(list->shownCount());
  }
}
BENCHMARK(BM_MenuFilterThousandItems)->Unit(benchmark::kMicrosecond);

// Every row's name and state, first on a fresh menu (the children are made) and then again (kept).
void BM_MenuAccessibleWalk(benchmark::State& state) {
  ensureBenchApplication();
  const bool fresh = state.range(0) != 0;
  const app::BrindleMenuList::Options options = thousandItems();
  auto list = sizedMenu(options);
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      list = sizedMenu(options);
      state.ResumeTiming();
    }
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list->rows());
    const int count = rows->childCount();
    qsizetype letters = 0;
    for (int i = 0; i < count; ++i) {
      QAccessibleInterface* row = rows->child(i);
      letters += row->text(QAccessible::Name).size();
      benchmark::DoNotOptimize(row->state());
    }
    benchmark::DoNotOptimize(letters);
  }
}
BENCHMARK(BM_MenuAccessibleWalk)->Arg(1)->Arg(0)->ArgNames({"fresh"})->Unit(benchmark::kMicrosecond);

}  // namespace
