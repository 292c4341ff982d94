/*
 * Exercises the companion picker without the dialog around it. Each test builds the widget over a
 * small list of made-up monsters, then changes it through its own calls or through key presses
 * sent to the search field, and reads back the shown indexes, the highlight, the reasons and the
 * scroll offset. The picks are checked through the callback, which records entry indexes. Two
 * tests put the picker in a kit window, because scrolling and the snapshot need it laid out.
 */
#include "vtt_app/characters/sheet/companion_picker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "base/json.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::characters {
namespace {

// Goes through the JSON reader, as stored content would. Homebrew changes two things together: the
// source becomes CUSTOM and the entry gets an owner.
rules::ContentEntry pickerMonster(const std::string& id, const std::string& name, const char* type = "beast",
                                  bool homebrew = false) {
  base::Json entry{{"id", id},
                   {"source", homebrew ? "CUSTOM" : "SRD_5_2"},
                   {"kind", "MONSTER"},
                   {"key", id},
                   {"name", name},
                   {"data", {{"type", type}, {"challengeRating", "1"}, {"hitPoints", 10}}}};
  if (homebrew) entry["ownerId"] = "u1";
  return rules::ContentEntry::fromJson(entry);
}

// The picker reports indexes, not entries, so this must be given the same list, in the same order,
// that the picker was built from.
std::vector<QString> shownNames(const CompanionPicker& picker, const std::vector<rules::ContentEntry>& entries) {
  std::vector<QString> names;
  for (const std::size_t index : picker.shown()) names.push_back(QString::fromStdString(entries[index].name()));
  return names;
}

// The order matters to the tests: Wolf is 0, Dire Wolf 1, Owl 2 and Imp, the one homebrew entry,
// 3.
const std::vector<rules::ContentEntry>& pickerEntries() {
  static const std::vector<rules::ContentEntry> entries{pickerMonster("wolf", "Wolf"), pickerMonster("dire-wolf", "Dire Wolf"),
                                                        pickerMonster("owl", "Owl"), pickerMonster("imp", "Imp", "fiend", true)};
  return entries;
}

TEST(CompanionPickerView, SearchAndSourceFilterInTheGivenOrder) {
  CompanionPicker picker(pickerEntries(), {}, {});
  EXPECT_EQ(shownNames(picker, pickerEntries()).size(), 4u);
  // Spaces around the search and its case are ignored, and matches keep the order of the entries:
  // a name that merely contains the word is not moved.
  picker.setSearch("  WOLF ");
  EXPECT_THAT(shownNames(picker, pickerEntries()), testing::ElementsAre("Wolf", "Dire Wolf"));
  picker.setSearch("bear ");
  EXPECT_TRUE(picker.shown().empty());
  auto* empty = picker.findChild<QLabel*>("companion-picker-empty");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), "Nothing matches “bear”.");
  picker.setSearch("");
  // The search was cleared first, so the source alone decides what is shown here.
  picker.setSource(CompanionSource::homebrew);
  EXPECT_THAT(shownNames(picker, pickerEntries()), testing::ElementsAre("Imp"));
  picker.setSource(CompanionSource::srd);
  EXPECT_THAT(shownNames(picker, pickerEntries()), testing::ElementsAre("Wolf", "Dire Wolf", "Owl"));

  CompanionPicker none({}, {}, {});
  EXPECT_EQ(none.findChild<QLabel*>("companion-picker-empty")->text(), "There are no monsters here yet.");
  EXPECT_EQ(CompanionPicker::summary(pickerEntries()[3]), "CR 1 · Fiend");
}

TEST(CompanionPickerView, ArrowsClampTypingRestartsAndReasonsRefuseEnter) {
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse);
    std::vector<std::size_t> picked;
    CompanionPicker picker(pickerEntries(),
                           {.reason = [](const rules::ContentEntry& entry) -> std::optional<QString> {
                              if (entry.id() == "dire-wolf") return QStringLiteral("Over CR 1/4");
                              return std::nullopt;
                            },
                            .reasonsRefuse = refuse},
                           [&picked](std::size_t index) { picked.push_back(index); });
    QLineEdit* search = picker.searchField();
    QTest::keyClick(search, Qt::Key_Up);
    EXPECT_EQ(picker.highlight(), 0) << "Up above the first stays on the first";
    // Six presses over four rows, so the last three have nowhere to go and the highlight stays at
    // 3.
    for (int i = 0; i < 6; ++i) QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(picker.highlight(), 3) << "Down past the last stays on the last";
    // The letter is in Wolf, Dire Wolf and Owl, so Imp drops out and the highlight leaves row 3
    // for 0. One Down then lands on Dire Wolf, the entry with a reason.
    QTest::keyClicks(search, "w");
    EXPECT_EQ(picker.highlight(), 0) << "typing starts again at the first row";
    QTest::keyClick(search, Qt::Key_Down);
    ASSERT_EQ(picker.reasonOf(picker.highlight()), QStringLiteral("Over CR 1/4"));
    QTest::keyClick(search, Qt::Key_Return);
    if (refuse) {
      EXPECT_TRUE(picked.empty()) << "a refused row is not picked";
    } else {
      EXPECT_THAT(picked, testing::ElementsAre(1u));
    }
  }
}

TEST(CompanionPickerView, TheHighlightedRowJumpsIntoTheView) {
  std::vector<rules::ContentEntry> many;
  for (int i = 0; i < 30; ++i) many.push_back(pickerMonster("m" + std::to_string(i), "Monster " + std::to_string(i)));
  KitTestWindow kit;
  auto* picker = new CompanionPicker(many, {}, {}, &kit.window());
  picker->resize(480, 500);
  picker->show();
  // The layout has to run before the list's height and scroll offset mean anything.
  QApplication::processEvents();
  ASSERT_EQ(picker->listArea()->height(), CompanionPicker::kListHeight);
  for (int i = 0; i < 12; ++i) picker->move(1);
  // Row 12's bottom (13 × 36 = 468) sits at the bottom of the 400-pixel view.
  EXPECT_EQ(picker->scrollTop(), 13 * CompanionPicker::kRowHeight - picker->listArea()->viewport()->height());
  // Row 0 lies above the view by now, so this checks the upward jump as well.
  picker->setHighlight(0);
  EXPECT_EQ(picker->scrollTop(), 0);
}

TEST(CompanionPickerView, Snapshot) {
  KitTestWindow kit;
  auto* picker = new CompanionPicker(pickerEntries(),
                                     {.reason = [](const rules::ContentEntry& entry) -> std::optional<QString> {
                                        if (entry.id() == "imp") return QStringLiteral("Not a Beast");
                                        return std::nullopt;
                                      }},
                                     {}, &kit.window());
  picker->resize(480, 300);
  picker->show();
  picker->setSearch("w");
  QApplication::processEvents();
  testing_support::saveSnapshot(*picker, "companion-picker");
}

}  // namespace
}  // namespace app::characters
