/*
 * Checks the words used for Pack entries and import choices, then the rows that show them, then
 * the row heights of the painted clash list. The wording tests compare plain function results. The
 * row test builds a page in a test window and picks choices through the keyboard, collecting what
 * the handlers receive. The height test compares a list measured in steps beforehand with one that
 * measures when asked.
 */
#include "vtt_app/packs/pack_entry_rows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "testing/widget_snapshot.h"
#include "vtt_app/packs/pack_import_lists.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

TEST(PackWordingTest, NamesEntriesByTheirKind) {
  struct Case {
    const char* kind;
    const char* name;
    const char* entryName;
    const char* rowKind;
  };
  // Covers where the two tables differ ("content", "CONDITION"), an empty name that leaves just
  // the label, and "vehicle", which neither table knows.
  const Case cases[] = {
      {"token", "Goblin", "Token · Goblin", "Token"},
      {"scene", "", "Scene", "Scene"},
      {"content", "Ogre", "Stat block · Ogre", "Stat block or rule"},
      {"MONSTER", "Ogre", "Stat block · Ogre", "Stat block"},
      // The name table passes "CONDITION" through; the row knows it.
      {"CONDITION", "Frightened", "CONDITION · Frightened", "Condition"},
      {"spawnArea", "Gate", "Spawn area · Gate", "Spawn area"},
      {"drawing", "", "Note", "Note"},
      {"vehicle", "Cart", "vehicle · Cart", "vehicle"},
  };
  for (const Case& each : cases) {
    const PackEntry entry{each.kind, each.name};
    // The expected names hold a middle dot, which is not ASCII, so they are read as UTF-8.
    EXPECT_EQ(packEntryName(entry), QString::fromUtf8(each.entryName)) << each.kind;
    EXPECT_EQ(packEntryRowKind(each.kind), QString::fromUtf8(each.rowKind)) << each.kind;
  }
  // An empty name leaves only the kind before the scene, and without a scene nothing follows the
  // name.
  EXPECT_EQ(packEditedTitle(PackEdited{"w1", "wall", "", QString("Crypt")}), "Wall on Crypt");
  EXPECT_EQ(packEditedTitle(PackEdited{"t1", "token", "Goblin", std::nullopt}), "Token · Goblin");
}

TEST(PackWordingTest, WordsTheLinesOfAnImport) {
  EXPECT_EQ(packDroppedLine({PackEntry{"handout", "Map of the Vale"}, PackEntry{"block", "Intro"}}, 3),
            "Not in version 3, so left as they were: Handout · Map of the Vale, Block · Intro.");
  EXPECT_EQ(packKeptLine(1), "1 thing you changed stays as you left it unless you say");
  EXPECT_EQ(packKeptLine(4), "4 things you changed stay as you left them unless you say");

  // Fills only what the wording depends on, the type and the optional kind, plus an id.
  const auto part = [](const char* type, std::optional<QString> kind) {
    PackPart made;
    made.id = "x";
    made.type = type;
    made.kind = std::move(kind);
    return made;
  };
  EXPECT_EQ(packPartType(part("handout", std::nullopt)), "Handout");
  // The type wins over the kind: a table stays "Table" though its kind alone would make it a "Stat
  // block".
  EXPECT_EQ(packPartType(part("table", QString("MONSTER"))), "Table");
  EXPECT_EQ(packPartType(part("content", QString("MONSTER"))), "Stat block");
  EXPECT_EQ(packPartType(part("content", QString("CONDITION"))), "Condition");
  EXPECT_EQ(packPartType(part("content", QString("SPELL"))), "Rules entry");
  EXPECT_EQ(packPartType(part("content", std::nullopt)), "Rules entry");

  // A part without a name is listed under the book's word for it where there is one.
  EXPECT_EQ(packShownName("handout", ""), "Untitled handout");
  EXPECT_EQ(packShownName("table", ""), "Untitled table");
  EXPECT_EQ(packShownName("section", ""), "Untitled section");
  EXPECT_EQ(packShownName("handout", "Maren's letter"), "Maren's letter");
  // A scene has no word for being nameless, so its empty name stays empty.
  EXPECT_EQ(packShownName("scene", ""), "");
  EXPECT_EQ(PackEntryRow(PackEntry{"handout", ""}).nameText(), "Untitled handout");
}

