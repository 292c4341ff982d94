// The spell editor's work at every keystroke: the gaps, the cleaned data to store and the preview entry
// parsed from it, for a 9th-level save spell with four damage parts, eight scaling steps and twelve other
// effects. No goal is set; the figure is watched as the editor's pages join this file. The item editor's
// work at every keystroke likewise.
//
// Beside it, two keystrokes on the wizard's pages, from the key to the page refreshed in place (as the wizard
// does after `touched`) and painted once offscreen: one in the casting step's "range-text", and one in a cell
// of the scaling grid of a 1st-level spell with four damage parts. The goal is p95 under one frame (16.7 ms).
// The same goal holds for a keystroke in the name of the last of the twelve other effects of the spell above,
// all twelve cards open on the effect step.
//
// And one keystroke in the whole spell wizard (signed in on the local service, in its own process): a key in
// the description of the spell with twelve other effects, from the key event to the wizard painted once
// offscreen at the frame size; the controller notifies, and the rail, gaps, summary and page update in place.
// Goal: p95 under 16.7 ms. And the same for the class wizard: a key in the name of a class of 40 features and
// 4 counters with every step filled in, and a digit in its prepared spells strip on the spellcasting step. And the item wizard on the magic step of a weapon with 12 modifiers: a key in its attunement's
// "By whom", p95 under 16.7 ms.
//
// And the feat wizard on its basics step, a feat of 10 benefits with 4 modifiers each: a key in its
// description, p95 under 16.7 ms.
//
// Last, a keystroke in the open first card of a modifier list of 20, one of each catalogue type, from the key to
// the list refreshed in place and painted offscreen. Goal: p95 under 16.7 ms. And a keystroke in the feature
// editor's description of a character's own feature copy with 20 modifiers, p95 under 16.7 ms.
//
// "Painted" is the frame as the app paints it (bench/painted_frame.h): the shown window's repaint of what the
// key changed; BRINDLE_BENCH_WHOLE_FRAMES=1 draws the whole window again each frame, the upper bound. The goal
// of every keystroke: p95 at most 8 ms at 1920 × 1080, p95 and longest under 16.7 ms at 3840 × 2160.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "bench/bench_sample_character.h"
#include "vtt_app/characters/show_with_library.h"
#include "vtt_app/content_editors/feature_editor/feature_editor.h"
#include "vtt_app/content_editors/features/feature_lists.h"
#include "vtt_app/content_editors/features/feature_pane.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_rules/class_table.h"
#include "bench/frame_size.h"
#include "bench/bench_settled.h"
#include "bench/bench_sign_in.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "bench/local_service_process.h"
#include "platform/state/state.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/background_wizard/background_json.h"
#include "vtt_app/content_editors/background_wizard/background_wizard_screen.h"
#include "vtt_app/content_editors/class_wizard/class_controller.h"
#include "vtt_app/content_editors/class_wizard/class_json.h"
#include "vtt_app/content_editors/class_wizard/class_wizard_screen.h"
#include "vtt_app/content_editors/condition_wizard/condition_controller.h"
#include "vtt_app/content_editors/condition_wizard/condition_json.h"
#include "vtt_app/content_editors/condition_wizard/condition_steps.h"
#include "vtt_app/content_editors/condition_wizard/condition_wizard_screen.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_app/content_editors/feat_wizard_screen.h"
#include "vtt_app/content_editors/item_controller.h"
#include "vtt_app/content_editors/item_wizard_screen.h"
#include "vtt_app/content_editors/spell_controller.h"
#include "vtt_app/content_editors/spell_wizard_screen.h"
#include "vtt_app/content_editors/species_wizard/species_controller.h"
#include "vtt_app/content_editors/species_wizard/species_wizard_screen.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/characters/wizard/wizard_parts.h"
#include "vtt_app/content_editors/higher_levels.h"
#include "vtt_app/content_editors/spell_effect_step.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/content_editors/spell_steps.h"
#include "vtt_app/ui/theme.h"
#include "vtt_rules/content_light_edit.h"

#include "base/json.h"
#include "vtt_app/content/modifier_sentences.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/effect_schema.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/item_draft.h"
#include "vtt_rules/item_gaps.h"
#include "vtt_rules/item_texts.h"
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

// The item editor's work at every keystroke: the gaps, the cleaned data to store and the rail's kind and
// magic lines, for a magic versatile, thrown weapon with attunement, charges, a light and twelve modifiers
// of the schemas' types. No goal is set.
void BM_ItemEditorKeystroke(benchmark::State& state) {
  base::Json data = {{"category", "WEAPON"},
                     {"type", "Trident"},
                     {"description", "Sea-green steel that hums in the surf."},
                     {"cost", "900 GP"},
                     {"weight", "4 lb."},
                     {"weapon",
                      {{"martial", true},
                       {"ranged", false},
                       {"damage", "1d8"},
                       {"damageType", "PIERCING"},
                       {"versatile", "1d10"},
                       {"range", {{"normal", 20}, {"long", 60}}},
                       {"properties", {"THROWN", "VERSATILE"}},
                       {"mastery", "TOPPLE"}}},
                     {"bonus", 2},
                     {"rarity", "VERY_RARE"},
                     {"attunement", {{"required", true}, {"requirement", "by a Druid "}}},
                     {"charges", {{"max", 7}, {"recharge", "1d6 + 1 daily at dawn"}}},
                     {"light", {{"bright", 10}, {"dim", 10}}}};
  const auto& schemas = rules::effectSchemas();
  base::Json effects = base::Json::array();
  for (std::size_t i = 0; i < 12; ++i) effects.push_back(schemas[i % schemas.size()].defaults());
  data["effects"] = std::move(effects);
  const rules::ItemDraft draft(data);
  for (auto _ : state) {
    const auto gaps = rules::itemGaps("Trident of the Tides", draft);
    const base::Json saved = draft.saved();
    const std::string kind = rules::itemKindLine(draft.data());
    const std::string magic = rules::magicLine(draft.data());
    benchmark::DoNotOptimize(gaps);
    benchmark::DoNotOptimize(saved);
    benchmark::DoNotOptimize(kind);
    benchmark::DoNotOptimize(magic);
  }
}
BENCHMARK(BM_ItemEditorKeystroke)->Unit(benchmark::kMicrosecond);

