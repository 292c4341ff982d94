/*
 * Drives the class editor's step pages through a real `ClassRulesController` in a test window,
 * then compares the stored JSON with what the page shows. `ClassStepPage` is the shared setup: it
 * builds one page, finds visible widgets by object name, and presses or types into them as a user
 * would. Data changed by a press is followed by the page itself, while a test that writes into
 * `data()` directly has to call `touched()` before the page follows. The summary widget needs no
 * controller and is refreshed straight from JSON.
 */
#include "vtt_app/content_editors/class_wizard/class_steps.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/class_wizard/class_controller.h"
#include "vtt_app/content_editors/class_wizard/spellcasting_step.h"
#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/class_table.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::CasterProgression;

// Parses each JSON object into a content entry, so a test can write its library inline and hand it
// to `ClassStepPage`, which moves it into its own `library`.
std::vector<rules::ContentEntry> classStepEntries(std::initializer_list<Json> entries) {
  std::vector<rules::ContentEntry> made;
  for (const Json& entry : entries) made.push_back(rules::ContentEntry::fromJson(entry));
  return made;
}

// A table column in its stored form, with one text per class level. Callers give 20 values, so
// index 0 is level 1 and index 19 is level 20.
Json classStepColumn(const char* name, const std::vector<std::string>& values) {
  return Json{{"name", name}, {"values", values}};
}

// One step page of a class controller, shown alone; the controller rebuilds nothing, so the page must
// follow its own changes in place.
struct ClassStepPage {
  // Builds the page for `step` from a class named "Warden" whose data starts as `start`. The
  // library has to be ready before the page, which offers spell lists and copies numbers from it.
  ClassStepPage(const Json& start, ClassStep step, std::vector<rules::ContentEntry> entries = {}, QSize size = {1100, 1000})
      : library(std::move(entries)), controller(start, QStringLiteral("Warden")), kit(size, ReduceMotion::on) {
    // A page asking to go to another step changes nothing here: the target is noted in `went` for
    // the test to check. The raw pointer the controller returns is owned by the route from the
    // next line on.
    QWidget* page = controller.page(step, library, [this](ClassStep target) { went.push_back(target); });
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
    // Runs the event loop briefly so the pushed route is shown before a test looks for its
    // widgets.
    QTest::qWait(20);
  }
  // The live map the page edits, not a copy. A reference taken into it may stop being valid once a
  // press removes or replaces that part, so tests copy a value they compare later.
  Json& data() { return controller.data(); }
  template <class Widget = QWidget>
  Widget* find(const QString& name) {
    // Pending events run first, so the search sees the page after its latest change. A widget that
    // exists but is hidden counts as absent, which is why a null result can stand for "not shown"
    // in the tests.
    QApplication::processEvents();
    for (Widget* found : kit.window().findChildren<Widget*>(name)) {
      if (found->isVisibleTo(&kit.window())) return found;
    }
    return nullptr;
  }
  // Works by object name on whatever is a `BrindlePress`, so chips, cards, segments and buttons
  // share it. A failed `ASSERT_NE` leaves this helper but not the calling test, which goes on to
  // its next check.
  void press(const QString& name) {
    auto* press = find<BrindlePress>(name);
    ASSERT_NE(press, nullptr) << name.toStdString();
    press->press();
    QApplication::processEvents();
  }
  // The card must be showing, as the pointer from `find` is used unchecked.
  bool selected(const QString& card) { return find<PickCard>(card)->options().selected; }
  QPlainTextEdit* lines(const QString& name) { return find<ClassLines>(name)->field()->box(); }
  // Types the lines, each followed by Return.
  void typeLines(const QString& name, const QStringList& typed) {
    // With all the text selected, the first key replaces it, so the typed lines become the whole
    // content. Each line gets its own Return: {"Longswords", ""} ends as "Longswords\n\n".
    QPlainTextEdit* box = lines(name);
    box->setFocus();
    box->selectAll();
    for (const QString& line : typed) {
      QTest::keyClicks(box, line);
      QTest::keyClick(box, Qt::Key_Return);
    }
  }
  // The bar between texts keeps a `contains` check from matching across the end of one label and
  // the start of the next.
  QString texts() { return visibleTexts(kit.window()).join(QLatin1Char('|')); }
  void snapshot(const QString& name) {
    // Without a snapshot folder this returns before the wait, so ordinary runs don't pay 250 ms
    // for each picture.
    if (testing_support::snapshotFolder().isEmpty()) return;
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }

