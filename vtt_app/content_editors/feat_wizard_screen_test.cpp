/*
 * Drives the feat wizard through its real widgets against a local service, then checks what was
 * stored. The first test makes a feat from the library page and edits it again from its own page,
 * the second feeds the wizard JSON that is no feat, and the third makes a feat from inside the
 * character builder. The steps of each test build on one another, and since pages and data arrive
 * asynchronously, each wait has to pass before the widgets it names are used.
 */
#include "vtt_app/content_editors/feat_wizard_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "testing/await.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_controller.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/feat_controller.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_rules/feat_edit.h"
#include "vtt_rules/sheet/content_library.h"

namespace app::content_editors {
namespace {

using testing_support::await;
using testing_support::waitUntil;

class FeatWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  FeatWizardOnLocalService() : RulesWizardOnLocalService("feat") {}
  // An absent `entry` opens the wizard for a new feat. Both arguments are captured by value, so
  // the opening function doesn't depend on the caller's variables.
  RulesWizardScreen* openWizard(const base::Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    return openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          return FeatWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the feat wizard");
  }
  // Needs an open feat wizard: `wizard()` is null without one, and the cast isn't checked.
  FeatRulesController& feat() { return static_cast<FeatRulesController&>(wizard()->controller()); }
  // A failed ASSERT here returns from this helper only, not from the test, which is why callers
  // wrap it in ASSERT_NO_FATAL_FAILURE. The same goes for `nameBenefit`.
  void tap(const QString& key) {
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    find<BrindlePress>(key)->press();
  }
  // Types into the open benefit's name, replacing what it held.
  void nameBenefit(const QString& name) {
    ASSERT_TRUE(waitUntil([&] { return find<SpellField>("feature-name") != nullptr; }));
    QLineEdit* field = find<SpellField>("feature-name")->lineEdit();
    field->setFocus();
    // Clearing and typing go through key events, as a player's would, so the field's own change
    // handling runs for every letter instead of being bypassed by setting the text.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, name);
  }
  // Reads the entry back through the repository, so the checks see what was stored and not what
  // the wizard still holds.
  rules::ContentEntry storedEntry(const std::string& id) {
    return await(gail().read(contentRepositoryProvider)->get(ContentScope::homebrew(), QString::fromStdString(id)));
  }
  // Null while a dialog or another kind of page is on top, so waiting for it to be non-null also
  // waits until nothing covers the detail page.
  ContentDetailScreen* detailPage() {
    Route* top = kit.stack().current();
    return top && !top->isDialog() ? qobject_cast<ContentDetailScreen*>(top->page()) : nullptr;
  }
};

// Covers the key rules across two saves: before the first store a benefit's key follows its name,
// and afterwards the key stays while the name changes.
TEST_F(FeatWizardOnLocalService, AFeatWithAnIncreaseAndABenefitIsStoredThenOpenedFromItsPageAndSavedAgain) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::feat);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New feat");
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New feat");
  EXPECT_EQ(feat().data()["category"], "GENERAL") << "a new feat is general";
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Keen Study");
  EXPECT_EQ(primary(), "Next: Requirements");
  pressPrimary();
  // The first press went from the basics to the requirements; this one leaves those at their
  // defaults and lands on the benefits, where the increase switch is.
  pressPrimary();
  ASSERT_NO_FATAL_FAILURE(tap("feat-increase"));
  ASSERT_NO_FATAL_FAILURE(tap("increase-INT"));
  ASSERT_NO_FATAL_FAILURE(tap("increase-WIS"));
  ASSERT_NO_FATAL_FAILURE(tap("add-benefit"));
  // Renamed before the first store, it is keyed by its last name.
  ASSERT_NO_FATAL_FAILURE(nameBenefit("Study"));
  ASSERT_NO_FATAL_FAILURE(nameBenefit("Quick Study"));
  pressPrimary();
  EXPECT_EQ(primary(), "Finish");
  ASSERT_TRUE(waitUntil([&] { return find("feat-overview") != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(finishAnyway()) << dialogTexts().toStdString();
  ASSERT_TRUE(waitUntil([&] { return detailPage() != nullptr; }));
  ContentDetailScreen* page = detailPage();
  const rules::ContentEntry stored = storedEntry(page->summary().id());
  EXPECT_EQ(stored.name(), "Keen Study");
  const base::Json& benefits = stored.data()["benefits"];
  ASSERT_EQ(benefits.size(), 2u);
  EXPECT_EQ(benefits[0]["key"], "ability-score-increase");
  // Two abilities were tapped, INT and WIS, so both are in `from` and both are named in the
  // description worked out from them.
  EXPECT_EQ(benefits[0]["effects"][0]["from"], base::Json::array({"INT", "WIS"}));
  EXPECT_EQ(benefits[0]["description"], "Increase your Intelligence or Wisdom score by 1, to a maximum of 20.");
  EXPECT_EQ(benefits[1]["key"], "quick-study");
  EXPECT_EQ(stored.data().dump().find("\\u0001"), std::string::npos) << "no marks stored";

  // Opened again from its page, everything is reachable and a renamed benefit keeps its key.
  ASSERT_TRUE(waitUntil(
      [&] { return page->editButton() && page->editButton()->isVisible() && page->editButton()->isEnabledPress(); }));
  page->editButton()->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Keen Study");
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(secondary(), "Next: Requirements");
  ASSERT_NE(feat().increase(), nullptr) << "the increase opens in its switch";
  // Two benefits were stored, but the wizard lifts the increase out of the list, which leaves one.
  // That is why `benefit-0` below is Quick Study, although it is at index 1 in the stored data.
  EXPECT_EQ(feat().data()["benefits"].size(), 1u);
  wizard()->frame()->options().onStep(static_cast<int>(rules::FeatStep::benefits));
  ASSERT_NO_FATAL_FAILURE(tap("benefit-0"));
  ASSERT_NO_FATAL_FAILURE(nameBenefit("Sharp Study"));
  const QString path = "/api/homebrew/content/" + QString::fromStdString(stored.id());
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return wizard() == nullptr; }));
  EXPECT_EQ(local.service().requests("PUT", path).size(), 1u);
  const base::Json again = storedEntry(stored.id()).data()["benefits"];
  EXPECT_EQ(again[1]["name"], "Sharp Study");
  // Renamed from Quick Study to Sharp Study, yet still under the key made from the earlier name.
  EXPECT_EQ(again[1]["key"], "quick-study");
  // The increase was lifted out on opening and put back on saving without being touched, so it
  // must come back identical.
  EXPECT_EQ(again[0], benefits[0]);
}

