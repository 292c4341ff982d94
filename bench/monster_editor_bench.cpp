// The monster editor's work at every keystroke. So far: the stat block page refreshed in place after one
// change of Strength on a large legendary monster (6 traits, 10 actions of which 8 are Strength attacks,
// 3 bonus actions, 3 reactions and 3 legendary actions, every line filled): the draft worked out, the data
// read, the page refreshed and painted once offscreen in a 720 × 900 view, the editor's stat block area. The inspector's keystroke joins it with
// the editor page. Goal: p95 under one frame (16.7 ms). Beside it, the inspector's saving throws and skills
// parts refreshed in place after the same change, as a digit typed into Strength makes them.
//
// Each frame is painted as the app paints it (bench/painted_frame.h): the shown window's repaint of what changed;
// BRINDLE_BENCH_WHOLE_FRAMES=1 draws the whole window again each frame, the upper bound.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "bench/bench_application.h"
#include "bench/bench_settled.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/painted_frame.h"
#include "vtt_app/content_editors/monster_editor/monster_page.h"
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"
#include "vtt_rules/monster_data.h"
#include "vtt_rules/monster_draft.h"

namespace {

base::Json benchMonsterEntries(const char* stem, int count, bool attacks) {
  base::Json entries = base::Json::array();
  for (int i = 0; i < count; ++i) {
    base::Json entry = {{"name", std::string(stem) + " " + std::to_string(i + 1)},
                        {"description", "The creature does something that takes a sentence or two to tell, such as "
                                        "a **burst** of flame or a sweep of its tail across everyone near it."}};
    if (attacks) {
      entry["description"] = "Melee Attack Roll: +12, reach 10 ft. Hit: 17 (2d10 + 6) Slashing damage.";
      entry["attack"] = {{"kind", "MELEE"}, {"bonus", 12}, {"reach", 10},
                         {"damage", {{{"parts", {{{"expression", "2d10+6"}, {"damageType", "SLASHING"}}}}}}}};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

base::Json benchLargeMonster() {
  base::Json actions = benchMonsterEntries("Rend", 8, true);
  for (base::Json& entry : benchMonsterEntries("Breath", 2, false)) actions.push_back(std::move(entry));
  return {{"sizes", {"GARGANTUAN"}},
          {"type", "Dragon"},
          {"alignment", "Lawful Evil"},
          {"armorClass", 21},
          {"hitPoints", 367},
          {"hitDice", "21d20+147"},
          {"initiative", 14},
          {"speeds", {{"WALK", 40}, {"FLY", 80}, {"SWIM", 40}, {"CLIMB", 40}}},
          {"abilities", {{"STR", 23}, {"DEX", 14}, {"CON", 25}, {"INT", 16}, {"WIS", 15}, {"CHA", 24}}},
          {"savingThrows", {{"STR", 12}, {"DEX", 8}, {"CON", 13}, {"WIS", 8}, {"CHA", 13}}},
          {"skills", {{"ATHLETICS", 12}, {"PERCEPTION", 16}, {"STEALTH", 8}, {"INTIMIDATION", 13}}},
          {"resistances", "Cold, Lightning"},
          {"immunities", "Fire"},
          {"vulnerabilities", "Thunder"},
          {"conditionImmunities", "Charmed, Frightened"},
          {"senses", {{"BLINDSIGHT", 60}, {"DARKVISION", 120}}},
          {"passivePerception", 26},
          {"languages", "Common, Draconic, Infernal"},
          {"challengeRating", "20"},
          {"experience", 25000},
          {"traits", benchMonsterEntries("Trait", 6, false)},
          {"actions", std::move(actions)},
          {"bonusActions", benchMonsterEntries("Quick", 3, false)},
          {"reactions", benchMonsterEntries("Parry", 3, false)},
          {"legendaryActions", benchMonsterEntries("Legend", 3, false)}};
}

// Sets Strength to 22..27 in turn and times, per iteration, the draft worked out, `refresh` and `painted`
// rendered once offscreen; `reached` checks the change got where it should (the benchmark is skipped otherwise).
void timeStrengthRefresh(benchmark::State& state, rules::MonsterDraft& draft, QWidget& painted,
                         const std::function<void()>& refresh, const std::function<bool(int strength)>& reached,
                         const char* missed) {
  QImage frame(painted.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const int strength = 22 + step++ % 6;
    const auto start = std::chrono::steady_clock::now();
    draft.data()["abilities"]["STR"] = strength;
    draft.workOut();
    refresh();
    benchPaintFrame(painted, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!reached(strength)) {
      state.SkipWithError(missed);
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}

void BM_MonsterPageStrengthRefresh(benchmark::State& state) {
  ensureThemedBenchApplication();
  rules::MonsterDraft draft(benchLargeMonster());
  draft.workOut();
  // The stat block area of the editor: the page scrolled in a view of the editor's height.
  QScrollArea view;
  view.setWidgetResizable(true);
  view.setFrameShape(QFrame::NoFrame);
  auto* page = new app::content_editors::MonsterPage(
      QStringLiteral("Ashen Tyrant"), rules::MonsterData::fromJson(draft.data()), draft,
      app::content_editors::MonsterPart::abilities, [](const auto&) {}, [](auto) {}, [](const auto&, int) {});
  view.setWidget(page);
  view.resize(720, 900);
  view.show();
  QCoreApplication::processEvents();
  timeStrengthRefresh(
      state, draft, view,
      [&] {
        page->refresh(QStringLiteral("Ashen Tyrant"), rules::MonsterData::fromJson(draft.data()), draft,
                      app::content_editors::MonsterPart::abilities);
      },
      [&](int strength) { return draft.data()["actions"][0]["attack"]["bonus"] == (strength - 10) / 2 + 6; },
      "the change did not reach the attacks");
}
BENCHMARK(BM_MonsterPageStrengthRefresh)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonsterSavesAndSkillsStrengthRefresh(benchmark::State& state) {
  ensureThemedBenchApplication();
  rules::MonsterDraft draft(benchLargeMonster());
  draft.workOut();
  app::content_editors::MonsterPartContext context{.draft = &draft};
  QWidget inspector;
  auto* column = new QVBoxLayout(&inspector);
  auto* saves = new app::content_editors::MonsterSavesPart(context);
  auto* skills = new app::content_editors::MonsterSkillsPart(context);
  column->addWidget(saves);
  column->addWidget(skills);
  inspector.resize(400, 900);
  inspector.show();
  QCoreApplication::processEvents();
  timeStrengthRefresh(
      state, draft, inspector,
      [&] {
        saves->refresh();
        skills->refresh();
      },
      [&](int strength) { return draft.data()["skills"]["ATHLETICS"] == (strength - 10) / 2 + 6; },
      "the change did not reach the skills");
}
BENCHMARK(BM_MonsterSavesAndSkillsStrengthRefresh)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The attack editor's keystroke: one digit typed into the to-hit field of the first action's attack in the
// inspector, on the large monster with every description 2,000 characters long. Timed from the key to the
// painted inspector (400 × 900): the bonus typed over, the draft worked out (every attack line rewritten where its
// numbers moved), the entry and attack editors refreshed in place and painted once offscreen.
#include <QKeyEvent>
#include <QLineEdit>

#include "vtt_app/content_editors/monster_editor/monster_fields.h"

namespace {

base::Json attackBenchMonster() {
  base::Json data = benchLargeMonster();
  for (const auto& words : rules::kMonsterSections) {
    for (base::Json& entry : data[std::string(words.key)]) {
      std::string text = entry["description"].get<std::string>();
      while (text.size() < 2000) text += " It presses on, and the story of what it does takes another sentence.";
      entry["description"] = text.substr(0, 2000);
    }
  }
  return data;
}

void BM_MonsterAttackEditorBonusKeystroke(benchmark::State& state) {
  ensureThemedBenchApplication();
  rules::MonsterDraft draft(attackBenchMonster());
  draft.workOut();
  app::content_editors::MonsterPartEditor* editor = nullptr;
  app::content_editors::MonsterPartContext context{.draft = &draft, .changed = [&] {
                                                     draft.workOut();
                                                     editor->refresh();
                                                   }};
  QWidget inspector;
  auto* column = new QVBoxLayout(&inspector);
  editor = new app::content_editors::MonsterPartEditor(
      app::content_editors::MonsterEntryRef{0, rules::MonsterSection::actions}, context);
  column->addWidget(editor);
  column->addStretch(1);
  inspector.resize(400, 900);
  inspector.show();
  QCoreApplication::processEvents();
  auto* bonus = editor->findChild<app::content_editors::MonsterIntField*>(QStringLiteral("monster-actions-0-bonus"));
  if (!bonus) {
    state.SkipWithError("no to-hit field");
    return;
  }
  QLineEdit* edit = bonus->lineEdit();
  edit->setFocus();
  QImage frame(inspector.size(), QImage::Format_ARGB32_Premultiplied);
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const int digit = 1 + step++ % 9;
    edit->selectAll();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, QString::number(digit));
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(edit, &key);
    benchPaintFrame(inspector, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const base::Json& entry = draft.data()["actions"][0];
    if (entry["attack"]["bonus"] != digit ||
        !entry["description"].get<std::string>().starts_with("Melee Attack Roll: +" + std::to_string(digit) + ",")) {
      state.SkipWithError("the digit did not reach the attack line");
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_MonsterAttackEditorBonusKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The editor page's keystroke: one key in the Strength field of the inspector's ability scores, on a monster
// with every skill and save listed, five speeds, four senses and 40 entries across the five sections, 30 of
// them attacks with four damage groups of four parts, every description 2,000 characters long. The key moves
// every save, skill, attack bonus, damage expression and attack line; timed from the key to the page laid out
// and painted once offscreen at the frame size (BRINDLE_FRAME_SIZE, full HD without it), once the page has
// settled in: the draft worked out, the data read, the gaps and typed-over numbers listed, and the stat block
// and the open part refreshed in place. Beside it, the rules part alone.
#include <QLineEdit>

#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_rules/ability.h"
#include "vtt_rules/skill.h"

namespace {

base::Json editorBenchMonster() {
  std::string longText;
  while (longText.size() < 2000) longText += "It lashes out at whoever stands nearest, then turns on the next. ";
  longText.resize(2000);
  base::Json data = benchLargeMonster();
  data["speeds"] = {{"WALK", 40}, {"FLY", 80}, {"SWIM", 40}, {"CLIMB", 40}, {"BURROW", 20}};
  data["senses"] = {{"BLINDSIGHT", 60}, {"DARKVISION", 120}, {"TREMORSENSE", 30}, {"TRUESIGHT", 10}};
  data["savingThrows"] = base::Json::object();
  for (const auto& word : rules::kAbilityWords) data["savingThrows"][std::string(rules::jsonText(word.value))] = 12;
  data["skills"] = base::Json::object();
  for (const auto& word : rules::kSkillWords) data["skills"][std::string(rules::jsonText(word.value))] = 12;
  const char* sectionKeys[] = {"traits", "actions", "bonusActions", "reactions", "legendaryActions"};
  int made = 0;
  for (const char* key : sectionKeys) {
    base::Json entries = base::Json::array();
    for (int i = 0; i < 8; ++i, ++made) {
      base::Json entry = {{"name", std::string(key) + " " + std::to_string(i + 1)}, {"description", longText}};
      if (made % 4 != 3) {
        base::Json groups = base::Json::array();
        for (int g = 0; g < 4; ++g) {
          base::Json parts = base::Json::array();
          for (int p = 0; p < 4; ++p) parts.push_back({{"expression", "2d6+6"}, {"damageType", "SLASHING"}});
          groups.push_back({{"parts", std::move(parts)}});
        }
        entry["attack"] = {{"kind", "MELEE"}, {"bonus", 12}, {"reach", 10}, {"ability", "STR"},
                           {"damage", std::move(groups)}};
      }
      entries.push_back(std::move(entry));
    }
    data[key] = std::move(entries);
  }
  return data;
}

void BM_MonsterEditorStrengthKeystroke(benchmark::State& state) {
  ensureThemedBenchApplication();
  platform::ProviderContainer container;
  app::content_editors::MonsterEditorScreenState page(container, app::ContentScope::homebrew(), std::nullopt,
                                                       editorBenchMonster(), QStringLiteral("Ashen Tyrant"));
  page.resize(benchFrameSize());
  page.show();
  page.openPart(app::content_editors::MonsterPart::abilities);
  if (!benchSpinUntilSettled(page)) {
    state.SkipWithError("the page did not settle in");
    return;
  }
  auto* field = page.findChild<app::content_editors::MonsterIntField*>(QStringLiteral("monster-ability-STR"));
  if (!field) {
    state.SkipWithError("no Strength field");
    return;
  }
  QLineEdit* edit = field->lineEdit();
  edit->setText(QStringLiteral("23"));
  QImage frame = benchFrameImage(page.size());
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    // A key at a time: the last digit taken away (Strength 2), then typed again (22 to 27).
    const bool typing = edit->text().size() == 1;
    const auto start = std::chrono::steady_clock::now();
    if (typing) {
      edit->insert(QString::number(2 + step++ % 6));
    } else {
      edit->backspace();
    }
    benchPaintFrame(page, frame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    const int strength = page.draft().data()["abilities"]["STR"].get<int>();
    const base::Json& attack = page.draft().data()["actions"][0]["attack"];
    if (attack["bonus"] != rules::abilityModifier(strength) + page.draft().proficiencyBonus()) {
      state.SkipWithError("the key did not reach the attacks");
      return;
    }
    QCoreApplication::processEvents();
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_MonsterEditorStrengthKeystroke)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MonsterEditorStrengthKeystrokeRules(benchmark::State& state) {
  rules::MonsterDraft draft(editorBenchMonster());
  draft.workOut();
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const int strength = step % 2 ? 2 : 22 + (step / 2) % 6;
    ++step;
    const auto start = std::chrono::steady_clock::now();
    draft.data()["abilities"]["STR"] = strength;
    draft.workOut();
    benchmark::DoNotOptimize(rules::MonsterData::fromJson(draft.data()));
    benchmark::DoNotOptimize(draft.gaps("Ashen Tyrant"));
    benchmark::DoNotOptimize(draft.typedOver());
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["p50_ms"] = benchPercentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis);
}
BENCHMARK(BM_MonsterEditorStrengthKeystrokeRules)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
