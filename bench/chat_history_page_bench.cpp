// One page of a campaign's chat read from the local service, newest first and an older one from a cursor
// halfway back, with 50 and with 50,000 messages and rolls said: a page must cost the same however long the
// history (the round trip over loopback and the page's 50 entries, not the history's length). Reports too
// the service's heap held per entry said, as its history is all in memory.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <optional>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_gm_campaign.h"
#include "testing/local_service.h"
#include "vtt_app/chat/chat_providers.h"

namespace {

void BM_ChatHistoryPage(benchmark::State& state) {
  ensureBenchApplication();
  testing_support::LocalService local;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaign;
  if (!benchStartGmCampaign(state, local, container, campaign)) return;
  const auto said = static_cast<std::size_t>(state.range(0));
  const bool older = state.range(1) == 1;
  const std::size_t heapBefore = mallinfo2().uordblks;
  local.addTalkHistory(campaign, said);
  const double heldPerEntry = static_cast<double>(mallinfo2().uordblks - heapBefore) / static_cast<double>(said);
  const std::shared_ptr<app::ChatRepository> chat = container->read(app::chatRepositoryProvider);
  // The cursor: the entry halfway back, found by walking there once.
  std::optional<protocol::ChatFeedEntry> before;
  for (std::size_t read = 0; older;) {
    const std::vector<protocol::ChatFeedEntry> page = benchAwait(chat->page(campaign, before));
    if (page.empty()) break;
    if (read + page.size() > said / 2) {
      before = page[said / 2 - read];
      break;
    }
    read += page.size();
    before = page.back();
  }
  std::size_t entries = 0;
  for (auto _ : state) entries += benchAwait(chat->page(campaign, before)).size();
  if (entries == 0) state.SkipWithError("the page was empty");
  state.counters["service_bytes_per_entry"] = heldPerEntry;
  state.counters["entries_per_page"] = static_cast<double>(entries) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ChatHistoryPage)
    ->ArgNames({"said", "older"})
    ->ArgsProduct({{50, 50'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
