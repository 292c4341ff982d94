/*
 * Exercises the inspector's part editor through its widgets and checks what ends up in the
 * monster's data. Each harness owns a draft and one open part. Typing, pressing or picking edits
 * the draft through a control, and the harness's `changed` callback then counts the edit, works
 * the draft out and refreshes the same part in place. The working name is the exception: it
 * travels through `rename` and stays out of the data. A test that writes into the draft directly
 * skips this path, so an already open part needs refresh() before it is used again.
 */
#include "vtt_app/content_editors/monster_editor/monster_part_editors.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>
#include <string>

#include "vtt_app/content_editors/monster_editor/monster_entry_editor.h"
#include "vtt_app/content_editors/monster_editor/monster_part_test_support.h"

namespace app::content_editors {
namespace {

using InspectorHarness = MonsterPartHarness<MonsterPartEditor>;

// The callbacks in the context capture the harness's own address, so it is built once on the heap
// and only the pointer changes hands.
std::unique_ptr<InspectorHarness> inspectorFor(base::Json data, MonsterPick pick) {
  return std::make_unique<InspectorHarness>(
      std::move(data), [pick](const MonsterPartContext& context) { return new MonsterPartEditor(pick, context); });
}

// Whether the line edit under `key` takes the focus when an inspector body for `pick` opens beside the part of
// `h`, the way the editor's inspector opens inside a page already shown.
template <class Part>
bool takesFocusOnOpen(MonsterPartHarness<Part>& h, const MonsterPick& pick, const QString& key) {
  // The context carries nothing but the draft: the name is empty and the callbacks are null, so
  // this editor is for opening only, not for typing into. Its parent is already on screen, and Qt
  // does not show a child added to a visible parent by itself, hence the show().
  auto* opened = new MonsterPartEditor(pick, {.draft = &h.draft}, h.part->parentWidget());
  opened->show();
  QApplication::processEvents();
  QLineEdit* edit = nullptr;
  // The key may belong to either kind of field. If it matches neither, `edit` stays null and the
  // answer is false, the same as for a field without focus.
  if (auto* number = opened->findChild<MonsterIntField*>(key)) edit = number->lineEdit();
  if (auto* text = opened->findChild<MonsterTextField*>(key)) edit = text->lineEdit();
  const bool focused = edit && edit->hasFocus();
  // The editor would otherwise stay on the harness's page beside the next one opened. The focus is
  // read first because the line edit goes with it.
  delete opened;
  return focused;
}

base::Json inspectorMonster() {
  base::Json data = fullPartsMonster();
  // The third action carries a recharge suffix to test how its name is split, and no reactions are
  // set, so that section can stand for a missing entry.
  data["actions"] = {{{"name", "Bite"}}, {{"name", "Claw"}}, {{"name", "Tail (Recharge 6)"}}};
  data["legendaryActions"] = {{{"name", "Wing Attack"}}};
  return data;
}

TEST(MonsterPartEditor, PicksTheBodyOfEveryPartAndAFreshEntryEditorForEachEntry) {
  struct Case {
    MonsterPart part;
    const char* key;  // a control of its body
  };
  // The table is written by hand, one row for each of the 13 parts, so a part added to the enum is
  // not covered until it gets a row here.
  for (const Case& c : {Case{MonsterPart::name, "monster-name"}, Case{MonsterPart::kind, "monster-size-MEDIUM"},
                        Case{MonsterPart::armorClass, "monster-armorClass"},
                        Case{MonsterPart::hitPoints, "monster-hitPoints"},
                        Case{MonsterPart::speed, "monster-speed-WALK"},
                        Case{MonsterPart::initiative, "monster-initiative"},
                        Case{MonsterPart::abilities, "monster-ability-STR"},
                        Case{MonsterPart::savingThrows, "monster-save-STR"},
                        Case{MonsterPart::skills, "monster-skill-STEALTH"},
                        Case{MonsterPart::defences, "monster-damage-Fire"},
                        Case{MonsterPart::senses, "monster-passivePerception"},
                        Case{MonsterPart::languages, "monster-telepathy"},
                        Case{MonsterPart::challenge, "monster-challengeRating"}}) {
    auto h = inspectorFor(inspectorMonster(), c.part);
    ASSERT_NE(h->part->body(), nullptr) << c.key;
    // A body that exists could still be the wrong one; finding a control that belongs to the part
    // tells them apart.
    EXPECT_NE(h->find(c.key), nullptr) << c.key;
  }

  auto third = inspectorFor(inspectorMonster(), MonsterEntryRef{2, rules::MonsterSection::actions});
  auto* editor = qobject_cast<MonsterEntryEditor*>(third->part->body());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->id(), "actions-2");
  // The field shows the name without "(Recharge 6)". Typing "Sting" over "Tail" must store "Sting
  // (Recharge 6)", so the suffix survives an edit that never displays it.
  EXPECT_EQ(third->text("monster-actions-2-name"), "Tail");
  third->type("monster-actions-2-name", "Sting");
  EXPECT_EQ(third->data()["actions"][2]["name"], "Sting (Recharge 6)");
  EXPECT_EQ(third->data()["actions"][0]["name"], "Bite");

