/*
 * Checks the feat editor at three depths: the controller alone, whole pages driven on a test
 * window, and the summary widget fed by hand. The controller tests edit the live JSON and compare
 * what `whole`, `saved` and `snapshot` make of it. The page tests go through FeatPageHost, which
 * finds widgets by object name, presses them and then reads the JSON or the widgets back. A direct
 * write to the live data notifies nobody, so a test calls `touched` before it expects widgets to
 * show such a write.
 */
#include "vtt_app/content_editors/feat_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTest>
#include <memory>

#include "vtt_app/characters/wizard/feature_row.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/content_editors/feat_steps.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::FeatStep;

// {"type": "abilityScores", ...} as a benefit's only effect.
Json increaseBenefit(const char* effect, const char* more = "") {
  // `more` is pasted in after the bracket that closes "effects", so it has to begin with a comma
  // and hold whole members: `, "choice": {...}` becomes a sibling of "effects". `effect` is one
  // JSON object without brackets of its own.
  return Json::parse(std::string(R"({"key": "asi", "name": "Ability Score Increase", "effects": [)") + effect + "]" +
                     more + "}");
}

// Starts from a new general feat so that the other members are there, then replaces the whole
// benefit list. The category goes in as raw text with no check, so it could also be a word that
// names no category.
Json featWith(std::vector<Json> benefits, const char* category = "GENERAL") {
  Json data = rules::newFeatData(rules::FeatCategory::general);
  data["category"] = category;
  data["benefits"] = Json(std::move(benefits));
  return data;
}

// The key "old" is unlike what any of the names used here would turn into, so a key that was
// wrongly made anew from the name shows up in a comparison.
Json namedBenefit(const char* name) {
  Json benefit = rules::newFeature();
  benefit["key"] = "old";
  benefit["name"] = name;
  return benefit;
}

// An increase is lifted when it stands first, gives one point and has no choice. Whatever happens
// to it, `whole` and `saved` must give back the same benefit list that went in.
TEST(FeatRulesController, LiftsOnlyAFirstIncreaseOutAndPutsItBackFirst) {
  const Json plain = increaseBenefit(R"({"type": "abilityScores", "points": 1, "from": ["STR"]})");
  struct Case {
    const char* what;
    Json data;
    bool lifted;
  };
  // The first case meets all the conditions, and the other three break one each: two points, a
  // choice beside the effects, and second place. Those must stay in the list as ordinary benefits,
  // because the increase card has no way to show them.
  const std::vector<Case> cases{
      {"first, no maxPerAbility", featWith({plain, namedBenefit("Tough")}), true},
      {"two points", featWith({increaseBenefit(R"({"type": "abilityScores", "points": 2})")}), false},
      {"with a choice",
       featWith({increaseBenefit(R"({"type": "abilityScores", "points": 1})",
                                 R"(, "choice": {"count": {"type": "fixed", "value": 1}, "options": []})")}),
       false},
      {"in second place", featWith({namedBenefit("Tough"), plain}), false},
  };
  for (const Case& c : cases) {
    // Copied before the controller is built, so the last check compares with the state from before
    // the lifting.
    const Json before = c.data;
    FeatRulesController controller(c.data, QStringLiteral("Keen"));
    EXPECT_EQ(controller.increase() != nullptr, c.lifted) << c.what;
    // Lifting leaves one benefit fewer in the live list: the first case goes from 2 to 1, and the
    // others keep their size.
    EXPECT_EQ(controller.data()["benefits"].size(), c.data["benefits"].size() - (c.lifted ? 1 : 0)) << c.what;
    EXPECT_EQ(controller.whole()["benefits"], c.data["benefits"]) << c.what << ": whole puts it back first";
    EXPECT_EQ(controller.saved()["benefits"], c.data["benefits"]) << c.what << ": stored keys stay";
    EXPECT_EQ(c.data, before) << "the map handed in is never changed";
  }
}

