/*
 * Exercises the spell controller directly and through real basics and lists pages. JSON literals
 * go in, then keys and clicks are sent to the widgets, and the results are read back from `data`,
 * `saved` or the widgets themselves. In the page tests the controller is declared before the page,
 * so the page is destroyed first and its pointer into the controller's data stays good.
 */
#include "vtt_app/content_editors/spell_controller.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "vtt_app/ui/brindle_chip.h"
#include "vtt_rules/spell_edit.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::SpellStep;

TEST(SpellController, WorksOnAPreparedCopyAndSavesItCleaned) {
  const Json stored = Json::parse(R"({"level": 1, "school": "EVOCATION",
      "roll": {"kind": "SAVE", "save": "DEX", "effects": [{"name": "Mend", "kind": "HEALING"}], "effectDie": "1d2",
               "name": "Burn"}})");
  // The controller starts from the cleaned form, so `saved` must return exactly what went in: the
  // blank rows added on loading have to drop out and nothing else may change.
  Json cleaned = stored;
  rules::cleanSpell(cleaned);
  SpellRulesController controller(cleaned, QStringLiteral("Flare"));
  // A blank healing part has only an expression; the damage roll further down gets a damage type
  // as well.
  EXPECT_EQ(controller.data()["roll"]["effects"][0]["damage"], Json::parse(R"([{"expression": ""}])"));
  EXPECT_EQ(controller.saved(), cleaned);
  EXPECT_EQ(controller.saved(), cleaned);  // saving leaves the blank rows in place
  EXPECT_TRUE(controller.data()["roll"]["effects"][0].contains("damage"));

  int changes = 0;
  QObject::connect(&controller, &RulesControllerBase::changed, [&] { ++changes; });
  const Json next = Json::parse(R"({"level": 2, "roll": {"kind": "DAMAGE"}})");
  EXPECT_EQ(controller.takeData(next)["roll"]["damage"], Json::parse(R"([{"expression": "", "damageType": "FIRE"}])"));
  // The caller's map must stay as it was, which shows that the blank row went into a copy.
  EXPECT_FALSE(next["roll"].contains("damage"));
  // `takeData` is silent and leaves the revision at 0, whereas `replace` with the same map
  // notifies once and moves it to 1.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(controller.revision(), 0);
  controller.replace(next);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(controller.revision(), 1);
  EXPECT_FALSE(next["roll"].contains("damage"));
}

TEST(SpellController, StepsTitlesAndGaps) {
  // No name and no dice, so that the gap list is not empty and at least one gap blocks saving;
  // otherwise the loop below would prove little.
  SpellRulesController controller(Json::parse(R"({"roll": {"kind": "DAMAGE"}})"), {});
  std::vector<QString> labels;
  for (const auto& step : controller.steps()) {
    EXPECT_TRUE(step.offered);
    labels.push_back(step.label);
  }
  EXPECT_EQ(labels, (std::vector<QString>{"Basics", "Casting", "Effect", "Lists", "Review"}));
  EXPECT_EQ(controller.title(SpellStep::lists), QStringLiteral("Whose spell list is it on?"));
  EXPECT_TRUE(controller.explainer(SpellStep::review).startsWith(QStringLiteral("This is the spell as the sheet")));

  const auto full = controller.spellGapList();
  const auto gaps = controller.gaps();
  // An assertion that stops the test, because the loop indexes both lists with the same i.
  ASSERT_EQ(gaps.size(), full.size());
  ASSERT_FALSE(full.empty());
  bool someBlock = false;
  for (std::size_t i = 0; i < full.size(); ++i) {
    const bool blocks = rules::blocksSaving(full[i]);
    someBlock = someBlock || blocks;
    EXPECT_EQ(gaps[i].blocking, blocks ? std::optional<QString>(QString::fromStdString(full[i].text)) : std::nullopt);
  }
  EXPECT_TRUE(someBlock);
}