// The sentence of every modifier card of a feature editor at its fullest, on each keystroke: 40 modifiers
// going through every type as a new one starts, one of a type the app doesn't know and one half filled.
void BM_ModifierSentences(benchmark::State& state) {
  const auto& schemas = rules::effectSchemas();
  std::vector<base::Json> modifiers;
  for (std::size_t i = 0; i < 38; ++i) modifiers.push_back(schemas[i % schemas.size()].defaults());
  modifiers.push_back({{"type", "glowing"}, {"strength", 3}});
  modifiers.push_back({{"type", "resource"}, {"key", "ki"}});
  const app::SpellNames names{{"hunters-mark", "Hunter's Mark"}};
  for (auto _ : state) {
    for (const base::Json& modifier : modifiers) benchmark::DoNotOptimize(app::describeModifier(modifier, names));
  }
}
BENCHMARK(BM_ModifierSentences)->Unit(benchmark::kMicrosecond);

// Types one more character into `field` per iteration (cycling, so the text stays short), refreshes the page
// through `refresh` and paints `page`; checks with `stored` that the key reached the data.
void timeSpellPageKeystroke(benchmark::State& state, QWidget& page, QLineEdit* field, const std::function<void()>& refresh,
                            const std::function<bool(const QString&)>& stored, const QString& stem) {
  QImage frame(page.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 0;
  field->setFocus();
  for (auto _ : state) {
    const QString typed = stem + QString::number(step++ % 9 + 1);
    const auto start = std::chrono::steady_clock::now();
    field->selectAll();
    field->insert(typed);
    refresh();
    benchPaintFrame(page, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!stored(typed)) {
      state.SkipWithError("the keystroke did not reach the data");
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

void BM_SpellCastingRangeKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  base::Json data = editorBenchSpell();
  data["range"] = "Sight (40-foot Sphere)";
  data["material"] = "a diamond worth 300 GP, which the spell consumes";
  data["castingTime"] = "Reaction, which you take when you see a creature fall";
  rules::KeptLight kept;
  app::content_editors::SpellCastingStep* step = nullptr;
  step = new app::content_editors::SpellCastingStep({.data = &data, .kept = &kept, .onChanged = [&step] {
                                                       if (step) step->refresh();
                                                     }});
  app::characters::StepPage page({step});
  page.resize(760, 1080);
  page.show();
  QCoreApplication::processEvents();
  auto* field = step->findChild<app::content_editors::SpellField*>(QStringLiteral("range-text"))->lineEdit();
  timeSpellPageKeystroke(state, page, field, [] {},
                         [&data](const QString& typed) {
                           return data["range"] == (typed + QStringLiteral(" (40-foot Sphere)")).toStdString();
                         },
                         QStringLiteral("Sight "));
}
BENCHMARK(BM_SpellCastingRangeKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpellScalingCellKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  const char* const types[] = {"FIRE", "COLD", "LIGHTNING", "THUNDER"};
  base::Json parts = base::Json::array();
  for (int j = 0; j < 4; ++j) parts.push_back({{"expression", "2d6+1"}, {"damageType", types[j]}});
  base::Json data = {{"level", 1}, {"roll", {{"kind", "DAMAGE"}, {"damage", parts}, {"targets", 2}}}};
  app::content_editors::HigherLevels* grid = nullptr;
  grid = new app::content_editors::HigherLevels({.data = &data, .onChanged = [&grid] {
                                                   if (grid) grid->refresh();
                                                 }});
  app::characters::StepPage page({grid});
  page.resize(760, 600);
  page.show();
  QCoreApplication::processEvents();
  auto* field = grid->findChild<app::content_editors::SpellField*>(QStringLiteral("scaling-0-5"))->lineEdit();
  timeSpellPageKeystroke(state, page, field, [] {},
                         [&data](const QString& typed) {
                           for (const base::Json& step : data["roll"]["scaling"]) {
                             if (step["at"] == 5) return step["damage"][0]["expression"] == typed.toStdString();
                           }
                           return false;
                         },
                         QStringLiteral("4d"));
}
BENCHMARK(BM_SpellScalingCellKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpellEffectCardNameKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  base::Json data = editorBenchSpell();
  rules::withDiceFields(data);
  app::content_editors::SpellEffectStep* step = nullptr;
  step = new app::content_editors::SpellEffectStep({.data = &data, .onChanged = [&step] {
                                                      if (step) step->refresh();
                                                    }});
  app::characters::StepPage page({step});
  page.resize(760, 1080);
  page.show();
  QCoreApplication::processEvents();
  for (int i = 0; i < 12; ++i) {
    step->findChild<app::BrindlePress*>(QStringLiteral("effect-%1-fold").arg(i))->press();
  }
  QCoreApplication::processEvents();
  auto* field = step->findChild<app::content_editors::SpellField*>(QStringLiteral("effect-11-name"))->lineEdit();
  timeSpellPageKeystroke(state, page, field, [] {},
                         [&data](const QString& typed) {
                           return data["roll"]["effects"][11]["name"] == typed.toStdString();
                         },
                         QStringLiteral("Storm "));
}
BENCHMARK(BM_SpellEffectCardNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

using BenchWizardMaker =
    std::function<std::unique_ptr<app::content_editors::RulesWizardScreen>(platform::ProviderContainer&,
                                                                           const app::ContentScope&)>;

// The local service in its own process, the Game Master signed in, and a wizard in the homebrew shown at the
// frame size once the library has loaded. Members go in reverse: the wizard first, the service last.
struct BenchWizard {
  LocalServiceProcess service;
  std::optional<platform::ProviderContainer> container;
  std::unique_ptr<app::content_editors::RulesWizardScreen> wizard;

  // False (and the benchmark skipped) when a step fails.
  bool open(benchmark::State& state, const BenchWizardMaker& make) {
    ensureBenchApplication();
    app::applyAppTheme(*qApp);
    if (service.url().isEmpty()) {
      state.SkipWithError("the local service did not start");
      return false;
    }
    container.emplace(benchServiceOverrides(service.url()));
    if (!benchSignInDev(*container, QStringLiteral("Game Master"))) {
      state.SkipWithError("the sign-in failed");
      return false;
    }
    const app::ContentScope mine = app::ContentScope::homebrew();
    wizard = make(*container, mine);
    wizard->resize(benchFrameSize());
    wizard->show();
    if (!benchSpinUntil([&] { return container->read(app::scopeLibraryProvider(mine)).hasValue(); }, 30000)) {
      state.SkipWithError("the homebrew's library did not load");
      return false;
    }
    return true;
  }
};

// Types a letter, then takes it back, so the text keeps its length: one key event into `field` per iteration,
// timed to the wizard painted once offscreen; `typed` reads what the key changes.
void timeWizardKeystroke(benchmark::State& state, QWidget& wizard, QWidget* field,
                         const std::function<std::string()>& typed, Qt::Key key = Qt::Key_A,
                         const QString& text = QStringLiteral("a")) {
  field->setFocus();
  if (!benchSpinUntilSettled(wizard)) {
    state.SkipWithError("the wizard did not settle in");
    return;
  }
  // The pages of the steps walked through were dropped for deletion on the app's next event loop turn; the
  // benchmark runs no loop, so they are deleted here as that turn would, or they would go on answering every
  // change while hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QImage frame = benchFrameImage(wizard.size());
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const bool typing = step++ % 2 == 0;
    QKeyEvent press(QEvent::KeyPress, typing ? key : Qt::Key_Backspace, Qt::NoModifier, typing ? text : QString());
    const std::string before = typed();
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(field, &press);
    benchPaintFrame(wizard, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (typed() == before) {
      state.SkipWithError("the keystroke did not reach the data");
      return;
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

void BM_SpellWizardDescriptionKeystroke(benchmark::State& state) {
  BenchWizard bench;
  if (!bench.open(state, [](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::SpellWizardScreen::make(container, scope, std::nullopt, editorBenchSpell());
      })) {
    return;
  }
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  wizard->controller().setName(QStringLiteral("Storm of the Nine"));
  auto& spell = static_cast<app::content_editors::SpellRulesController&>(wizard->controller());
  // To the effect step, as the user gets there.
  for (int i = 0; i < 2; ++i) wizard->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"))->press();
  benchSpinUntil([&] { return !wizard->frame()->isSwitching(); }, 2000);
  QWidget* field = nullptr;
  if (QWidget* description = wizard->findChild<QWidget*>(QStringLiteral("spell-description"))) {
    field = qobject_cast<QPlainTextEdit*>(description) ? description : description->findChild<QPlainTextEdit*>();
    if (!field) field = description->findChild<QLineEdit*>();
  }
  if (!field) {
    state.SkipWithError("the effect step shows no description field");
    return;
  }
  timeWizardKeystroke(state, *wizard, field, [&] { return spell.data().value("description", std::string()); });
}
BENCHMARK(BM_SpellWizardDescriptionKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModifierCardKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  base::Json effects = base::Json::array();
  for (const app::content_editors::ModifierType& entry : app::content_editors::modifierCatalogue()) {
    effects.push_back(app::content_editors::newModifier(entry.type));
  }
  app::content_editors::ModifierList* list = nullptr;
  const app::content_editors::ModifierContext context{.counters = {"Rages", "Sneak Attack"},
                                                      .resources = {{"rage", "Rage"}},
                                                      .states = {{"raging", "Raging"}},
                                                      .spells = {{"misty-step", "Misty Step"}},
                                                      .levelLabel = "Its level in this class",
                                                      .fromLevelLabel = "From level"};
  list = new app::content_editors::ModifierList({.effects = [&effects]() -> base::Json& { return effects; },
                                                 .onChanged =
                                                     [&list] {
                                                       if (list) list->refresh();
                                                     },
                                                 .context = context});
  QScrollArea page;
  page.setWidgetResizable(true);
  page.setWidget(list);
  page.resize(760, 1080);
  page.show();
  list->cards().front()->setOpen(true);
  QCoreApplication::processEvents();
  auto* field = list->cards().front()->findChild<QWidget*>(QStringLiteral("condition"))->findChild<QLineEdit*>();
  timeSpellPageKeystroke(state, page, field, [] {},
                         [&effects](const QString& typed) { return effects[0]["condition"] == typed.toStdString(); },
                         QStringLiteral("While unarmored "));
}
BENCHMARK(BM_ModifierCardKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();
// A class of 40 features over the levels and 4 counters, a full caster with its spell counts, every step
// filled in.
base::Json editorBenchClass() {
  base::Json data = app::newContentData(rules::ContentKind::characterClass);
  data["description"] = "Scholars of the arcane who bend the weave to their will.";
  data["hitDie"] = 6;
  data["primaryAbility"] = {{"abilities", {"INT", "WIS"}}, {"all", false}};
  data["savingThrows"] = {"INT", "WIS"};
  data["skills"] = {{"choose", 2}, {"from", {"ARCANA", "HISTORY", "INSIGHT", "INVESTIGATION"}}};
  data["armor"] = {"Light armor", "Robes of the order"};
  data["weapons"] = {"Simple weapons", "Quarterstaffs"};
  data["tools"] = {"Calligrapher's Supplies"};
  data["multiclassProficiencies"] = {"Light armor"};
  data["spellcasting"] = {{"progression", "FULL"}, {"ability", "INT"}, {"spellLists", {"cleric"}}};
  data["startingPackages"] = {{{"label", "A"}, {"items", {{{"item", "dagger"}, {"quantity", 2}}}}, {"gold", 5}},
                              {{"label", "B"}, {"items", base::Json::array()}, {"gold", 55}}};
  data["startingEquipment"] = "A spellbook, a dagger and a scholar's pack, or 55 GP.";
  app::content_editors::writeSpellCounts(data, app::content_editors::spellCountPreset(rules::CasterProgression::full));
  for (int k = 1; k <= 4; ++k) {
    std::vector<std::string> values;
    for (int level = 1; level <= 20; ++level) values.push_back(std::to_string(k + level / 4));
    data["table"].push_back({{"name", "Counter " + std::to_string(k)}, {"values", values}});
  }
  for (int i = 1; i <= 40; ++i) {
    data["features"].push_back({{"key", "feature-" + std::to_string(i)},
                                {"name", "Feature " + std::to_string(i)},
                                {"levels", {1 + i % 20}},
                                {"description", "What the class gains at this level, in a sentence or two."},
                                {"effects", base::Json::array()}});
  }
  return data;
}

// One keystroke in the class wizard's name (signed in on the local service, in its own process), from the key
// event to the wizard painted once offscreen at the frame size. Goal: p95 under 16.7 ms.
// The class wizard on the bench class, named; null when it did not open.
app::content_editors::RulesWizardScreen* openBenchClassWizard(BenchWizard& bench, benchmark::State& state) {
  if (!bench.open(state, [](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::ClassWizardScreen::make(container, scope, std::nullopt, editorBenchClass());
      })) {
    return nullptr;
  }
  bench.wizard->controller().setName(QStringLiteral("Loremaster"));
  return bench.wizard.get();
}

void BM_ClassWizardNameKeystroke(benchmark::State& state) {
  BenchWizard bench;
  app::content_editors::RulesWizardScreen* wizard = openBenchClassWizard(bench, state);
  if (!wizard) return;
  QWidget* field = wizard->findChild<QWidget*>(QStringLiteral("class-name"))->findChild<QLineEdit*>();
  timeWizardKeystroke(state, *wizard, field, [&] { return wizard->controller().name().toStdString(); });
}
BENCHMARK(BM_ClassWizardNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same class on the spellcasting step: a digit in the level 20 cell of its prepared spells strip, from the
// key to the wizard painted once. Goal: p95 under 16.7 ms.
void BM_ClassWizardSpellCountKeystroke(benchmark::State& state) {
  BenchWizard bench;
  app::content_editors::RulesWizardScreen* wizard = openBenchClassWizard(bench, state);
  if (!wizard) return;
  for (int step = 0; step < 2; ++step) {
    wizard->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"))->press();
    QCoreApplication::processEvents();
  }
  auto* strip = wizard->findChild<app::content_editors::LevelStrip*>(QStringLiteral("strip-Prepared Spells"));
  if (!strip) {
    state.SkipWithError("no prepared spells strip");
    return;
  }
  QLineEdit* cell = strip->cell(20);
  cell->setFocus();
  cell->end(false);
  auto& data = static_cast<app::content_editors::ClassRulesController&>(wizard->controller()).data();
  timeWizardKeystroke(
      state, *wizard, cell, [&] { return rules::columnValues(*rules::column(data, "Prepared Spells"))[19]; }, Qt::Key_1,
      QStringLiteral("1"));
}
BENCHMARK(BM_ClassWizardSpellCountKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();


// A class of 40 features over the levels and 4 counters in the timeline beside the selected one's editor.
struct BenchFeaturesPanes {
  base::Json data = base::Json::object();
  rules::JsonIdentitySet added;
  std::unique_ptr<app::content_editors::FeaturesPanes> panes;

  BenchFeaturesPanes() {
    ensureBenchApplication();
    app::applyAppTheme(*qApp);
    base::Json features = base::Json::array();
    for (int i = 0; i < 40; ++i) {
      base::Json feature = rules::newFeature();
      feature["name"] = "Feature " + std::to_string(i + 1);
      feature["levels"] = base::Json::array({1 + i / 2});
      feature["description"] = "What it does at this level.";
      features.push_back(std::move(feature));
    }
    data["features"] = std::move(features);
    for (const char* name : {"Rages", "Rage Damage", "Sneak Attack", "Ki Points"}) {
      rules::setColumn(data, name, std::vector<std::string>(20, "2"));
    }
    panes = std::make_unique<app::content_editors::FeaturesPanes>(
        app::content_editors::FeaturesPanesOptions{.data = &data,
                                                   .added = &added,
                                                   .context = {.counters = {"Rages", "Rage Damage"}},
                                                   .explainer = QStringLiteral("Pick a feature.")});
    panes->resize(benchFrameSize());
    panes->show();
    QCoreApplication::processEvents();
  }
};

void BM_FeaturesPanesNameKeystroke(benchmark::State& state) {
  BenchFeaturesPanes bench;
  bench.panes->select(rules::markJson(bench.data["features"][20]));
  QCoreApplication::processEvents();
  QLineEdit* field = bench.panes->featurePane()->nameField()->lineEdit();
  timeWizardKeystroke(state, *bench.panes, field,
                      [&bench] { return bench.data["features"][20]["name"].get<std::string>(); });
}
BENCHMARK(BM_FeaturesPanesNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CounterStripKeystroke(benchmark::State& state) {
  BenchFeaturesPanes bench;
  bench.panes->select(rules::markJson(*rules::column(bench.data, "Sneak Attack")));
  QCoreApplication::processEvents();
  QLineEdit* field = bench.panes->counterEditor()->strip()->cell(5);
  timeWizardKeystroke(state, *bench.panes, field,
                      [&bench] { return rules::column(bench.data, "Sneak Attack")->dump(); });
}
BENCHMARK(BM_CounterStripKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the feature editor's description, on Brannoc Vell's own copy of Second Wind saved with 20
// modifiers (one of each of the catalogue's first types), so every key works out the review's differences of
// 20 effects against the SRD's: from the key to the dialog painted once offscreen at the frame size. Goal: p95
// under 16.7 ms.
void BM_FeatureEditorDescriptionKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  BenchSampleSession session;
  if (!session.open(state, QStringLiteral("Brannoc Vell"))) return;
  platform::ProviderContainer& container = *session.container;
  const QString id = session.character->id();
  const QString copyId = QString::fromStdString(session.character->build().classes().at(0).classId());
  base::Json effects = base::Json::array();
  for (const app::content_editors::ModifierType& entry : app::content_editors::modifierCatalogue()) {
    if (effects.size() == 20) break;
    effects.push_back(app::content_editors::newModifier(entry.type));
  }
  auto& roster = container.read(app::characters::charactersProvider(std::nullopt).notifier());
  try {
    const app::characters::RulesSaved saved = benchAwait(roster.saveFeature(
        id, copyId, QStringLiteral("second-wind"), QStringLiteral("Breathe."), effects, QStringLiteral("Second Wind")));
    benchAwait(app::characters::showWithLibrary(container, std::nullopt, saved.character));
  } catch (...) {
    state.SkipWithError("the copy with 20 modifiers was not saved");
    return;
  }
  app::content_editors::FeatureEditor editor(nullptr, container, app::characters::CharacterHome::inRoster(),
                                             {.characterId = id, .sourceId = copyId, .featureKey = "second-wind"});
  editor.resize(benchFrameSize());
  editor.show();
  if (!benchSpinUntil([&] { return editor.frame() && editor.fields().effects().size() == 20; }, 30000)) {
    state.SkipWithError("the editor did not load the copy");
    return;
  }
  QWidget* field = editor.findChild<QPlainTextEdit*>(QStringLiteral("feature-editor-description"));
  if (!field) {
    state.SkipWithError("the text page shows no description");
    return;
  }
  timeWizardKeystroke(state, editor, field, [&editor] {
    return editor.fields().description().toStdString() + std::to_string(editor.reviewLines().size());
  });
}
BENCHMARK(BM_FeatureEditorDescriptionKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// A magic rare weapon that needs attuning, with 12 modifiers, one of each of the catalogue's first types.
base::Json editorBenchItem() {
  base::Json data = rules::newItemData(rules::ItemCategory::weapon);
  data["weapon"]["damage"] = "1d8";
  data["rarity"] = "RARE";
  data["attunement"] = {{"required", true}, {"requirement", "by a paladin"}};
  data["effects"] = base::Json::array();
  for (const app::content_editors::ModifierType& entry : app::content_editors::modifierCatalogue()) {
    if (data["effects"].size() == 12) break;
    data["effects"].push_back(app::content_editors::newModifier(entry.type));
  }
  return data;
}

// One keystroke in the item wizard open on the magic step of the item above, in its attunement's "By whom"
// (the step's text field), from the key to the wizard painted once offscreen. Goal: p95 under 16.7 ms.
void BM_ItemWizardMagicKeystroke(benchmark::State& state) {
  BenchWizard bench;
  if (!bench.open(state, [](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::ItemWizardScreen::make(container, scope, std::nullopt, editorBenchItem());
      })) {
    return;
  }
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  wizard->controller().setName(QStringLiteral("Oathkeeper"));
  auto& item = static_cast<app::content_editors::ItemRulesController&>(wizard->controller());
  wizard->frame()->options().onStep(0);
  for (int i = 0; i < 3; ++i) wizard->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"))->press();
  benchSpinUntil([&] { return !wizard->frame()->isSwitching(); }, 2000);
  QCoreApplication::processEvents();
  QLineEdit* field = nullptr;
  for (QWidget* by : wizard->findChildren<QWidget*>(QStringLiteral("attunement-by"))) {
    if (by->isVisible()) field = by->findChild<QLineEdit*>();
  }
  if (!field || wizard->step() != static_cast<int>(rules::ItemStep::magic)) {
    state.SkipWithError("the magic step shows no attunement field");
    return;
  }
  timeWizardKeystroke(state, *wizard, field,
                      [&] { return item.draft().data()["attunement"].value("requirement", std::string()); });
}
BENCHMARK(BM_ItemWizardMagicKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A general feat of 10 benefits, each with 4 modifiers of the catalogue's types in turn.
base::Json editorBenchFeat() {
  base::Json data = rules::newFeatData(rules::FeatCategory::general);
  data["description"] = "You have trained long and hard.";
  const std::vector<app::content_editors::ModifierType>& types = app::content_editors::modifierCatalogue();
  for (int i = 0; i < 10; ++i) {
    base::Json benefit = rules::newFeature();
    benefit["key"] = "benefit-" + std::to_string(i);
    benefit["name"] = "Benefit " + std::to_string(i + 1);
    benefit["description"] = "What it gives, in a sentence.";
    for (int j = 0; j < 4; ++j) {
      benefit["effects"].push_back(app::content_editors::newModifier(types[static_cast<std::size_t>(i * 4 + j) % types.size()].type));
    }
    data["benefits"].push_back(std::move(benefit));
  }
  return data;
}

// One keystroke in the feat wizard's description on its basics step, the feat above open, from the key to the
// wizard painted once offscreen. Goal: p95 under 16.7 ms.
void BM_FeatWizardDescriptionKeystroke(benchmark::State& state) {
  BenchWizard bench;
  if (!bench.open(state, [](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::FeatWizardScreen::make(container, scope, std::nullopt, editorBenchFeat());
      })) {
    return;
  }
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  wizard->controller().setName(QStringLiteral("Drilled"));
  auto& feat = static_cast<app::content_editors::FeatRulesController&>(wizard->controller());
  QCoreApplication::processEvents();
  QWidget* description = wizard->findChild<QWidget*>(QStringLiteral("feat-description"));
  QWidget* field = description ? description->findChild<QPlainTextEdit*>() : nullptr;
  if (!field) {
    state.SkipWithError("the basics step shows no description field");
    return;
  }
  timeWizardKeystroke(state, *wizard, field, [&] { return feat.data().value("description", std::string()); });
}
BENCHMARK(BM_FeatWizardDescriptionKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// A species of 12 traits whose lineage trait, made on the page, has 6 lineages.
base::Json editorBenchSpecies() {
  base::Json data = app::newContentData(rules::ContentKind::species);
  for (int i = 1; i <= 12; ++i) {
    data["traits"].push_back({{"key", "trait-" + std::to_string(i)},
                              {"name", "Trait " + std::to_string(i)},
                              {"levels", base::Json::array()},
                              {"description", "What every member of the species has, in a sentence or two."},
                              {"effects", base::Json::array()}});
  }
  return data;
}

// One keystroke in the species wizard's name (signed in on the local service, in its own process), which
// renames the lineage trait made on the page along with it, from the key event to the wizard painted once
// offscreen at the frame size. Goal: p95 under 16.7 ms.
void BM_SpeciesWizardNameKeystroke(benchmark::State& state) {
  BenchWizard bench;
  if (!bench.open(state, [](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::SpeciesWizardScreen::make(container, scope, std::nullopt, editorBenchSpecies());
      })) {
    return;
  }
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  auto& species = static_cast<app::content_editors::SpeciesRulesController&>(wizard->controller());
  species.rename(QStringLiteral("Tidefolk"));
  species.setLineages(true);
  base::Json* lineages = app::content_editors::lineageOptions(*species.heldLineage());
  for (int i = 0; i < 4; ++i) {
    lineages->push_back(app::content_editors::newLineage());
    species.added().add(lineages->back());
  }
  species.touched();
  QWidget* field = wizard->findChild<QWidget*>(QStringLiteral("species-name"))->findChild<QLineEdit*>();
  timeWizardKeystroke(state, *wizard, field, [&] { return species.heldLineage()->value("name", std::string()); });
}
BENCHMARK(BM_SpeciesWizardNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// One keystroke in the reminder of the last of 20 open effect cards of a condition with levels (every
// ready-made kind, then reminders), from the key to the effects step refreshed in place and painted once
// offscreen. Goal: p95 under 16.7 ms.
namespace {

// A condition with 6 levels and 20 effects: every ready-made kind, then reminders.
base::Json conditionBenchData() {
  base::Json data = app::content_editors::newConditionData();
  data["description"] = "Worn down, a little more at every level.";
  data["levels"] = 6;
  const auto& choices = app::content_editors::conditionEffectChoices();
  for (std::size_t i = 0; i < 20; ++i) {
    base::Json effect = i < choices.size() ? choices[i].make(true) : base::Json{{"type", "reminder"}, {"text", ""}};
    if (effect["type"] == "includes") effect["condition"] = "grappled";
    if (effect["type"] == "reminder") effect["text"] = "Can't take reactions";
    data["effects"].push_back(std::move(effect));
  }
  return data;
}

void BM_ConditionReminderKeystroke(benchmark::State& state) {
  ensureBenchApplication();
  app::applyAppTheme(*qApp);
  base::Json data = conditionBenchData();
  app::content_editors::ConditionEffectsStep* step = nullptr;
  step = new app::content_editors::ConditionEffectsStep(
      {.data = &data,
       .names = {{"grappled", "Grappled"}, {"paralyzed", "Paralyzed"}, {"poisoned", "Poisoned"}},
       .onChanged =
           [&step] {
             if (step) step->refresh();
           }});
  app::characters::StepPage page({step});
  page.resize(760, 1080);
  page.show();
  for (app::content_editors::ConditionEffectCard* card : step->cards()) card->setOpen(true);
  QCoreApplication::processEvents();
  QWidget* reminder = step->cards().back()->findChild<QWidget*>(QStringLiteral("effect-reminder"));
  QLineEdit* field = reminder ? reminder->findChild<QLineEdit*>() : nullptr;
  if (!field) {
    state.SkipWithError("the last card shows no reminder field");
    return;
  }
  page.ensureWidgetVisible(field);
  QCoreApplication::processEvents();
  timeWizardKeystroke(state, page, field, [&data] { return data["effects"][19]["text"].get<std::string>(); });
}
BENCHMARK(BM_ConditionReminderKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// One keystroke in the name of a new condition with levels and 20 effects while its review step is shown:
// the key, the letters and the sample token worked out again, from the name change to the wizard painted once
// offscreen. The review has no name field of its own, so the keystroke goes into the name as the basics
// field hands it over. Goal: p95 under 16.7 ms.
void BM_ConditionReviewNameKeystroke(benchmark::State& state) {
  const base::Json data = conditionBenchData();
  BenchWizard bench;
  if (!bench.open(state, [&data](platform::ProviderContainer& container, const app::ContentScope& scope) {
        return app::content_editors::ConditionWizardScreen::make(container, scope, std::nullopt, data);
      })) {
    return;
  }
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  auto& condition = static_cast<app::content_editors::ConditionRulesController&>(wizard->controller());
  condition.setName(QStringLiteral("Bog Rot"));
  // A new condition reaches its review step by step.
  for (int i = 0; i < 3; ++i) {
    auto* next = wizard->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"));
    if (next) next->press();
    QCoreApplication::processEvents();
  }
  if (!wizard->findChild<QWidget*>(QStringLiteral("condition-sample"))) {
    state.SkipWithError("the review shows no sample token");
    return;
  }
  if (!benchSpinUntilSettled(*wizard)) {
    state.SkipWithError("the wizard did not settle in");
    return;
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QImage frame = benchFrameImage(wizard->size());
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const QString typed = step++ % 2 == 0 ? QStringLiteral("Bog Rots") : QStringLiteral("Bog Rot");
    const auto start = std::chrono::steady_clock::now();
    condition.setName(typed);
    benchPaintFrame(*wizard, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (condition.key() != (typed.endsWith('s') ? "bog-rots" : "bog-rot")) {
      state.SkipWithError("the key did not follow the name");
      return;
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_ConditionReviewNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// One keystroke in a background's description on its basics step (the only description the editor has),
// the scope's library holding 200 Origin feats of which the background grants the first, from the key to the
// wizard painted once offscreen. Goal: p95 under 16.7 ms.
void BM_BackgroundWizardDescriptionKeystroke(benchmark::State& state) {
  BenchWizard bench;
  const auto make = [](platform::ProviderContainer& container, const app::ContentScope& scope) {
    const std::shared_ptr<app::ContentRepository> repository = container.read(app::contentRepositoryProvider);
    std::string granted;
    for (int i = 1; i <= 200; ++i) {
      base::Json feat = rules::newFeatData(rules::FeatCategory::origin);
      feat["description"] = "What the feat gives, in a sentence or two.";
      const rules::ContentEntry made = benchAwait(repository->create(
          scope, std::move(feat), rules::ContentKind::feat, QStringLiteral("Origin Feat %1").arg(i), std::nullopt));
      if (granted.empty()) granted = made.key();
    }
    base::Json data = app::content_editors::newBackgroundData();
    data["description"] = "Raised among the dock cranes and the tide bells.";
    data["abilityScores"] = base::Json::array({"STR", "DEX", "CON"});
    app::content_editors::grantFeat(data, granted);
    return app::content_editors::BackgroundWizardScreen::make(container, scope, std::nullopt, data);
  };
  if (!bench.open(state, make)) return;
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  wizard->controller().setName(QStringLiteral("Dockhand"));
  QCoreApplication::processEvents();
  QWidget* description = wizard->findChild<QWidget*>(QStringLiteral("background-description"));
  QWidget* field = description ? description->findChild<QPlainTextEdit*>() : nullptr;
  if (!field) {
    state.SkipWithError("the basics step shows no description field");
    return;
  }
  timeWizardKeystroke(state, *wizard, field,
                      [&] { return wizard->controller().saved().value("description", std::string()); });
}
BENCHMARK(BM_BackgroundWizardDescriptionKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// One keystroke in the name of a feature of a subclass with 20 features, on its features step under a class of
// 40 features and 4 counters with two other subclasses (all in the scope's library, so the parent class, the
// offered steps, the gaps, the timeline's marks and the inherited counters are read from it), from the key to
// the wizard painted once offscreen. Goal: p95 under 16.7 ms.
#include "vtt_app/content_editors/subclass_wizard/subclass_wizard_screen.h"

namespace {

base::Json subclassBenchFeatures(int count, int from, const char* prefix) {
  base::Json features = base::Json::array();
  for (int i = 1; i <= count; ++i) {
    features.push_back({{"key", std::string(prefix) + "-" + std::to_string(i)},
                        {"name", std::string(prefix) + " " + std::to_string(i)},
                        {"levels", {from + i % (21 - from)}},
                        {"description", "What the subclass adds at this level, in a sentence or two."},
                        {"effects", base::Json::array()}});
  }
  return features;
}

void BM_SubclassWizardFeatureNameKeystroke(benchmark::State& state) {
  BenchWizard bench;
  const auto make = [](platform::ProviderContainer& container, const app::ContentScope& scope) {
    const std::shared_ptr<app::ContentRepository> repository = container.read(app::contentRepositoryProvider);
    const rules::ContentEntry loremaster = benchAwait(repository->create(
        scope, editorBenchClass(), rules::ContentKind::characterClass, QStringLiteral("Loremaster"), std::nullopt));
    const QString parent = QString::fromStdString(loremaster.id());
    for (const char* other : {"Abjurer", "Diviner"}) {
      base::Json data = app::newContentData(rules::ContentKind::subclass);
      data["features"] = subclassBenchFeatures(6, 3, other);
      benchAwait(repository->create(scope, std::move(data), rules::ContentKind::subclass, QString::fromUtf8(other), parent));
    }
    base::Json data = app::newContentData(rules::ContentKind::subclass);
    data["description"] = "Keepers of the old wards.";
    data["features"] = subclassBenchFeatures(20, 3, "Ward");
    return app::content_editors::SubclassWizardScreen::make(container, scope, std::nullopt, data, loremaster.id());
  };
  if (!bench.open(state, make)) return;
  app::content_editors::RulesWizardScreen* wizard = bench.wizard.get();
  auto& subclass = static_cast<app::content_editors::SubclassRulesController&>(wizard->controller());
  subclass.setName(QStringLiteral("School of Wards"));
  QCoreApplication::processEvents();
  // A class that casts leaves the spellcasting step out: Next goes to the features.
  wizard->findChild<app::BrindleButton*>(QStringLiteral("wizard-primary"))->press();
  QCoreApplication::processEvents();
  auto* panes = wizard->findChild<app::content_editors::FeaturesPanes*>(
      QStringLiteral("features-") + QString::fromStdString(*subclass.parentId()));
  if (!panes) {
    state.SkipWithError("the features step shows no timeline of the class");
    return;
  }
  panes->select(rules::markJson(subclass.data()["features"][10]));
  QCoreApplication::processEvents();
  QLineEdit* field = panes->featurePane() ? panes->featurePane()->nameField()->lineEdit() : nullptr;
  if (!field) {
    state.SkipWithError("no feature is open");
    return;
  }
  timeWizardKeystroke(state, *wizard, field,
                      [&subclass] { return subclass.data()["features"][10].value("name", std::string()); });
}
BENCHMARK(BM_SubclassWizardFeatureNameKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The entry editor on a campaign character's own copy of the spell above (12 other effects). A key in the name
// of the last other effect on the effect page, from the key to the dialog painted once offscreen at the frame
// size. And the review step shown while the same change reaches the controller (a letter on and off that name,
// then `touched`, as the effect page hands it over): the review's differences of the copy, made afresh, against
// the library's spell, normalised once per dialog, told in place, the spell review page refreshed, the dialog
// painted. Goal of both: p95 under 16.7 ms.
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/content_editors/entry_editor/entry_editor.h"

namespace {

// A local service in its own process, the Game Master signed in, a campaign whose library holds the bench
// spell and its character Wren, who knows it ("s1") as her own copy with another description.
struct BenchEntryEditorSession {
  LocalServiceProcess service;
  std::optional<platform::ProviderContainer> container;
  std::vector<platform::Subscription> holding;
  std::optional<app::Campaign> campaign;
  std::optional<app::characters::Character> wren;

  bool open(benchmark::State& state) {
    ensureBenchApplication();
    app::applyAppTheme(*qApp);
    if (service.url().isEmpty()) {
      state.SkipWithError("the local service did not start");
      return false;
    }
    container.emplace(benchServiceOverrides(service.url()));
    if (!benchSignInDev(*container, QStringLiteral("Game Master"))) {
      state.SkipWithError("the sign-in failed");
      return false;
    }
    try {
      campaign = benchAwait(container->read(app::campaignsProvider.notifier()).create(QStringLiteral("Storm Coast")));
      const app::ContentScope scope = app::ContentScope::ofCampaign(*campaign);
      const rules::ContentEntry spell = benchAwait(container->read(app::contentRepositoryProvider)
                                                       ->create(scope, editorBenchSpell(), rules::ContentKind::spell,
                                                                QStringLiteral("Storm of the Nine"), std::nullopt));
      const rules::CharacterBuild build = rules::CharacterBuild::fromJson(
          base::Json{{"spells", {{{"entryId", "s1"}, {"spellId", spell.id()}, {"prepared", true}}}}});
      const std::optional<QString> home = campaign->id();
      holding.push_back(container->listen(app::characters::charactersProvider(home), [](const auto&) {}));
      benchAwait(container->read(app::characters::charactersProvider(home).future()));
      auto& list = container->read(app::characters::charactersProvider(home).notifier());
      wren = benchAwait(container->read(app::characters::characterRepositoryProvider)
                            ->create(home, QStringLiteral("Wren"), build));
      benchAwait(list.refresh());
      base::Json own = editorBenchSpell();
      own["description"] = "A storm breaks over the area, and the sea with it.";
      const app::characters::RulesSaved saved = benchAwait(list.saveRules(
          wren->id(), app::characters::SheetRowKind::spell, QStringLiteral("s1"), own, QStringLiteral("Storm of the Nine")));
      benchAwait(app::characters::showWithLibrary(*container, home, saved.character));
    } catch (...) {
      state.SkipWithError("the campaign, its spell or Wren's copy was not made");
      return false;
    }
    return true;
  }
};

// The editor on Wren's copy, shown at the frame size on `page` once loaded; null (the benchmark skipped) when
// it did not load.
std::unique_ptr<app::content_editors::EntryEditor> benchEntryEditorOn(benchmark::State& state,
                                                                      BenchEntryEditorSession& session, int page) {
  auto editor = std::make_unique<app::content_editors::EntryEditor>(
      nullptr, *session.container, session.wren->id(), QStringLiteral("s1"),
      app::characters::CharacterHome::inCampaign(*session.campaign), app::characters::SheetRowKind::spell);
  editor->resize(benchFrameSize());
  editor->show();
  if (!benchSpinUntil([&] { return editor->frame() && editor->rulesController() && editor->pageCount() == 6; }, 30000)) {
    state.SkipWithError("the entry editor did not load Wren's copy");
    return nullptr;
  }
  editor->goTo(page);
  benchSpinUntil([&] { return !editor->frame()->isSwitching(); }, 2000);
  QCoreApplication::processEvents();
  return editor;
}

void BM_EntryEditorReviewRebuild(benchmark::State& state) {
  BenchEntryEditorSession session;
  if (!session.open(state)) return;
  std::unique_ptr<app::content_editors::EntryEditor> editor = benchEntryEditorOn(state, session, 5);
  if (!editor) return;
  if (editor->diffLines().empty()) {
    state.SkipWithError("the review shows no differences");
    return;
  }
  auto& spell = static_cast<app::content_editors::SpellRulesController&>(*editor->rulesController());
  QImage frame(editor->size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const std::string typed = step++ % 2 == 0 ? "Effect 11 and more" : "Effect 11";
    const auto start = std::chrono::steady_clock::now();
    spell.data()["roll"]["effects"][11]["name"] = typed;
    spell.touched();
    benchPaintFrame(*editor, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    // The description's line, and the name's while it differs.
    if (editor->diffLines().size() != (typed.size() > 9 ? 2u : 1u)) {
      state.SkipWithError("the review did not follow the change");
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_EntryEditorReviewRebuild)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EntryEditorEffectKeystroke(benchmark::State& state) {
  BenchEntryEditorSession session;
  if (!session.open(state)) return;
  std::unique_ptr<app::content_editors::EntryEditor> editor = benchEntryEditorOn(state, session, 3);
  if (!editor) return;
  auto* fold = editor->findChild<app::BrindlePress*>(QStringLiteral("effect-11-fold"));
  if (fold) fold->press();
  QCoreApplication::processEvents();
  auto* name = editor->findChild<app::content_editors::SpellField*>(QStringLiteral("effect-11-name"));
  if (!name) {
    state.SkipWithError("the effect page shows no name of the last effect");
    return;
  }
  auto& spell = static_cast<app::content_editors::SpellRulesController&>(*editor->rulesController());
  timeWizardKeystroke(state, *editor, name->lineEdit(), [&spell] {
    return spell.data()["roll"]["effects"][11].value("name", std::string());
  });
}
BENCHMARK(BM_EntryEditorEffectKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