// Follows one new benefit from its creation through two names, a save, its removal and a second
// opening, to show when its key follows the name and when it no longer does.
TEST(FeatRulesController, KeysNewBenefitsOnlyInWhatIsSavedAndNeverCountsThemAsChanges) {
  FeatRulesController controller(featWith({namedBenefit("Tough")}), QStringLiteral("Keen"));
  const std::string opened = controller.snapshot();
  // A reference into the controller's own data, so the edits made through it below are what the
  // pages would do. A copy here would leave the controller unchanged and the test without meaning.
  Json& list = controller.data()["benefits"];
  list.push_back(rules::newFeature());
  // Added after the push, and as the element inside the list, because the set knows a benefit by
  // identity and not by its content. That is why the two renames that follow don't lose it.
  controller.added().add(list.back());
  list.back()["name"] = "Quick Draw";
  EXPECT_EQ(controller.saved()["benefits"][1]["key"], "quick-draw");
  EXPECT_EQ(controller.saved()["benefits"][0]["key"], "old") << "a stored key never follows its name";
  list.back()["name"] = "Fast Hands";
  const Json saved = controller.saved();
  // Saving twice must give the same result: `saved` may not use up the set of added benefits or
  // leave keys behind in the live data.
  EXPECT_EQ(saved, controller.saved());
  EXPECT_EQ(saved["benefits"][1]["key"], "fast-hands") << "the key follows its name until stored";
  EXPECT_EQ(controller.data()["benefits"][1]["key"], "feature") << "the live data never gets the keys";
  // JSON text writes the control character U+0001 as an escape, so the search is for the escape's
  // characters and not for the raw byte.
  EXPECT_EQ(saved.dump().find("\\u0001"), std::string::npos) << "no marks stored";
  EXPECT_NE(controller.snapshot(), opened);
  // Index 1 is the new benefit. With it gone the snapshot must equal the first one again, so
  // having once been in the added set doesn't count as a change.
  list.erase(list.begin() + 1);
  EXPECT_EQ(controller.snapshot(), opened);

  // Opened again from what was stored, the benefit keeps its key whatever it is renamed to.
  FeatRulesController reopened(saved, QStringLiteral("Keen"));
  // For the second controller this benefit is part of the data it took and is not a new one, so
  // the rename to "Sleight" must leave "fast-hands" alone.
  reopened.data()["benefits"][1]["name"] = "Sleight";
  EXPECT_EQ(reopened.saved()["benefits"][1]["key"], "fast-hands");
  // Taken after the rename, so the comparison below sees only what the call to `saved` might have
  // changed.
  const std::string fresh = reopened.snapshot();
  (void)reopened.saved();
  EXPECT_EQ(reopened.snapshot(), fresh);
}

// Turns the increase on, changes its abilities and the feat's category, then turns it off and on
// again. The second time must bring back the same increase and not make a fresh one.
TEST(FeatRulesController, TheSwitchMakesOneIncreaseWhoseLimitAndAbilitiesStay) {
  FeatRulesController epic(rules::newFeatData(rules::FeatCategory::epicBoon), {});
  int notified = 0;
  QObject::connect(&epic, &RulesControllerBase::changed, [&notified] { ++notified; });
  // Collects just the gap texts. An increase that is switched on counts as a benefit, so "Its
  // benefits" goes away with the switch and comes back when it is off.
  const auto texts = [&] {
    std::vector<std::string> gaps;
    for (const rules::FeatGap& gap : epic.featGapList()) gaps.push_back(gap.text);
    return gaps;
  };
  EXPECT_EQ(texts(), (std::vector<std::string>{"A name", "Its benefits"}));
  epic.setIncrease(true);
  EXPECT_EQ(notified, 1);
  ASSERT_NE(epic.increase(), nullptr);
  EXPECT_EQ((*epic.increase())["description"], "Increase one ability score of your choice by 1, to a maximum of 30.");
  EXPECT_EQ(texts(), std::vector<std::string>{"A name"});
  // Dexterity is named first here, yet the saved list is expected as STR, DEX: the order in which
  // abilities are chosen doesn't reach the data.
  rules::setIncreaseFrom(*epic.increase(), {rules::Ability::dexterity, rules::Ability::strength});
  // Changing the category while the increase exists tells the two outcomes apart. An increase made
  // anew for a general feat would have the limit 20 and no chosen abilities, while the kept one
  // still has 30.
  rules::setCategory(epic.data(), rules::FeatCategory::general);
  epic.setIncrease(false);
  EXPECT_EQ(epic.increase(), nullptr);
  // While the switch is off the kept increase must not leak into the data, so the list is empty
  // even though the controller still remembers the increase.
  EXPECT_EQ(epic.whole()["benefits"], Json::array());
  EXPECT_EQ(texts(), (std::vector<std::string>{"A name", "Its benefits"}));
  epic.setIncrease(true);
  const Json saved = epic.saved();
  EXPECT_EQ(saved["benefits"][0]["effects"][0]["from"], Json::array({"STR", "DEX"}));
  EXPECT_EQ(saved["benefits"][0]["effects"][0]["limit"], 30) << "fixed when made";
  EXPECT_EQ(saved["benefits"][0]["key"], "ability-score-increase");
  EXPECT_EQ(epic.gaps().size(), 1u);
  EXPECT_FALSE(epic.gaps().front().blocking) << "a feat's gaps never block";
}

