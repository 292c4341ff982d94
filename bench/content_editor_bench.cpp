// The spell editor's work at every keystroke: the gaps, the cleaned data to store and the preview entry
// parsed from it, for a 9th-level save spell with four damage parts, eight scaling steps and twelve other
// effects. No goal is set; the figure is watched as the editor's pages join this file.
#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/spell_edit.h"
#include "vtt_rules/spell_gaps.h"

namespace {

base::Json editorBenchSpell() {
  const char* const types[] = {"FIRE", "COLD", "LIGHTNING", "THUNDER"};
  base::Json parts = base::Json::array();
  for (int j = 0; j < 4; ++j) parts.push_back({{"expression", " 4d6 + 2 "}, {"damageType", types[j]}});
  base::Json scaling = base::Json::array();
  for (int at = 2; at <= 9; ++at) {
    base::Json step = {{"at", at}, {"damage", base::Json::array()}, {"targets", 1 + at / 3}};
    for (int j = 0; j < 4; ++j) {
      step["damage"].push_back({{"expression", std::to_string(4 + at) + "d6+2"}, {"damageType", types[j]}});
    }
    scaling.push_back(std::move(step));
  }
  base::Json effects = base::Json::array();
  const char* const kinds[] = {"SAVE", "DAMAGE", "HEALING", "TEMP_HP", "TEXT"};
  for (int i = 0; i < 12; ++i) {
    base::Json effect = {{"name", " Effect " + std::to_string(i) + " "}, {"kind", kinds[i % 5]}};
    if (i % 5 == 0) effect["save"] = "CON";
    if (i % 5 == 1) effect["damage"] = {{{"expression", "2d8"}, {"damageType", "ACID"}}};
    if (i % 5 == 2 || i % 5 == 3) effect["damage"] = {{{"expression", "1d8 + 4"}}};
    if (i % 5 == 4) effect["text"] = " The target is pushed 10 feet. ";
    effects.push_back(std::move(effect));
  }
  base::Json roll = {{"kind", "SAVE"},      {"save", "DEX"},         {"onSave", "HALF"}, {"damage", parts},
                     {"targets", 1},        {"scaling", scaling},    {"effects", effects},
                     {"effectDie", "1d12"}, {"name", "Storm's heart"}};
  return {{"level", 9},
          {"school", "EVOCATION"},
          {"castingTime", "Action"},
          {"range", "150 feet (40-foot Sphere)"},
          {"verbal", true},
          {"somatic", true},
          {"duration", "Instantaneous"},
          {"concentration", false},
          {"ritual", false},
          {"classes", {"sorcerer", "wizard"}},
          {"description", "A storm breaks over the area."},
          {"higherLevels", ""},
          {"roll", roll}};
}

void BM_SpellEditorKeystroke(benchmark::State& state) {
  base::Json data = editorBenchSpell();
  rules::withDiceFields(data);
  for (auto _ : state) {
    const auto gaps = rules::spellGaps("Storm of the Nine", data);
    base::Json saved = data;
    rules::cleanSpell(saved);
    const rules::ContentEntry preview(
        {.id = "preview", .kind = rules::ContentKind::spell, .key = "preview", .name = "Storm of the Nine"}, saved);
    benchmark::DoNotOptimize(gaps);
    benchmark::DoNotOptimize(preview);
  }
}
BENCHMARK(BM_SpellEditorKeystroke)->Unit(benchmark::kMicrosecond);

}  // namespace