TEST(PackWordingTest, CaptionsEachChoice) {
  PackConflict goblin;
  goblin.id = "c1";
  goblin.name = "Goblin";
  goblin.existing = "Goblin";
  goblin.existingFrom = "SRD";
  EXPECT_EQ(conflictChoiceCaption(goblin, ConflictChoice::keepCampaign),
            "Keep yours: tokens from the Pack use the SRD's Goblin");
  goblin.existingFrom = "HOMEBREW";
  EXPECT_EQ(conflictChoiceCaption(goblin, ConflictChoice::keepCampaign),
            "Keep yours: tokens from the Pack use your homebrew's Goblin");
  // An origin the wording doesn't know is taken as the campaign itself.
  goblin.existingFrom = "ELSEWHERE";
  EXPECT_EQ(conflictChoiceCaption(goblin, ConflictChoice::keepCampaign),
            "Keep yours: tokens from the Pack use this campaign's Goblin");
  EXPECT_EQ(conflictChoiceCaption(goblin, ConflictChoice::importNew),
            "Bring the Pack's too: it comes in under a new name, and its tokens use it");
  EXPECT_EQ(conflictChoiceCaption(goblin, ConflictChoice::skip),
            "Leave it out: it doesn't come in, nor the tokens that use it");
  EXPECT_EQ(packEditCaption(PackEdit::keep), "Keep my edit: it stays as you left it");
  EXPECT_EQ(packEditCaption(PackEdit::take), "Take the Pack's: your changes to it are replaced");
}

// Opens the select from the keyboard and picks the item with that label, as a user would.
void pickInPackSelect(BrindleSelect* select, const QString& label) {
  // Keys go to the widget with the focus, so the select needs it before Space can open the menu.
  select->setFocus();
  QTest::keyClick(select, Qt::Key_Space);
  // The list gets the focus some time after it opens. Going on earlier would send the arrow keys
  // below to whatever had the focus before.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QWidget* list = select->menu().list();
    const QWidget* focus = QApplication::focusWidget();
    return list != nullptr && focus != nullptr && (focus == list || list->isAncestorOf(focus));
  }));
  // Four presses are enough for the two or three choices here. The limit lets a label that isn't
  // in the menu fail at the next assertion instead of looping for ever.
  for (int i = 0; i < 4 && select->menu().list()->highlightedLabel() != label; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  }
  ASSERT_EQ(select->menu().list()->highlightedLabel(), label);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The pick counts as finished once the list is gone, so the next select is not opened while this
  // one is still closing.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !select->menu().list(); }, 1000));
}

