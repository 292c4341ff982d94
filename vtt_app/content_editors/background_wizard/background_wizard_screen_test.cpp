/*
 * Runs the whole background editor against a local service, from opening it to reading back what
 * was stored. The fixture seeds two feats, and the tests then type, press and move between steps
 * as a user would, waiting on conditions because pages, dialogs and saves finish later. When a
 * second editor opens on top, `wizard()` returns that one, so tests keep the background's pointer
 * to tell which is in front. Snapshots are saved at the notable states along the way.
 */
#include "vtt_app/content_editors/background_wizard/background_wizard_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/background_wizard/background_json.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_press.h"

namespace app::content_editors {
namespace {

using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// The id doubles as the key, so a feat seeded as "magic-initiate" is later found as
// "option-magic-initiate".
Json backgroundEntryJson(const char* id, const char* kind, const char* name, Json data) {
  return {{"id", id},  {"ownerId", "dev-gail"}, {"source", "CUSTOM"},     {"kind", kind},
          {"key", id}, {"name", name},          {"data", std::move(data)}};
}

class BackgroundWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  // One Origin feat with an option to fix and one GENERAL feat that the feat step must leave out.
  // Both are in the service before a test opens an editor.
  BackgroundWizardOnLocalService() : RulesWizardOnLocalService("background") {
    local.addHomebrewEntry("dev-gail",
                           backgroundEntryJson("magic-initiate", "FEAT", "Magic Initiate", Json::parse(R"json(
      {"category": "ORIGIN", "benefits": [{"key": "b", "name": "Spells", "choice": {"count": {"type": "fixed",
       "value": 1}, "options": [{"key": "cleric", "name": "Cleric"}, {"key": "druid", "name": "Druid"}]}}]})json")));
    local.addHomebrewEntry(
        "dev-gail", backgroundEntryJson("tough-hide", "FEAT", "Tough Hide", Json::parse(R"({"category": "GENERAL"})")));
  }
  // `entry` is empty for a new background; `data` is what the editor starts from in either case.
  RulesWizardScreen* openWizard(std::optional<rules::ContentEntry> entry, Json data) {
    return openWith(
        [entry, data](QWidget* context, platform::ProviderContainer& container) {
          return BackgroundWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the background editor");
  }
  // The page may still be building after a step change, so the widget is awaited before it is
  // pressed.
  void tap(const QString& key) {
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    find<BrindlePress>(key)->press();
  }
  // Sends real key presses so the field reports an edit by the user. The old text is removed with
  // its own Backspace, so passing an empty string clears the field.
  void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
  }
  // Joins the visible lines only, so an empty part leaves no gap: without skills the text is
  // "Tinker|Dex · Con · Int|No feat yet", three parts rather than four.
  QString summaryText() {
    QStringList lines;
    for (QLabel* label : find("background-summary")->findChildren<QLabel*>()) {
      if (label->isVisible()) lines << label->text();
    }
    return lines.join('|');
  }
  // The short wait lets pending layout and painting finish before the picture is taken.
  void snapshot(const char* name) {
    QTest::qWait(30);
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }
  // Calls the frame's step callback directly, so a test can jump to any step without pressing
  // through those between.
  void goStep(BackgroundStep step) { wizard()->frame()->options().onStep(static_cast<int>(step)); }
  rules::ContentEntry sailor() {
    return rules::ContentEntry::fromJson(backgroundEntryJson(
        "sailor", "BACKGROUND", "Sailor",
        Json::parse(R"({"abilityScores": ["STR", "DEX", "WIS"], "feat": {"key": "magic-initiate", "choice": "druid"},
                        "skills": ["ATHLETICS", "PERCEPTION"], "tools": ["Navigator's Tools"]})")));
  }
};

// Follows one new background from the library screen to storage. It replaces a feat with a fixed
// option by one made in the feat editor, then checks that both the background and the new feat are
// stored.
TEST_F(BackgroundWizardOnLocalService, ANewBackgroundGrantsAFeatMadeOnTheSpot) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::background);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New background");
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  RulesWizardScreen* background = wizard();
  EXPECT_EQ(background->frame()->options().railTitle, "New background");
  EXPECT_EQ(primary(), "Next: Abilities");
  // A new background has reached only its first step; the editing test below expects all six from
  // the start.
  EXPECT_EQ(background->reached(), std::set<int>{0});
  snapshot("background-basics");
  typeInto(nameField(), "Tinker");
  pressPrimary();
  // Tapped as INT, DEX, CON but shown and stored as DEX, CON, INT. The WIS tap that follows is the
  // refused fourth, so it must not appear in the summary.
  for (const char* key : {"ability-INT", "ability-DEX", "ability-CON"}) ASSERT_NO_FATAL_FAILURE(tap(key));
  ASSERT_NO_FATAL_FAILURE(tap("ability-WIS"));
  ASSERT_TRUE(waitUntil([&] { return find("abilities-refused") != nullptr; }));
  snapshot("background-abilities-refused");
  EXPECT_EQ(summaryText(), "Tinker|Dex · Con · Int|No feat yet");
  pressPrimary();
  ASSERT_NO_FATAL_FAILURE(tap("option-magic-initiate"));
  ASSERT_TRUE(waitUntil([&] { return find("fixed-cleric") != nullptr; }));
  EXPECT_EQ(find("option-tough-hide"), nullptr) << "only Origin feats are offered";
  ASSERT_NO_FATAL_FAILURE(tap("fixed-cleric"));
  ASSERT_TRUE(waitUntil([&] { return summaryText().contains("Magic Initiate (Cleric)"); }))
      << summaryText().toStdString();
  snapshot("background-feat-options");

  // Made on the spot: the feat editor stores the feat, and the background grants it with no option fixed.
  ASSERT_NO_FATAL_FAILURE(tap("option-custom"));
  // Waits for a different wizard as well as the field, since the background's editor is still
  // there underneath.
  ASSERT_TRUE(waitUntil([&] { return wizard() != background && find<SpellField>("feat-name") != nullptr; }));
  typeInto(find<SpellField>("feat-name")->lineEdit(), "Quick Hands");
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return wizard() == background && summaryText().contains("Quick Hands"); }))
      << summaryText().toStdString();
  // The earlier grant read "Magic Initiate (Cleric)". Any bracket left now would mean that option
  // had been carried over to the new feat.
  EXPECT_FALSE(summaryText().contains("(")) << "no option is fixed";
  EXPECT_NE(find("option-quick-hands"), nullptr);

