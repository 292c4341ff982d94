// "Add a spell" over a library of 2,000 spells: one keystroke's filter and list update (the search text
// changes, the shown list is found again and the rows in view are placed and painted), which must stay
// within a frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QString>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "vtt_app/characters/sheet/add_spell_dialog.h"

namespace {

constexpr int librarySpells = 2000;

std::vector<rules::ContentEntry> benchSpells() {
  const char* schools[] = {"ABJURATION", "CONJURATION", "DIVINATION", "ENCHANTMENT",
                           "EVOCATION",  "ILLUSION",    "NECROMANCY", "TRANSMUTATION"};
  const char* words[] = {"Fire", "Frost", "Storm", "Shadow", "Radiant", "Arcane", "Thorn", "Stone"};
  std::vector<rules::ContentEntry> spells;
  spells.reserve(librarySpells);
  for (int i = 0; i < librarySpells; ++i) {
    const std::string id = "spell-" + std::to_string(i);
    const std::string name = std::string(words[i % 8]) + " Ward " + std::to_string(i);
    base::Json data{{"level", i % 10}, {"school", schools[i % 8]}, {"description", "A spell of the bench."}};
    spells.push_back(rules::ContentEntry::fromJson(base::Json{{"id", id},
                                                              {"source", "SRD_5_2"},
                                                              {"kind", "SPELL"},
                                                              {"key", id},
                                                              {"name", name},
                                                              {"data", std::move(data)}}));
  }
  return spells;
}

// Each iteration types the next letter of "storm ward 1" (and starts again after the last), as a user does.
void BM_AddSpellFilterKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::characters::AddSpellDialog dialog(benchSpells(), [](const rules::ContentEntry& entry) -> std::optional<QString> {
    if (entry.name().starts_with("Fire")) return QStringLiteral("Wren already has it");
    return std::nullopt;
  });
  dialog.resize(528, 600);
  dialog.show();
  const QString typed = QStringLiteral("storm ward 1");
  int at = 0;
  for (auto _ : state) {
    at = at % static_cast<int>(typed.size()) + 1;
    dialog.searchField()->setText(typed.left(at));
    dialog.repaint();
    benchmark::DoNotOptimize(dialog.shown().size());
  }
}
BENCHMARK(BM_AddSpellFilterKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
