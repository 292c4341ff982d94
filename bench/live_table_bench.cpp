// Two users at one live table in this process, the GM "Game Master" and the local user "player", each with a
// provider container and window of their own, against the local service in its own process over loopback:
// the GM moves a token (one commit of the table, as a drag's release sends it) and the time runs until the
// player's table has painted its next frame after its scene store took the token at its new place, both
// tables' pages in place. 200 moves; reports the median, the 95th percentile and the longest, and the median
// of each stage; the goals are p50 ≤ 8 ms and p95 ≤ 16.7 ms (one frame).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "bench/local_service_process.h"
#include "platform/game/game_widget.h"
#include "tabletop_core/token_commit.h"
#include "testing/two_tables.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/ui/page_transition.h"

namespace {

bool playerHoldsAt(const app::SceneTableScreen& player, const std::string& id, const tabletop::WorldPoint& at) {
  const auto& shown = player.game().scene().value();
  const tabletop::TokenModel* token = shown ? shown->tokens().find(id) : nullptr;
  return token && token->position() == at;
}

// No page of the window is in a transition.
bool settled(const QWidget& window) {
  const auto widgets = window.findChildren<QWidget*>();
  return std::none_of(widgets.begin(), widgets.end(),
                      [](const QWidget* widget) { return qobject_cast<app::TransitionEffect*>(widget->graphicsEffect()); });
}

void BM_LiveTableMoveRoundTrip(benchmark::State& state) {
  ensureBenchApplication();
  LocalServiceProcess service;
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  testing_support::TwoTables tables(service.url());
  std::optional<tabletop::TokenModel> token;
  try {
    benchAwait(tables.open(QStringLiteral("Crossroads")));
    benchAwait(tables.gmTable->movePlayersTo(*tables.scene));
    if (!benchSpinUntil([&] { return tables.playerTable->shownScene().has_value(); })) throw std::runtime_error("");
    token = tables.gmTable->game().addToken();
    if (!token || !benchSpinUntil([&] { return playerHoldsAt(*tables.playerTable, token->id(), token->position()); }))
      throw std::runtime_error("");
    // Both windows settled: while a page is still coming in, its transition holds the table's frames back.
    if (!benchSpinUntil([&] { return settled(tables.gmWindow.window()) && settled(tables.playerWindow.window()); }, 10000)) {
      throw std::runtime_error("");
    }
  } catch (...) {
    state.SkipWithError("the two tables did not open");
    return;
  }
  app::TabletopGame& gm = tables.gmTable->game();
  const auto* gmView = tables.gmTable->findChild<platform::GameWidget*>();
  // The stages of each move: the GM's own table taking it (the commit's call) and its frame showing it (from
  // the start), then the service and the player's client until the player's store holds it (from the commit),
  // then the player's next frame.
  std::vector<double> millis, commitMillis, gmFrameMillis, storeMillis, paintMillis;
  const int gmPaintsBefore = gmView != nullptr ? gmView->paintCount() : 0;
  const int playerPaintsBefore = tables.playerPaints();
  int step = 0;
  for (auto _ : state) {
    const tabletop::TokenModel before = *gm.scene().value()->tokens().find(token->id());
    // Around where it was added, in the middle of the view, so that every move shows.
    ++step;
    const tabletop::WorldPoint to(token->position().x() + 70.0 * (step % 3), token->position().y() + 70.0 * (step / 3 % 2));
    const auto start = std::chrono::steady_clock::now();
    gm.commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                          {tabletop::TokenChange(before, before.copyWith({.position = to}))}));
    const auto committed = std::chrono::steady_clock::now();
    // The paint count when the player's store took the move: the frame after it is the one that shows it.
    std::optional<int> paintsThen;
    std::chrono::steady_clock::time_point stored;
    const platform::Subscription heard = tables.playerTable->game().scene().listen([&](const auto&) {
      if (!paintsThen && playerHoldsAt(*tables.playerTable, token->id(), to)) {
        paintsThen = tables.playerPaints();
        stored = std::chrono::steady_clock::now();
      }
    });
    // When the GM's own view showed it: on this one thread it runs before the player's client hears the move.
    const int gmPaints = gmView != nullptr ? gmView->paintCount() : 0;
    std::optional<std::chrono::steady_clock::time_point> gmShown;
    const bool shown = benchSpinUntil([&] {
      if (!gmShown && gmView != nullptr && gmView->paintCount() > gmPaints) gmShown = std::chrono::steady_clock::now();
      return paintsThen && tables.playerPaints() > *paintsThen;
    });
    if (!shown) {
      state.SkipWithError("the player's table did not show a move");
      return;
    }
    const auto painted = std::chrono::steady_clock::now();
    const auto ms = [](auto span) { return std::chrono::duration<double, std::milli>(span).count(); };
    millis.push_back(ms(painted - start));
    commitMillis.push_back(ms(committed - start));
    if (gmShown) gmFrameMillis.push_back(ms(*gmShown - start));
    storeMillis.push_back(ms(stored - committed));
    paintMillis.push_back(ms(painted - stored));
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
  state.counters["gm_commit_p50_ms"] = benchPercentile(commitMillis, 0.5);
  state.counters["gm_frame_p50_ms"] = benchPercentile(gmFrameMillis, 0.5);
  state.counters["to_player_store_p50_ms"] = benchPercentile(storeMillis, 0.5);
  state.counters["to_player_frame_p50_ms"] = benchPercentile(paintMillis, 0.5);
  // Frames each window painted per move: the player's one is the frame measured, the GM's its own view.
  const auto perMove = [&](int paints) { return millis.empty() ? 0.0 : static_cast<double>(paints) / millis.size(); };
  state.counters["gm_paints_per_move"] = perMove(gmView != nullptr ? gmView->paintCount() - gmPaintsBefore : 0);
  state.counters["player_paints_per_move"] = perMove(tables.playerPaints() - playerPaintsBefore);
}

BENCHMARK(BM_LiveTableMoveRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
