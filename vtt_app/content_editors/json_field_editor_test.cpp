/*
 * Drives the schema field editors with key presses and button presses and checks the JSON they
 * leave behind. The fixture owns one JSON object and gives its address to each editor it adds, so
 * a change made in a control can be read straight from that object, while a counter records the
 * owner callbacks. Tests add their fields first, finish the page, then type or pick. The tests
 * also pin the text parsers and option lists, and several save a snapshot of the page once its
 * controls have settled.
 */
#include "vtt_app/content_editors/json_field_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::FieldKind;
using rules::SchemaField;

// The label comes from the key, so "bonus" is labelled "The bonus". The options move into a shared
// const object of the field's own; a caller that passes a named list keeps it, because the
// parameter is a copy.
SchemaField plainSchemaField(const char* key, FieldKind kind, bool optional, rules::SchemaOptions options = {},
                             std::optional<std::string> help = std::nullopt) {
  return SchemaField(key, std::string("The ") + key, kind,
                     std::make_shared<const rules::SchemaOptions>(std::move(options)), optional, std::move(help));
}

// Field editors over one edited object on a kit window page; `rebuild` lays them out afresh from the object,
// as an owner does after a change.
struct FieldPage {
  explicit FieldPage(Json start = Json::object(), QSize size = {640, 720}) : kit(size), object(std::move(start)) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    scroll->setWidget(page);
    // The route takes over the scroll area, and with it the page and its column. The pointers kept
    // here own nothing and are good only while the route lives.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
    QTest::qWait(10);
  }
  JsonFieldEditor* add(const SchemaField& field) {
    // The editor keeps the address of the object and the callback captures this page, so a
    // FieldPage must not be copied or moved once a field is added.
    auto* editor = new JsonFieldEditor(&object, field, [this] { ++changes; }, page);
    column->addWidget(editor);
    editors.push_back(editor);
    return editor;
  }
  void finish() {
    // The stretch takes the spare height and keeps the fields at the top. A field added later
    // would land below it, so this comes after the last add.
    column->addStretch();
    QTest::qWait(10);
  }
  // Counts the form fields at any depth below the widget, so an index runs on across the rows of a
  // table. An index past the end records a failure and gives null.
  QLineEdit* line(QWidget* within, int index = 0) {
    const auto fields = within->findChildren<characters::SheetFormField*>();
    EXPECT_GT(fields.size(), index);
    return fields.value(index) ? fields.value(index)->lineEdit() : nullptr;
  }
  // Selecting the old text makes the first key replace it. Each character is a key click of its
  // own, so the editor also sees the texts on the way: "12" passes through "1". An empty text has
  // no keys to send, hence the Backspace.
  static void type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
  // Opens the select and takes its item at `index`.
  static void pick(BrindleSelect* select, int index) {
    // The keys after the first go to whatever holds the focus, since the open menu takes it from
    // the select. Home starts the count at the top whatever the current value is, so the index
    // includes a leading "Not set" or "None".
    select->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select, Qt::Key_Down);
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(250);  // the menu has closed before the next pick opens it
  }
  template <class Widget>
  Widget* find(const QString& name) {
    auto* found = page->findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  void snap(const char* name) {
    QTest::qWait(300);  // switches and chips settle
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }

  KitTestWindow kit;
  Json object;
  // Counts callbacks, not edits: typing one word can add several. Tests therefore compare it with
  // an earlier count or with zero, not with an exact total.
  int changes = 0;
  QWidget* page = nullptr;
  QVBoxLayout* column = nullptr;
  std::vector<JsonFieldEditor*> editors;
};

