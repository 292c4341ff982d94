/*
 * Drives the real editors of an open modifier card with key presses and button presses, then
 * checks the JSON effect they write into. A test builds a `FieldsPage` from a starting effect,
 * finds editors in it by object name, and reads the page's `effect`, `changes` and `relayouts`
 * afterwards. The page plays the owner: it hands out the address of its own effect and merely
 * counts the callbacks. Editors can be replaced by a pick or a press, so the tests look them up
 * again instead of keeping old pointers. Menu picks and late answers run through the event loop,
 * hence the short waits.
 */
#include "vtt_app/content_editors/modifiers/modifier_fields.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <chrono>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/json_field_editor.h"
#include "vtt_app/content_editors/modifiers/level_strip.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {
namespace {

using base::Json;

// Two counters, two uses, one state and two spells, with no way to create a spell. The order
// matters: menus are expected in this order, and a new reference starts at the first entry,
// "Rages" or "misty-step".
ModifierContext fieldsTestContext() {
  return ModifierContext{.counters = {"Rages", "Sneak Attack"},
                         .resources = {{"rage", "Rage"}, {"ki", "Ki"}},
                         .states = {{"raging", "Raging"}},
                         .spells = {{"misty-step", "Misty Step"}, {"shield", "Shield"}},
                         .levelLabel = QStringLiteral("Its level in this class"),
                         .fromLevelLabel = QStringLiteral("From level")};
}

// Entries that are not items are left out, so an index into the result equals the number of Down
// presses that `pickModifierSelectItem` needs from the first item.
QStringList modifierSelectLabels(BrindleSelect* select) {
  QStringList labels;
  for (const BrindleMenuEntry& entry : select->menu().entries()) {
    if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) labels << item->label;
  }
  return labels;
}

// Opens the select and takes the item labelled `label`.
void pickModifierSelectItem(BrindleSelect* select, const QString& label) {
  // A label that is not in the menu gives -1. The assertion then leaves this helper alone; the
  // calling test goes on and fails at its own checks.
  const int index = static_cast<int>(modifierSelectLabels(select).indexOf(label));
  ASSERT_GE(index, 0) << label.toStdString();
  // The key goes to the select itself and opens its menu. After that the keys must go to whichever
  // widget has the focus, because the menu takes it over.
  select->setFocus(Qt::TabFocusReason);
  QTest::keyClick(select, Qt::Key_Down);
  // Lets the opened menu take the focus before `focusWidget` is asked for it.
  QApplication::processEvents();
  // Home makes the count start at the first item whatever was chosen before. For "Raging" in "Not
  // set", "Raging", "hidden (missing)" the index is 1: Home, one Down, Return.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QTest::qWait(250);  // the menu has closed before the next pick opens it
}

// Replaces the whole text as a user would, so the field's own input filter applies. The effect is
// read right after typing, without leaving the field.
void typeModifierText(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  // `keyClicks` with an empty text sends no key at all, so clearing the selected text needs a key
  // of its own.
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else {
    QTest::keyClicks(edit, text);
  }
}

