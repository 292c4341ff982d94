/*
 * Runs a real ModifierList in a kit test window and checks both what it shows and what it writes
 * to the JSON array behind it. ModifierPage owns that array and a change counter and lends both to
 * the list through callbacks, so a test presses real buttons or types keys and then reads
 * `effects` and `changes`. The picker answers asynchronously, so a test opens it, presses a row
 * and settles before it looks at the result. Where stored and expected JSON are compared whole
 * after marking, the marks are stripped first, so only content counts.
 */
#include "vtt_app/content_editors/modifiers/modifier_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/sheet/sheet_form_dialog.h"
#include "vtt_app/content_editors/json_field_editor.h"
#include "vtt_app/content_editors/modifiers/modifier_catalogue.h"
#include "vtt_app/content_editors/modifiers/modifier_fields.h"
#include "vtt_app/content_editors/schema_choices.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;

// Two spell entries share the key "misty-step", which lets a test see which of the two names a
// sentence uses.
ModifierContext listTestContext() {
  return ModifierContext{
      .counters = {"Rages", "Sneak Attack"},
      .resources = {{"rage", "Rage"}},
      .states = {{"raging", "Raging"}},
      .spells = {{"misty-step", "Misty Step"}, {"shield", "Shield"}, {"misty-step", "Misty Step (2024)"}},
      .levelLabel = QStringLiteral("Its level in this class"),
      .fromLevelLabel = QStringLiteral("From level")};
}

// A modifier list over `effects` on a kit window page.
struct ModifierPage {
  // `effects` is filled before the body runs, because the list built there reads it through its
  // callback and makes a card for each stored effect.
  explicit ModifierPage(Json start = Json::array(), ModifierContext context = listTestContext(),
                        QSize size = {760, 900})
      : kit(size, ReduceMotion::on), effects(std::move(start)) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    // Both callbacks hold `this`, so a page has to stay where it was built. `effects` is returned
    // by reference: a copy would take the list's edits and the tests would never see them.
    list = new ModifierList({.effects = [this]() -> Json& { return effects; },
                             .onChanged = [this] { ++changes; },
                             .context = std::move(context)},
                            page);
    column->addWidget(list);
    column->addStretch();
    scroll->setWidget(page);
    // The route takes over the scroll area, which owns the page and through it the list, so `list`
    // is only a borrowed pointer.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
    QTest::qWait(20);
  }
  // Presses "Add modifier" and waits for the picker.
  void openPicker() {
    list->addButton()->press();
    // The picker is opened by a coroutine on the event loop, so its rows can be looked up only
    // after events have run.
    QTest::qWait(250);
  }
  // Gives null when the picker has no row for `type`, which the item test uses to prove that a
  // type is left out.
  BrindleListRow* pickerRow(const QString& type) { return kit.window().findChild<BrindleListRow*>("modifier-" + type); }
  std::vector<BrindleListRow*> pickerRows() {
    std::vector<BrindleListRow*> rows;
    for (BrindleListRow* row : kit.window().findChildren<BrindleListRow*>()) {
      // The name prefix keeps list rows from elsewhere in the window out of the count, and the
      // visibility check keeps out hidden ones.
      if (row->objectName().startsWith(QStringLiteral("modifier-")) && row->isVisibleTo(&kit.window()))
        rows.push_back(row);
    }
    return rows;
  }
  // Lets a press and its coroutine finish, then deletes what was retired with deleteLater. Without
  // the flush a later lookup by name could still find a widget on its way out.
  void settle() {
    QTest::qWait(250);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void snap(const QString& name) {
    QTest::qWait(250);
    testing_support::saveSnapshot(kit.window(), name);
  }

  KitTestWindow kit;
  Json effects;
  ModifierList* list = nullptr;
  int changes = 0;
};

