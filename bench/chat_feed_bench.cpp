// The chat feed's merges on a long evening: 10,000 entries held (9,800 messages, the 200 rolls of the
// history), newest first. One pushed message added; the 200 stored rolls offered again as the history
// reloads (each already held, so each merge hands back the same list); an older page of 50 merged in at the
// far end. Each should stay under 2 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "vtt_app/chat/chat_log_state.h"

namespace {

using protocol::ChatFeedEntry;

constexpr int feedEntries = 10'000;
constexpr int rollEvery = 50;
constexpr int olderPage = 50;

base::Timestamp feedTime(int i, int offset) {
  return base::Timestamp::fromMicros(1'700'000'000'000'000LL + i * 1000LL + offset);
}

ChatFeedEntry feedMessage(int i) {
  char id[64];
  std::snprintf(id, sizeof id, "3f2504e0-4f89-11d3-9a0c-%012d", i);
  return ChatFeedEntry(protocol::ChatMessage(id, "c1", "u1", "Ada", "Some words said at the table", {}, feedTime(i, 0)));
}

ChatFeedEntry feedRoll(int i) {
  char id[64];
  std::snprintf(id, sizeof id, "roll-0000-0000-0000-%012d", i);
  const protocol::DiceTerm d20(false, 7, 1, 20, std::nullopt, {protocol::Die(7, false)}, false, false);
  return ChatFeedEntry(protocol::DiceRoll(id, "c1", "u1", "Ada", "1d20", protocol::RollResult({d20}, 7),
                                          protocol::RollVisibility::public_, std::nullopt, std::nullopt,
                                          feedTime(i, 1)));
}

app::ChatFeedList longEvening() {
  std::vector<ChatFeedEntry> entries;
  for (int i = feedEntries; i > 0; --i) entries.push_back(i % rollEvery == 0 ? feedRoll(i) : feedMessage(i));
  return app::ChatFeedList::merge(app::ChatFeedList(), entries, true);
}

void BM_ChatFeedAddPushedMessage(benchmark::State& state) {
  app::ChatFeedList feed = longEvening();
  int next = 2 * feedEntries;
  for (auto _ : state) {
    feed = app::ChatFeedList::merge(feed, {feedMessage(next++)}, false);
    benchmark::DoNotOptimize(feed.size());
  }
}
BENCHMARK(BM_ChatFeedAddPushedMessage)->Unit(benchmark::kMillisecond);

// One iteration offers all 200 history rolls, one merge each.
void BM_ChatFeedOfferHeldHistory(benchmark::State& state) {
  const app::ChatFeedList feed = longEvening();
  std::vector<ChatFeedEntry> rolls;
  for (int i = feedEntries; i > 0; --i)
    if (i % rollEvery == 0) rolls.push_back(feedRoll(i));
  for (auto _ : state) {
    for (const ChatFeedEntry& roll : rolls) {
      const app::ChatFeedList same = app::ChatFeedList::merge(feed, {roll}, false);
      benchmark::DoNotOptimize(same.isSameAs(feed));
    }
  }
}
BENCHMARK(BM_ChatFeedOfferHeldHistory)->Unit(benchmark::kMillisecond);

// Pages go on the far end of one line of merges, as scrolling back does; 100 pages take the feed from
// 10,000 entries to 15,000. (Rebuilding a fresh evening between pages measured the allocator's clean-up of
// the last one instead.)
void BM_ChatFeedMergeOlderPage(benchmark::State& state) {
  app::ChatFeedList feed = longEvening();
  int oldest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<ChatFeedEntry> older;
    for (int i = 0; i < olderPage; ++i) older.push_back(feedMessage(--oldest));
    state.ResumeTiming();
    feed = app::ChatFeedList::merge(feed, older, true);
    benchmark::DoNotOptimize(feed.size());
  }
}
BENCHMARK(BM_ChatFeedMergeOlderPage)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