  // The order of these members matters: they are destroyed in reverse, so the window and its page
  // go before the controller and library the page works on.
  rules::ContentLibrary library;
  ClassRulesController controller;
  KitTestWindow kit;
  std::vector<ClassStep> went;
};

// -- basics and proficiencies ----------------------------------------------------------------------------

TEST(ClassBasicsStepTest, WritesTheDefaultPrimaryAbilityAndOffersAnyOrAllFromTwoAbilities) {
  // The data has a description but no primary ability, so merely building the page has to fill in
  // the default.
  ClassStepPage page(Json{{"description", "Wardens guard."}}, ClassStep::basics);
  // A second controller on the same data, for which no page is built, gives the snapshot as it was
  // before the default was written.
  const std::string before = ClassRulesController(Json{{"description", "Wardens guard."}}, QStringLiteral("Warden")).snapshot();
  EXPECT_EQ(page.data()["primaryAbility"], Json::parse(R"({"abilities": [], "all": false})"));
  EXPECT_NE(page.controller.snapshot(), before) << "the written default counts as a change";
  EXPECT_EQ(page.find<SpellTextBox>("class-description")->box()->toPlainText(), "Wardens guard.");
  // The choice between any and all has no meaning for fewer than two abilities, so it is hidden at
  // the start and again when STR is taken away below.
  EXPECT_EQ(page.find("class-primary-all"), nullptr);

  // Pressed in the opposite of ability order on purpose, to show that the stored order doesn't
  // come from the presses.
  page.press("primary-WIS");
  page.press("primary-STR");
  EXPECT_EQ(page.data()["primaryAbility"]["abilities"], Json::parse(R"(["STR", "WIS"])")) << "in ability order";
  ASSERT_NE(page.find("class-primary-all"), nullptr);
  page.press("primary-all");
  EXPECT_EQ(page.data()["primaryAbility"]["all"], true);
  page.snapshot("class-basics-two-abilities");
  // Going back to one ability also resets "all" to false; the true stored a moment ago must not
  // linger behind a hidden control.
  page.press("primary-STR");
  EXPECT_EQ(page.find("class-primary-all"), nullptr);
  EXPECT_EQ(page.data()["primaryAbility"], Json::parse(R"({"abilities": ["WIS"], "all": false})"));
}

TEST(ClassBasicsStepTest, TheHitDieNoteFollowsTheStoredDieEvenOneNoSegmentShows) {
  // A d4 is stored though no segment offers it. The control must keep that value rather than fall
  // back to another die, and the note must be worked out from it.
  ClassStepPage page(Json{{"hitDie", 4}}, ClassStep::basics);
  EXPECT_EQ(page.find<BrindleSegmented>("class-hit-die")->selected(), QVariant(4)) << "which no segment has";
  EXPECT_EQ(page.find<QLabel>("class-hit-points")->text(),
            "Hit points at level 1: 4 + Constitution modifier; then 3 (or 1d4) + Constitution modifier a level.");
  // The fixed gain is half the die plus one: 4 / 2 + 1 = 3 for the stored d4, and 8 / 2 + 1 = 5
  // after this press.
  page.press("hit-die-8");
  EXPECT_EQ(page.data()["hitDie"], 8);
  EXPECT_EQ(page.find<QLabel>("class-hit-points")->text(),
            "Hit points at level 1: 8 + Constitution modifier; then 5 (or 1d8) + Constitution modifier a level.");
}