// Cancels the picker once before using it, so the same page shows that a dismissed picker adds
// nothing and that it can be opened again.
TEST(ModifierList, ThePickerOffersTheCatalogueByGroupAndAddsAnOpenCard) {
  ModifierPage page;
  EXPECT_TRUE(page.list->cards().empty());
  EXPECT_TRUE(page.list->addButton()->isVisibleTo(page.list));

  page.openPicker();
  auto* dialog = page.kit.window().findChild<BrindleDialog*>("modifier-picker");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "What does it do?");
  EXPECT_EQ(dialog->findChild<QScrollArea*>("modifier-types")->size(), QSize(520, 520));
  EXPECT_EQ(page.pickerRows().size(), 20U);
  QStringList groups;
  for (QLabel* heading : dialog->findChildren<QLabel*>("modifier-group")) groups << heading->text();
  EXPECT_EQ(groups, (QStringList{"Defense", "Movement and senses", "Training", "Abilities and feats", "Limited uses",
                                 "Attacks", "Spells"}));
  EXPECT_EQ(page.pickerRow("spells")->subtitle(), "Spells it always has ready, which don't count against its own");
  page.snap(QStringLiteral("picker-20-types"));
  page.kit.window().findChild<BrindleButton*>("modifier-cancel")->press();
  page.settle();
  EXPECT_EQ(page.effects, Json::array());
  EXPECT_EQ(page.changes, 0);

  page.openPicker();
  page.pickerRow("resource")->press();
  page.settle();
  ASSERT_EQ(page.effects.size(), 1U);
  // The stored effect carries the mark its card follows, and a fresh `newModifier` map is the
  // plain content to match.
  EXPECT_EQ(rules::withoutJsonMarks(page.effects[0]), newModifier("resource"));
  EXPECT_EQ(page.changes, 1);
  ASSERT_EQ(page.list->cards().size(), 1U);
  ModifierCard* card = page.list->cards()[0];
  EXPECT_TRUE(card->isOpen()) << "added through the list";
  EXPECT_EQ(card->findChild<QLabel*>("modifier-title")->text(), "Uses that come back on a rest");

  // The sentence follows every keystroke, and a new resource's key its name.
  const QString before = card->sentence()->text();
  QLineEdit* name = card->findChild<characters::SheetFormField*>("name")->lineEdit();
  name->setFocus();
  // With the whole default name selected, the first key replaces it, so the final text is exactly
  // what is typed and the key derived from it is "channel-divinity".
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Channel Divinity"));
  EXPECT_EQ(page.effects[0]["key"], "channel-divinity");
  EXPECT_NE(card->sentence()->text(), before);
  EXPECT_TRUE(card->sentence()->text().contains(QStringLiteral("Channel Divinity")))
      << card->sentence()->text().toStdString();
  // One change for adding the effect and one per keystroke: "Channel Divinity" has 7 + 1 + 8 = 16
  // characters, so 17 in all.
  EXPECT_EQ(page.changes, 1 + 16);
}

TEST(ModifierList, AnItemsPickerLeavesOutThreeTypesAndItsProficiencyAsksNothing) {
  ModifierContext item = listTestContext();
  item.forItem = true;
  ModifierPage page(Json::array(), item);
  page.openPicker();
  // The full picker has 20 types; an item's lacks feat, abilityScores and expertise, which leaves
  // 17.
  EXPECT_EQ(page.pickerRows().size(), 17U);
  EXPECT_EQ(page.pickerRow("feat"), nullptr);
  EXPECT_EQ(page.pickerRow("abilityScores"), nullptr);
  EXPECT_EQ(page.pickerRow("expertise"), nullptr);
  page.snap(QStringLiteral("picker-17-types"));
  page.pickerRow("proficiency")->press();
  page.settle();
  ASSERT_EQ(page.effects.size(), 1U);
  EXPECT_FALSE(page.effects[0].contains("choose"));
  EXPECT_EQ(page.list->cards()[0]->findChild<QWidget*>("proficiency-choose"), nullptr);
}

