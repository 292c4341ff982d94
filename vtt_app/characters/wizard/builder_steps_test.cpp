/*
 * Drives the wizard's about, skills and feats steps through their real widgets and checks both
 * what is shown and what is stored. The about tests go through AboutHarness, which plays the
 * owner: an edit reaches onChanged, is stored, and comes back through rebuild before the assertion
 * runs. Widgets are found by object name inside a BuilderViewWindow, so a changed key breaks the
 * lookup here. A replaced widget lingers under its old name until deferred deletes are sent, so
 * looking up its successor needs that flush first.
 */
#include "vtt_app/characters/wizard/about_step.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "vtt_app/characters/decision_picker.h"
#include "vtt_app/characters/wizard/builder_views_test_support.h"
#include "vtt_app/characters/wizard/feats_step.h"
#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/skills_step.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_rules/adjustment.h"
#include "vtt_rules/adjustment_target.h"
#include "vtt_rules/sheet/adjusted_value.h"

namespace app::characters {
namespace {

using namespace builder_test;

// The ideals text is a witness: tests that edit another field can check that it survives.
// Languages and alignment default to empty, which stands for nothing chosen.
rules::CharacterBuild aboutBuild(std::vector<std::string> languages = {}, std::string alignment = {}) {
  rules::CharacterAbout::Fields about;
  about.alignment = std::move(alignment);
  about.ideals = "Knowledge";
  return rules::CharacterBuild(
      rules::CharacterBuild::Fields{.about = rules::CharacterAbout(about), .languages = std::move(languages)});
}

// An about step whose owner stores every change and passes it back, as the wizard does.
struct AboutHarness {
  // The parameter `sheet` hides the member of the same name and has been moved from by the time
  // the body runs, so the body has to write `this->sheet`.
  explicit AboutHarness(rules::CharacterBuild build, rules::CharacterSheet sheet = rules::CharacterSheet({}))
      : stored(std::move(build)), sheet(std::move(sheet)) {
    // The callback reads `step` through `this` when an edit arrives, by which time the assignment
    // has happened. It also ties the harness to its address, so a harness must not be copied or
    // moved.
    step = new AboutStep({.build = stored, .sheet = this->sheet, .identity = {new QLabel(QStringLiteral("Name field"))},
                          .onChanged = [this](rules::CharacterBuild changed) {
                            // Stored before the rebuild, because the step is rebuilt from the
                            // stored build and would otherwise get the old values back.
                            stored = changed;
                            ++changes;
                            step->rebuild(stored, this->sheet);
                          }});
    shown = std::make_unique<BuilderViewWindow>(step, QSize{800, 900});
  }

  // The hint of the languages row shown now (a replaced row goes at the next turn of the event loop).
  QString hint() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return shown->keyed<QLabel>(QStringLiteral("languages-hint"))->text();
  }