TEST(ClassProficienciesStepTest, KnownEntriesAreChipsOverFreeLinesInTheirFixedOrder) {
  // "Hide armor of beasts" matches no known option as a whole text, so it belongs in the free
  // lines even though it contains the word armor.
  ClassStepPage page(Json{{"armor", {"Light armor", "Shields", "Hide armor of beasts"}}, {"weapons", {"Simple weapons"}}},
                     ClassStep::proficiencies);
  // The data came without "skills", so building the page stored the default choice of two from an
  // empty list.
  EXPECT_EQ(page.data()["skills"], Json::parse(R"({"choose": 2, "from": []})"));
  EXPECT_TRUE(page.find<BrindleChip>("armor-Light armor")->isSelected());
  EXPECT_TRUE(page.find<BrindleChip>("armor-Shields")->isSelected());
  EXPECT_FALSE(page.find<BrindleChip>("armor-Medium armor")->isSelected());
  EXPECT_EQ(page.lines("armor-other")->toPlainText(), "Hide armor of beasts");

  // Taking a chip away removes its own text alone; the other chip and the free line stay.
  page.press("armor-Shields");
  EXPECT_EQ(page.data()["armor"], Json::parse(R"(["Light armor", "Hide armor of beasts"])"));
  // Pressed last, yet stored before the free line: the list is put together again with the known
  // options first, in their fixed order.
  page.press("armor-Heavy armor");
  EXPECT_EQ(page.data()["armor"], Json::parse(R"(["Light armor", "Heavy armor", "Hide armor of beasts"])"));

  // The blank line is dropped from the data but stays in the field. Were the parsed lines written
  // back while the field has focus, the caret would jump and the new line would vanish under the
  // user.
  page.typeLines("weapons-other", {"Longswords", ""});
  EXPECT_EQ(page.data()["weapons"], Json::parse(R"(["Simple weapons", "Longswords"])"));
  EXPECT_EQ(page.lines("weapons-other")->toPlainText(), "Longswords\n\n") << "typed lines stay while typing";
  page.typeLines("class-tools", {"Thieves' Tools", "Herbalism Kit"});
  EXPECT_EQ(page.data()["tools"], Json::parse(R"(["Thieves' Tools", "Herbalism Kit"])"));
  // The chip's object name joins the data key and the option, so the same option can appear under
  // "weapons" and here without a clash.
  page.press("multiclassProficiencies-Martial weapons");
  EXPECT_EQ(page.data()["multiclassProficiencies"], Json::parse(R"(["Martial weapons"])"));

  // CON is pressed before STR, and the saves are still stored in ability order.
  page.press("saves-CON");
  page.press("saves-STR");
  EXPECT_EQ(page.data()["savingThrows"], Json::parse(R"(["STR", "CON"])"));
  // An empty "from" list means any skill may be chosen, and the label beside the stepper says so
  // until a skill is picked.
  EXPECT_EQ(page.find<QLabel>("class-skills-from")->text(), "from any skill");
  page.press("skill-STEALTH");
  EXPECT_EQ(page.find<QLabel>("class-skills-from")->text(), "from");
  page.snapshot("class-proficiencies-chips-and-lines");
  auto* choose = page.find<characters::NumberStepper>("class-skills-choose");
  // Two presses take the count from the default 2 down to 0, which is an allowed value. Unpicking
  // the skill after that empties "from" and brings the "any skill" wording back.
  choose->lowerButton()->press();
  choose->lowerButton()->press();
  page.press("skill-STEALTH");
  EXPECT_EQ(page.data()["skills"], Json::parse(R"({"choose": 0, "from": []})"));
  EXPECT_EQ(page.find<QLabel>("class-skills-from")->text(), "from any skill");
}

// -- spellcasting ----------------------------------------------------------------------------------------

Json classStepCaster(const char* key, const char* name, const Json& data) {
  // Lays the given keys over blank class data. With an empty object the class has no casting,
  // which is how the tests get a class that isn't a caster.
  Json full = newContentData(rules::ContentKind::characterClass);
  full.update(data);
  return testing_support::sampleContentEntry("CLASS", key, name, std::move(full));
}

TEST(ClassSpellcastingStepTest, TurningCastingOffAndOnBringsBackTheBlockAndCounts) {
  // Blank data has no spellcasting block, so the "none" card starts selected. Turning casting on
  // then writes a full INT caster along with the full preset counts.
  ClassStepPage page(Json::object(), ClassStep::spellcasting);
  EXPECT_TRUE(page.selected("casting-none"));
  page.press("casting-yes");
  EXPECT_EQ(*spellcasting(page.data()), Json::parse(R"({"progression": "FULL", "ability": "INT"})"));
  EXPECT_EQ(readSpellCounts(page.data()), spellCountPreset(CasterProgression::full));
  // These presses move the block away from its defaults, so a restored block can be told apart
  // from a freshly written one.
  page.press("ability-WIS");
  page.press("progression-third");
  page.press("list-all");
  // Both are copies, taken before casting is turned off, because that removes the block and the
  // count columns from the data.
  const Json block = *spellcasting(page.data());
  const SpellCounts counts = *readSpellCounts(page.data());

  page.press("casting-none");
  EXPECT_EQ(spellcasting(page.data()), nullptr);
  // The count columns leave the table together with the block; the table stays as an empty array.
  EXPECT_EQ(rules::table(page.data()), Json::array());
  page.press("casting-yes");
  EXPECT_EQ(*spellcasting(page.data()), block);
  EXPECT_EQ(readSpellCounts(page.data()), counts);
}

TEST(ClassSpellcastingStepTest, StoredCountsWithoutABlockAreKeptWhenCastingIsTurnedOn) {
  // Count columns exist here without a spellcasting block. Turning casting on must add the default
  // block but leave these numbers alone instead of writing the full preset over them.
  const std::vector<std::string> cantrips(20, "2"), prepared(20, "5");
  ClassStepPage page(Json{{"table", {classStepColumn("Cantrips", cantrips), classStepColumn("Prepared Spells", prepared)}}},
                     ClassStep::spellcasting);
  page.press("casting-yes");
  EXPECT_EQ(*spellcasting(page.data()), Json::parse(R"({"progression": "FULL", "ability": "INT"})"));
  const SpellCounts counts = *readSpellCounts(page.data());
  EXPECT_EQ(counts.cantrips, cantrips);
  EXPECT_EQ(counts.prepared, prepared);
}

TEST(ClassSpellcastingStepTest, AProgressionPresetsUntouchedCountsAndKeepsTouchedOnes) {
  ClassStepPage page(Json{{"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}}}}, ClassStep::spellcasting, {},
                     {1100, 1700});
  // Written behind the page's back, so `touched` has to follow. Counts equal to the preset of the
  // current progression are treated as untouched.
  writeSpellCounts(page.data(), spellCountPreset(CasterProgression::full));
  page.controller.touched();
  // Since the counts still match the full preset, choosing half replaces them with the half
  // preset, which has no cantrips.
  page.press("progression-half");
  EXPECT_EQ(readSpellCounts(page.data()), spellCountPreset(CasterProgression::half)) << "no cantrips for a half caster";
  page.press("spell-counts-reset");  // "Reset to the half caster numbers"
  EXPECT_EQ(rules::column(page.data(), "Cantrips"), nullptr);
  // A half caster has no cantrip preset of its own, so turning cantrips on fills the column with
  // the full caster's numbers.
  page.press("knows-cantrips");
  EXPECT_EQ(readSpellCounts(page.data())->cantrips, spellCountPreset(CasterProgression::full).cantrips);

  // One typed value makes the counts the user's: a keystroke updates the strip in place.
  auto* strip = page.find<LevelStrip>("strip-Prepared Spells");
  // Cells are numbered by class level, so cell 1 is `prepared[0]` in the stored counts.
  QLineEdit* cell = strip->cell(1);
  cell->setFocus();
  cell->selectAll();
  QTest::keyClicks(cell, "7");
  // The same strip object, with the cell still focused, shows that the keystroke didn't rebuild
  // the strip; a rebuild would end the typing after one digit.
  EXPECT_EQ(page.find<LevelStrip>("strip-Prepared Spells"), strip);
  EXPECT_TRUE(cell->hasFocus());
  const SpellCounts typed = *readSpellCounts(page.data());
  EXPECT_EQ(typed.prepared[0], "7");
  // The typed 7 means prepared spells and cantrips no longer follow the preset. The slots do
  // change, because pact magic stores columns of its own.
  page.press("progression-pact");
  const SpellCounts pact = *readSpellCounts(page.data());
  EXPECT_EQ(pact.prepared, typed.prepared);
  EXPECT_EQ(pact.cantrips, typed.cantrips);
  EXPECT_EQ(pact.spellSlots, spellCountPreset(CasterProgression::pact).spellSlots);
  EXPECT_NE(page.find("strip-Slot Level"), nullptr);
  page.snapshot("class-spellcasting-pact");
  // Leaving pact removes both pact columns, while the typed prepared spells come through this
  // second change too.
  page.press("progression-third");
  EXPECT_EQ(rules::column(page.data(), "Spell Slots"), nullptr);
  EXPECT_EQ(rules::column(page.data(), "Slot Level"), nullptr);
  EXPECT_EQ(readSpellCounts(page.data())->prepared, typed.prepared);
}

TEST(ClassSpellcastingStepTest, AProgressionNoCardNamesSelectsNoneAndATapWritesOneOverTheStoredCounts) {
  // Neither "MOON" nor "XYZ" is a value the page offers. It must show that honestly, with no card
  // selected, and keep the stored values until the user picks others.
  const std::vector<std::string> prepared(20, "6");
  ClassStepPage page(Json{{"spellcasting", {{"progression", "MOON"}, {"ability", "XYZ"}}},
                          {"table", {classStepColumn("Prepared Spells", prepared)}}},
                     ClassStep::spellcasting);
  for (const char* card : {"progression-full", "progression-half", "progression-third", "progression-pact", "ability-INT",
                           "ability-WIS", "ability-CHA"}) {
    EXPECT_FALSE(page.selected(card)) << card;
  }
  // An ability the select doesn't know shows as empty text. Once a card holds the ability, the
  // select shows a dash instead, as checked at the end.
  EXPECT_TRUE(page.find<BrindleSelect>("casting-other-ability")->shownText().isEmpty());
  EXPECT_EQ(page.find<LevelStrip>("strip-Prepared Spells")->cell(1)->text(), "6");
  // Writes the progression alone: the odd ability and the stored column of sixes are both kept.
  page.press("progression-full");
  EXPECT_EQ((*spellcasting(page.data()))["progression"], "FULL");
  EXPECT_EQ((*spellcasting(page.data()))["ability"], "XYZ") << "kept until an ability is chosen";
  EXPECT_EQ(readSpellCounts(page.data())->prepared, prepared);
  EXPECT_TRUE(page.selected("progression-full"));
  page.press("ability-CHA");
  EXPECT_EQ((*spellcasting(page.data()))["ability"], "CHA");
  EXPECT_EQ(page.find<BrindleSelect>("casting-other-ability")->shownText(), "—");
}

TEST(ClassSpellcastingStepTest, ListChipsFollowTheStoredListsAndAllListsLeavesThemAlone) {
  // The stored lists name one class in the library, "cleric", and one that isn't there,
  // "old-list". The fighter has no casting block and so gets no chip.
  ClassStepPage page(
      Json{{"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}, {"spellLists", {"cleric", "old-list"}}}}},
      ClassStep::spellcasting,
      classStepEntries({classStepCaster("wizard", "Wizard", {{"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}}}}),
                        classStepCaster("cleric", "Cleric", {{"spellcasting", {{"progression", "FULL"}, {"ability", "WIS"}}}}),
                        classStepCaster("fighter", "Fighter", Json::object())}));
  EXPECT_EQ(page.find("list-fighter"), nullptr) << "not a caster";
  EXPECT_TRUE(page.find<BrindleChip>("list-cleric")->isSelected());
  EXPECT_FALSE(page.find<BrindleChip>("list-wizard")->isSelected());
  EXPECT_EQ(page.find<QLabel>("list-note")->text(), "Spells made for this class are always on its list too.");
  // Copied before "all lists" is pressed, to prove that the setting leaves the stored lists as
  // they were.
  const Json lists = (*spellcasting(page.data()))["spellLists"];

  page.press("list-all");
  for (const char* chip : {"list-cleric", "list-wizard"}) {
    EXPECT_TRUE(page.find<BrindleChip>(chip)->isSelected()) << chip;
    EXPECT_FALSE(page.find<BrindleChip>(chip)->isEnabledChip()) << chip;
  }
  // The chip is disabled while all lists are on, so this press must change nothing.
  page.press("list-wizard");
  EXPECT_EQ((*spellcasting(page.data()))["spellLists"], lists);
  EXPECT_EQ(page.find<QLabel>("list-note")->text(), "It can learn any spell.");
  page.snapshot("class-spellcasting-stored-list");
  // Turning it off removes "allSpellLists" altogether instead of storing false.
  page.press("list-all");
  EXPECT_FALSE(spellcasting(page.data())->contains("allSpellLists"));

  // Adding "wizard" to "cleric" and "old-list" puts it before "old-list": lists with a class in
  // the library come first and the unknown one stays last.
  page.press("list-wizard");
  EXPECT_EQ((*spellcasting(page.data()))["spellLists"], Json::parse(R"(["cleric", "wizard", "old-list"])"));
  page.press("list-wizard");
  page.press("list-cleric");
  // With no class behind it, the unknown list appears as a chip with a delete mark. Both known
  // lists were taken off above, so deleting this one empties the list and the "spellLists" key
  // goes with it.
  auto* stored = page.find<BrindleChip>("list-old-list");
  ASSERT_NE(stored, nullptr);
  ASSERT_NE(stored->deleteMark(), nullptr);
  EXPECT_EQ(stored->deleteMark()->toolTip(), "Remove old-list");
  stored->deleteMark()->press();
  QApplication::processEvents();
  EXPECT_FALSE(spellcasting(page.data())->contains("spellLists"));
  EXPECT_EQ(page.find<QLabel>("list-note")->text(), "Only spells made for this class, which name it in their class lists.");
}

TEST(ClassSpellcastingStepTest, CopyFromTakesAnotherCastersNumbersAndIsAbsentWithoutOne) {
  {
    // The library is empty here, so there is no one to copy from and the button isn't shown.
    ClassStepPage alone(Json{{"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}}}}, ClassStep::spellcasting);
    EXPECT_EQ(alone.find("spell-counts-copy"), nullptr);
  }
  // The sage has prepared spells and the mystic has none, which gives one source with numbers and
  // one without. The edited class uses pact magic, unlike either of them.
  const std::vector<std::string> prepared(20, "9");
  ClassStepPage page(Json{{"spellcasting", {{"progression", "PACT"}, {"ability", "CHA"}}}}, ClassStep::spellcasting,
                     classStepEntries({classStepCaster("sage", "Sage",
                                                       {{"spellcasting", {{"progression", "FULL"}, {"ability", "INT"}}},
                                                        {"table", {classStepColumn("Prepared Spells", prepared)}}}),
                                       classStepCaster("mystic", "Mystic",
                                                       {{"spellcasting", {{"progression", "HALF"}, {"ability", "WIS"}}}})}));
  auto* copy = page.find<BrindleMenuButton>("spell-counts-copy");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->toolTip(), "Copy another class's numbers");
  // The menu is opened only for the picture. Escape closes it, and the wait lets it go before the
  // menu is used below.
  if (!testing_support::snapshotFolder().isEmpty()) {
    copy->open();
    page.snapshot("class-spellcasting-copy-from");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::qWait(250);
  }
  ASSERT_TRUE(pickMenuValue(*copy, QStringLiteral("mystic")));
  EXPECT_EQ(readSpellCounts(page.data()), std::nullopt) << "a class without prepared spells gives nothing";
  // Looked up again, so the test doesn't rely on the earlier button having survived the pick.
  ASSERT_TRUE(pickMenuValue(*page.find<BrindleMenuButton>("spell-counts-copy"), QStringLiteral("sage")));
  const SpellCounts copied = *readSpellCounts(page.data());
  EXPECT_EQ(copied.prepared, prepared);
  // The sage has no cantrip column, so the copy leaves cantrips unset rather than filling in a
  // preset.
  EXPECT_EQ(copied.cantrips, std::nullopt);
  EXPECT_EQ(copied.spellSlots, std::nullopt) << "the sage has no pact slots to copy";
}

TEST(ClassSpellcastingStepTest, EachProgressionCardSummarisesItsSlots) {
  // Four sample levels per progression. At level 20 they read 9th, 5th, 4th and 5th, so pact ends
  // level with half but gets there by level 11.
  const std::pair<CasterProgression, const char*> cases[] = {
      {CasterProgression::full, "Level 1: 1st · Level 5: 3rd · Level 11: 6th · Level 20: 9th"},
      {CasterProgression::half, "Level 1: 1st · Level 5: 2nd · Level 11: 3rd · Level 20: 5th"},
      {CasterProgression::third, "Level 1: 1st · Level 5: 1st · Level 11: 2nd · Level 20: 4th"},
      {CasterProgression::pact, "Level 1: 1st · Level 5: 3rd · Level 11: 5th · Level 20: 5th"},
  };
  for (const auto& [progression, text] : cases) EXPECT_EQ(slotsText(progression), QString::fromUtf8(text)) << text;
  // Takes pictures and checks nothing itself; the pact page already has its picture from an
  // earlier test.
  for (const char* progression : {"FULL", "HALF", "THIRD"}) {
    ClassStepPage page(Json{{"spellcasting", {{"progression", progression}, {"ability", "INT"}}}}, ClassStep::spellcasting);
    page.snapshot(QStringLiteral("class-spellcasting-") + QString::fromUtf8(progression).toLower());
  }
}

// -- review and summary ----------------------------------------------------------------------------------

TEST(ClassReviewStepTest, AFullCasterShowsItsSlotColumnsWhichTheWorkingDataNeverGets) {
  // The data has prepared spells but no slot or proficiency columns, so any that show on the page
  // were worked out for the preview. The feature's name is two spaces, which counts as missing.
  Json data = newContentData(rules::ContentKind::characterClass);
  data["spellcasting"] = {{"progression", "FULL"}, {"ability", "INT"}};
  data["table"] = {classStepColumn("Prepared Spells", std::vector<std::string>(20, "4"))};
  data["features"] = {{{"key", "feature"}, {"name", "  "}, {"levels", {1}}}};
  ClassStepPage page(data, ClassStep::review);
  const QString texts = page.texts();
  // A full caster gets one slot column for each spell level from 1 to 9.
  for (int level = 1; level <= 9; ++level) {
    EXPECT_TRUE(texts.contains(QStringLiteral("Level %1 Slots").arg(level))) << level;
  }
  // The preview is derived apart from the working data. If its columns leaked in, they would be
  // edited and saved as if the user had typed them.
  EXPECT_EQ(rules::column(page.data(), "Level 1 Slots"), nullptr);
  EXPECT_EQ(rules::column(page.data(), "Proficiency Bonus"), nullptr);
  page.snapshot("class-review-gaps-and-table");
  // The row is named after the gap's own text, which counts features from 1. Pressing it asks for
  // the features step, and `went` records that.
  page.press("review-gap-A name for feature 1");
  ASSERT_EQ(page.went.size(), 1u);
  EXPECT_EQ(page.went[0], ClassStep::features);
  EXPECT_NE(page.find("review-gap-A primary ability"), nullptr);

  // Data the class reader refuses is said to be unreadable, whatever part of the preview fails.
  page.data()["spellcasting"]["progression"] = "MOON";
  page.controller.touched();
  EXPECT_NE(page.find("review-unreadable"), nullptr);
  EXPECT_TRUE(page.texts().contains("It can't be shown until its data is fixed (Edit as JSON)."));
}

TEST(ClassSummaryTest, SaysTheNameDieCastingSavesAndFeatures) {
  struct SummaryCase {
    const char* name;
    Json data;
    QStringList lines;
  };
  // A missing hit die reads as d8, a blank name as "Unnamed class", and "LUCK" is left out of the
  // saves. With no saves that line is absent, and an unknown ability leaves plain "Caster". One
  // feature is singular; zero and two are plural.
  const SummaryCase cases[] = {
      {"  ", Json{{"hitDie", 12}}, {"Unnamed class", "d12 · No spells", "0 features"}},
      {"Sage ", Json{{"spellcasting", {{"ability", "WIS"}}}, {"savingThrows", {"INT", "LUCK", "WIS"}}, {"features", {Json::object()}}},
       {"Sage", "d8 · Wisdom caster", "Saves: INT, WIS", "1 feature"}},
      {"Odd", Json{{"spellcasting", {{"ability", "XYZ"}}}, {"features", {Json::object(), Json::object()}}},
       {"Odd", "d8 · Caster", "2 features"}},
  };
  for (const SummaryCase& each : cases) {
    KitTestWindow kit({400, 300}, ReduceMotion::on);
    auto owned = std::make_unique<ClassSummary>();
    // Kept because ownership moves into the route below; the widget itself stays at the same
    // address.
    ClassSummary* summary = owned.get();
    summary->refresh(QString::fromUtf8(each.name), each.data);
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(owned)));
    QTest::qWait(10);
    // Compares the whole list, so an extra line or an empty label that still shows fails as well.
    EXPECT_EQ(visibleTexts(*summary), each.lines) << each.name;
    // The picture is of this case because it is the one that shows all four lines.
    if (std::string_view(each.name) == "Sage ") {
      if (!testing_support::snapshotFolder().isEmpty()) testing_support::saveSnapshot(kit.window(), "class-summary");
    }
  }
}

}  // namespace
}  // namespace app::content_editors
