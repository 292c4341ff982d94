// The command palette's search on every keystroke, over what a GM's palette holds: the table's catalogue
// (tool and layer commands among it), the live table's own commands (stand-ins here), the 250 tokens of the
// stress scene, three dozen scenes, the players and the library entries. Queries of one to three words are
// typed letter by letter; one iteration is one keystroke. Also the same keystrokes typed into the palette
// itself, which rebuilds its lines from each search.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "vtt_app/tabletop/commands/command_palette.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/commands/palette_search.h"
#include "vtt_app/tabletop/game/tabletop_game.h"

namespace {

constexpr int paletteTokens = 250;
constexpr int paletteScenes = 36;
constexpr int palettePlayers = 6;
constexpr int paletteLibrary = 40;

std::vector<app::PaletteItem> gmPaletteItems() {
  static app::TabletopGame game({.gm = true});
  std::vector<app::PaletteItem> items;
  for (const app::TableCommand& command : app::gameCommands(game))
    if (command.run) items.push_back(app::paletteItemOf(command));
  for (const char* id : {"menu", "tab.chat", "tab.library", "tab.party", "tab.book", "sheet.mine", "dice.toggle",
                         "sidebar.toggle", "scene.movePlayers", "table.show", "table.takeDown", "encounter.next",
                         "initiative.add", "book.previous", "book.next", "shortcuts"}) {
    items.push_back({.id = id, .label = QStringLiteral("Open ") + QString::fromLatin1(id).replace('.', ' '),
                     .action = [] {}, .caps = {QStringLiteral("Ctrl"), QStringLiteral("K")}});
  }
  const char* const places[] = {"Crypt", "Village", "Keep", "Mire", "Tower", "Harbour"};
  for (int i = 0; i < paletteScenes; ++i) {
    items.push_back({.id = "scene:s" + std::to_string(i),
                     .label = QString::fromLatin1(places[i % 6]) + QStringLiteral(" level ") + QString::number(i / 6 + 1),
                     .group = app::PaletteGroup::scenes,
                     .action = [] {},
                     .detail = QStringLiteral("Ctrl+Enter moves the players too"),
                     .secondAction = [] {}});
  }
  for (int n = 0; n < paletteTokens; ++n) {
    items.push_back({.id = "token:bench-" + std::to_string(n),
                     .label = QStringLiteral("Goblin ") + QString::number(n + 1),
                     .group = app::PaletteGroup::tokens,
                     .action = [] {}});
  }
  const char* const names[] = {"Ada", "Brom", "Cleo", "Dunstan", "Esme", "Finn"};
  for (int i = 0; i < palettePlayers; ++i) {
    const QString name = QString::fromLatin1(names[i]);
    items.push_back({.id = "seeAs:u" + std::to_string(i), .label = QStringLiteral("See as ") + name,
                     .group = app::PaletteGroup::players, .action = [] {}});
    items.push_back({.id = "play:u" + std::to_string(i), .label = QStringLiteral("Play as ") + name,
                     .group = app::PaletteGroup::players, .action = [] {}});
  }
  const char* const kinds[] = {"Orc", "Wolf", "Wight", "Owlbear", "Bandit captain"};
  for (int i = 0; i < paletteLibrary; ++i) {
    items.push_back({.id = "library:e" + std::to_string(i),
                     .label = QString::fromLatin1(kinds[i % 5]) + QStringLiteral(" ") + QString::number(i / 5 + 1),
                     .group = app::PaletteGroup::library,
                     .action = [] {},
                     .keywords = {QStringLiteral("monster")}});
  }
  return items;
}

// Every prefix of each query, one keystroke each: "z", "zo", ..., "show hide walls".
std::vector<QString> paletteKeystrokes() {
  std::vector<QString> typed;
  for (const char* query : {"zoom in", "gob 12", "show hide walls", "fit", "crypt level 3", "orc", "see as esme"}) {
    const QString text = QString::fromLatin1(query);
    for (qsizetype n = 1; n <= text.size(); ++n) typed.push_back(text.left(n));
  }
  return typed;
}

void BM_PaletteSearchPerKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  const std::vector<app::PaletteItem> items = gmPaletteItems();
  const std::vector<QString> typed = paletteKeystrokes();
  const std::vector<std::string> recents{"camera.fit", "token:bench-3", "scene:s4", "tool.pan", "undo"};
  const std::vector<std::string> suggested{"token.add", "camera.fit"};
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::paletteSearch(typed[next], items, recents, suggested));
    next = (next + 1) % typed.size();
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_PaletteSearchPerKeystroke)->Unit(benchmark::kMicrosecond);

// The palette's own work per keystroke: the search, then its lines rebuilt.
void BM_PaletteTypingPerKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  auto items = std::make_shared<const std::vector<app::PaletteItem>>(gmPaletteItems());
  app::CommandPalette palette(items, {"camera.fit", "token:bench-3"}, {"token.add"}, QStringLiteral("Search"));
  palette.resize(560, 600);
  const std::vector<QString> typed = paletteKeystrokes();
  std::size_t next = 0;
  for (auto _ : state) {
    palette.field().setText(typed[next]);
    benchmark::DoNotOptimize(palette.lines().size());
    next = (next + 1) % typed.size();
  }
}
BENCHMARK(BM_PaletteTypingPerKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