  rules::CharacterBuild stored;
  rules::CharacterSheet sheet;
  AboutStep* step = nullptr;
  // Declared after the stored data, so it is destroyed first and takes the step, whose callback
  // points into this harness, with it.
  std::unique_ptr<BuilderViewWindow> shown;
  int changes = 0;
};

// The count left is 2 minus the chosen ones, and from 2 on the sentence gives way to the bare
// heading, so 5 chosen shows no negative remainder.
TEST(AboutStep, TheLanguagesHintCountsDownToTwo) {
  EXPECT_EQ(languagesHint(0), QStringLiteral("Languages: you know Common and pick 2 more (2 left)."));
  EXPECT_EQ(languagesHint(1), QStringLiteral("Languages: you know Common and pick 2 more (1 left)."));
  EXPECT_EQ(languagesHint(2), QStringLiteral("Languages"));
  EXPECT_EQ(languagesHint(5), QStringLiteral("Languages"));
}

// Covers the add menu's contents and the removal of a chip. The additions are made by rebuilding
// with a longer list, not by picking from the menu; the removal is a real click that travels
// through onChanged.
TEST(AboutStep, LanguageChipsAddAndRemove) {
  AboutHarness harness(aboutBuild({"Elvish"}));
  EXPECT_EQ(harness.hint(), languagesHint(1));
  auto* add = harness.shown->keyed<BrindleMenuButton>(QStringLiteral("add-language"));
  ASSERT_NE(add, nullptr);
  // The menu leaves out a language already chosen and keeps both headings.
  int items = 0;
  bool elvish = false;
  QStringList headings;
  for (const BrindleMenuEntry& entry : add->menu().entries()) {
    if (const auto* heading = std::get_if<BrindleMenuHeading>(&entry)) headings << heading->label;
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) {
      ++items;
      elvish = elvish || item->label == QStringLiteral("Elvish");
    }
  }
  EXPECT_EQ(headings, (QStringList{"Standard", "Rare"}));
  // The number is tied to the two language lists with Elvish taken out, so adding or dropping a
  // listed language means changing it.
  EXPECT_EQ(items, 17);
  EXPECT_FALSE(elvish);
  add->menu().setOnSelected(nullptr);
  // Only the step gets this build; `harness.stored` still holds Elvish alone, which is why it is
  // set by hand before the click further down.
  harness.step->rebuild(aboutBuild({"Elvish", "Giant"}), harness.sheet);
  EXPECT_EQ(harness.hint(), QStringLiteral("Languages"));
  auto* giant = harness.shown->keyed<BrindleChip>(QStringLiteral("language-Giant"));
  ASSERT_NE(giant, nullptr);
  // A build may hold the same language twice. The stored copy and the step's copy are set alike,
  // so the click below starts from the same three entries on both sides.
  harness.stored = aboutBuild({"Elvish", "Giant", "Giant"});
  harness.step->rebuild(harness.stored, harness.sheet);
  // The rebuild replaced the chips, so after this flush the pointer found earlier is stale and the
  // chip has to be looked up again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  giant = harness.shown->keyed<BrindleChip>(QStringLiteral("language-Giant"));
  ASSERT_NE(giant->deleteMark(), nullptr);
  QTest::mouseClick(giant->deleteMark(), Qt::LeftButton);
  EXPECT_EQ(harness.stored.languages(), std::vector<std::string>{"Elvish"});  // every occurrence goes
  harness.shown->snapshot(QStringLiteral("about-step"));
}

// Checks both sides of the limit: at 20 languages the button is gone, at 19 it is back. The names
// run from "Tongue 0" to "Tongue 19", so languages outside the offered lists count too.
TEST(AboutStep, TwentyLanguagesHideTheAddButton) {
  std::vector<std::string> twenty;
  for (int i = 0; i < 20; ++i) twenty.push_back("Tongue " + std::to_string(i));
  AboutHarness harness(aboutBuild(twenty));
  EXPECT_EQ(harness.shown->keyed(QStringLiteral("add-language")), nullptr);
  twenty.pop_back();
  harness.step->rebuild(aboutBuild(twenty), harness.sheet);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_NE(harness.shown->keyed(QStringLiteral("add-language")), nullptr);
}

// Starts from a stored alignment that is not on offer, then picks the first entry by keyboard.
// "None" is display text: the build must receive an empty string, not that word.
TEST(AboutStep, AnAlignmentOutsideTheNineStaysShownAndNoneStoresTheEmptyText) {
  AboutHarness harness(aboutBuild({}, "Unaligned"));
  auto* alignment = harness.shown->keyed<BrindleSelect>(QStringLiteral("alignment"));
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(alignment->shownText(), QStringLiteral("Unaligned"));
  // A non-null choice shows that the stored text became a real entry of the select, not just a
  // caption.
  ASSERT_NE(alignment->chosen(), nullptr);
  alignment->setFocus(Qt::TabFocusReason);
  QTest::keyClick(alignment, Qt::Key_Down);
  // Lets the opened menu take the focus, since the next keys go to whatever widget has it. Home
  // then moves to "None", the first entry, and Return picks it.
  QApplication::processEvents();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(harness.stored.about().fields().alignment, "");
  EXPECT_EQ(alignment->shownText(), QStringLiteral("None"));
}