// The first two effects have equal content, so only their marks can tell which one a removal took.
TEST(ModifierList, CardsFollowTheirOwnMapsAndRemoveNeverAnEqualOne) {
  ModifierPage page(Json::parse(R"([{"type": "armorClassBonus", "bonus": 1}, {"type": "armorClassBonus", "bonus": 1},
                                    {"type": "feat", "categories": []}])"));
  std::vector<ModifierCard*> cards = page.list->cards();
  ASSERT_EQ(cards.size(), 3U);
  for (ModifierCard* card : cards) EXPECT_FALSE(card->isOpen()) << "stored effects start closed";
  EXPECT_EQ(cards[2]->findChild<QLabel*>("modifier-title")->text(), "A feat to pick");
  cards[2]->header()->press();
  EXPECT_TRUE(cards[2]->isOpen());

  // Read before the removal, since afterwards the surviving map's content could not say whether it
  // had been first or second.
  const rules::JsonIdentity second = cards[1]->mark();
  cards[0]->findChild<BrindleIconButton*>("remove-modifier")->press();
  page.settle();
  ASSERT_EQ(page.effects.size(), 2U);
  EXPECT_EQ(rules::jsonIdentity(page.effects[0]), second);
  ASSERT_EQ(page.list->cards().size(), 2U);
  // The old third card is now second and must be the same widget, not a rebuilt one. `cards` still
  // holds the pointers from before the removal, so its first entry must not be used from here on.
  EXPECT_EQ(page.list->cards()[1], cards[2]);
  EXPECT_TRUE(cards[2]->isOpen()) << "a card keeps its state while others go";
  // Its fields write where its effect now lives.
  cards[2]->findChild<ChoiceChips*>()->chip(QStringLiteral("ORIGIN"))->press();
  // The feat effect moved from index 2 to 1 when the first was removed. A card that remembered its
  // index would miss it.
  EXPECT_EQ(page.effects[1]["categories"], Json::parse(R"(["ORIGIN"])"));
  // `value` gives the null default when the field is absent, so this shows that the neighbouring
  // effect was not written to.
  EXPECT_EQ(page.effects[0].value("categories", Json()), Json());

  // The host puts in new maps: new cards, closed, none counting as added.
  page.effects = Json::parse(R"([{"type": "state", "key": "rage", "name": "Rage"}])");
  // Assigning to `effects` tells the list nothing; it sees the new maps only when refreshed.
  page.list->refresh();
  page.settle();
  ASSERT_EQ(page.list->cards().size(), 1U);
  ModifierCard* state = page.list->cards()[0];
  EXPECT_FALSE(state->isOpen());
  state->header()->press();
  QLineEdit* name = state->findChild<characters::SheetFormField*>("name")->lineEdit();
  name->setFocus();
  // The cursor stands after "Rage", so one key makes "Rages". The key stays "rage" because this
  // effect came from the host: other data may refer to a stored key.
  QTest::keyClicks(name, QStringLiteral("s"));
  EXPECT_EQ(page.effects[0]["name"], "Rages");
  EXPECT_EQ(page.effects[0]["key"], "rage");

  // Sentences name the library's spells, the later of two names for one key.
  page.effects.push_back(Json::parse(R"({"type": "spells", "spells": [{"spell": "misty-step", "level": 3}]})"));
  page.list->refresh();
  EXPECT_TRUE(page.list->cards()[1]->sentence()->text().contains(QStringLiteral("Misty Step (2024)")))
      << page.list->cards()[1]->sentence()->text().toStdString();
}

TEST(ModifierList, UnknownTypesShowTheirRawMapAndWildShapeItsTable) {
  ModifierPage page(Json::parse(R"([{"type": "glowing", "strength": 3, "colour": "blue"},
                                    {"type": "wildShape", "table": [{"level": 2, "known": 4, "maxCr": "1/4", "fly": false}]}])"));
  // A copy taken before any card is opened, to prove at the end that opening them wrote nothing.
  const Json stored = rules::withoutJsonMarks(page.effects);
  std::vector<ModifierCard*> cards = page.list->cards();
  ASSERT_EQ(cards.size(), 2U);
  for (ModifierCard* card : cards) {
    EXPECT_EQ(card->findChild<QLabel*>("modifier-title")->text(), "Unknown modifier");
    card->header()->press();
  }
  page.settle();
  auto* raw = cards[0]->findChild<QLabel*>("modifier-raw");
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->text(), "{type: glowing, strength: 3, colour: blue}");
  // An unknown type gets a raw text label in place of editable fields.
  EXPECT_EQ(cards[0]->fields(), nullptr);
  EXPECT_NE(cards[1]->findChild<BeastShapesEditor*>(), nullptr);
  EXPECT_EQ(rules::withoutJsonMarks(page.effects), stored) << "shown, not changed";
  page.snap(QStringLiteral("card-unknown-and-wild-shape"));
}

// The picker is still open when its list is destroyed, so the waiting `add` resumes with an answer
// after its owner has gone.
TEST(ModifierList, APickerAnswerForAListNoLongerShownIsIgnored) {
  ModifierPage page;
  page.openPicker();
  // Deleting the list also takes it out of its parent, so the window does not delete it again.
  // `effects` belongs to the page and can still be checked.
  delete page.list;
  page.list = nullptr;
  page.pickerRow("speed")->press();
  page.settle();
  EXPECT_EQ(page.effects, Json::array());
  EXPECT_EQ(page.changes, 0);
}

// Review pictures: an open card of every catalogue type as it starts.
TEST(ModifierList, SnapshotsOfAnOpenCardOfEachType) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  for (const ModifierType& entry : modifierCatalogue()) {
    Json effects = Json::array({newModifier(entry.type)});
    ModifierPage page(std::move(effects), listTestContext(), {760, 1100});
    // These effects are put in as stored ones, so their cards start closed and need a press to
    // show their fields.
    page.list->cards()[0]->header()->press();
    page.snap(QStringLiteral("card-") + QString::fromUtf8(entry.type));
  }
}

}  // namespace
}  // namespace app::content_editors
