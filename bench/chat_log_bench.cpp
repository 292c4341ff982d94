// The chat log over a long evening: 10,000 entries (talk runs, whispers, attacks with their damage, shared
// text cards, notices) in a list 280 wide and 1000 high, offscreen. Each frame is timed alone and reported
// as p50 and p95 (the goal: p95 under 16.7 ms): one scroll step from the newest entry to the oldest, taking
// one pushed message at the bottom (group, lay out, paint once), and merging an older page of 50 at the top
// with the view there; with the number of block widgets alive.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/ui/theme.h"

namespace {

using protocol::ChatFeedEntry;

// Builds a repeatable feed out of entry numbers and drives a ChatLogList through it, clocking
// frames by hand. An entry's number fixes its kind, id and time, so separately built spans that
// meet join without gaps or clashes. Each benchmark opens a fresh LogWindow, sets the feed, draws
// one untimed frame, then collects milliseconds per step for report(). One pass of the state loop
// is a whole run, hence Iterations(1): the library's own time also covers building the feed, so
// the counters hold the frame figures.
constexpr int feedEntries = 10'000;
constexpr int scrollStep = 96;
constexpr int olderPage = 50;

// Entries lie 20 seconds apart. The LL suffix keeps the product in 64 bits: in a 32-bit int it
// would overflow from entry 108 on.
base::Timestamp eveningTime(int i) { return base::Timestamp::fromMicros(1'700'000'000'000'000LL + i * 20'000'000LL); }

// The id follows from prefix and number alone, so a later entry can name an earlier one without
// holding it.
std::string eveningId(const char* prefix, int i) {
  char id[64];
  std::snprintf(id, sizeof id, "%s-%08d", prefix, i);
  return id;
}

ChatFeedEntry eveningMessage(int i, const char* author, std::vector<std::string> to = {}) {
  return ChatFeedEntry(protocol::ChatMessage(eveningId("m", i), "c1", author, author,
                                             "Some words said at the table, now and then long enough to wrap", std::move(to),
                                             eveningTime(i)));
}

// The total of 19 is the 14 on the die plus the 5 in the expression. Only attacks carry a damage
// option, and `attackId` ties a damage roll to its attack.
ChatFeedEntry eveningRoll(int i, protocol::RollKind kind, std::optional<std::string> attackId = std::nullopt) {
  const protocol::DiceTerm d20(false, 14, 1, 20, std::nullopt, {protocol::Die(14, false)}, false, false);
  std::vector<protocol::DamageOption> damage;
  if (kind == protocol::RollKind::attack) damage.emplace_back("Slashing", "1d8+3", "SLASHING");
  return ChatFeedEntry(protocol::DiceRoll(
      eveningId("r", i), "c1", "me", "Ada", "1d20+5", protocol::RollResult({d20}, 19), protocol::RollVisibility::public_,
      protocol::RollLabel(kind, "Longsword", std::nullopt, std::nullopt, std::move(damage), std::move(attackId)),
      std::nullopt, eveningTime(i)));
}

// Entry `i` of the evening, in a repeating pattern of twenty.
ChatFeedEntry eveningEntry(int i) {
  switch (i % 20) {
    case 0:
    case 1:
    case 2: return eveningMessage(i, "bo");
    case 3:
    case 4: return eveningMessage(i, "me", {"bo"});
    case 5: return eveningMessage(i, "bo", {"me"});
    case 6: return eveningRoll(i, protocol::RollKind::attack);
    case 7:
    // Both damage rolls point back to the attack at place 6 of their own twenty: 47 gives 47 - (7
    // - 6) = 46, and 48 gives 48 - (8 - 6) = 46.
    case 8: return eveningRoll(i, protocol::RollKind::damage, eveningId("r", i - (i % 20 - 6)));
    case 9:
      return ChatFeedEntry(protocol::ChatMessage(eveningId("m", i), "c1", "bo", "Bo", "Ember Ward (Spell)", {}, eveningTime(i),
                                                 std::nullopt,
                                                 protocol::TextCard("Ember Ward", "Spell",
                                                                    "A ring of warm light.\nIt hums.\nIt keeps the cold out.\n"
                                                                    "It fades at dawn.\nIt leaves ash.")
                                                     .toJson()));
    case 10:
      return ChatFeedEntry(protocol::ChatMessage(eveningId("m", i), "c1", "cy", "Cy", "Cy joined the table", {}, eveningTime(i),
                                                 std::nullopt, std::nullopt, true));
    case 11: return eveningRoll(i, protocol::RollKind::check);
    // Places 12 to 19 alternate one message from "me" with two from "cy". As 20 is no multiple of
    // 3, the authors shift from one twenty to the next and repeat only after 60 entries.
    default: return eveningMessage(i, i % 3 ? "cy" : "me");
  }
}

// Entries `from` up to `to`, newest first.
std::vector<ChatFeedEntry> eveningSpan(int from, int to) {
  std::vector<ChatFeedEntry> entries;
  // `to` itself is left out, so the spans [a, b) and [b, c) share no entry.
  for (int i = to - 1; i >= from; --i) entries.push_back(eveningEntry(i));
  return entries;
}


struct LogWindow {
  LogWindow() {
    window.resize(280, 1000);
    // The window is the list's parent and deletes it, so the raw pointer lives as long as this
    // struct.
    list = new app::ChatLogList(&window);
    list->resize(280, 1000);
    app::ChatLogContext context;
    context.campaignId = QStringLiteral("c1");
    // These ids match the authors in eveningEntry, so the log holds both the user's own entries
    // and other people's.
    context.me = QStringLiteral("me");
    context.names = {{QStringLiteral("bo"), QStringLiteral("Bo")}, {QStringLiteral("cy"), QStringLiteral("Cy")}};
    list->setContext(context);
    window.show();
  }
  void frame() {
    // repaint() paints within the call, where update() would only queue it, so the paint falls
    // inside the timed stretch. The events pending after it are run and timed too.
    window.repaint();
    QApplication::processEvents();
  }
  // Must stay declared above `window`: members are initialised in this order, and a QWidget needs
  // the application to exist first.
  bool ready = (ensureThemedBenchApplication(), true);
  QWidget window;
  app::ChatLogList* list;
};

double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, std::vector<double> frames, int widgets) {
  std::ranges::sort(frames);
  // Rounds down to a frame that was measured: with 300 frames the median is index 149 (0.5 × 299 =
  // 149.5). Needs sorted frames, and at least one.
  const auto at = [&](double q) { return frames[static_cast<std::size_t>(q * static_cast<double>(frames.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  benchReportTail(state, "p95_ms", frames);
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["live_widgets"] = widgets;
}

void BM_ChatLogScrollNewestToOldest(benchmark::State& state) {
  for (auto _ : state) {
    LogWindow log;
    log.list->setFeed(app::ChatFeedList(eveningSpan(0, feedEntries)), true, false);
    log.frame();
    std::vector<double> frames;
    int widgets = 0;
    // Both values are read again on each pass, so the loop still ends at the top if the scroll
    // range changes on the way.
    while (log.list->scrolledUp() < log.list->maxScroll()) {
      const auto start = std::chrono::steady_clock::now();
      log.list->scrollBy(scrollStep);
      log.frame();
      frames.push_back(millisSince(start));
      // Keeps the peak over the whole scroll, read after the clock has stopped; the other two
      // benchmarks report the count at their end.
      widgets = std::max(widgets, log.list->liveBlockWidgets());
    }
    report(state, std::move(frames), widgets);
  }
}
BENCHMARK(BM_ChatLogScrollNewestToOldest)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ChatLogTakePushedMessage(benchmark::State& state) {
  for (auto _ : state) {
    LogWindow log;
    app::ChatFeedList feed(eveningSpan(0, feedEntries));
    log.list->setFeed(feed, true, false);
    log.frame();
    std::vector<double> frames;
    // Numbers carry on from the newest entry held, so each push is new to the feed; 300 of them go
    // through the pattern of twenty 15 times.
    for (int i = feedEntries; i < feedEntries + 300; ++i) {
      const auto start = std::chrono::steady_clock::now();
      feed = app::ChatFeedList::merge(feed, {eveningEntry(i)}, true);
      log.list->setFeed(feed, true, false);
      log.frame();
      frames.push_back(millisSince(start));
    }
    report(state, std::move(frames), log.list->liveBlockWidgets());
  }
}
BENCHMARK(BM_ChatLogTakePushedMessage)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ChatLogMergeOlderPageAtTheTop(benchmark::State& state) {
  for (auto _ : state) {
    LogWindow log;
    // Starting at 10,000 leaves room below: 60 pages of 50 bring `oldest` down to 7,000, so entry
    // numbers stay positive.
    int oldest = feedEntries;  // the feed holds [oldest, 2 × feedEntries)
    app::ChatFeedList feed(eveningSpan(oldest, 2 * feedEntries));
    log.list->setFeed(feed, false, false);
    log.list->scrollBy(log.list->maxScroll());
    log.frame();
    std::vector<double> frames;
    for (int page = 0; page < 60; ++page) {
      // Built before the clock starts, so the frame counts the merge, the list's update and the
      // paint, not the making of the entries.
      const std::vector<ChatFeedEntry> older = eveningSpan(oldest - olderPage, oldest);
      oldest -= olderPage;
      const auto start = std::chrono::steady_clock::now();
      feed = app::ChatFeedList::merge(feed, older, true);
      log.list->setFeed(feed, false, false);
      log.frame();
      frames.push_back(millisSince(start));
      log.list->scrollBy(log.list->maxScroll());  // the user goes on up to the top for the next page
      log.frame();
    }
    report(state, std::move(frames), log.list->liveBlockWidgets());
  }
}
BENCHMARK(BM_ChatLogMergeOlderPageAtTheTop)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
