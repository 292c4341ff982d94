/*
 * Drives the step inside a test window as a user would, finding controls by object name, pressing
 * and typing, and then compares the host's JSON with what is expected. PackagesPage supplies the
 * window, a library of three items and the data the step edits in place. The cases cover lettering
 * and its limit, line texts and numbers, malformed data, the item picker and saved pictures at two
 * widths.
 */
#include "vtt_app/content_editors/equipment/starting_packages_step.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using base::Json;

// Goes through fromJson, so an entry is built from its stored form; the id is the key with "-id"
// added, such as "rope-id".
rules::ContentEntry packageItem(const std::string& key, const std::string& name) {
  return rules::ContentEntry::fromJson(Json{{"id", key + "-id"}, {"source", "SRD_5_2"}, {"kind", "ITEM"},
                                            {"key", key}, {"name", name}, {"data", {{"category", "GEAR"}}}});
}

// The step holds pointers to `data` and `library` and its callback holds `this`, so a page has to
// stay where it was built.
struct PackagesPage {
  explicit PackagesPage(Json start, QSize size = {1000, 900})
      : kit(size, ReduceMotion::on),
        library(std::vector<rules::ContentEntry>{packageItem("rope", "Rope"), packageItem("torch", "Torch"),
                                                 packageItem("dagger", "Dagger")}),
        data(std::move(start)) {
    auto owned = std::make_unique<StartingPackagesStep>(StartingPackagesStepOptions{
        .data = &data,
        .library = &library,
        .onChanged = [this] { ++changes; },
        .textKey = "startingEquipment",
        .intro = QStringLiteral("Players pick one package when they make a character in this class."),
        .caption = QStringLiteral("What the class page says it starts with")});
    // The route takes ownership on the next line; this plain pointer is kept for direct calls on
    // the step.
    step = owned.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(owned)));
    QTest::qWait(20);
  }
  template <class Widget = QWidget>
  Widget* find(const QString& name) {
    QApplication::processEvents();
    // A rebuild hides the old cards and deletes them later, so two widgets can share a name for a
    // while. Only the one not hidden is returned, or null when there is none.
    for (Widget* found : kit.window().findChildren<Widget*>(name)) {
      if (found->isVisibleTo(&kit.window())) return found;
    }
    return nullptr;
  }
  void press(const QString& name) {
    auto* press = find<BrindlePress>(name);
    // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
    ASSERT_NE(press, nullptr) << name.toStdString();
    press->press();
    QTest::qWait(20);
  }
  QString lineText(const char* label, int i) {
    QLabel* line = find<QLabel>(QStringLiteral("package-%1-item-%2").arg(QLatin1String(label)).arg(i));
    // A missing line reads as an empty text, so a comparison fails instead of crashing on null.
    return line ? line->text() : QString();
  }

  KitTestWindow kit;
  rules::ContentLibrary library;
  Json data;
  StartingPackagesStep* step = nullptr;
  int changes = 0;
};

TEST(StartingPackagesStepTest, PackagesAreLetteredInOrderUpToZ) {
  PackagesPage page(Json::object());
  // The list is there before any press, because building the step creates it.
  EXPECT_EQ(page.data["startingPackages"], Json::array());
  page.press(QStringLiteral("add-package"));
  EXPECT_EQ(page.data["startingPackages"], Json::parse(R"([{"label": "A", "items": [], "gold": 0}])"));
  page.press(QStringLiteral("add-package"));
  page.press(QStringLiteral("add-package"));
  page.press(QStringLiteral("remove-package-B"));
  ASSERT_EQ(page.data["startingPackages"].size(), 2u);
  // Of A, B and C the middle one was removed, so the second package left is the former C under a
  // new letter.
  EXPECT_EQ(page.data["startingPackages"][1]["label"], "B");
  // Two packages are left, so 24 more bring the list to 26 and the last label to "Z".
  for (int i = 2; i < kMostPackages; ++i) page.step->addPackage();
  EXPECT_EQ(page.data["startingPackages"].back()["label"], "Z");
  EXPECT_FALSE(page.step->addPackageButton()->isEnabledPress());
  // A direct call goes past the disabled button, so this checks the limit inside addPackage()
  // itself.
  page.step->addPackage();
  EXPECT_EQ(page.data["startingPackages"].size(), 26u);

  // Not a list (edited as JSON): read as empty, nothing throws.
  PackagesPage odd(Json{{"startingPackages", "none"}});
  EXPECT_EQ(odd.data["startingPackages"], Json::array());
  // A malformed "items" is replaced while its card is built, one level below the list repaired
  // above.
  PackagesPage oddItems(Json::parse(R"({"startingPackages": [{"label": "A", "items": 3}]})"));
  EXPECT_EQ(oddItems.data["startingPackages"][0]["items"], Json::array());
}