TEST(SchemaParsers, ReadLinesAndNumbersAsAnAuthorTypesThem) {
  // Lines lose their outer spaces and blank ones go. An empty text gives an empty list, not a list
  // holding one empty line.
  EXPECT_EQ(parseLines(QStringLiteral("  a  \n\nb")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(parseLines(QString()), QStringList());
  struct NumbersCase {
    const char* text;
    std::vector<int> numbers;
  };
  // Commas and spaces both separate. A piece that does not read is skipped and the rest kept, so
  // "4,x,5" gives 4 and 5. A 0x prefix reads as hexadecimal after an optional sign: 0x1F is 16 +
  // 15 = 31. 2147483648, one above the largest 32-bit int, is dropped rather than clamped.
  const NumbersCase cases[] = {
      {"1, 2  3", {1, 2, 3}},
      {"", {}},
      {"4,x,5", {4, 5}},
      {"-3 +7 0x1F -0x10", {-3, 7, 31, -16}},
      // Too long for an int, a second sign, a lone sign and a bare 0x do not read.
      {"2147483647 2147483648 -2147483648 99999999999999999999", {2147483647, -2147483648}},
      {"+-5 - 0x 9", {9}},
  };
  for (const NumbersCase& c : cases) EXPECT_EQ(parseIntegers(QString::fromLatin1(c.text)), c.numbers) << c.text;
  EXPECT_EQ(abilityOptions().size(), 6U);
  EXPECT_EQ(abilityOptions().front(), (ChoiceOption{QStringLiteral("STR"), QStringLiteral("Strength")}));
  EXPECT_EQ(skillOptions().size(), 18U);
  // The index pins the order of the list as well as the pair of stored value and label.
  EXPECT_EQ(skillOptions()[1], (ChoiceOption{QStringLiteral("ANIMAL_HANDLING"), QStringLiteral("Animal Handling")}));
}

TEST(JsonFieldEditor, NumberAndTextFieldsStoreWhatReadsAndRemoveAClearedOptionalKey) {
  // "steps" holds a number although its field wants a list, and "lines" has no key at all: the two
  // ways a field can start unset.
  FieldPage page(Json::parse(R"({"bonus": 3, "range": 5, "steps": 7, "name": "Ki", "notes": "x"})"));
  JsonFieldEditor* bonus = page.add(plainSchemaField("bonus", FieldKind::integer, true));
  JsonFieldEditor* range = page.add(plainSchemaField("range", FieldKind::integer, false));
  JsonFieldEditor* steps = page.add(plainSchemaField("steps", FieldKind::integers, false));
  JsonFieldEditor* name = page.add(plainSchemaField("name", FieldKind::text, true));
  JsonFieldEditor* lines = page.add(plainSchemaField("lines", FieldKind::strings, true));
  page.finish();
  EXPECT_EQ(page.line(bonus)->text(), "3");
  EXPECT_EQ(page.line(steps)->text(), "") << "a number where a list belongs shows as unset";

  FieldPage::type(page.line(bonus), QStringLiteral("12"));
  EXPECT_EQ(page.object["bonus"], 12);
  FieldPage::type(page.line(bonus), QStringLiteral("1x"));
  EXPECT_EQ(page.object["bonus"], 1) << "the text read while it was still 1; 1x changes nothing";
  FieldPage::type(page.line(bonus), QString());
  EXPECT_FALSE(page.object.contains("bonus"));
  FieldPage::type(page.line(range), QString());
  EXPECT_EQ(page.object["range"], 5) << "a required number stays";
  // On the way the text is a blank, then a lone minus, before it reads as -2. Only the end value
  // is checked, and the outer spaces do no harm.
  FieldPage::type(page.line(range), QStringLiteral(" -2 "));
  EXPECT_EQ(page.object["range"], -2);

  // The edits above wrote to other keys of the same object, so this also shows that a write leaves
  // its neighbours alone.
  EXPECT_EQ(page.object["steps"], 7) << "stored until the author changes the field";
  FieldPage::type(page.line(steps), QStringLiteral("1, 2 x 3"));
  EXPECT_EQ(page.object["steps"], Json::parse("[1, 2, 3]"));
  // A cleared required list becomes an empty list, whereas the cleared required number above kept
  // its last value.
  FieldPage::type(page.line(steps), QString());
  EXPECT_EQ(page.object["steps"], Json::array());

  FieldPage::type(page.line(name), QStringLiteral("Rage"));
  EXPECT_EQ(page.object["name"], "Rage");
  FieldPage::type(page.line(name), QString());
  EXPECT_FALSE(page.object.contains("name"));

  auto* box = lines->findChild<QPlainTextEdit*>();
  ASSERT_NE(box, nullptr);
  // Sets the whole text at once, so unlike typed text it has no half-written states.
  box->setPlainText(QStringLiteral("  warlock \n\nwizard"));
  EXPECT_EQ(page.object["lines"], Json::parse(R"(["warlock", "wizard"])"));
  EXPECT_TRUE(visibleTexts(*lines).contains(QStringLiteral("One per line")));
  EXPECT_GT(page.changes, 0);
}

TEST(JsonFieldEditor, SwitchChoiceAndChipsWriteTheirValues) {
  const rules::SchemaOptions letters{{"A", "Letter A"}, {"B", "Letter B"}};
  FieldPage page(Json::parse(R"({"flag": true, "pick": "B", "picks": ["X", "A"]})"));
  JsonFieldEditor* flag = page.add(plainSchemaField("flag", FieldKind::boolean, true));
  JsonFieldEditor* pick = page.add(plainSchemaField("pick", FieldKind::choice, true, letters, "Which letter"));
  JsonFieldEditor* picks = page.add(plainSchemaField("picks", FieldKind::choices, true, letters));
  page.finish();

  auto* row = flag->findChild<BrindleToggleRow*>();
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->value());
  row->press();
  EXPECT_EQ(page.object["flag"], false) << "off is stored, not removed";

  auto* select = pick->findChild<BrindleSelect*>();
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->value(), QStringLiteral("B"));
  // The items are "Not set", A, B, because the field is optional; index 1 is therefore A.
  FieldPage::pick(select, 1);
  EXPECT_EQ(page.object["pick"], "A");
  FieldPage::pick(select, 0);
  EXPECT_FALSE(page.object.contains("pick")) << "\"Not set\" removes the key";
  // Taking "Not set" again while the key is already gone must not call the owner, so the count has
  // to stand still.
  const int before = page.changes;
  FieldPage::pick(select, 0);
  EXPECT_EQ(page.changes, before) << "nothing to remove";

  auto* chips = picks->findChild<ChoiceChips*>();
  ASSERT_NE(chips, nullptr);
  EXPECT_TRUE(chips->chip(QStringLiteral("A"))->isSelected());
  EXPECT_FALSE(chips->chip(QStringLiteral("B"))->isSelected());
  chips->chip(QStringLiteral("B"))->press();
  EXPECT_EQ(page.object["picks"], Json::parse(R"(["A", "B"])")) << "X is no option and goes";
  // Pressing a selected chip takes its value out of the list again.
  chips->chip(QStringLiteral("A"))->press();
  EXPECT_EQ(page.object["picks"], Json::parse(R"(["B"])"));
}