// Data that doesn't read as a feat may be applied and shown in the wizard, but must be stopped at
// the store, with the fields kept.
TEST_F(FeatWizardOnLocalService, EditAsJsonShowsTheIncreaseFirstAndDataThatIsNoFeatIsNeverStored) {
  base::Json data = rules::newFeatData(rules::FeatCategory::origin);
  data["benefits"].push_back({{"key", "wary"}, {"name", "Wary"}, {"description", "Hard to surprise."}});
  openWizard(data);
  feat().setName("Watchful Eye");
  feat().setIncrease(true);
  ASSERT_NO_FATAL_FAILURE(openJson());
  // Parsed from the text in the editor, so this checks what the user is shown. The increase was
  // switched on after the benefit existed and still comes first.
  const base::Json shown = base::Json::parse(find<QPlainTextEdit>("feat-json")->toPlainText().toStdString());
  ASSERT_EQ(shown["benefits"].size(), 2u);
  EXPECT_EQ(shown["benefits"][0]["name"], "Ability Score Increase");
  EXPECT_EQ(shown["benefits"][1]["key"], "wary");

  base::Json mythic = shown;
  // Valid JSON with a category the rules don't know: the edit is accepted, the controls fall back
  // to a default, and the review can't show the feat.
  mythic["category"] = "MYTHIC";
  applyJson(QString::fromStdString(mythic.dump()));
  ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  EXPECT_NE(feat().increase(), nullptr) << "lifted out again";
  EXPECT_TRUE(waitUntil([&] {
    auto* general = find<PickCard>("category-GENERAL");
    return general && general->options().selected && !find<PickCard>("category-ORIGIN")->options().selected;
  })) << "an unknown category reads as general";
  while (primary().startsWith("Next: ")) pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return find("review-unread") != nullptr; }));
  // Counted before the press, so the later comparison proves that this press sent nothing,
  // whatever was posted earlier.
  const std::size_t posts = local.service().requests("POST", "/api/homebrew/content").size();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_TRUE(errorLine().contains("can't be read")) << errorLine().toStdString();
  EXPECT_EQ(local.service().requests("POST", "/api/homebrew/content").size(), posts);
  EXPECT_EQ(feat().name(), "Watchful Eye") << "every field kept";
}

