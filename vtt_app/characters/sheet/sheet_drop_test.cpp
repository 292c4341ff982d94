// Dropping library entries onto a sheet (the refusals, the wash and the give, fed real drag events with an
// in-process payload) and the flash of a changed row.
#include <gtest/gtest.h>

#include "testing/await.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character.h"
#include "vtt_app/characters/sheet/sheet_drop.h"
#include "vtt_app/characters/sheet/sheet_flash.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/character_sheet.h"
#include "vtt_rules/sheet/sheet_test_content.h"

namespace app::characters {
namespace {

using rules::sheet_test::entryOf;

// Just the name varies, as it is all that the refusal reads from the character.
Character dropCharacter(const char* name) {
  return Character::fromJson({{"id", "c1"}, {"ownerId", "u1"}, {"name", name}, {"createdAt", "2026-01-02T03:04:05Z"},
                              {"updatedAt", "2026-01-02T03:04:05Z"}});
}

// With copyOf set the entry is a copy, which the Shield case needs in order to match by original
// key instead of id.
rules::ContentEntry dropSpellEntry(const std::string& id, const std::string& name, std::optional<std::string> copyOf = {}) {
  return entryOf("SPELL", id, name, R"({"level":1,"school":"EVOCATION"})", "CUSTOM", std::move(copyOf));
}

// For a feat that isn't repeatable the flag is absent, not false, so the parsed default is covered
// too.
rules::ContentEntry dropFeatEntry(const std::string& id, const std::string& name, bool repeatable) {
  return entryOf("FEAT", id, name, repeatable ? R"({"category":"GENERAL","repeatable":true})" : R"({"category":"GENERAL"})");
}

// Owns its entry, so the reference that entry() returns lives as long as the payload.
class TestSheetDrop : public SheetDrop {
 public:
  explicit TestSheetDrop(rules::ContentEntry entry) : _entry(std::move(entry)) {}
  const rules::ContentEntry& entry() const override { return _entry; }