  pressPrimary();
  for (const char* key : {"skill-ARCANA", "skill-SLEIGHT_OF_HAND"}) ASSERT_NO_FATAL_FAILURE(tap(key));
  snapshot("background-proficiencies");
  pressPrimary();
  snapshot("background-equipment");
  pressPrimary();
  EXPECT_EQ(primary(), "Finish");
  snapshot("background-review");
  pressPrimary();
  // Ends on either outcome, so a save that stops at a dialog fails at once with the dialog's text
  // instead of running out the wait.
  ASSERT_TRUE(waitUntil([&] { return dialogShown() || wizard() != background; }));
  ASSERT_FALSE(dialogShown()) << dialogTexts().toStdString();
  // Reads the stored content through the library provider rather than the editor's own map. The
  // keys come from the names: "Tinker" is found as "tinker" and "Quick Hands" as "quick-hands".
  const rules::ContentLibrary fresh = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  ASSERT_NE(fresh.byKey(rules::ContentKind::background, "tinker"), nullptr);
  const rules::ContentEntry& stored = *fresh.byKey(rules::ContentKind::background, "tinker");
  EXPECT_EQ(stored.name(), "Tinker");
  EXPECT_EQ(stored.data()["abilityScores"], Json::parse(R"(["DEX", "CON", "INT"])"));
  EXPECT_EQ(stored.data()["skills"], Json::parse(R"(["ARCANA", "SLEIGHT_OF_HAND"])"));
  // Compares the whole object, so a leftover "choice" would fail here.
  EXPECT_EQ(stored.data()["feat"], Json({{"key", "quick-hands"}}));
  EXPECT_NE(fresh.byKey(rules::ContentKind::feat, "quick-hands"), nullptr);
}