// Collects the names that modifiers may refer to from a feat with an increase, a plain benefit and
// a choice, together with a small library.
TEST(FeatRulesController, ModifierContextWalksTheBenefitsButNotTheIncrease) {
  Json data = featWith({increaseBenefit(R"({"type": "abilityScores", "points": 1})"),
                        Json::parse(R"({"key": "b", "name": "Stance", "effects": [
                          {"type": "resource", "key": "focus", "name": "Focus"},
                          {"type": "state", "key": "braced", "name": "Braced"}],
                          "choice": {"count": {"type": "fixed", "value": 1}, "options": [
                            {"key": "o", "name": "O", "effects": [{"type": "resource", "key": "grit", "name": 7}]}]}})")});
  // Gives the increase's effect a key of its own. Neither the resources nor the states expected
  // below contain "hidden".
  data["benefits"][0]["effects"][0]["key"] = "hidden";
  data["benefits"][0]["effects"][0]["type"] = "abilityScores";
  const auto spell = [](const char* key, const char* name) {
    return rules::ContentEntry::fromJson(Json{{"id", key}, {"source", "CUSTOM"}, {"kind", "SPELL"}, {"key", key},
                                              {"name", name}, {"data", {{"level", 1}, {"school", "EVOCATION"}}}});
  };
  // The spells go in as Zap, Arc Bolt and are expected as Arc Bolt, Zap, so the order of the list
  // is checked as well as its content.
  const rules::ContentLibrary library({spell("zap", "Zap"), spell("arc", "Arc Bolt")});
  const FeatRulesController controller(data, {});
  const ModifierContext context = controller.modifierContext(library);
  EXPECT_TRUE(context.counters.empty());
  // "grit" sits inside an option of the choice, so the walk has to enter options too. Its name is
  // the number 7, which reads as an empty name while the key is still listed.
  EXPECT_EQ(context.resources, (std::vector<rules::KeyedName>{{"focus", "Focus"}, {"grit", ""}}));
  EXPECT_EQ(context.states, (std::vector<rules::KeyedName>{{"braced", "Braced"}}));
  EXPECT_EQ(context.spells, (std::vector<rules::KeyedName>{{"arc", "Arc Bolt"}, {"zap", "Zap"}}));
  EXPECT_EQ(context.levelLabel, "Your character level");
  EXPECT_EQ(context.fromLevelLabel, "From character level");
  EXPECT_FALSE(context.forItem) << "every type of modifier is offered";
  EXPECT_FALSE(context.createSpell);
}

// One feat page of a controller on a kit window, updated after every change as the wizard does.
struct FeatPageHost {
  // The lambda keeps `this`, so a host has to stay where it was built; each test holds it as a
  // local variable.
  explicit FeatPageHost(Json data, QSize size = {1000, 900}) : kit(size), controller(data, QStringLiteral("Keen")) {
    QObject::connect(&controller, &RulesControllerBase::changed, [this] { ++notified; });
  }