// The builder with the editors the program fills its hooks with.
class FeatWizardFromTheBuilder : public FeatWizardOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override { return {contentEditorHooksOverride()}; }
};

// Follows a feat from the builder's feats step to the wizard and back, where it must be both
// picked for the character and present in the shared library.
TEST_F(FeatWizardFromTheBuilder, ACustomFeatMadeFromTheFeatsStepIsPickedThereOnceTheLibraryReloaded) {
  // A homebrew class whose first feature lets the character pick a general feat.
  ContentController& list = gail().read(contentProvider(ContentScope::homebrew()).notifier());
  base::Json scholar = base::Json::parse(R"({"hitDie": 6, "primaryAbility": {"abilities": ["INT"]}, "skills": {},
      "features": [{"key": "learned", "name": "Learned", "levels": [1],
                    "effects": [{"type": "feat", "categories": ["GENERAL"]}]}]})");
  const rules::ContentEntry made = await(list.create(scholar, rules::ContentKind::characterClass, "Scholar", std::nullopt));
  const characters::Character draft =
      await(gail().read(characters::characterRepositoryProvider)
                ->create(std::nullopt, "Wren",
                         rules::CharacterBuild::fromJson(base::Json::parse(
                             R"({"classes":[{"classId":")" + made.id() + R"(","level":1}]})")),
                         true));
  Route* route = characters::CharacterWizardScreen::open(kit.stack().current()->page(), gail(),
                                                         characters::CharacterHome::inRoster(),
                                                         {.character = draft, .step = rules::BuildStep::feats});
  ASSERT_NE(route, nullptr);
  auto* builder = qobject_cast<characters::CharacterWizardScreen*>(route->page());
  BrindlePress* create = nullptr;
  // The step fills in once its data has loaded, so the button is searched for until it shows.
  // Hidden presses are skipped because a test can't stand for a user pressing those.
  ASSERT_TRUE(waitUntil([&] {
    for (BrindlePress* press : builder->findChildren<BrindlePress*>()) {
      if (press->isVisible() && press->objectName().startsWith("create-")) create = press;
    }
    return create != nullptr;
  }));
  create->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find<SpellField>("feat-name") != nullptr; }));
  EXPECT_EQ(feat().data()["category"], "GENERAL");
  // The draft has one class at level 1, so the new feat starts with a minimum level of 1 and can
  // be picked at once.
  EXPECT_EQ(feat().data()["minimumLevel"], 1) << "no more than the character's level";
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Late Nights");
  ASSERT_NO_FATAL_FAILURE(finishAnyway());
  ASSERT_TRUE(waitUntil([&] { return kit.stack().current()->page() == builder; }));
  ASSERT_TRUE(waitUntil([&] { return builder->findChild<QWidget*>("feat-late-nights") != nullptr; }))
      << "picked, and read from the reloaded library";
  // Read apart from the builder, so the feat is shown to be in the library itself and not just on
  // the builder's page.
  const rules::ContentLibrary library = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  bool offered = false;
  for (const rules::ContentEntry* entry : library.ofKind(rules::ContentKind::feat)) {
    offered = offered || entry->name() == "Late Nights";
  }
  EXPECT_TRUE(offered);
}

}  // namespace
}  // namespace app::content_editors