 private:
  rules::ContentEntry _entry;
};

// One sheet holds a known Fire Bolt, a copied Shield, Alert and the repeatable Lucky. The cases
// vary the edit right, the name and the entry against it.
TEST(SheetDropRefusal, RefusesWhatTheSheetCannotTake) {
  const rules::ContentEntry fireBolt = dropSpellEntry("s-fire", "Fire Bolt");
  const rules::ContentEntry shield = dropSpellEntry("s-shield", "Shield");
  const rules::ContentEntry alert = dropFeatEntry("f-alert", "Alert", false);
  const rules::ContentEntry lucky = dropFeatEntry("f-lucky", "Lucky", true);
  // Matches by id: the known spell's id equals that of the dragged entry, and the original key
  // plays no part.
  rules::SheetSpell known{.key = "fire-bolt", .name = "Fire Bolt", .entry = fireBolt,
                          .known = rules::KnownSpell({.spellId = "s-fire"})};
  // The character's own copy of Shield: another id, the shared key before "~".
  rules::SheetSpell copied{.key = "shield~c1", .name = "Shield", .entry = dropSpellEntry("s-copy", "Shield", "c1")};
  const rules::CharacterSheet sheet({.feats = {{.entry = alert}, {.entry = lucky}}, .spells = {known, copied}});
  const rules::ContentEntry monster = entryOf("MONSTER", "m1", "Goblin", "{}");
  struct Case {
    bool mayEdit;
    const char* name;
    // Entries built in place within the table live as long as the array, because brace
    // initialisation extends a temporary bound to a reference member.
    const rules::ContentEntry& entry;
    std::optional<QString> refusal;
  };
  // The names " " and "" both fall back to "This character". Lucky appears twice to show that the
  // edit right is checked before repeatability.
  const Case cases[] = {
      {false, "Ada", fireBolt, "Ada: not yours"},
      {false, " ", lucky, "This character: not yours"},
      {true, "Ada", fireBolt, "Ada already has Fire Bolt"},
      {true, "", shield, "This character already has Shield"},
      {true, "Ada", dropSpellEntry("s-new", "Magic Missile"), std::nullopt},
      {true, "Ada", alert, "Ada already has Alert"},
      {true, "Ada", lucky, std::nullopt},
      {true, "Ada", entryOf("ITEM", "i1", "Rope", R"({"category":"GEAR"})"), std::nullopt},
      {true, "Ada", monster, "Goblin can't go on a sheet"},
  };
  for (const Case& c : cases) {
    // The entry's name is printed on failure, to tell which case broke.
    EXPECT_EQ(sheetDropRefusal(c.mayEdit, dropCharacter(c.name), c.entry, sheet), c.refusal) << c.entry.name();
  }
}

TEST(GivenNotice, CountsTheStackOnlyWhenItGrew) {
  const rules::ContentEntry rope = entryOf("ITEM", "i1", "Rope", R"({"category":"GEAR"})");
  // Varies the name, the stacked flag and the quantity, the values that the notice is worded from;
  // the item sits in the build under the rope's id.
  const auto given = [](const char* name, bool stacked, int quantity) {
    base::Json object = {{"id", "c1"}, {"ownerId", "u1"}, {"name", name}, {"createdAt", "2026-01-02T03:04:05Z"},
                         {"updatedAt", "2026-01-02T03:04:05Z"}, {"entryId", "i1"}, {"stacked", stacked},
                         {"build", {{"items", {{{"entryId", "i1"}, {"itemId", "i1"}, {"quantity", quantity}}}}}}};
    return GivenRow::fromJson(object);
  };
  EXPECT_EQ(givenNotice(given("Ada", true, 3), rope), "Ada has 3 Rope now");
  // A quantity of 3 isn't named here, because the row wasn't stacked: the count belongs to a stack
  // that grew.
  EXPECT_EQ(givenNotice(given("Ada", false, 3), rope), "Ada has Rope now");
  EXPECT_EQ(givenNotice(given("Ada", true, 1), rope), "Ada has Rope now");
  EXPECT_EQ(givenNotice(given("", false, 1), rope), "The character has Rope now");
}

// A sheet stand-in under a drop target, in a kit window.
struct DropPage {
  // The refusal given here is the fixed answer to each question; `asked` counts the questions and
  // `given` records the names of dropped entries.
  explicit DropPage(std::optional<QString> refuse) : kit({800, 600}, ReduceMotion::on) {
    auto* sheet = new QLabel("Sheet");
    sheet->setMinimumSize(400, 300);
    // Both callbacks hold a pointer to this page, so the page must not be moved or copied while
    // the target is in use.
    target = new SheetDropTarget(
        "Ada", [refuse, this](const rules::ContentEntry&) {
          ++asked;
          return refuse;
        },
        [this](const rules::ContentEntry& entry) { given.push_back(entry.name()); }, sheet);
    // The route takes ownership of the target; the plain pointer stays usable while the kit holds
    // the route.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(target)));
    QTest::qWait(5);
  }
  // Sends the event straight to the target, without a real drag, so each test picks the order of
  // enter, move, leave and drop itself.
  bool enter(const QMimeData& mime) {
    QDragEnterEvent event(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }
  bool move(const QMimeData& mime) {
    QDragMoveEvent event(QPoint(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }
  void leave() {
    QDragLeaveEvent event;
    QApplication::sendEvent(target, &event);
  }
  bool drop(const QMimeData& mime) {
    QDropEvent event(QPointF(60, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
  }

  KitTestWindow kit;
  SheetDropTarget* target = nullptr;
  int asked = 0;
  std::vector<std::string> given;
};

// Follows one accepted payload through enter, move, leave, a second enter and the drop.
TEST(SheetDropTarget, WashesTheSheetWhileItWouldTakeTheEntryAndGivesItOnDrop) {
  DropPage page(std::nullopt);
  EXPECT_EQ(page.target->objectName(), "sheet-drop-target");
  EXPECT_EQ(page.target->accessibleName(), "Drop here to give it to Ada");
  TestSheetDrop payload(entryOf("ITEM", "i1", "Rope", R"({"category":"GEAR"})"));
  SheetDropMime mime(&payload);
  EXPECT_TRUE(page.enter(mime));
  // A default verdict has no refusal, meaning the sheet takes the entry; it differs from nullopt,
  // which means no sheet is under the pointer.
  EXPECT_EQ(payload.verdict(), SheetDropVerdict{});
  ASSERT_NE(page.target->wash(), nullptr);
  EXPECT_EQ(page.target->wash()->objectName(), "sheet-drop-wash");
  auto* line = page.target->wash()->findChild<QLabel*>("sheet-drop-line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "Give Rope to Ada");
  testing_support::saveSnapshot(page.kit.window(), "sheet-drop-wash");
  // Accepted because the payload is the one remembered from the enter, without asking the refusal
  // again.
  EXPECT_TRUE(page.move(mime));

  // Off the sheet and back on asks again.
  page.leave();
  EXPECT_EQ(payload.verdict(), std::nullopt);
  EXPECT_EQ(page.target->wash(), nullptr);
  EXPECT_TRUE(page.enter(mime));
  // One question for each enter and none for the move. The drop below asks once more.
  EXPECT_EQ(page.asked, 2);

  EXPECT_TRUE(page.drop(mime));
  EXPECT_EQ(page.given, std::vector<std::string>{"Rope"});
  // A drop clears the verdict and the wash just as a leave does.
  EXPECT_EQ(payload.verdict(), std::nullopt);
  EXPECT_EQ(page.target->wash(), nullptr);
}

TEST(SheetDropTarget, ARefusedOrForeignDragIsNeverGiven) {
  DropPage page(QString("Ada: not yours"));
  TestSheetDrop payload(dropSpellEntry("s1", "Fire Bolt"));
  SheetDropMime mime(&payload);
  EXPECT_FALSE(page.enter(mime));
  // The event was ignored, yet the payload carries the refusal's words for its drag chip to show.
  EXPECT_EQ(payload.verdict(), SheetDropVerdict{"Ada: not yours"});
  EXPECT_EQ(page.target->wash(), nullptr);
  // With nothing accepted, the drop fails before the refusal is asked, so the count stays at 1.
  EXPECT_FALSE(page.drop(mime));
  EXPECT_TRUE(page.given.empty());

  // Text from outside the app: refused, nothing asked.
  QMimeData text;
  text.setText("Fire Bolt");
  EXPECT_FALSE(page.enter(text));
  EXPECT_FALSE(page.drop(text));
  // The one question came from the first enter; the text drag carries no payload to ask about.
  EXPECT_EQ(page.asked, 1);
  EXPECT_TRUE(page.given.empty());
}

// Tests the decision alone, without a widget or events. The flag is captured by reference, so the
// answer can change between hover and drop.
TEST(SheetDropDecision, ADropIsGivenOnlyWhenTheRefusalStillLetsItThrough) {
  bool refuse = false;
  std::vector<std::string> given;
  SheetDropDecision decision(
      [&refuse](const rules::ContentEntry&) { return refuse ? std::optional<QString>("Ada already has Alert") : std::nullopt; },
      [&given](const rules::ContentEntry& entry) { given.push_back(entry.name()); });
  TestSheetDrop alert(dropFeatEntry("f1", "Alert", false));
  TestSheetDrop other(dropFeatEntry("f2", "Tough", false));
  EXPECT_TRUE(decision.hover(alert));
  EXPECT_FALSE(decision.drop(other));  // not the payload that was let through
  // The failed drop of the other payload also reset what was accepted, so this one must hover
  // again.
  EXPECT_TRUE(decision.hover(alert));
  refuse = true;  // the character took it meanwhile
  // It is still the accepted payload; the second question is what refuses it.
  EXPECT_FALSE(decision.drop(alert));
  EXPECT_TRUE(given.empty());
}

// Rows in a scrolling list under a flash scope.
struct FlashPage {
  explicit FlashPage(ReduceMotion motion) : kit({600, 400}, motion) {
    area = new QScrollArea;
    list = new QWidget;
    column = new QVBoxLayout(list);
    // Thirty rows of at least 40 px need 1200 px or more in a window 400 px high, so the later
    // rows start out of view.
    for (int i = 0; i < 30; ++i) addRow(QStringLiteral("r%1").arg(i));
    area->setWidget(list);
    area->setWidgetResizable(true);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(area)));
    QTest::qWait(5);
  }
  // Also usable once the page is shown, which lets a test add the row that a flash is waiting for.
  SheetRowFlash* addRow(const QString& id) {
    auto* row = new SheetRowFlash(id, new QLabel("Row " + id));
    row->setMinimumHeight(40);
    column->addWidget(row);
    rows.push_back(row);
    return row;
  }
  void flash(const QString& id) {
    // Each call makes a new flash object, even for an id used before; the callback counts the
    // flashes taken.
    SheetFlashScope::provide(*area, std::make_shared<const SheetFlash>(SheetFlash{id}), [this] { ++taken; });
    QTest::qWait(30);
  }

  KitTestWindow kit;
  QScrollArea* area = nullptr;
  QWidget* list = nullptr;
  QVBoxLayout* column = nullptr;
  std::vector<SheetRowFlash*> rows;
  int taken = 0;
};

// Row 25 starts at least 1000 px down, so the scroll bar can't stay at 0 if the flash brings the
// row into view.
TEST(SheetRowFlash, EveryNewFlashOfARowScrollsToItAndFlashesOnce) {
  FlashPage page(ReduceMotion::off);
  page.flash("r25");
  SheetRowFlash* row = page.rows[25];
  EXPECT_EQ(page.taken, 1);
  ASSERT_NE(row->wash(), nullptr);
  EXPECT_EQ(row->wash()->objectName(), "sheet-row-flash-r25");
  EXPECT_GT(row->fade(), 0);
  EXPECT_EQ(page.rows[3]->wash(), nullptr);
  QTest::qWait(220);  // scrolled there, still flashing
  // The flash may already have ended on a slow run, so the snapshot is taken just while the wash
  // exists.
  if (row->wash()) testing_support::saveSnapshot(page.kit.window(), "sheet-row-mid-flash");
  EXPECT_TRUE(testing_support::waitUntil([&] { return row->wash() == nullptr; }));
  EXPECT_EQ(row->fade(), 0);
  EXPECT_GT(page.area->verticalScrollBar()->value(), 0);

  // The same flash again is not a new one; a new flash of the same row is.
  SheetFlashScope::provide(*page.area, SheetFlashScope::of(row)->flash(), [&page] { ++page.taken; });
  QTest::qWait(30);
  EXPECT_EQ(page.taken, 1);
  // Same id, new object: it is taken again, so the count goes to 2 and the wash returns.
  page.flash("r25");
  EXPECT_EQ(page.taken, 2);
  EXPECT_NE(row->wash(), nullptr);
}

TEST(SheetRowFlash, AFlashWaitsForItsRowAndReducedMotionOnlyJumps) {
  FlashPage page(ReduceMotion::on);
  page.flash("late");
  // No row has this id yet, so the flash stays untaken until addRow() supplies one.
  EXPECT_EQ(page.taken, 0);
  SheetRowFlash* late = page.addRow("late");
  QTest::qWait(30);
  EXPECT_EQ(page.taken, 1);
  EXPECT_EQ(late->wash(), nullptr);  // no flash under reduced motion
  QScrollBar* bar = page.area->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());  // the last row, centred as far as the list goes
}

}  // namespace
}  // namespace app::characters
