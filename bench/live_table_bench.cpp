// Two users at one live table in this process, the GM "Game Master" and the local user "player", each with a
// provider container and window of their own, against the local service in its own process over loopback:
// the GM moves a token (one commit of the table, as a drag's release sends it) and the time runs until the
// player's table has painted its next frame after its scene store took the token at its new place. 200
// moves; reports the median and the 95th percentile; the goal is p95 under 50 ms (three 16.7 ms frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_application.h"
#include "bench/frame_tail.h"
#include "bench/local_service_process.h"
#include "tabletop_core/token_commit.h"
#include "testing/two_tables.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/scene/scene_store.h"

namespace {

bool playerHoldsAt(const app::SceneTableScreen& player, const std::string& id, const tabletop::WorldPoint& at) {
  const auto& shown = player.game().scene().value();
  const tabletop::TokenModel* token = shown ? shown->tokens().find(id) : nullptr;
  return token && token->position() == at;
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
  } catch (...) {
    state.SkipWithError("the two tables did not open");
    return;
  }
  app::TabletopGame& gm = tables.gmTable->game();
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const tabletop::TokenModel before = *gm.scene().value()->tokens().find(token->id());
    // Around where it was added, in the middle of the view, so that every move shows.
    ++step;
    const tabletop::WorldPoint to(token->position().x() + 70.0 * (step % 3), token->position().y() + 70.0 * (step / 3 % 2));
    const auto start = std::chrono::steady_clock::now();
    gm.commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::move,
                                          {tabletop::TokenChange(before, before.copyWith({.position = to}))}));
    // The paint count when the player's store took the move: the frame after it is the one that shows it.
    std::optional<int> paintsThen;
    const platform::Subscription heard = tables.playerTable->game().scene().listen([&](const auto&) {
      if (!paintsThen && playerHoldsAt(*tables.playerTable, token->id(), to)) paintsThen = tables.playerPaints();
    });
    const bool shown = benchSpinUntil([&] { return paintsThen && tables.playerPaints() > *paintsThen; });
    if (!shown) {
      state.SkipWithError("the player's table did not show a move");
      return;
    }
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

BENCHMARK(BM_LiveTableMoveRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
