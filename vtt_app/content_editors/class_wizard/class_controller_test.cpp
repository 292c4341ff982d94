/*
 * Drives a ClassRulesController from a JSON class and a name, then compares its working data with
 * the copies it hands out. The tests cover saving with derived columns and keys, restarting after
 * the data is replaced as JSON, a progression no caster has, and typing into the name field of the
 * basics page. Two helpers build the starting class and append a feature that counts as newly
 * added.
 */
#include "vtt_app/content_editors/class_wizard/class_controller.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <memory>

#include "vtt_app/content_editors/content_editor_screen.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_rules/feature_keys.h"

namespace app::content_editors {
namespace {

using base::Json;

// A new class as the launcher starts it, named.
Json classControllerData() {
  Json data = newContentData(rules::ContentKind::characterClass);
  // classGaps reports an empty primary ability or an empty saving throw list, so both are filled
  // here.
  data["primaryAbility"]["abilities"] = Json::array({"STR"});
  data["savingThrows"] = Json::array({"STR", "CON"});
  return data;
}

Json& addClassFeature(ClassRulesController& controller, const std::string& name) {
  Json& feature = controller.data()["features"].emplace_back(rules::newFeature());
  feature["name"] = name;
  // Registering the feature as added lets saved() derive its key from its name. One that is not
  // registered keeps the key it already has.
  controller.added().add(feature);
  return feature;
}

TEST(ClassController, SavedCopyHoldsTheDerivedColumnsAndKeysAndTheWorkingDataNone) {
  Json given = classControllerData();
  // This feature already owns the key "rage", so the new feature named "Rage" has to become
  // "rage-2" in the saved copy.
  given["features"].push_back(Json{{"key", "rage"}, {"name", "Rage"}, {"levels", Json::array({1})}});
  given["spellcasting"] = Json{{"progression", "HALF"}, {"ability", "WIS"}};
  ClassRulesController controller(given, QStringLiteral("Warden"));
  const std::string opened = controller.snapshot();
  addClassFeature(controller, "Second Wind");
  addClassFeature(controller, "Rage");
  const std::string edited = controller.snapshot();
  EXPECT_NE(edited, opened);

  const Json saved = controller.saved();
  EXPECT_EQ(saved["table"][0]["name"], "Proficiency Bonus");
  // A half caster of level 20 has caster level (20 + 1) / 2 = 10, whose highest slots are of level
  // 5.
  EXPECT_EQ(saved["table"].back()["name"], "Level 5 Slots");
  EXPECT_EQ(saved["features"][0]["key"], "rage");
  EXPECT_EQ(saved["features"][1]["key"], "second-wind");
  EXPECT_EQ(saved["features"][2]["key"], "rage-2");
  EXPECT_EQ(saved, rules::withoutJsonMarks(saved));
  // The working data is untouched, so a retry stores the same keys.
  EXPECT_TRUE(controller.data()["table"].empty());
  EXPECT_EQ(controller.data()["features"][1]["key"], "feature");
  EXPECT_EQ(controller.saved(), saved);
  EXPECT_EQ(controller.snapshot(), edited);
  EXPECT_TRUE(controller.preview().has_value());
  // The controller edits its own copy, so the JSON it was built from still holds one feature.
  EXPECT_EQ(given["features"].size(), 1u);
}

TEST(ClassController, EditAsJsonStartsTheEditingAfresh) {
  ClassRulesController controller(classControllerData(), QStringLiteral("Warden"));
  addClassFeature(controller, "Second Wind");
  controller.stashedCasting() = Json{{"progression", "FULL"}};
  controller.stashedColumns().push_back(Json{{"name", "Cantrips"}});
  Json replaced = rules::withoutJsonMarks(controller.data());
  replaced["armor"] = Json::array({"Heavy armor and shields"});
  controller.replace(replaced);

  EXPECT_EQ(controller.revision(), 1);
  EXPECT_EQ(controller.data()["armor"], Json::array({"Heavy armor", "Shields"}));
  // The feature is no longer new: it keeps the key it was given as JSON.
  EXPECT_EQ(controller.saved()["features"][0]["key"], "feature");
  EXPECT_FALSE(controller.stashedCasting().has_value());
  EXPECT_TRUE(controller.stashedColumns().empty());
}

TEST(ClassController, AProgressionNoCasterHasNeitherThrowsNorReadsAsAClass) {
  Json given = classControllerData();
  given["spellcasting"] = Json{{"progression", "ARCANE"}, {"ability", "INT"}};
  ClassRulesController controller(given, QStringLiteral("Odd"));
  Json saved;
  EXPECT_NO_THROW(saved = controller.saved());
  // Only "Proficiency Bonus" is derived, since an unknown progression yields no slot columns.
  EXPECT_EQ(saved["table"].size(), 1u);
  EXPECT_EQ(saved["spellcasting"]["progression"], "ARCANE");
  // The screen refuses to store what the class reader refuses.
  EXPECT_FALSE(controller.preview().has_value());
  EXPECT_EQ(controller.gaps().size(), controller.classGapList().size());
  for (const RulesGap& gap : controller.gaps()) EXPECT_FALSE(gap.blocking.has_value());
}

TEST(ClassController, TheBasicsPageNamesTheClassAndKeepsTheCaret) {
  ClassRulesController controller(classControllerData(), QStringLiteral("Wa"));
  const rules::ContentLibrary library;
  std::unique_ptr<QWidget> page(controller.page(ClassStep::basics, library, [](ClassStep) {}));
  auto* field = page->findChild<SpellField*>(QStringLiteral("class-name"));
  ASSERT_NE(field, nullptr);
  field->lineEdit()->setFocus();
  // The caret stands after "W", so the four typed letters land before the "a". Had the page set
  // the text again after each key, the caret would jump to the end and the result would be
  // "Wraden".
  field->lineEdit()->setCursorPosition(1);
  QTest::keyClicks(field->lineEdit(), QStringLiteral("rden"));
  EXPECT_EQ(controller.name(), QStringLiteral("Wrdena"));
  EXPECT_EQ(field->lineEdit()->cursorPosition(), 5);
}

}  // namespace
}  // namespace app::content_editors