// Each typed key makes a full round through onChanged and rebuild, so this covers the promise that
// a rebuild leaves a field being typed alone.
TEST(AboutStep, FieldsWriteTheBuildAndKeepTheirCaretAcrossARebuild) {
  AboutHarness harness(aboutBuild());
  auto* faith = harness.shown->keyed(QStringLiteral("about-Faith"))->findChild<QLineEdit*>();
  ASSERT_NE(faith, nullptr);
  faith->setFocus();
  QTest::keyClicks(faith, QStringLiteral("Oghma"));
  EXPECT_EQ(harness.stored.about().fields().faith, "Oghma");
  // With the caret at 2, typing "-" turns "Oghma" into "Og-hma" and must leave the caret at 3. A
  // rebuild that set the text afresh would throw it to the end, at 6.
  faith->setCursorPosition(2);
  QTest::keyClicks(faith, QStringLiteral("-"));
  EXPECT_EQ(harness.stored.about().fields().faith, "Og-hma");
  EXPECT_EQ(faith->cursorPosition(), 3);
  EXPECT_EQ(harness.stored.about().fields().ideals, "Knowledge");  // the other texts stay

  // One-line fields cut at 2000, "Backstory" at 20000, "Other notes" not at all.
  faith->setText(QString());
  QTest::keyClicks(faith, QStringLiteral("x"));
  // One "x" and 2100 more letters would make 2101 characters, so the insertion has to be cut to
  // reach the limit of 2000.
  faith->insert(QString(2100, QLatin1Char('a')));
  EXPECT_EQ(faith->text().size(), AboutStep::fieldLimit);
  auto* backstory = harness.shown->keyed(QStringLiteral("about-Backstory"))->findChild<QPlainTextEdit*>();
  backstory->insertPlainText(QString(20500, QLatin1Char('b')));
  // The stored text is a std::string and its size counts bytes. The test letters are ASCII, so
  // bytes and characters agree here; accented text would give a larger size.
  EXPECT_EQ(harness.stored.about().fields().backstory.size(), std::size_t{20000});
  auto* notes = harness.shown->keyed(QStringLiteral("about-notes"))->findChild<QPlainTextEdit*>();
  notes->insertPlainText(QString(25000, QLatin1Char('c')));
  EXPECT_EQ(harness.stored.notes().size(), std::size_t{25000});
  EXPECT_NE(harness.shown->keyed(QStringLiteral("about-Personality traits")), nullptr);
}

// Dexterity 16 gives +3 and expertise doubles the proficiency bonus of 2 to 4, so Stealth works
// out at +7 by the standard formula and at +8 with the adjustment. Charisma 8 gives the
// unproficient Persuasion -1.
rules::CharacterSheet skillsSheet() {
  rules::CharacterSheet::Fields fields;
  fields.scores = {{rules::Ability::dexterity, 16}, {rules::Ability::charisma, 8}};
  fields.proficiencyBonus = 2;
  fields.skills = {{rules::Skill::stealth, rules::Proficiency::expertise},
                   {rules::Skill::athletics, rules::Proficiency::proficient}};
  // A hand adjustment of +1 to Stealth.
  fields.adjustments = rules::AdjustmentMap(
      {{rules::AdjustmentTarget::ofSkill(rules::Skill::stealth).key(), rules::Adjustment({.bonus = 1})}});
  return rules::CharacterSheet(fields);
}