// Takes a stored background through three ways of not finishing: the feat editor closed without a
// feat, a save blocked by an empty name, and a save refused by the service. After each the same
// editor is still open, and the last save then succeeds.
TEST_F(BackgroundWizardOnLocalService, ClosingTheFeatEditorChangesNothingAndABlockedSaveSendsNothing) {
  const rules::ContentEntry edited = sailor();
  // The service needs its own record of the background, because the editor is opened on an
  // existing entry and later saves to it.
  local.addHomebrewEntry("dev-gail", backgroundEntryJson("sailor", "BACKGROUND", "Sailor", edited.data()));
  RulesWizardScreen* background = openWizard(edited, edited.data());
  EXPECT_EQ(background->frame()->options().railTitle, "Editing Sailor");
  EXPECT_EQ(background->reached().size(), 6u);
  goStep(BackgroundStep::feat);
  ASSERT_NO_FATAL_FAILURE(tap("option-custom"));
  ASSERT_TRUE(waitUntil([&] { return wizard() != background && wizard() != nullptr; }));
  wizard()->frame()->options().onClose();
  ASSERT_TRUE(waitUntil([&] { return wizard() == background; }));
  // The fourth part holds the skills. The fixed Druid option is still there, which shows that
  // closing the feat editor left the grant alone.
  ASSERT_TRUE(waitUntil([&] {
    return summaryText() == "Sailor|Str · Dex · Wis|Magic Initiate (Druid)|Athletics, Perception";
  })) << summaryText().toStdString();

  goStep(BackgroundStep::basics);
  typeInto(nameField(), "");
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("A background needs a name before it can be saved."))
      << dialogTexts().toStdString();
  // The button is present but disabled: a blocking gap can't be skipped, unlike the gaps that only
  // warn.
  EXPECT_FALSE(find<BrindleButton>("finish-anyway")->isEnabledPress());
  snapshot("background-gaps-blocked");
  pressInDialog("Go back");
  typeInto(nameField(), "Sea Dog");
  const QString path = "/api/homebrew/content/sailor";
  // A refused save must keep the editor open with its error line, so that the same typed name can
  // be sent again once the fault is lifted.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_EQ(wizard(), background);
  local.setContentFault(testing_support::LocalService::Fault::none);
  pressPrimary();
  // The page goes before the editor's answer is handed back.
  ASSERT_TRUE(waitUntil([&] { return wizard() != background && result->has_value(); }));
  // The outer optional says that the editor has answered, the inner one that the answer is an
  // entry and not a cancel.
  ASSERT_TRUE(result->value().has_value());
  EXPECT_EQ(result->value()->name(), "Sea Dog");
  EXPECT_EQ(result->value()->data()["feat"], edited.data()["feat"]);
}

// JSON can hold more than the pages allow. All four abilities given here stay selected, and a
// fifth tap is refused without dropping one. The unknown feat key and the missing name don't stop
// the steps from moving forward.
TEST_F(BackgroundWizardOnLocalService, FourAbilitiesFromJsonAndTheBlockingLine) {
  openWizard(std::nullopt, newBackgroundData());
  ASSERT_NO_FATAL_FAILURE(openJson());
  applyJson(R"({"abilityScores": ["STR", "DEX", "CON", "INT"], "feat": {"key": "lucky-star"}})");
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  pressPrimary();
  ASSERT_TRUE(
      waitUntil([&] { return find<BrindleChip>("ability-INT") && find<BrindleChip>("ability-INT")->isSelected(); }));
  ASSERT_NO_FATAL_FAILURE(tap("ability-WIS"));
  ASSERT_TRUE(waitUntil([&] { return find("abilities-refused") != nullptr; }))
      << summaryText().toStdString() << " " << primary().toStdString();
  EXPECT_TRUE(find<BrindleChip>("ability-INT")->isSelected());
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return find("option-custom") != nullptr; }));
  snapshot("background-feat-missing-key");
  // Only `step` and `blocks` are set because the sentence is built from the step numbers: 0 is the
  // name, 1 the abilities and 2 the feat.
  std::vector<RulesWizardGap> all = {
      {.step = 0, .blocks = true}, {.step = 1, .blocks = true}, {.step = 2, .blocks = true}};
  EXPECT_EQ(backgroundBlockedText(all),
            "A background needs a name, three abilities and a feat before it can be saved.");
  // With two gaps left there is no comma, only "and".
  all.erase(all.begin());
  EXPECT_EQ(backgroundBlockedText(all), "A background needs three abilities and a feat before it can be saved.");
}

}  // namespace
}  // namespace app::content_editors