TEST(JsonFieldEditor, TheSpellFilterStoresOnlyConditionsThatSaySomething) {
  const rules::TypeSchema* bonus = rules::effectSchema("spellBonus");
  ASSERT_NE(bonus, nullptr);
  const SchemaField* spells = nullptr;
  // Finds the field by kind rather than by name; the checks below ask it for its key and so do not
  // depend on what the schema calls it.
  for (const SchemaField& field : bonus->fields()) {
    if (field.kind() == FieldKind::spellFilter) spells = &field;
  }
  ASSERT_NE(spells, nullptr);
  FieldPage page(Json::parse(R"({"type": "spellBonus"})"));
  JsonFieldEditor* filter = page.add(*spells);
  page.finish();
  // Conditions inside the filter are field editors themselves, with their key as object name, so
  // the search goes through the inner editor to its switch.
  auto* damaging = filter->findChild<JsonFieldEditor*>(QStringLiteral("damaging"))->findChild<BrindleToggleRow*>();
  damaging->press();
  EXPECT_EQ(page.object[spells->key()], Json::parse(R"({"damaging": true})"));
  // Off counts as no condition here, unlike the plain switch field, which stores false. With its
  // only condition gone the filter goes too, key included.
  damaging->press();
  EXPECT_FALSE(page.object.contains(spells->key())) << "a filter with no condition is never stored";

  // The same switch works on after the key was removed, and the next condition joins the first
  // instead of replacing it.
  damaging->press();
  auto* range = filter->findChild<JsonFieldEditor*>(QStringLiteral("minRange"));
  FieldPage::type(page.line(range), QStringLiteral("30"));
  EXPECT_EQ(page.object[spells->key()], Json::parse(R"({"damaging": true, "minRange": 30})"));
  page.snap("json-field-spell-filter");
}

