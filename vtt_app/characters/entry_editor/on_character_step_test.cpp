/*
 * Checks the page of the entry editor that edits one given row, by building the real widget and
 * reading its children by object name. Each test picks a row of a small fixed build with stepOn,
 * which resolves the row against a fixed library, hands its fields to the step and records every
 * RowFields the step reports. Tests then type into the children or call follow, and compare what
 * the widgets show with what was reported. The object names are therefore part of what is tested:
 * renaming one in the widget breaks the lookup here.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "vtt_app/characters/entry_editor/on_character_step.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"

namespace app::characters {
namespace {

using base::Json;

// The ring has an attunement block, the mail is armor and the sword a weapon, so each item calls
// for other controls. Light is level 0 and Bless level 1, which separates the cantrip case from
// the others.
rules::ContentLibrary stepLibrary() {
  const char* const entries[] = {
      R"({"id":"ring","kind":"ITEM","key":"ring","name":"Ring","data":{"category":"RING","attunement":{}}})",
      R"({"id":"mail","kind":"ITEM","key":"mail","name":"Chain Mail","data":{"category":"ARMOR","armor":{"category":"HEAVY","base":16}}})",
      R"({"id":"sword","kind":"ITEM","key":"sword","name":"Longsword","data":{"category":"WEAPON","weapon":{"damage":"1d8","damageType":"SLASHING"}}})",
      R"({"id":"light","kind":"SPELL","key":"light","name":"Light","data":{"level":0,"school":"EVOCATION"}})",
      R"({"id":"bless","kind":"SPELL","key":"bless","name":"Bless","data":{"level":1,"school":"ENCHANTMENT"}})",
      R"({"id":"alert","kind":"FEAT","key":"alert","name":"Alert","data":{"category":"GENERAL"}})"};
  std::vector<rules::ContentEntry> list;
  for (const char* entry : entries) {
    Json parsed = Json::parse(entry);
    // Every entry gets the same source here, before parsing, which keeps the literals above short.
    parsed["source"] = "SRD_5_2";
    list.push_back(rules::ContentEntry::fromJson(parsed));
  }
  return rules::ContentLibrary(std::move(list));
}

// Item "g" points to an id that stepLibrary does not hold, so its row has no entry. The mail
// starts at quantity 9999 and bonus 5, both at or past what the controls offer. Spell "b" has no
// classId, which makes it a given spell, while "p" belongs to a class and is stored as not
// prepared.
rules::CharacterBuild stepBuild() {
  return rules::CharacterBuild::fromJson(Json::parse(R"({
    "items":[{"entryId":"r","itemId":"ring"},{"entryId":"m","itemId":"mail","quantity":9999,"bonus":5},
             {"entryId":"s","itemId":"sword"},{"entryId":"g","itemId":"gone"}],
    "spells":[{"entryId":"c","spellId":"light","classId":"wizard"},{"entryId":"b","spellId":"bless"},
              {"entryId":"p","spellId":"bless","classId":"cleric","prepared":false}],
    "grantedFeats":[{"entryId":"f","featId":"alert"}]})"));
}

struct StepUnderTest {
  std::unique_ptr<OnCharacterStep> step;
  std::vector<RowFields> reported;
};

// The id must belong to a row of that kind in stepBuild. The result lives on the heap because the
// callback keeps its raw address: returning the unique_ptr moves only the pointer, so the address
// stays valid as long as the caller holds the result.
std::unique_ptr<StepUnderTest> stepOn(SheetRowKind kind, const char* id) {
  auto made = std::make_unique<StepUnderTest>();
  const std::optional<EditedRow> row = EditedRow::find(stepBuild(), stepLibrary(), kind, id);
  EXPECT_TRUE(row);
  StepUnderTest* raw = made.get();
  made->step = std::make_unique<OnCharacterStep>(OnCharacterStepSpec{
      .row = *row, .fields = RowFields::of(*row, stepBuild()), .onChanged = [raw](RowFields f) { raw->reported.push_back(f); }});
  return made;
}

TEST(OnCharacterStep, ShowsTheItemControlsItsEntryCallsFor) {
  struct Case {
    const char* id;
    bool bonus;
    const char* equippedLabel;
    bool attuned;
  };
  // The ring shows no bonus but can be attuned, and only the armor says "Worn". The row without an
  // entry still gets the bonus control and the plain "Equipped" label, but no attunement.
  const Case cases[] = {{"r", false, "Equipped", true}, {"m", true, "Worn", false}, {"s", true, "Equipped", false},
                        {"g", true, "Equipped", false}};
  for (const Case& c : cases) {
    const auto made = stepOn(SheetRowKind::item, c.id);
    EXPECT_EQ(made->step->findChild<BrindleSegmented*>("on-character-bonus") != nullptr, c.bonus) << c.id;
    auto* equipped = made->step->findChild<BrindleToggleRow*>("on-character-equipped");
    ASSERT_NE(equipped, nullptr);
    EXPECT_EQ(equipped->title(), c.equippedLabel) << c.id;
    EXPECT_EQ(made->step->findChild<BrindleToggleRow*>("on-character-attuned") != nullptr, c.attuned) << c.id;
  }
}

TEST(OnCharacterStep, KeepsTheQuantityWithinOneToFourDigitsAndAGreaterBonusOffTheSegments) {
  const auto made = stepOn(SheetRowKind::item, "m");
  auto* quantity = made->step->findChild<QLineEdit*>("on-character-quantity");
  ASSERT_NE(quantity, nullptr);
  // At 9999 the quantity is already at its upper end, so the step up is disabled.
  EXPECT_FALSE(made->step->findChild<BrindleIconButton*>("on-character-more")->isEnabledPress());
  QTest::keyClick(quantity, Qt::Key_End);
  // A fifth digit at the end is refused and the text stays as it was.
  QTest::keyClicks(quantity, "9");
  EXPECT_EQ(quantity->text(), "9999");
  // A bonus of 5 has no segment of its own, so none is selected and the separate label shows the
  // value.
  EXPECT_FALSE(made->step->findChild<BrindleSegmented*>("on-character-bonus")->selected().isValid());
  EXPECT_EQ(made->step->findChild<QLabel*>("on-character-greater-bonus-value")->text(), "+5");

  quantity->selectAll();
  // A lone 0 is below the smallest quantity and reports nothing. The next key makes the text "01",
  // which reads as 1 and gives the first and only report; the refused 9 above gave none either.
  QTest::keyClicks(quantity, "0");
  EXPECT_TRUE(made->reported.empty());
  QTest::keyClicks(quantity, "1");  // "01"
  ASSERT_EQ(made->reported.size(), 1U);
  EXPECT_EQ(made->reported.back().quantity(), 1);
  EXPECT_FALSE(made->step->findChild<BrindleIconButton*>("on-character-fewer")->isEnabledPress());
  EXPECT_TRUE(made->step->findChild<BrindleIconButton*>("on-character-more")->isEnabledPress());
}

TEST(OnCharacterStep, FollowsNewValuesWithoutTakingTheUsersSpacesAway) {
  const auto made = stepOn(SheetRowKind::item, "s");
  // Looked up by type alone, so the test relies on the name field being found ahead of the notes
  // field, which has the same type.
  auto* name = made->step->findChild<SheetFormField*>();
  ASSERT_NE(name, nullptr);
  name->lineEdit()->setText("Edge ");
  ASSERT_FALSE(made->reported.empty());
  const RowFields typed = made->reported.back();
  // Only the quantity differs from what was typed, so the name keeps its trailing space while the
  // quantity field moves to 3.
  made->step->follow(typed.copyWith({.quantity = 3}), std::nullopt);
  EXPECT_EQ(name->lineEdit()->text(), "Edge ");
  EXPECT_EQ(made->step->findChild<QLineEdit*>("on-character-quantity")->text(), "3");
  // "Other" differs from "Edge" even when trimmed, so this time the text is replaced.
  made->step->follow(typed.copyWith({.name = QString("Other")}), std::nullopt);
  EXPECT_EQ(name->lineEdit()->text(), "Other");
}

TEST(OnCharacterStep, ASpellIsAlwaysReadyAsACantripOrGivenAndAFeatWithoutChoicesSaysSo) {
  struct Case {
    const char* id;
    bool enabled;
    const char* subtitle;
  };
  const Case cases[] = {{"c", false, "A cantrip is always ready"}, {"b", false, "A given spell is always ready"},
                        {"p", true, ""}};
  for (const Case& c : cases) {
    const auto made = stepOn(SheetRowKind::spell, c.id);
    auto* prepared = made->step->findChild<BrindleToggleRow*>("on-character-prepared");
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->isEnabled(), c.enabled) << c.id;
    // The two locked rows show the toggle on, whereas "p" is free to change and shows its stored
    // false. One column of the table thus covers both checks.
    EXPECT_EQ(prepared->value(), !c.enabled) << c.id;
    EXPECT_EQ(prepared->subtitle(), c.subtitle) << c.id;
  }
  const auto feat = stepOn(SheetRowKind::feat, "f");
  EXPECT_NE(feat->step->findChild<QLabel*>("on-character-no-choices"), nullptr);
}

}  // namespace
}  // namespace app::characters