TEST(SkillsStep, EighteenCellsWithMarksAndWorkedBonuses) {
  // The key is also the object name under which the picker is looked up below, so both places must
  // use the same text.
  rules::Decision pick{.key = "class:fighter-id/skills", .name = "Skills", .source = "Fighter", .count = 2,
                       .options = {{.key = "ATHLETICS", .name = "Athletics"}, {.key = "PERCEPTION", .name = "Perception"}},
                       .topic = rules::DecisionTopic::skills};
  std::vector<std::pair<std::string, std::vector<std::string>>> chosen;
  const rules::CharacterSheet sheet = skillsSheet();
  auto* step = new SkillsStep({.sheet = sheet, .decisions = {pick},
                               .onChoose = [&](const std::string& key, std::vector<std::string> picks) {
                                 chosen.emplace_back(key, std::move(picks));
                               }});
  BuilderViewWindow shown(step, {800, 700});
  QWidget* grid = shown.keyed(QStringLiteral("skills-grid"));
  ASSERT_NE(grid, nullptr);
  // Counting direct children keeps the labels and marks inside the cells out of the total.
  EXPECT_EQ(grid->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 18);
  QWidget* stealth = shown.keyed(QStringLiteral("skill-stealth"));
  ASSERT_NE(stealth, nullptr);
  EXPECT_EQ(stealth->width(), SkillsStep::cellWidth);
  // The accessible name carries the proficiency word between the skill and its bonus. Persuasion
  // below has no proficiency, so there the word and its dot are left out.
  EXPECT_EQ(stealth->accessibleName(),
            QStringLiteral("Stealth · expertise ") + skillBonusText(shownSkillBonus(sheet, rules::Skill::stealth)));
  EXPECT_EQ(shownSkillBonus(sheet, rules::Skill::stealth), sheet.workedSkill(rules::Skill::stealth) + 1);
  EXPECT_EQ(skillBonusText(3), QStringLiteral("+3"));
  EXPECT_EQ(skillBonusText(0), QStringLiteral("+0"));
  // The minus here is the plain hyphen, unlike the summary's modifier line, which writes U+2212.
  EXPECT_EQ(skillBonusText(-1), QStringLiteral("-1"));
  EXPECT_EQ(shown.keyed(QStringLiteral("skill-persuasion"))->accessibleName(),
            QStringLiteral("Persuasion ") + skillBonusText(sheet.workedSkill(rules::Skill::persuasion)));
  ASSERT_NE(shown.keyed<DecisionPicker>(QStringLiteral("class:fighter-id/skills")), nullptr);
  // Building and showing the step must not report a choice by itself.
  EXPECT_TRUE(chosen.empty());
  shown.snapshot(QStringLiteral("skills-step-expertise"));
}

// Covers both halves of the step: the open decision as a picker with a create row, and the feats
// already held as rows that start closed.
TEST(FeatsStep, ChoicesWithACreateRowThenTheFeatsAsClosedRows) {
  rules::Decision origin{.key = "background/feat", .name = "Origin feat", .source = "Sage", .count = 1,
                         .options = {{.key = "alert", .name = "Alert"}, {.key = "magic-initiate", .name = "Magic Initiate"}},
                         .topic = rules::DecisionTopic::feats};
  rules::CharacterSheet::Fields fields;
  // The second entry is an item, put among the feats to cover an entry without feat data.
  fields.feats = {{.entry = alertFeat()}, {.entry = itemEntry("odd-id", "Odd Entry")}};
  const rules::CharacterSheet sheet(fields);
  std::vector<std::string> created;
  auto* step = new FeatsStep({.sheet = sheet, .decisions = {origin},
                              .onChoose = [](const std::string&, std::vector<std::string>) {},
                              .onCreate = [&](const rules::Decision& decision) { created.push_back(decision.key); }});
  BuilderViewWindow shown(step, {800, 700});
  auto* picker = shown.keyed<DecisionPicker>(QStringLiteral("background/feat"));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->options().createLabel, QStringLiteral("Create a custom feat…"));
  ASSERT_TRUE(picker->options().onCreate);
  // The picker's callback takes no argument, so the step has to bind the decision to it; the
  // recorded key shows that the right one was passed on.
  picker->options().onCreate();
  EXPECT_EQ(created, std::vector<std::string>{"background/feat"});
  auto* alert = shown.keyed<FeatureRow>(QStringLiteral("feat-alert"));
  ASSERT_NE(alert, nullptr);
  EXPECT_FALSE(alert->isOpen());
  EXPECT_TRUE(alert->canOpen());
  // The row's name follows "Odd Entry" and not the id "odd-id".
  auto* odd = shown.keyed<FeatureRow>(QStringLiteral("feat-odd-entry"));
  ASSERT_NE(odd, nullptr);
  EXPECT_FALSE(odd->canOpen());  // not a feat: a name and no text
  shown.snapshot(QStringLiteral("feats-step"));

  // Never put in a window, so isVisible would be false for the section in either case. isHidden
  // tells whether the section itself was hidden.
  FeatsStep none({.sheet = rules::CharacterSheet({})});
  EXPECT_TRUE(none.findChild<QWidget*>(QStringLiteral("your-feats"))->isHidden());
}

}  // namespace
}  // namespace app::characters
