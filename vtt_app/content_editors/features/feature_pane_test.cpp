/*
 * Drives a live feature pane in a test window and checks what its controls write into the JSON
 * feature. `PanePage` owns that feature, the set of added options and the counters, and the pane
 * reaches them through callbacks. A test presses, picks or types, lets the event loop run, then
 * compares the JSON with what the pane shows. When a test edits the JSON itself, it has to call
 * `refresh` before reading the controls. The last test saves pictures of the pane at two widths.
 */
#include "vtt_app/content_editors/features/feature_pane.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "testing/widget_snapshot.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::FeatureKind;

// A feature pane over `feature` on a kit window page.
struct PanePage {
  // The callbacks capture `this` and the pane gets the address of `added`, so a page has to stay
  // where it was built; a copy or move would leave the pane working on the old object.
  explicit PanePage(Json start, FeatureKind kind = FeatureKind::feature, int minLevel = 1, QSize size = {760, 900})
      : kit(size, ReduceMotion::on), feature(std::move(start)) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    pane = new FeaturePane({.feature = [this] { return &feature; },
                            .kind = kind,
                            .minLevel = minLevel,
                            .added = &added,
                            .context = {.counters = {"Rages"}},
                            .onChanged = [this] { ++changes; },
                            .onRemove = [this] { ++removes; }},
                           page);
    column->addWidget(pane);
    column->addStretch();
    scroll->setWidget(page);
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
    // Runs the event loop briefly so that the pushed route can be shown before a test touches the
    // pane.
    QTest::qWait(20);
  }
  // Opens the menu, picks by position and waits for it to close, since the list exists only while
  // the menu is open. The return type is void because the ASSERT macros return from the function
  // they stand in; a failure ends this helper, not the calling test. The pick can replace the
  // level controls, so callers fetch them again afterwards.
  template <class Anchor>
  static void pickShown(Anchor* anchor, int index) {
    anchor->press();
    ASSERT_TRUE(QTest::qWaitFor([anchor] { return anchor->menu().list() != nullptr; }, 2000));
    anchor->menu().list()->pickShown(index);
    ASSERT_TRUE(QTest::qWaitFor([anchor] { return anchor->menu().list() == nullptr; }, 2000));
    QTest::qWait(20);
  }
  // The select's item whose label is `label`, by its place in the menu.
  static int itemIndex(BrindleSelect* select, const QString& label) {
    // The index counts entries that are not items too, and is -1 when no item has the label.
    const auto& entries = select->menu().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (const BrindleMenuItem* item = brindleMenuItemOf(entries[i]); item && item->label == label) {
        return static_cast<int>(i);
      }
    }
    return -1;
  }
  static QStringList labels(const std::vector<BrindleMenuEntry>& entries) {
    QStringList shown;
    for (const BrindleMenuEntry& entry : entries) {
      if (const BrindleMenuItem* item = brindleMenuItemOf(entry)) shown << item->label;
    }
    return shown;
  }

  KitTestWindow kit;
  Json feature;
  rules::JsonIdentitySet added;
  FeaturePane* pane = nullptr;
  int changes = 0;
  int removes = 0;
};

// Starts from the rules' new feature so that the keys a test doesn't care about have their usual
// form. An empty `levels` array is a valid start: a feature then shows "Level 1" and a trait
// "Always".
Json featureAt(Json levels) {
  Json feature = rules::newFeature();
  feature["name"] = "Rage";
  feature["levels"] = std::move(levels);
  return feature;
}

TEST(FeaturePaneTest, ComesAtAndAgainAtWriteOrderedLevels) {
  {
    // With no levels stored, level 1 is only implied. Adding a later level has to write the
    // implied one as well, so [] becomes [1, 5] and not [5].
    PanePage page(featureAt(Json::array()));
    EXPECT_EQ(page.pane->levelSelect()->shownText(), QStringLiteral("Level 1"));
    PanePage::pickShown(page.pane->againMenu(), 3);  // Level 5, after 2, 3 and 4
    EXPECT_EQ(page.feature["levels"], Json::parse("[1, 5]"));
    ASSERT_EQ(page.pane->againChips().size(), 1u);
    EXPECT_EQ(page.pane->againChips()[0]->label(), QStringLiteral("Again at 5"));
  }
  {
    PanePage page(featureAt(Json::parse("[3, 5, 11]")));
    BrindleSelect* comes = page.pane->levelSelect();
    // Moving the first level up drops the later levels it passes: from [3, 5, 11], choosing 7
    // discards 3 and 5 and keeps 11.
    PanePage::pickShown(comes, PanePage::itemIndex(comes, QStringLiteral("Level 7")));
    EXPECT_EQ(page.feature["levels"], Json::parse("[7, 11]"));
    page.feature["levels"] = Json::parse("[3, 5, 11]");
    page.pane->refresh();
    // Chips stand for the levels after the first, so chip 0 is level 5 and deleting it leaves [3,
    // 11].
    ASSERT_EQ(page.pane->againChips().size(), 2u);
    page.pane->againChips()[0]->deleteMark()->press();
    QTest::qWait(20);
    EXPECT_EQ(page.feature["levels"], Json::parse("[3, 11]"));
    // Only a lower bound: the pick and the chip deletion must each be reported, but a write may
    // report more than once.
    EXPECT_GE(page.changes, 2);
  }
}