TEST(SpellController, TheBasicsPageNamesTheSpell) {
  SpellRulesController controller(Json::parse(R"({"level": 1})"), QStringLiteral("Fl"));
  const rules::ContentLibrary library;
  std::unique_ptr<QWidget> page(controller.page(SpellStep::basics, library, [](SpellStep) {}));
  // Takes the first line edit on the page without naming it, so this relies on the name field
  // being found first.
  auto* field = page->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // The keys must land after the existing "Fl" and keep doing so after each change: a caret that
  // jumped would not give "Flare".
  QTest::keyClicks(field, QStringLiteral("are"));
  EXPECT_EQ(controller.name(), QStringLiteral("Flare"));
  std::unique_ptr<QWidget> summary(controller.summary(library));
  // Runs a notification with both the page and the summary alive; the check is only that their
  // refreshes complete.
  controller.touched();
}

}  // namespace
}  // namespace app::content_editors

namespace app::content_editors {
namespace {

// Builds a class that casts spells; only id, key, name and source vary between the entries.
rules::ContentEntry classEntry(const char* id, const char* key, const char* name, const char* source) {
  const Json object = {{"id", id}, {"source", source}, {"kind", "CLASS"}, {"key", key}, {"name", name},
                       {"data", Json::parse(R"({"primaryAbility": {}, "skills": {},
                                              "spellcasting": {"progression": "FULL", "ability": "WIS"}})")}};
  return rules::ContentEntry::fromJson(object);
}

// Looks the chip up anew each time, as a click can replace or remove chips. `processEvents` alone
// does not carry out `deleteLater`, so deferred deletes are sent explicitly; otherwise a discarded
// chip could still be found.
BrindleChip* chipNamed(QWidget* page, const char* key) {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return page->findChild<BrindleChip*>(QString::fromLatin1(key));
}

TEST(SpellListsStep, TicksClassesInOrderAndTakesOutMissingOnes) {
  // "gone" matches no class in the library, yet it must show as a ticked chip so that the user can
  // take it off.
  SpellRulesController controller(Json::parse(R"({"level": 1, "classes": ["gone"]})"), {});
  const rules::ContentLibrary library({classEntry("c", "cleric", "Cleric", "SRD_5_2"),
                                       classEntry("w", "witch", "Witch", "CUSTOM")});
  std::unique_ptr<QWidget> page(controller.page(SpellStep::lists, library, [](SpellStep) {}));
  ASSERT_NE(chipNamed(page.get(), "list-witch"), nullptr);
  EXPECT_EQ(chipNamed(page.get(), "list-witch")->label(), QStringLiteral("Witch (custom)"));
  EXPECT_EQ(chipNamed(page.get(), "list-cleric")->label(), QStringLiteral("Cleric"));
  EXPECT_TRUE(chipNamed(page.get(), "list-gone")->isSelected());
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("lists-none")), nullptr);

  // Witch is clicked before Cleric although the library lists Cleric first, so the expected
  // `["witch", "cleric"]` proves that the order of ticking is kept.
  QTest::mouseClick(chipNamed(page.get(), "list-witch"), Qt::LeftButton);
  QTest::mouseClick(chipNamed(page.get(), "list-cleric"), Qt::LeftButton);
  QTest::mouseClick(chipNamed(page.get(), "list-gone"), Qt::LeftButton);
  EXPECT_EQ(controller.data()["classes"], Json::parse(R"(["witch", "cleric"])"));
  // Once unticked, a key without a library class has nothing left to show it, so its chip
  // disappears.
  EXPECT_EQ(chipNamed(page.get(), "list-gone"), nullptr);
  EXPECT_TRUE(chipNamed(page.get(), "list-witch")->isSelected());

  SpellRulesController bare(Json::parse(R"({"classes": ["wizard"]})"), {});
  // The library here is a temporary that dies with this statement, while the page is still used
  // below.
  std::unique_ptr<QWidget> none(bare.page(SpellStep::lists, rules::ContentLibrary(), [](SpellStep) {}));
  EXPECT_NE(none->findChild<QWidget*>(QStringLiteral("lists-none")), nullptr);
  QTest::mouseClick(chipNamed(none.get(), "list-wizard"), Qt::LeftButton);
  // Taking off the last class leaves an empty array, not a missing key.
  EXPECT_EQ(bare.data()["classes"], Json::array());
}

}  // namespace
}  // namespace app::content_editors
