// The table's Library over 3,000 monsters: one keystroke's filter and list update (the search text changes,
// the section is filtered again, the kept rows, reused by entry id, are laid out and the panel is painted once
// offscreen), which must stay within a frame (16.7 ms; aim under 5 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_entries.h"
#include "vtt_app/scenes/library_drops.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/recent_entries.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

constexpr int libraryMonsters = 3000;

rules::ContentLibrary benchLibrary() {
  return rules::ContentLibrary(benchMonsterEntries(
      libraryMonsters, {"Goblin", "Goblin Archer", "Wolf", "Dire Wolf", "Bandit", "Ogre", "Skeleton", "Imp"}, [](int i) {
        return base::Json{{"type", "Humanoid"}, {"challengeRating", "1/4"}, {"hitPoints", 7}, {"npc", i % 50 == 0}};
      }));
}

// Each iteration types the next letter of "gob arch 1" (and starts again after the last), as a user does.
void BM_LibraryPanelKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  platform::ProviderContainer container({platform::override(
      app::recentEntriesFileProvider,
      std::make_shared<app::SupportJsonFile>(QStringLiteral("library_recent.json"), [] { return QString(); }))});
  app::TabletopGame game(app::TabletopGameOptions{.gm = true, .userId = std::string("gm")});
  app::CampaignTokenLink link({.isGm = true, .ownUserId = "gm"});
  link.useLibrary(benchLibrary());
  app::LibraryDrops drops{.game = game, .link = link};
  app::LibraryRequest request;
  app::LibraryPanel panel({.campaignId = QStringLiteral("c1"), .game = game, .request = request, .drops = drops, .container = container});
  panel.resize(320, 900);
  panel.show();
  QCoreApplication::processEvents();
  const QString typed = QStringLiteral("gob arch 1");
  int at = 0;
  for (auto _ : state) {
    at = at % static_cast<int>(typed.size()) + 1;
    panel.searchField()->setText(typed.left(at));
    panel.repaint();
    benchmark::DoNotOptimize(panel.layouts());
  }
}
BENCHMARK(BM_LibraryPanelKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