  auto legendary = inspectorFor(inspectorMonster(), MonsterEntryRef{0, rules::MonsterSection::legendaryActions});
  EXPECT_EQ(legendary->text("monster-legendaryActions-0-name"), "Wing Attack");
  EXPECT_EQ(legendary->find("monster-actions-2-name"), nullptr) << "another entry, fresh fields";

  // Two ways to be missing: index 3 is one past the last of three actions, and the reactions have
  // no list at all.
  for (const MonsterEntryRef gone : {MonsterEntryRef{3, rules::MonsterSection::actions},
                                     MonsterEntryRef{0, rules::MonsterSection::reactions}}) {
    auto empty = inspectorFor(inspectorMonster(), gone);
    EXPECT_EQ(empty->part->body(), nullptr) << "an entry that is not there: an empty view";
  }
}

TEST(MonsterPartEditor, TheNameGoesThroughRenameAndTheArmorClassIsAWholeNumber) {
  auto name = inspectorFor(inspectorMonster(), MonsterPart::name);
  EXPECT_EQ(name->text("monster-name"), "Ashen Wyrm");
  // The harness only lends its page and draft here, since each call opens an editor of its own. An
  // entry differs from the name and the armor class: it takes the focus only while it has no name.
  EXPECT_TRUE(takesFocusOnOpen(*name, MonsterPart::name, "monster-name"));
  EXPECT_TRUE(takesFocusOnOpen(*name, MonsterPart::armorClass, "monster-armorClass"));
  EXPECT_FALSE(takesFocusOnOpen(*name, MonsterEntryRef{0, rules::MonsterSection::actions}, "monster-actions-0-name"))
      << "a named entry";
  // No refresh() is needed after this direct write, because the editor opened next is built from
  // the draft as it now stands.
  name->draft.data()["actions"][0].erase("name");
  EXPECT_TRUE(takesFocusOnOpen(*name, MonsterEntryRef{0, rules::MonsterSection::actions}, "monster-actions-0-name"))
      << "an entry without a name";
  name->type("monster-name", "Ashen Tyrant");
  EXPECT_EQ(name->name, "Ashen Tyrant");
  EXPECT_EQ(name->changes, 0) << "the name lives outside the data";
  QTest::keyClick(name->find<MonsterTextField>("monster-name")->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(name->dones, 1);
  // The context got a copy of the name when the part was built, so a later name has to be pushed
  // into the open part.
  name->part->setName("Cinder Wyrm");
  EXPECT_EQ(name->text("monster-name"), "Cinder Wyrm");
  name->snapshot("monster-name-part");

  for (const base::Json& stored : {base::Json(), base::Json("ten"), base::Json::array()}) {
    base::Json data = inspectorMonster();
    // Null stands for leaving the key out, so the three rounds cover a missing value, a text and a
    // list; each must show 10.
    if (!stored.is_null()) data["armorClass"] = stored;
    auto ac = inspectorFor(std::move(data), MonsterPart::armorClass);
    EXPECT_EQ(ac->text("monster-armorClass"), "10") << stored.dump();
    if (stored.is_null()) ac->snapshot("monster-armor-class-part");
    ac->type("monster-armorClass", "15");
    EXPECT_EQ(ac->data()["armorClass"], 15);
    ac->type("monster-armorClass", "");
    EXPECT_EQ(ac->data()["armorClass"], 15) << "clearing stores nothing";
  }
}

TEST(MonsterKindPart, SizesKeepAtLeastOneOncePickedAndTheFirstIsTheUsualOne) {
  base::Json data = inspectorMonster();
  // The shared sample sets no sizes either; erasing them here keeps the starting point fixed if it
  // ever does.
  data.erase("sizes");
  auto h = inspectorFor(std::move(data), MonsterPart::kind);
  EXPECT_EQ(h->data()["sizes"], base::Json::array()) << "opening stores an empty list";
  for (const char* size : {"TINY", "SMALL", "MEDIUM", "LARGE", "HUGE", "GARGANTUAN"}) {
    EXPECT_FALSE(h->selected(QStringLiteral("monster-size-") + size)) << size;
  }
  h->press("monster-size-LARGE");
  EXPECT_EQ(h->data()["sizes"], (base::Json{"LARGE"}));
  // A press toggles a size, so this second one would empty the list if the last size could be
  // taken away.
  h->press("monster-size-LARGE");
  EXPECT_EQ(h->data()["sizes"], (base::Json{"LARGE"})) << "the last size stays";
  EXPECT_TRUE(h->selected("monster-size-LARGE"));
  EXPECT_FALSE(h->shows("monster-size-hint"));

  h->draft.data()["sizes"] = {"MEDIUM"};
  h->part->refresh();
  h->press("monster-size-SMALL");
  // The list keeps the order of picking, not the order of the chips: SMALL comes after MEDIUM. The
  // hint names the first element, and it goes away once a single size is left.
  EXPECT_EQ(h->data()["sizes"], (base::Json{"MEDIUM", "SMALL"}));
  EXPECT_EQ(h->find<QLabel>("monster-size-hint")->text(), "Usually Medium: its tokens are the first picked.");
  h->press("monster-size-MEDIUM");
  EXPECT_EQ(h->data()["sizes"], (base::Json{"SMALL"}));
  EXPECT_FALSE(h->shows("monster-size-hint"));

  base::Json odd = inspectorMonster();
  // COLOSSAL has no chip, yet as the first element it still supplies the hint's word.
  odd["sizes"] = {"COLOSSAL", "HUGE"};
  auto colossal = inspectorFor(std::move(odd), MonsterPart::kind);
  EXPECT_EQ(colossal->find<QLabel>("monster-size-hint")->text(), "Usually Colossal: its tokens are the first picked.");

  base::Json wrong = inspectorMonster();
  wrong["sizes"] = "LARGE";
  wrong["type"] = 7;
  auto text = inspectorFor(std::move(wrong), MonsterPart::kind);
  EXPECT_FALSE(text->selected("monster-size-LARGE")) << "a text reads as no sizes";
  // The stored text is replaced by a list holding just the pressed size; "LARGE" is not carried
  // over into it.
  text->press("monster-size-HUGE");
  EXPECT_EQ(text->data()["sizes"], (base::Json{"HUGE"}));
  EXPECT_TRUE(text->find<MonsterSelectOrOther>("monster-type")->isOther());
}

TEST(MonsterSelectOrOther, AValueNoOptionHasIsWrittenInAndOtherStoresNothingUntilTyped) {
  base::Json data = inspectorMonster();
  data["type"] = "Dragonkin";
  data["alignment"] = "Chaotic Evil";
  data["sizes"] = {"LARGE", "HUGE"};
  auto h = inspectorFor(std::move(data), MonsterPart::kind);
  // One key builds on another: "monster-type" is the whole control, "-select" its menu and
  // "-select-as-written" its text field.
  auto* type = h->find<MonsterSelectOrOther>("monster-type");
  EXPECT_TRUE(type->isOther());
  EXPECT_EQ(h->find<BrindleSelect>("monster-type-select")->shownText(), "Other");
  EXPECT_TRUE(h->shows("monster-type-select-as-written"));
  EXPECT_EQ(h->text("monster-type-select-as-written"), "Dragonkin");
  EXPECT_FALSE(h->find<MonsterSelectOrOther>("monster-alignment")->isOther());
  EXPECT_EQ(h->find<BrindleSelect>("monster-alignment-select")->shownText(), "Chaotic Evil");
  EXPECT_EQ(h->find<QLabel>("monster-size-hint")->text(), "Usually Large: its tokens are the first picked.");
  h->snapshot("monster-kind-part-written-in");

  ASSERT_TRUE(h->pick("monster-type-select", "Beast"));
  EXPECT_EQ(h->data()["type"], "Beast");
  EXPECT_FALSE(h->shows("monster-type-select-as-written"));
  // Only the difference matters, so the count is taken after the pick of Beast, whatever that pick
  // added.
  const int changes = h->changes;
  ASSERT_TRUE(h->pick("monster-type-select", MonsterSelectOrOther::otherValue()));
  EXPECT_EQ(h->changes, changes) << "picking Other changes no data";
  EXPECT_EQ(h->data()["type"], "Beast");
  EXPECT_TRUE(h->shows("monster-type-select-as-written"));
  EXPECT_EQ(h->text("monster-type-select-as-written"), "Beast");
  // The text arrives key by key and equals the option "Beast" after five keys. If the control went
  // back to the menu at that point, the field would vanish before " of Burden" could be typed.
  h->type("monster-type-select-as-written", "Beast of Burden");
  EXPECT_EQ(h->data()["type"], "Beast of Burden");
  h->type("monster-type-select-as-written", "Fey");
  EXPECT_TRUE(type->isOther()) << "a written-in option stays written in until a pick";
  EXPECT_EQ(h->data()["type"], "Fey");

  // With no alignment stored the text field is open from the start, so a value can be typed
  // without picking Other first.
  auto fresh = inspectorFor(base::Json::object(), MonsterPart::kind);
  EXPECT_TRUE(fresh->find<MonsterSelectOrOther>("monster-alignment")->isOther()) << "a new monster's empty value";
  EXPECT_TRUE(fresh->shows("monster-alignment-select-as-written"));
  fresh->type("monster-alignment-select-as-written", "Any");
  EXPECT_EQ(fresh->data()["alignment"], "Any");
  EXPECT_EQ(fresh->draft.writtenData().dump().find('\0'), std::string::npos) << "the Other value never reaches the data";
}

}  // namespace
}  // namespace app::content_editors