TEST(FeaturePaneTest, LevelChoicesFollowTheLowestLevelAndTheLastOne) {
  {
    // The feature's own first level stays on offer although it lies below the minimum of 3. Level
    // 2 is missing, so the list is 1 and then 3 to 20.
    PanePage page(featureAt(Json::parse("[1]")), FeatureKind::feature, 3);
    QStringList expected{QStringLiteral("Level 1")};
    for (int i = 3; i <= 20; ++i) expected << QStringLiteral("Level %1").arg(i);
    EXPECT_EQ(PanePage::labels(page.pane->levelSelect()->menu().entries()), expected);
  }
  {
    // Nothing can come after level 20, so the menu itself is absent. With [19, 20] the menu
    // exists, because 20 could follow 19, but it is empty as 20 is already taken.
    PanePage page(featureAt(Json::parse("[20]")));
    EXPECT_EQ(page.pane->againMenu(), nullptr);
  }
  {
    PanePage page(featureAt(Json::parse("[19, 20]")));
    ASSERT_NE(page.pane->againMenu(), nullptr);
    EXPECT_TRUE(page.pane->againMenu()->menu().entries().empty());
  }
}

TEST(FeaturePaneTest, TraitLevelsAndBenefitsWithout) {
  PanePage page(featureAt(Json::array()), FeatureKind::trait);
  BrindleSelect* from = page.pane->levelSelect();
  EXPECT_EQ(from->objectName(), QStringLiteral("trait-level"));
  EXPECT_EQ(from->shownText(), QStringLiteral("Always"));
  EXPECT_EQ(page.pane->againMenu(), nullptr);
  PanePage::pickShown(from, PanePage::itemIndex(from, QStringLiteral("Level 5")));
  EXPECT_EQ(page.feature["levels"], Json::parse("[5]"));
  // The write may have rebuilt the level controls, so the earlier pointer must not be used again.
  // "Always" is stored as an empty array, not as level 1.
  from = page.pane->levelSelect();
  PanePage::pickShown(from, PanePage::itemIndex(from, QStringLiteral("Always")));
  EXPECT_EQ(page.feature["levels"], Json::array());
  EXPECT_EQ(page.pane->choiceSwitch()->subtitle(),
            QStringLiteral("The player picks options, such as a skill or a damage type"));
  EXPECT_EQ(page.pane->removeButton()->label(), QStringLiteral("Remove trait"));

  PanePage benefit(featureAt(Json::array()), FeatureKind::benefit);
  EXPECT_EQ(benefit.pane->levelSelect(), nullptr);
  EXPECT_EQ(benefit.pane->againMenu(), nullptr);
  EXPECT_EQ(benefit.pane->removeButton()->label(), QStringLiteral("Remove benefit"));
}

TEST(FeaturePaneTest, ChoiceOnOffAndItsOptions) {
  PanePage page(featureAt(Json::array()));
  page.pane->choiceSwitch()->press();
  QTest::qWait(20);
  ASSERT_TRUE(page.feature.contains("choice"));
  EXPECT_EQ(page.feature["choice"]["count"], Json::parse(R"({"type": "fixed", "value": 1})"));
  ASSERT_EQ(page.pane->optionCards().size(), 1u);
  // The only option left can't be removed here, so a choice that is switched on keeps at least
  // one.
  EXPECT_FALSE(page.pane->optionCards()[0]->removeButton()->isEnabledPress());
  EXPECT_TRUE(page.added.contains(page.feature["choice"]["options"][0]));

  page.pane->addOptionButton()->press();
  page.pane->addOptionButton()->press();
  QTest::qWait(20);
  ASSERT_EQ(page.pane->optionCards().size(), 3u);
  EXPECT_TRUE(page.added.contains(page.feature["choice"]["options"][2]));
  // The cards follow their options: typing into the second names the second.
  QTest::keyClicks(page.pane->optionCards()[1]->nameField()->lineEdit(), "Defense");
  EXPECT_EQ(page.feature["choice"]["options"][1]["name"], "Defense");
  // The cards must be up to date right after each press, with no event loop in between. The
  // options are blank, "Defense", blank; the first press removes the blank one, the second removes
  // "Defense", which has moved to the front, and the last blank one remains.
  page.pane->optionCards()[0]->removeButton()->press();
  page.pane->optionCards()[0]->removeButton()->press();
  QTest::qWait(20);
  ASSERT_EQ(page.feature["choice"]["options"].size(), 1u);
  EXPECT_EQ(page.feature["choice"]["options"][0]["name"], "");
  ASSERT_EQ(page.pane->optionCards().size(), 1u);
  EXPECT_FALSE(page.pane->optionCards()[0]->removeButton()->isEnabledPress());

  page.pane->choiceSwitch()->press();
  QTest::qWait(20);
  EXPECT_FALSE(page.feature.contains("choice"));
  EXPECT_TRUE(page.pane->optionCards().empty());
  // Switching on again starts from one new option and a count of 1 instead of bringing back the
  // old ones. The identity marks are stripped before comparing because `newOption()` builds a
  // separate object.
  page.pane->choiceSwitch()->press();
  QTest::qWait(20);
  EXPECT_EQ(page.feature["choice"]["count"], Json::parse(R"({"type": "fixed", "value": 1})"));
  ASSERT_EQ(page.feature["choice"]["options"].size(), 1u);
  EXPECT_EQ(rules::withoutJsonMarks(page.feature["choice"]["options"][0]), newOption());
}