TEST(PackEntryRowsTest, RowsShowTheirChoiceAndHandOnAPick) {
  // Reduced motion keeps animations from holding up the key presses and the snapshot.
  KitTestWindow kit({640, 420}, ReduceMotion::on);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  auto* vehicle = new PackEntryRow(PackEntry{"vehicle", "Cart"}, page);
  column->addWidget(vehicle);
  column->addWidget(new PackEntryRow(PackEntry{"content", "Millstone trap"}, page));
  PackConflict conflict;
  conflict.id = "c1";
  conflict.name = "Goblin";
  conflict.existing = "Goblin";
  conflict.existingFrom = "SRD";
  std::vector<ConflictChoice> picked;
  std::vector<PackConflictRow*> conflicts;
  for (const ConflictChoice choice : {ConflictChoice::keepCampaign, ConflictChoice::importNew, ConflictChoice::skip}) {
    // The three rows share one record, so a call from the wrong row, or one made while a row is
    // being built, would show up in it.
    conflicts.push_back(new PackConflictRow(conflict, choice, [&picked](ConflictChoice c) { picked.push_back(c); }, page));
    column->addWidget(conflicts.back());
  }
  // No handler, so this row shows its choice but can't be changed.
  auto* frozen = new PackConflictRow(conflict, ConflictChoice::skip, {}, page);
  column->addWidget(frozen);
  std::vector<PackEdit> edits;
  auto* keep = new PackEditedRow(PackEdited{"w1", "wall", "", QString("Crypt")}, PackEdit::keep,
                                 [&edits](PackEdit e) { edits.push_back(e); }, page);
  auto* take = new PackEditedRow(PackEdited{"t1", "token", "Goblin", std::nullopt}, PackEdit::take, {}, page);
  column->addWidget(keep);
  column->addWidget(take);
  column->addStretch(1);
  // The route takes ownership of the page, and with it of all the rows, which are its children.
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  // The window has to be shown before the picks, because a hidden widget can't take the keyboard
  // focus.
  kit.window().show();

  EXPECT_EQ(vehicle->kindText(), "vehicle");
  EXPECT_EQ(vehicle->nameText(), "Cart");
  EXPECT_EQ(conflicts[0]->select()->shownText(), "Keep yours");
  EXPECT_EQ(conflicts[1]->select()->shownText(), "Bring the Pack's too");
  EXPECT_EQ(conflicts[2]->select()->shownText(), "Leave it out");
  EXPECT_EQ(conflicts[0]->caption(), "Keep yours: tokens from the Pack use the SRD's Goblin");
  EXPECT_TRUE(conflicts[0]->select()->isEnabledPress());
  EXPECT_FALSE(frozen->select()->isEnabledPress());
  EXPECT_EQ(keep->title(), "Wall on Crypt");
  EXPECT_EQ(keep->select()->shownText(), "Keep my edit");
  EXPECT_EQ(take->select()->shownText(), "Take the Pack's");
  EXPECT_EQ(take->caption(), "Take the Pack's: your changes to it are replaced");
  EXPECT_FALSE(take->select()->isEnabledPress());

  testing_support::saveSnapshot(kit.window(), "pack-entry-rows");
  ASSERT_EQ(conflicts[0]->select()->menu().entries().size(), 3u);
  pickInPackSelect(conflicts[0]->select(), "Leave it out");
  pickInPackSelect(keep->select(), "Take the Pack's");
  // Exactly one entry each: building and showing the rows reported nothing, and a pick is reported
  // once.
  EXPECT_EQ(picked, std::vector<ConflictChoice>{ConflictChoice::skip});
  EXPECT_EQ(edits, std::vector<PackEdit>{PackEdit::take});
}

// Measuring ahead fills the height cache in small steps, so that showing many rows needs no long
// pause. The heights found that way must equal those found on demand.
TEST(PackEntryRowsTest, ClashHeightsMeasuredAheadInStepsAreTheOnesShown) {
  std::vector<PackConflict> conflicts;
  for (int index = 0; index < 5; ++index) {
    PackConflict conflict;
    conflict.id = QString("c%1").arg(index);
    conflict.name = QString("Goblin %1").arg(index);
    // Names of several lengths, so the captions wrap onto different numbers of lines.
    conflict.existing = QString("Goblin ") + QString("of the long marsh road ").repeated(index);
    // Odd rows name the homebrew and even ones the SRD, so the captions differ in their wording as
    // well as their length.
    conflict.existingFrom = index % 2 ? "HOMEBREW" : "SRD";
    conflicts.push_back(conflict);
  }
  PackConflictList ahead(conflicts);
  PackConflictList fresh(conflicts);
  const auto all = [](const QString&) { return true; };
  // This is also the choice a new list starts with, so the heights measured ahead belong to the
  // captions shown later. A different choice would have to be measured again.
  const auto keep = [](const QString&) { return ConflictChoice::keepCampaign; };
  // Two rows a step, then again from the start at a new width.
  EXPECT_FALSE(ahead.measureAhead(360, 2));
  // With five rows the three steps reach 2, 4 and then 5, so only the third reports that all are
  // measured.
  EXPECT_FALSE(ahead.measureAhead(360, 2));
  EXPECT_TRUE(ahead.measureAhead(360, 2));
  // A new width starts the count again, so this step covers two of five rows. The other three are
  // measured when the height at 240 is asked for.
  EXPECT_FALSE(ahead.measureAhead(240, 2));
  ahead.setRows(all, keep);
  fresh.setRows(all, keep);
  // The second list has measured nothing beforehand, so its heights come wholly from the direct
  // way. Both widths are asked in turn, which also makes each list rebuild its row offsets.
  for (const int width : {360, 240}) EXPECT_EQ(ahead.heightForWidth(width), fresh.heightForWidth(width)) << width;
}

}  // namespace
}  // namespace app