TEST(StartingPackagesStepTest, LinesNamesQuantitiesAndGold) {
  PackagesPage page(Json::parse(R"({"startingPackages": [{"label": "A", "items": [
      {"item": "rope", "quantity": 2}, {"item": "lost-key"}, {"item": "torch", "name": "Torches"},
      {"choose": ["dagger", "rope"]}], "gold": 10}]})"));
  EXPECT_EQ(page.lineText("A", 0), QStringLiteral("Rope"));
  EXPECT_EQ(page.lineText("A", 1), QStringLiteral("lost-key"));
  EXPECT_EQ(page.lineText("A", 2), QStringLiteral("Torches"));
  EXPECT_EQ(page.lineText("A", 3), QStringLiteral("One of: Dagger, Rope"));

  auto* stepper = page.find<characters::NumberStepper>(QStringLiteral("package-A-quantity-3"));
  ASSERT_NE(stepper, nullptr);
  stepper->raiseButton()->press();
  EXPECT_EQ(page.data["startingPackages"][0]["items"][3]["quantity"], 2);
  // This line has no quantity either and shows 1, the lowest allowed, so its lower button is
  // disabled.
  auto* first = page.find<characters::NumberStepper>(QStringLiteral("package-A-quantity-1"));
  EXPECT_EQ(first->options().value, 1);
  EXPECT_FALSE(first->lowerButton()->isEnabledPress());

  page.press(QStringLiteral("package-A-remove-1"));
  ASSERT_EQ(page.data["startingPackages"][0]["items"].size(), 3u);
  EXPECT_EQ(page.lineText("A", 1), QStringLiteral("Torches"));

  auto* gold = page.find<SpellField>(QStringLiteral("package-gold-A"));
  ASSERT_NE(gold, nullptr);
  gold->lineEdit()->setFocus();
  gold->lineEdit()->selectAll();
  // Emptying the field stores 0 rather than leaving the old 10. Gold edits don't rebuild the card,
  // so `gold` is still valid for the typing that follows.
  QTest::keyClick(gold->lineEdit(), Qt::Key_Backspace);
  EXPECT_EQ(page.data["startingPackages"][0]["gold"], 0);
  QTest::keyClicks(gold->lineEdit(), "25");
  EXPECT_EQ(page.data["startingPackages"][0]["gold"], 25);

  QTest::keyClicks(page.step->textField()->box(), "A rope.");
  EXPECT_EQ(page.data["startingEquipment"], "A rope.");
}

TEST(StartingPackagesStepTest, PickingTheSameItemTwiceAddsTwoLines) {
  PackagesPage page(Json::parse(R"({"startingPackages": [{"label": "A", "items": [], "gold": 0}]})"));
  for (int round = 0; round < 2; ++round) {
    page.press(QStringLiteral("package-A-add-item"));
    // The picker opens from a detached coroutine, so the test waits up to two seconds for it to
    // show.
    ASSERT_TRUE(QTest::qWaitFor([&page] { return page.find(QStringLiteral("pick-item-torch")) != nullptr; }, 2000));
    page.find<BrindlePress>(QStringLiteral("pick-item-torch"))->press();
    // The line is appended only once the coroutine resumes after the pick, so the data is polled:
    // one line after the first round, two after the second.
    ASSERT_TRUE(QTest::qWaitFor(
        [&page, round] { return page.data["startingPackages"][0]["items"].size() == static_cast<std::size_t>(round + 1); },
        2000));
    QTest::qWait(300);
  }
  EXPECT_EQ(page.data["startingPackages"][0]["items"],
            Json::parse(R"([{"item": "torch", "quantity": 1}, {"item": "torch", "quantity": 1}])"));
}

TEST(StartingPackagesStepTest, SnapshotsThreePackages) {
  // Three cards 340 wide need at least 1020, more than either width, so both pictures show the
  // cards wrapped. Nothing is compared here; the pictures are only saved.
  for (const int width : {1000, 700}) {
    PackagesPage page(Json::parse(R"({"startingPackages": [
        {"label": "A", "items": [{"item": "rope", "quantity": 1}, {"choose": ["dagger", "torch"]},
                                 {"item": "torch", "quantity": 10, "name": "Torches"}], "gold": 15},
        {"label": "B", "items": [{"item": "dagger", "quantity": 2}], "gold": 5},
        {"label": "C", "items": [], "gold": 50}], "startingEquipment": "Choose A, B or C."})"),
                      {width, 900});
    QTest::qWait(100);
    testing_support::saveSnapshot(page.kit.window(), QStringLiteral("starting-packages-%1").arg(width));
  }
}

}  // namespace
}  // namespace app::content_editors