  // The route takes ownership of the page. A request to go to another step is only recorded in
  // `went`, so the page under test stays in place and the target can be checked.
  void show(FeatStep step) {
    kit.stack().push(std::make_unique<BrindleRoute>(
        std::unique_ptr<QWidget>(controller.page(step, library, [this](FeatStep target) { went = target; }))));
    settle();
  }
  // Runs the event loop for a moment so that layouts and queued work finish, then forces the
  // pending `deleteLater` calls through. Without that, a replaced view such as the review page's
  // old body could still turn up among the children.
  static void settle() {
    QTest::qWait(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Gives the last match that is visible relative to the page, or null. Hidden widgets are passed
  // over because some parts, like the increase chips, exist all the time and are merely hidden.
  template <class Widget = QWidget>
  Widget* find(const QString& key) {
    Widget* found = nullptr;
    for (Widget* each : kit.stack().current()->page()->findChildren<Widget*>(key)) {
      if (each->isVisibleTo(kit.stack().current()->page())) found = each;
    }
    return found;
  }
  // A missing widget ends this helper and marks the test as failed, but the test itself goes on.
  // The press may replace the pressed widget, so `pressed` is not used after it.
  void press(const QString& key) {
    auto* pressed = find<BrindlePress>(key);
    ASSERT_NE(pressed, nullptr) << key.toStdString();
    pressed->press();
    settle();
  }
  // Expects the chip to be on the page and visible, since the result of `find` is used without a
  // check. `text` below has the same precondition.
  bool selected(const QString& chip) { return find<BrindleChip>(chip)->isSelected(); }
  QString text(const QString& key) { return find<QLabel>(key)->text(); }
  Json& data() { return controller.data(); }

  KitTestWindow kit;
  FeatRulesController controller;
  rules::ContentLibrary library;
  // The step last asked for by the page, empty until something such as a gap row asks for one.
  std::optional<FeatStep> went;
  // Counts notifications, so a test can show that a press changed nothing: after tapping the
  // selected card it is still 0.
  int notified = 0;
};

// A new general feat starts at level 4, and moving it to origin takes the level to 1 because
// nobody had changed it. Once the level is 8, another category leaves it.
TEST(FeatBasicsStep, ACategoryCardMovesAnUntouchedLevelAndTheSelectedCardDoesNothing) {
  FeatPageHost host(rules::newFeatData(rules::FeatCategory::general));
  host.show(FeatStep::basics);
  EXPECT_EQ(host.find<PickCard>("category-ORIGIN")->options().subtitle,
            "From a background or a Human's Versatile, at level 1");
  EXPECT_EQ(host.find<PickCard>("category-FIGHTING_STYLE")->options().title, "Fighting style");
  EXPECT_DOUBLE_EQ(host.find<PickCard>("category-EPIC_BOON")->options().width, 300);
  host.press("category-GENERAL");
  EXPECT_EQ(host.notified, 0);
  host.press("category-ORIGIN");
  EXPECT_EQ(host.data()["minimumLevel"], 1);
  EXPECT_TRUE(host.find<PickCard>("category-ORIGIN")->options().selected);
  EXPECT_FALSE(host.find<PickCard>("category-GENERAL")->options().selected);
  // No `touched` is needed here: the card reads the live data at the moment it is pressed.
  host.data()["minimumLevel"] = 8;
  host.press("category-EPIC_BOON");
  EXPECT_EQ(host.data()["minimumLevel"], 8) << "a level the author set stays";

  // A number where the description should be shows as empty, and typing writes text over it.
  host.data()["description"] = 5;
  host.controller.touched();
  QPlainTextEdit* box = host.find<SpellTextBox>("feat-description")->box();
  EXPECT_EQ(box->toPlainText(), "");
  box->setFocus();
  QTest::keyClicks(box, "Q");
  // The result is "Q" and not "5Q": the number was never in the box, so typing replaces it
  // completely.
  EXPECT_EQ(host.data()["description"], "Q");
}

// Starts with a level that is text, then checks both ends of the range and what the prerequisite
// field writes for blank and for spaced input.
TEST(FeatRequirementsStep, ThePrerequisiteIsKeptAsTypedUnlessBlankAndTheLevelStaysWithin1To20) {
  Json data = rules::newFeatData(rules::FeatCategory::general);
  data["minimumLevel"] = "high";
  FeatPageHost host(data);
  host.show(FeatStep::requirements);
  auto* stepper = host.kit.stack().current()->page()->findChild<characters::NumberStepper*>();
  // The name "feat-level" belongs to the raise button and not to the stepper, so the stepper is
  // looked up by its type.
  ASSERT_EQ(stepper->raiseButton(), host.find("feat-level"));
  EXPECT_EQ(stepper->shownValue(), "1") << "a text level shows the default";
  EXPECT_FALSE(stepper->lowerButton()->isEnabledPress());
  EXPECT_EQ(stepper->raiseButton()->toolTip(), "Raise minimum level");
  EXPECT_EQ(stepper->lowerButton()->toolTip(), "Lower minimum level");
  // Raising goes on from the shown 1, so the text "high" is replaced by the number 2.
  stepper->raiseButton()->press();
  EXPECT_EQ(host.data()["minimumLevel"], 2);
  host.data()["minimumLevel"] = 20;
  host.controller.touched();
  EXPECT_FALSE(stepper->raiseButton()->isEnabledPress());

  QLineEdit* prerequisite = host.find<SpellField>("feat-prerequisite")->lineEdit();
  EXPECT_EQ(prerequisite->placeholderText(), "Strength or Dexterity 13+");
  prerequisite->setFocus();
  QTest::keyClicks(prerequisite, "   ");
  EXPECT_FALSE(host.data().contains("prerequisite"));
  prerequisite->clear();
  // After the first space the data has no prerequisite yet, but the space must still be in the
  // field when the "S" arrives. The stored text with its leading space shows that updating the
  // page doesn't wipe what is being typed.
  QTest::keyClicks(prerequisite, " Str 13 ");
  EXPECT_EQ(host.data()["prerequisite"], " Str 13 ");

  host.press("feat-repeatable");
  EXPECT_EQ(host.data()["repeatable"], true);
}

// Walks through no ability, one and two, then back again. The line reads "any one", "it" and "one
// of them" in turn, and the stored description changes along with the choice.
TEST(FeatIncreaseCard, ChipsChooseTheAbilitiesAndTheLineSaysHowMany) {
  FeatPageHost host(rules::newFeatData(rules::FeatCategory::general));
  host.show(FeatStep::benefits);
  EXPECT_EQ(host.find("increase-any"), nullptr) << "only the switch while off";
  host.press("feat-increase");
  ASSERT_NE(host.controller.increase(), nullptr);
  EXPECT_TRUE(host.selected("increase-any"));
  EXPECT_EQ(host.text("increase-line"), "Increase any one by 1, up to 20");
  host.press("increase-STR");
  EXPECT_EQ(host.text("increase-line"), "Increase it by 1, up to 20");
  host.press("increase-DEX");
  EXPECT_FALSE(host.selected("increase-any"));
  EXPECT_TRUE(host.selected("increase-STR") && host.selected("increase-DEX"));
  EXPECT_EQ(host.text("increase-line"), "Increase one of them by 1, up to 20");
  EXPECT_EQ((*host.controller.increase())["description"],
            "Increase your Strength or Dexterity score by 1, to a maximum of 20.");
  // A second press on a chosen chip takes it out again: STR and DEX become DEX alone.
  host.press("increase-STR");
  EXPECT_EQ((*host.controller.increase())["effects"][0]["from"], Json::array({"DEX"}));
  host.press("increase-any");
  EXPECT_TRUE(host.selected("increase-any"));
  EXPECT_FALSE(host.selected("increase-DEX"));

  // A "from" that is no list reads as any until a chip is tapped.
  (*host.controller.increase())["effects"][0]["from"] = "STR";
  host.controller.touched();
  EXPECT_TRUE(host.selected("increase-any"));
  // Since the text "STR" was read as no choice, the tap starts from an empty set and stores WIS
  // alone, not STR and WIS.
  host.press("increase-WIS");
  EXPECT_EQ((*host.controller.increase())["effects"][0]["from"], Json::array({"WIS"}));
}

// Calls `refresh` directly with no controller, so the increase is handed over on its own, just as
// it is kept apart from the data in the editor.
TEST(FeatSummary, NamesTheCategoryLevelAndBenefitsCountingTheIncrease) {
  FeatSummary summary;
  Json data = rules::newFeatData(rules::FeatCategory::general);
  const auto lines = [&summary] {
    QStringList shown;
    for (QLabel* line : summary.findChildren<QLabel*>()) {
      // The summary is never shown on a screen, so `isVisible` would be false for all its labels.
      // `isHidden` tells whether a label itself was hidden, as the "Repeatable" line is.
      if (!line->isHidden()) shown << line->text();
    }
    return shown;
  };
  summary.refresh(QStringLiteral("  "), data, nullptr);
  EXPECT_EQ(lines(), (QStringList{"Unnamed feat", "General · level 4+", "0 benefits"}));
  data["repeatable"] = true;
  data["benefits"] = Json::array({namedBenefit("A"), namedBenefit("B")});
  const Json increase = rules::newIncrease(20);
  // Two benefits in the list and the increase beside it make "3 benefits". The name is shown
  // without its outer spaces.
  summary.refresh(QStringLiteral(" Keen "), data, &increase);
  EXPECT_EQ(lines(), (QStringList{"Keen", "General · level 4+", "Repeatable", "3 benefits"}));
  data["benefits"] = Json::array();
  summary.refresh(QStringLiteral("Keen"), data, &increase);
  EXPECT_EQ(lines().last(), "1 benefit");
}

// Uses one complete benefit and one with a blank name, so the gaps and the overview are on the
// page together. Then it makes the data unreadable and expects the gaps to stay.
TEST(FeatReviewStep, ShowsTheGapsThenTheOverviewOrWhyItCannot) {
  Json data = featWith({Json::parse(R"({"key": "b", "name": "Element", "description": "Pick an element.",
      "effects": [{"type": "initiative", "bonus": {"type": "proficiencyBonus"}}],
      "choice": {"count": {"type": "fixed", "value": 1}, "options": [
        {"key": "f", "name": "Fire"}, {"key": "c", "name": "Cold"}]}})"),
                        namedBenefit(" ")});
  data["prerequisite"] = " ";
  FeatPageHost host(data);
  host.show(FeatStep::review);
  ASSERT_NE(host.find("review-gap-A name for benefit 2"), nullptr);
  host.press("review-gap-A name for benefit 2");
  EXPECT_EQ(host.went, FeatStep::benefits);
  auto* row = host.find<characters::FeatureRow>("feat-benefit-0");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->isOpen());
  auto* shown = row->findChild<QTextEdit*>("feature-description");
  ASSERT_NE(shown, nullptr);
  const QString detail = shown->toPlainText();
  // The detail runs in three parts: the description, a bullet for the one effect, and the choice.
  // Only the start and the end are compared, so the wording of the modifier may change without
  // breaking this test.
  EXPECT_TRUE(detail.startsWith("Pick an element.\n• ")) << detail.toStdString();
  EXPECT_TRUE(detail.endsWith("\nPick 1: Fire, Cold")) << detail.toStdString();
  QStringList facts;
  for (QLabel* label : host.find("feat-overview")->findChildren<QLabel*>()) facts << label->text();
  EXPECT_TRUE(facts.contains("From level"));
  EXPECT_FALSE(facts.contains("Prerequisite")) << "a blank one is not shown";

  // No category has this name, so the data no longer reads as a feat and the overview gives way to
  // the note.
  host.data()["category"] = "MYTHIC";
  host.controller.touched();
  // `touched` doesn't go through `press`, so the old view has to be cleared out here before the
  // lookups.
  host.settle();
  EXPECT_EQ(host.find("feat-overview"), nullptr);
  EXPECT_NE(host.find("review-unread"), nullptr);
  EXPECT_NE(host.find("review-gap-A name for benefit 2"), nullptr);
}

}  // namespace
}  // namespace app::content_editors