// One effect's fields on a kit window page, over `effect`.
struct FieldsPage {
  // The callbacks capture `this` and the address of `effect`, so a page must stay where it was
  // built and is never copied or moved.
  explicit FieldsPage(Json start, ModifierContext context = fieldsTestContext(), bool added = false)
      : kit({760, 900}, ReduceMotion::on),
        effect(std::move(start)),
        context(std::make_shared<const ModifierContext>(std::move(context))) {
    // Cards can be taller than the 900 pixels of the window; the scroll area lets the fields keep
    // their natural height.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    // `onRelayout` counts and lays nothing out, so a test sees that a fresh layout was asked for,
    // not its result. `this->context` is the member; the bare name would be the parameter, which
    // has been moved from.
    fields = new ModifierFields({.locate = [this] { return &effect; },
                                 .context = this->context,
                                 .added = added,
                                 .onChanged = [this] { ++changes; },
                                 .onRelayout = [this] { ++relayouts; }},
                                page);
    column->addWidget(fields);
    column->addStretch();
    scroll->setWidget(page);
    // The route owns the scroll area, which owns the page and through it the fields; `fields` is a
    // plain pointer into that tree.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
    // Gives the window time to lay itself out, since tests compare positions and widths.
    QTest::qWait(20);
  }
  template <class Widget = QWidget>
  Widget* find(const QString& name) {
    // Editors dropped with `deleteLater` keep their object name until they are gone.
    // `processEvents` alone does not deliver those deletions, so they are sent explicitly;
    // otherwise the search could return a replaced editor.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* found = fields->findChild<Widget*>(name);
    // A missing widget is recorded as a failure but null still comes back, so a test that goes on
    // to use it should assert first. To check that something is absent, use `findChild` directly.
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  // The name may sit on a holder around the form field or on the form field itself. `findChild`
  // looks below the holder only, so the second case needs the cast.
  QLineEdit* line(const QString& name) {
    auto* holder = find(name);
    auto* field = holder ? holder->findChild<characters::SheetFormField*>() : nullptr;
    if (!field && holder) field = qobject_cast<characters::SheetFormField*>(holder);
    return field ? field->lineEdit() : nullptr;
  }
  void snap(const QString& name) {
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  Json effect;
  std::shared_ptr<const ModifierContext> context;
  ModifierFields* fields = nullptr;
  int changes = 0;
  int relayouts = 0;
};

TEST(ModifierFields, ProficiencyShowsChooseBeforeValuesAndSwitchesItsValuesEditorWithTheCategory) {
  FieldsPage page(Json::parse(R"({"type": "proficiency", "category": "SKILL", "values": ["STEALTH"], "choose": 2})"));
  // Category, choose, values, top to bottom.
  const int category = page.find("category")->y();
  // The row may be nested deeper than the other two, so its position is mapped to the fields
  // widget before the heights are compared.
  const int choose = page.find("proficiency-choose")->mapTo(page.fields, QPoint()).y();
  const int values = page.find("values")->y();
  EXPECT_LT(category, choose);
  EXPECT_LT(choose, values);
  auto* chips = page.find<ChoiceChips>("values");
  ASSERT_NE(chips, nullptr);
  EXPECT_TRUE(chips->chip(QStringLiteral("STEALTH"))->isSelected());
  EXPECT_NE(chips->findChild<QLabel*>(), nullptr);

  // The same category again changes nothing.
  pickModifierSelectItem(page.find<BrindleSelect>("category"), QStringLiteral("Skills"));
  // Picking the category that is already stored must not empty the values: "STEALTH" would be lost
  // although nothing was changed.
  EXPECT_EQ(page.changes, 0);
  pickModifierSelectItem(page.find<BrindleSelect>("category"), QStringLiteral("Tools"));
  EXPECT_EQ(page.effect["category"], "TOOL");
  // Skill names mean nothing among tools, so a new category starts with an empty list. Category
  // and values change together and are reported as one change.
  EXPECT_EQ(page.effect["values"], Json::array());
  EXPECT_EQ(page.changes, 1);
  // The editor named "values" is another widget now, so it is found again; the chips must be gone
  // from it.
  QWidget* lines = page.find("values");
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->findChild<ChoiceChips*>(), nullptr);
  QStringList texts;
  for (QLabel* label : lines->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains(QStringLiteral("One per line, such as Thieves' Tools"))) << texts.join('|').toStdString();
  auto* box = lines->findChild<characters::SheetFormField*>()->box();
  // Three lines go in and two values come out: the outer blanks are trimmed and the empty line is
  // dropped, while the blank and the apostrophe inside "Thieves' Tools" stay.
  box->setPlainText(QStringLiteral(" Thieves' Tools \n\nHerbalism Kit"));
  EXPECT_EQ(page.effect["values"], Json::parse(R"(["Thieves' Tools", "Herbalism Kit"])"));
  page.snap(QStringLiteral("fields-proficiency-tools"));
  // Measured while the box holds three lines, then compared with its height at five.
  const int threeLines = box->height();
  box->setPlainText(QStringLiteral("a\nb\nc\nd\ne"));
  EXPECT_GT(box->height(), threeLines) << "the field grows with its lines";

  // A category that is none of the six gets the one-per-line field.
  FieldsPage odd(Json::parse(R"({"type": "proficiency", "category": "VEHICLE", "values": ["Boats"]})"));
  EXPECT_EQ(odd.find("values")->findChild<characters::SheetFormField*>()->text(), "Boats");
}

TEST(ModifierFields, ChooseSwitchAndStepperWriteTheCountAndAnItemHidesAChoiceItHasNot) {
  FieldsPage page(Json::parse(R"({"type": "spellBonus"})"));
  auto* row = page.find<BrindleToggleRow>("spell-bonus-choose");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->subtitle(), "Off: every spell that fits");
  // Turning the switch on writes a count of 1 at once, so the effect is complete before the
  // stepper is touched.
  row->press();
  EXPECT_EQ(page.effect["choose"], 1);
  auto* stepper = page.find<characters::NumberStepper>("spell-bonus-choose-count");
  ASSERT_NE(stepper, nullptr);
  EXPECT_EQ(page.find<BrindleToggleRow>("spell-bonus-choose")->subtitle(),
            "They pick from the spells they know that fit");
  // Zero is not a count here; no choice is expressed by turning the switch off.
  EXPECT_FALSE(stepper->lowerButton()->isEnabledPress()) << "at 1";
  // Starting at 1, nine presses reach 10. The three rounds left over must not raise it further.
  for (int i = 0; i < 12; ++i) {
    if (stepper->raiseButton()->isEnabledPress()) stepper->raiseButton()->press();
  }
  EXPECT_EQ(page.effect["choose"], 10) << "a spell bonus picks 10 at most";
  page.find<BrindleToggleRow>("spell-bonus-choose")->press();
  // Off removes the member instead of storing 0 or null.
  EXPECT_FALSE(page.effect.contains("choose"));

  ModifierContext item = fieldsTestContext();
  // An item offers no player choice, but one already stored stays visible so that it can be seen
  // and switched off. The two pages differ only in the stored `choose`.
  item.forItem = true;
  FieldsPage without(Json::parse(R"({"type": "proficiency", "category": "SKILL", "values": []})"), item);
  QApplication::processEvents();
  // `find` would record a failure for a missing widget, so absence is checked with `findChild`.
  EXPECT_EQ(without.fields->findChild<BrindleToggleRow*>("proficiency-choose"), nullptr);
  FieldsPage with(Json::parse(R"({"type": "proficiency", "category": "SKILL", "values": [], "choose": 1})"), item);
  EXPECT_NE(with.find<BrindleToggleRow>("proficiency-choose"), nullptr);
}

TEST(ModifierFields, NumbersKeepDigitsAndEachFieldAppliesItsOwnDefault) {
  FieldsPage page(Json::parse(R"({"type": "spellBonus", "fromLevel": 3})"));
  QLineEdit* from = page.line("fromLevel");
  ASSERT_NE(from, nullptr);
  struct FromCase {
    const char* typed;
    std::optional<int> stored;
  };
  // The cases run in turn on one field, each replacing the text before it. 25 is held to 20; 0,
  // -4, a lone minus and an empty text remove the member. The closing 12 shows that a removed
  // member is written again.
  const FromCase cases[] = {{"7", 7},           {"25", 20},          {"0", std::nullopt},
                            {"", std::nullopt}, {"-", std::nullopt}, {"-4", std::nullopt},
                            {"12", 12}};
  for (const FromCase& c : cases) {
    typeModifierText(from, QString::fromLatin1(c.typed));
    if (c.stored) {
      // `value` with a null default only reads. `operator[]` on a missing key would insert a null
      // member, and a later `contains` check would then see it.
      EXPECT_EQ(page.effect.value("fromLevel", Json()), *c.stored) << c.typed;
    } else {
      EXPECT_FALSE(page.effect.contains("fromLevel")) << c.typed;
    }
  }
  typeModifierText(from, QStringLiteral("1a2"));
  // The letter is refused as it is typed, so "1a2" leaves "12" in the field.
  EXPECT_EQ(from->text(), "12") << "only -?[0-9]* goes in";
  EXPECT_EQ(page.find("fromLevel")->width(), 220);
}

TEST(ModifierFields, KeyAndCounterSelectsKeepMissingReferencesInSight) {
  FieldsPage page(Json::parse(R"({"type": "weaponBonus", "diceColumn": "Ki Points", "whileState": "hidden"})"));
  auto* dice = page.find<BrindleSelect>("diceColumn");
  ASSERT_NE(dice, nullptr);
  // A stored counter that the context does not list is appended and marked as missing. Without
  // that entry the select could not show what the effect still refers to.
  EXPECT_EQ(modifierSelectLabels(dice), (QStringList{"None", "Rages", "Sneak Attack", "Ki Points (missing)"}));
  EXPECT_EQ(dice->shownText(), "Ki Points (missing)");
  auto* state = page.find<BrindleSelect>("whileState");
  // States are shown by name and stored by key. For an unknown state just the key is known, so
  // "hidden" itself is the label.
  EXPECT_EQ(modifierSelectLabels(state), (QStringList{"Not set", "Raging", "hidden (missing)"}));
  page.snap(QStringLiteral("fields-missing-counter"));
  pickModifierSelectItem(dice, QStringLiteral("None"));
  // The entry for no reference removes the member; no empty name is left behind.
  EXPECT_FALSE(page.effect.contains("diceColumn"));
  pickModifierSelectItem(state, QStringLiteral("Raging"));
  EXPECT_EQ(page.effect["whileState"], "raging");
  pickModifierSelectItem(page.find<BrindleSelect>("whileState"), QStringLiteral("Not set"));
  EXPECT_FALSE(page.effect.contains("whileState"));

  FieldsPage bare(Json::parse(R"({"type": "martialArts", "abilities": ["DEX"], "weapons": "MONK"})"),
                  ModifierContext{});
  auto* die = bare.find<BrindleSelect>("diceColumn");
  // With no counters and nothing stored, an optional reference still offers "None".
  EXPECT_EQ(modifierSelectLabels(die), QStringList{"None"});
  FieldsPage recharge(Json::parse(R"({"type": "resourceRecharge", "resource": "rage", "recharge": "SHORT_REST"})"),
                      ModifierContext{});
  // With no uses at all the select says what to do first, even though the effect names "rage".
  EXPECT_EQ(recharge.find<BrindleSelect>("resource")->shownText(), "No uses yet: add them first");
  FieldsPage started(Json::parse(R"({"type": "state", "key": "raging", "name": "Raging"})"));
  pickModifierSelectItem(started.find<BrindleSelect>("state-started-by"), QStringLiteral("Rage"));
  // The menu shows the name "Rage"; the effect gets the key "rage".
  EXPECT_EQ(started.effect["startedBy"], "rage");
}

TEST(ModifierFields, AKeyFollowsItsNameOnlyOnAnAddedCard) {
  struct RenameCase {
    const char* type;
    bool added;
    const char* name;
    const char* key;
  };
  // Keys are lower case with dashes between words, and the exclamation mark is dropped. An empty
  // resource name falls back to "uses". The long name would give 43 characters; the expected key
  // stops after a whole word at 39, without "-sea".
  const RenameCase cases[] = {
      {"resource", true, "Channel Divinity!", "channel-divinity"},
      {"resource", true, "", "uses"},
      // Recharges, states and spent uses refer to a stored resource's key.
      {"resource", false, "Channel Divinity!", "old"},
      {"state", true, "Stance of the Seven Storms and the Grey Sea", "stance-of-the-seven-storms-and-the-grey"},
      {"state", false, "Stance", "old"},
  };
  for (const RenameCase& c : cases) {
    // A fresh page for each case, so every one starts from the key "old" and a key that must not
    // follow can be told from one that did.
    FieldsPage page(Json{{"type", c.type}, {"key", "old"}, {"name", "Old"}}, fieldsTestContext(), c.added);
    EXPECT_EQ(page.fields->findChild<QWidget*>("key"), nullptr) << "the key is never edited by hand";
    typeModifierText(page.line("name"), QString::fromUtf8(c.name));
    EXPECT_EQ(page.effect["name"], c.name);
    // On a card that was not added, other effects may already refer to the key, so renaming
    // changes the name alone.
    EXPECT_EQ(page.effect["key"], c.key) << c.type << " " << c.name;
  }
}

TEST(ModifierFields, AmountOffersItsKindsAndWritesEachKindsMembers) {
  // A required amount offers no "None"; "From a counter" only with counters or a column amount.
  {
    FieldsPage required(Json::parse(R"({"type": "hitPoints"})"));
    auto* bonus = required.find("bonus")->findChild<BrindleSelect*>("amount-type");
    EXPECT_EQ(modifierSelectLabels(bonus).front(), "A number");
    // The select does not pretend that a kind is stored: nothing is chosen until the author picks,
    // and "None" is not on offer.
    EXPECT_EQ(bonus->chosen(), nullptr) << "absent and required: empty until a type is picked";
    EXPECT_TRUE(modifierSelectLabels(bonus).contains("From a counter"));
  }
  FieldsPage page(Json::parse(R"({"type": "weaponBonus", "weapons": "ANY"})"),
                  ModifierContext{.levelLabel = "Its level"});
  auto* attack = page.find("attack")->findChild<BrindleSelect*>("amount-type");
  // "Its level" comes from the context's label. No counters are given, so the entry for a counter
  // is absent.
  EXPECT_EQ(modifierSelectLabels(attack), (QStringList{"None", "A number", "Its proficiency bonus",
                                                       "An ability modifier", "Its level", "Set for each level"}));
  EXPECT_EQ(attack->width(), 240);

  pickModifierSelectItem(attack, QStringLiteral("A number"));
  // Picking a kind writes a complete amount with starting values, so the effect never holds a kind
  // without its members.
  EXPECT_EQ(page.effect["attack"], Json::parse(R"({"type": "fixed", "value": 1})"));
  typeModifierText(page.find("attack")->findChild<characters::SheetFormField*>("amount-value")->lineEdit(), QString());
  // A number's value is a required member, so an emptied field stores 0. The minimum of an ability
  // modifier is optional and is removed instead.
  EXPECT_EQ(page.effect["attack"]["value"], 0);
  pickModifierSelectItem(page.find("attack")->findChild<BrindleSelect*>("amount-type"),
                         QStringLiteral("An ability modifier"));
  EXPECT_EQ(page.effect["attack"], Json::parse(R"({"type": "abilityModifier", "ability": "CHA", "minimum": 1})"));
  typeModifierText(page.find("attack")->findChild<characters::SheetFormField*>("amount-minimum")->lineEdit(),
                   QString());
  EXPECT_FALSE(page.effect["attack"].contains("minimum"));
  pickModifierSelectItem(page.find("attack")->findChild<BrindleSelect*>("amount-ability"), QStringLiteral("Wisdom"));
  EXPECT_EQ(page.effect["attack"]["ability"], "WIS");
  pickModifierSelectItem(page.find("attack")->findChild<BrindleSelect*>("amount-type"),
                         QStringLiteral("Set for each level"));
  // Twenty entries, one for each level, all starting at 1.
  EXPECT_EQ(page.effect["attack"]["values"], Json(std::vector<int>(20, 1)));
  auto* strip = page.find("attack")->findChild<LevelStrip*>("amount-levels");
  ASSERT_NE(strip, nullptr);
  // Cells are numbered by level from 1 and the array from 0: cell 5 writes `values[4]`, cell 3
  // writes `values[2]`.
  typeModifierText(strip->cell(5), QString());
  EXPECT_EQ(page.effect["attack"]["values"][4], 0) << "an emptied cell stores 0";
  typeModifierText(strip->cell(3), QStringLiteral("4"));
  EXPECT_EQ(page.effect["attack"]["values"][2], 4);
  page.snap(QStringLiteral("fields-amount-by-level"));
  pickModifierSelectItem(page.find("attack")->findChild<BrindleSelect*>("amount-type"), QStringLiteral("None"));
  // "None" drops the whole amount, the twenty values included.
  EXPECT_FALSE(page.effect.contains("attack"));

  // A column amount keeps its kind in the menu without counters and shows what it names.
  FieldsPage column(Json::parse(R"({"type": "initiative", "bonus": {"type": "column", "column": "Rages"}})"),
                    ModifierContext{});
  EXPECT_TRUE(
      modifierSelectLabels(column.find("bonus")->findChild<BrindleSelect*>("amount-type")).contains("From a counter"));
  auto* counter = column.find("bonus")->findChild<BrindleSelect*>("amount-column");
  // The stored kind and the counter it names both stay on show, so opening the card does not lose
  // them.
  EXPECT_EQ(counter->shownText(), "Rages (missing)");
  FieldsPage empty(Json::parse(R"({"type": "initiative", "bonus": {"type": "column", "column": ""}})"),
                   ModifierContext{});
  // An amount that names no counter has nothing to report as missing, so the select says that
  // there are none.
  EXPECT_EQ(empty.find("bonus")->findChild<BrindleSelect*>("amount-column")->shownText(), "No counters yet");
  FieldsPage counters(Json::parse(R"({"type": "initiative", "bonus": {"type": "proficiencyBonus"}})"));
  pickModifierSelectItem(counters.find("bonus")->findChild<BrindleSelect*>("amount-type"),
                         QStringLiteral("From a counter"));
  // Switching to a counter takes the first one of the context.
  EXPECT_EQ(counters.effect["bonus"], Json::parse(R"({"type": "column", "column": "Rages"})"));
}

// Stands for the creation of a spell by the author. The answer comes 30 ms later, so it is written
// from the event loop and not from within the menu pick.
QCoro::Task<std::optional<rules::KeyedName>> createFrostLance() {
  co_await QCoro::sleepFor(std::chrono::milliseconds(30));
  co_return rules::KeyedName{"frost-lance", "Frost Lance"};
}

TEST(ModifierFields, SpellGrantsPickAddRemoveAndCreateIntoTheirOwnGrant) {
  ModifierContext context = fieldsTestContext();
  context.createSpell = createFrostLance;
  FieldsPage page(Json::parse(R"({"type": "spells", "spells": [{"spell": "shield", "level": 3},
                                                                {"spell": "lost-spell", "level": 5}]})"),
                  context);
  // Looks the rows up on each call, because adding or removing a grant may lay them out afresh and
  // leave old pointers dangling.
  auto rowsOf = [&page] { return page.find("spells")->findChildren<QWidget*>("spell-grant"); };
  ASSERT_EQ(rowsOf().size(), 2);
  auto* second = rowsOf()[1]->findChild<BrindleSelect*>("grant-spell");
  // A spell the context does not know is listed by its bare key after the known ones, and creating
  // a spell comes last.
  EXPECT_EQ(modifierSelectLabels(second),
            (QStringList{"Misty Step", "Shield", "lost-spell", QStringLiteral("Create a custom spell\u2026")}));
  EXPECT_EQ(second->shownText(), "lost-spell");
  // Runs just when pictures are wanted. Escape closes the menu again without a choice, so the
  // checks below see the same effect either way.
  if (!testing_support::snapshotFolder().isEmpty()) {
    second->setFocus(Qt::TabFocusReason);
    QTest::keyClick(second, Qt::Key_Down);
    page.snap(QStringLiteral("fields-spell-grants-create"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::qWait(250);
  }

  QLineEdit* level = rowsOf()[0]->findChild<characters::SheetFormField*>("grant-level")->lineEdit();
  typeModifierText(level, QStringLiteral("30"));
  // A grant always has a level: 30 is held to 20 and an emptied field stores 1, whereas an emptied
  // "fromLevel" is removed.
  EXPECT_EQ(page.effect["spells"][0]["level"], 20);
  typeModifierText(level, QString());
  EXPECT_EQ(page.effect["spells"][0]["level"], 1);

  // The new spell goes into the grant it was asked for, even after the rows were laid out afresh.
  pickModifierSelectItem(rowsOf()[1]->findChild<BrindleSelect*>("grant-spell"),
                         QStringLiteral("Create a custom spell\u2026"));
  page.find<BrindleButton>("add-spell")->press();
  ASSERT_EQ(page.effect["spells"].size(), 3U);
  QTest::qWait(60);
  // The created spell belongs in the second grant, whose menu asked for it. The third is the added
  // one and keeps the first spell of the context.
  EXPECT_EQ(page.effect["spells"][1]["spell"], "frost-lance");
  EXPECT_EQ(page.effect["spells"][2]["spell"], "misty-step");
  // The late answer asks the owner for a fresh layout once; adding a grant does not.
  EXPECT_EQ(page.relayouts, 1);

  // Removing drops that grant only, never an equal one.
  FieldsPage twins(Json::parse(R"({"type": "spells", "spells": [{"spell": "shield", "level": 1},
                                                                 {"spell": "shield", "level": 1}]})"));
  // Both grants have the same content, so comparing values could not tell which one was removed.
  // The identity of the second is taken beforehand and must be the one left.
  const rules::JsonIdentity kept = rules::jsonIdentity(twins.effect["spells"][1]);
  twins.find("spells")
      ->findChildren<QWidget*>("spell-grant")[0]
      ->findChild<BrindleIconButton*>("remove-spell")
      ->press();
  ASSERT_EQ(twins.effect["spells"].size(), 1U);
  EXPECT_EQ(rules::jsonIdentity(twins.effect["spells"][0]), kept);

  FieldsPage none(Json::parse(R"({"type": "spells", "spells": []})"), ModifierContext{});
  // With no spells known and no way to create one, a new grant would have nothing to name.
  EXPECT_FALSE(none.find<BrindleButton>("add-spell")->isEnabledPress());
  FieldsPage plain(Json::parse(R"({"type": "spells", "spells": [{"spell": "shield", "level": 1}]})"));
  // The entry for creating a spell depends on the context's `createSpell`, which the default test
  // context leaves unset.
  EXPECT_FALSE(modifierSelectLabels(plain.find<BrindleSelect>("grant-spell"))
                   .contains(QStringLiteral("Create a custom spell\u2026")));
}

}  // namespace
}  // namespace app::content_editors