TEST(JsonFieldEditor, AnAmountPicksItsTypeAndEditsItsFields) {
  const SchemaField amount = plainSchemaField("uses", FieldKind::amount, true);
  FieldPage page(Json::parse(R"({"uses": {"type": "column", "column": "Rages"}})"));
  JsonFieldEditor* editor = page.add(amount);
  page.finish();
  auto* select = editor->findChild<BrindleSelect*>(QStringLiteral("amount-type"));
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->value(), QStringLiteral("column"));
  FieldPage::type(page.line(editor), QStringLiteral("Ki"));
  EXPECT_EQ(page.object["uses"], Json::parse(R"({"type": "column", "column": "Ki"})"));

  const auto& schemas = rules::amountSchemas();
  // "None" shifts the types by one: the schema at position i is item i + 1, so item 1 is the front
  // schema and brings its defaults.
  FieldPage::pick(select, 1);  // "None" first
  EXPECT_EQ(page.object["uses"], schemas.front().defaults());
  FieldPage::pick(select, 0);
  EXPECT_FALSE(page.object.contains("uses"));

  // An amount of every type, for review.
  FieldPage all(Json::object(), {640, 1400});
  for (std::size_t i = 0; i < schemas.size(); ++i) {
    const std::string key = "amount" + std::to_string(i);
    // The value goes in before its editor is built, so that the editor starts from it. Later keys
    // do not upset earlier editors, which point at the whole object and not at a value inside it.
    all.object[key] = schemas[i].defaults();
    all.add(SchemaField(key, schemas[i].label(), FieldKind::amount,
                        std::make_shared<const rules::SchemaOptions>(), false, std::nullopt));
  }
  all.finish();
  all.snap("json-field-amounts");
}

TEST(JsonFieldEditor, SpellGrantsAddEditAndRemove) {
  FieldPage page(Json::parse(R"({"spells": [{"spell": "bless"}, 4]})"));
  JsonFieldEditor* grants =
      page.add(plainSchemaField("spells", FieldKind::spellGrants, false, {}, "Always prepared, from their level"));
  page.finish();
  // Each grant has two line fields, the spell and then its level: 0 and 1 belong to the first row,
  // 2 and 3 to the second.
  EXPECT_EQ(page.line(grants, 1)->text(), "1") << "a grant without a level is from level 1";
  page.find<BrindleButton>(QStringLiteral("add-spell"))->press();
  // The level 1 shown for "bless" is only a display default: adding another spell does not write
  // it into the stored grant.
  EXPECT_EQ(page.object["spells"], Json::parse(R"([{"spell": "bless"}, {"spell": "spell", "level": 1}])"))
      << "an item that is no grant goes with the first change";
  // Lets the event loop delete widgets marked for deletion, so that the indexes below count only
  // the current rows.
  QTest::qWait(10);
  FieldPage::type(page.line(grants, 2), QStringLiteral(" misty-step "));
  FieldPage::type(page.line(grants, 3), QStringLiteral("3"));
  // A level that does not read leaves the 3 typed just before in place.
  FieldPage::type(page.line(grants, 3), QStringLiteral("x"));
  EXPECT_EQ(page.object["spells"][1], Json::parse(R"({"spell": "misty-step", "level": 3})"));
  page.snap("json-field-spell-grants");
  grants->findChildren<BrindleIconButton*>().front()->press();
  EXPECT_EQ(page.object["spells"], Json::parse(R"([{"spell": "misty-step", "level": 3}])"));
}