TEST(FeaturePaneTest, RepeatableIsTrueOrAbsentAndOldOptionsKeepTheirKeys) {
  Json start = featureAt(Json::array());
  start["choice"] = Json::parse(
      R"({"count": {"type": "fixed", "value": 1}, "options": [{"key": "archery", "name": "Archery",
          "description": "", "effects": [], "repeatable": true}]})");
  PanePage page(std::move(start));
  OptionCard* card = page.pane->optionCards().at(0);
  ASSERT_NE(card->repeatable(), nullptr);
  EXPECT_TRUE(card->repeatable()->value());
  // Options that came with the data stay out of `added`; only those made in the pane go in.
  EXPECT_FALSE(page.added.contains(page.feature["choice"]["options"][0]));
  card->repeatable()->press();
  QTest::qWait(20);
  // Switching off erases the key instead of storing false, so absence is the one form of "not
  // repeatable".
  EXPECT_FALSE(page.feature["choice"]["options"][0].contains("repeatable"));
  card->repeatable()->press();
  QTest::qWait(20);
  EXPECT_EQ(page.feature["choice"]["options"][0]["repeatable"], true);

  PanePage trait(featureAt(Json::array()), FeatureKind::trait);
  trait.pane->choiceSwitch()->press();
  QTest::qWait(20);
  EXPECT_EQ(trait.pane->optionCards().at(0)->repeatable(), nullptr);
}

TEST(FeaturePaneTest, NameDescriptionAndRemove) {
  PanePage page(rules::newFeature());
  // The pane gives the name field the focus by itself for a new feature, and that may take a few
  // turns of the event loop.
  EXPECT_TRUE(QTest::qWaitFor([&page] { return page.pane->nameField()->lineEdit()->hasFocus(); }, 1000));
  QTest::keyClicks(page.pane->nameField()->lineEdit(), "Second Wind");
  EXPECT_EQ(page.feature["name"], "Second Wind");
  page.pane->descriptionField()->box()->setFocus();
  QTest::keyClicks(page.pane->descriptionField()->box(), "Heal.");
  EXPECT_EQ(page.feature["description"], "Heal.");
  page.pane->removeButton()->press();
  EXPECT_EQ(page.removes, 1);

  // Data edited as JSON may hold anything: it reads as absent and nothing throws.
  PanePage odd(Json::parse(R"({"name": 3, "levels": "x", "effects": 4, "choice": []})"));
  // The string in `levels` counts as no levels and the array in `choice` as no choice. The wrong
  // `effects` is replaced in the data by an array with no user input at all.
  EXPECT_EQ(odd.pane->levelSelect()->shownText(), QStringLiteral("Level 1"));
  EXPECT_FALSE(odd.pane->choiceSwitch()->value());
  EXPECT_TRUE(odd.feature["effects"].is_array());
}

TEST(FeaturePaneTest, SnapshotsAChoiceOfTwoOptions) {
  // The data is picked to show more states at once: a later level gives a chip, and only the
  // second option is repeatable.
  for (const int width : {1000, 700}) {
    Json start = featureAt(Json::parse("[1, 5]"));
    start["name"] = "Fighting Style";
    start["description"] = "You adopt a style of fighting as your specialty.";
    start["choice"] = Json::parse(
        R"({"count": {"type": "fixed", "value": 1}, "options": [
            {"key": "archery", "name": "Archery", "description": "+2 to ranged attack rolls.", "effects": []},
            {"key": "defense", "name": "Defense", "description": "+1 AC in armour.", "effects": [],
             "repeatable": true}]})");
    PanePage page(std::move(start), FeatureKind::feature, 1, {width, 1500});
    QTest::qWait(100);
    testing_support::saveSnapshot(page.kit.window(), QStringLiteral("feature-pane-choice-%1").arg(width));
  }
}

}  // namespace
}  // namespace app::content_editors