TEST(JsonFieldEditor, TheWildShapeTableWarnsOfLevelsOutOfOrderAndAddsRows) {
  // Both rows start at level 2, and equal levels already count as out of order. The second row has
  // no "fly" key, which the switch must cope with.
  FieldPage page(Json::parse(R"({"table": [{"level": 2, "known": 4, "maxCr": "1/4", "fly": false},
                                           {"level": 2, "known": 6, "maxCr": "11"}]})"));
  JsonFieldEditor* table = page.add(plainSchemaField("table", FieldKind::beastShapes, false, {}, "Forms by level"));
  page.finish();
  auto* order = page.find<QLabel>(QStringLiteral("beast-shapes-order"));
  // Asks whether the label would show along with the page, so the answer does not depend on the
  // state of the window around it.
  EXPECT_TRUE(order->isVisibleTo(page.page));
  EXPECT_EQ(order->text(), "Each row needs a higher level than the row before it.");
  // Four ratings below 1 ("0", "1/8", "1/4", "1/2") and thirty from "1" to "30" make 34.
  EXPECT_EQ(BeastShapesEditor::challengeRatings().size(), 34);
  auto* fly = page.find<BrindleToggle>(QStringLiteral("beast-row-1-fly"));
  EXPECT_EQ(fly->toolTip(), "Forms may have a fly speed");
  EXPECT_EQ(fly->accessibleName(), "Level 2 forms may fly");
  page.snap("json-field-beast-shapes");

  // Level and number of forms are line fields, two per row, so index 2 is the second row's level.
  // It passes through 2, still out of order, before 20 clears the warning. The switch found
  // earlier is used again below, so editing a level must not replace the rows.
  FieldPage::type(page.line(table, 2), QStringLiteral("20"));
  EXPECT_FALSE(order->isVisibleTo(page.page));
  fly->press();
  EXPECT_EQ(page.object["table"][1]["fly"], true);
  page.find<BrindleButton>(QStringLiteral("add-beast-row"))->press();
  EXPECT_EQ(page.object["table"][2], Json::parse(R"({"level": 20, "known": 6, "maxCr": "11", "fly": true})"))
      << "a copy of the last row, at most level 20";
  // The levels are now 2, 20, 20. The cap makes the new row equal to the one before it, so the
  // warning returns, on the same label as before.
  EXPECT_TRUE(order->isVisibleTo(page.page));

  // An object where a list of rows belongs counts as no rows. Adding then has no last row to copy,
  // so it starts from a fixed first row and replaces the object.
  FieldPage empty(Json::parse(R"({"table": {"level": 3}})"));
  empty.add(plainSchemaField("table", FieldKind::beastShapes, false));
  empty.finish();
  empty.find<BrindleButton>(QStringLiteral("add-beast-row"))->press();
  EXPECT_EQ(empty.object["table"], Json::parse(R"([{"level": 2, "known": 4, "maxCr": "1/4", "fly": false}])"));
}

TEST(JsonFieldEditor, OneFieldOfEveryKindForReview) {
  const rules::SchemaOptions letters{{"A", "Letter A"}, {"B", "Letter B"}, {"C", "Letter C"}};
  FieldPage page(Json::parse(R"({"integer": 2, "integers": [1, 2], "text": "Rage", "state": "raging",
      "multiline": "Two\nlines", "boolean": true, "choice": "B", "choices": ["A", "C"], "strings": ["a", "b"],
      "amount": {"type": "abilityModifier", "ability": "WIS", "minimum": 1}})"),
                 {720, 1500});
  // Each kind's name is also its key in the object above, so every field starts with a value. The
  // spell filter, spell grants and Wild Shape kinds are left out; the tests above take their
  // snapshots.
  const std::pair<const char*, FieldKind> kinds[] = {
      {"integer", FieldKind::integer},   {"integers", FieldKind::integers}, {"text", FieldKind::text},
      {"state", FieldKind::state},       {"multiline", FieldKind::multiline}, {"boolean", FieldKind::boolean},
      {"choice", FieldKind::choice},     {"choices", FieldKind::choices},   {"strings", FieldKind::strings},
      {"amount", FieldKind::amount}};
  for (const auto& kind : kinds) {
    page.add(plainSchemaField(kind.first, kind.second, true, letters, "A help line under the field"));
  }
  page.finish();
  // One editor per pair in the list; the number changes with it.
  EXPECT_EQ(page.editors.size(), 10U);
  page.snap("json-field-every-kind");
}

}  // namespace
}  // namespace app::content_editors
