/*
 * Tests the condition editor at three ranges: the wizard over a local service, two clients at a
 * campaign's table, and the review step on its own. The wizard tests find widgets by key, press
 * them, and compare the controller's data with the entry read back from the service. The table
 * test follows one condition from the GM's library to the player's dialog and back as a mark on
 * the token. A screen may change later than the press that asks for it, so steps wait with
 * `waitUntil` before they look. The review tests build the step directly and need no service.
 */
#include "vtt_app/content_editors/condition_wizard/condition_wizard_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include "tabletop_core/token_commit.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/wizard/number_stepper.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/condition_wizard/condition_controller.h"
#include "vtt_app/content_editors/condition_wizard/condition_pages.h"
#include "vtt_app/content_editors/condition_wizard/condition_steps.h"
#include "vtt_app/content_editors/content_detail_screen.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/pick_card.h"
#include "vtt_app/content_editors/rules_wizard_test_support.h"
#include "vtt_app/content_editors/spell_step_parts.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tokens/condition_badges.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_row.h"

namespace app::content_editors {
namespace {

using namespace std::chrono_literals;
using base::Json;
using testing_support::await;
using testing_support::waitUntil;

// Adds the condition's own steps to the shared wizard fixture. Helpers that contain an ASSERT
// return only from themselves when it fails, so the tests call them inside
// `ASSERT_NO_FATAL_FAILURE` to stop there too.
class ConditionWizardOnLocalService : public RulesWizardOnLocalService {
 protected:
  ConditionWizardOnLocalService() : RulesWizardOnLocalService("condition") {}
  // The lambda captures the data and the entry by value, so it holds its own copies whenever
  // `openWith` runs it. No entry means a new condition.
  RulesWizardScreen* openWizard(const Json& data, std::optional<rules::ContentEntry> entry = std::nullopt) {
    return openWith(
        [data, entry](QWidget* context, platform::ProviderContainer& container) {
          return ConditionWizardScreen::open(context, container, ContentScope::homebrew(), entry, data);
        },
        "Opening the condition editor");
  }
  // The cast is unchecked and holds because `ConditionWizard::model` makes this kind of
  // controller. It needs an open wizard: `wizard()` is null once the editor has closed.
  ConditionRulesController& condition() { return static_cast<ConditionRulesController&>(wizard()->controller()); }
  // Waits for the tile first, since a step's widgets may appear only after the press that led to
  // it.
  void tap(const QString& key) {
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    find<BrindlePress>(key)->press();
  }
  // Calls the frame's step callback directly, so a test can jump to a step, forwards or back,
  // without pressing the primary button, which on the last step would save.
  void goTo(ConditionStep step) { wizard()->frame()->options().onStep(static_cast<int>(step)); }
  QString shown(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QString("<none>");
  }
  // Joins the visible labels with bars, as in `Unnamed condition|0 effects · 0 reminders`, so the
  // name is the first section. Hidden labels are left out, because the text should be what a user
  // reads.
  QString summaryText() {
    QStringList texts;
    for (QLabel* label : find("condition-summary")->findChildren<QLabel*>()) {
      if (label->isVisible()) texts << label->text();
    }
    return texts.join('|');
  }
  // Goes through the picker as a user would: press, wait for the dialog and its row, choose, wait
  // until the dialog is gone. The id is the end of the row's key, so `speedHalve` presses
  // `effect-speedHalve`. Returning earlier would let the next press meet the open dialog.
  void addEffect(const QString& id) {
    ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("add-effect") != nullptr; }));
    find<BrindleButton>("add-effect")->press();
    ASSERT_TRUE(waitUntil([&] { return dialogShown() && find<BrindleListRow>("effect-" + id) != nullptr; }));
    find<BrindleListRow>("effect-" + id)->press();
    ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
  }
  QString userId() { return *signedInUserId(gail()); }
  // Puts a condition straight into the local service as the signed-in user's homebrew, without the
  // wizard. The id and the key are the same text here.
  void addCondition(const char* key, const char* name, Json data) {
    local.addHomebrewEntry(userId(), {{"id", key}, {"ownerId", userId().toStdString()}, {"source", "CUSTOM"},
                                      {"kind", "CONDITION"}, {"key", key}, {"name", name}, {"data", std::move(data)}});
  }
  rules::ContentEntry storedEntry(const std::string& id) {
    return await(gail().read(contentRepositoryProvider)->get(ContentScope::homebrew(), QString::fromStdString(id)));
  }
  // The list gives summaries, so the match is read again by its id for the full entry. It returns
  // none when the key isn't there, which lets a test poll it until a save has arrived.
  std::optional<rules::ContentEntry> listed(const std::string& key) {
    for (const rules::ContentSummary& entry : await(gail().read(contentRepositoryProvider)->list(ContentScope::homebrew()))) {
      if (entry.kind() == rules::ContentKind::condition && entry.key() == key) return storedEntry(entry.id());
    }
    return std::nullopt;
  }
  // Does nothing unless a snapshot folder is set, so an ordinary run skips the pause as well. The
  // wizard is taken from `wizard()`, other widgets by their key.
  void snapshot(const char* name, const QString& key) {
    if (testing_support::snapshotFolder().isEmpty()) return;
    QTest::qWait(50);  // the layouts settle as a user would see them
    QWidget* shown = key == "condition-wizard" ? wizard() : find(key);
    if (shown) testing_support::saveSnapshot(*shown, name);
  }
};

// Walks a new condition through all four steps and checks the controller's data after each choice,
// then the sample on the review, and last the entry that the service holds.
TEST_F(ConditionWizardOnLocalService, ANewConditionWithAnIconLevelsAndEffectsIsNamedAndFinishedFromTheLibrary) {
  auto* library = qobject_cast<ContentLibraryScreen*>(
      ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail())->page());
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::condition);
  ASSERT_TRUE(waitUntil([&] { return find<BrindleButton>("new-content") != nullptr; }));
  EXPECT_EQ(find<BrindleButton>("new-content")->label(), "New condition");
  find<BrindleButton>("new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return wizard() != nullptr && find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "New condition");
  EXPECT_EQ(wizard()->frame()->options().title, "Name your condition");
  EXPECT_EQ(summaryText(), "Unnamed condition|0 effects · 0 reminders");
  // Before a name is typed the key is the plain word `condition`; the name typed next replaces it.
  EXPECT_EQ(condition().key(), "condition");
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "Bog Rot");
  EXPECT_EQ(condition().key(), "bog-rot") << "a new condition's key follows its name";

  // The letters tile shows the key's letters and is marked until an icon is picked.
  auto* none = find<ConditionIconTile>("icon-none");
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(none->isSelected());
  EXPECT_EQ(none->toolTip(), "No icon: its letters");
  EXPECT_EQ(find<ConditionIconTile>("icon-blinded")->accessibleName(), "Blinded");
  snapshot("condition-basics-letters", "condition-wizard");
  ASSERT_NO_FATAL_FAILURE(tap("icon-skull"));
  EXPECT_EQ(condition().data()["icon"], "skull");
  EXPECT_TRUE(find<ConditionIconTile>("icon-skull")->isSelected());
  EXPECT_FALSE(find<ConditionIconTile>("icon-none")->isSelected());
  snapshot("condition-basics-icon", "condition-wizard");

  pressPrimary();
  EXPECT_EQ(wizard()->frame()->options().title, "Does it build up?");
  EXPECT_EQ(find("condition-levels"), nullptr) << "no stepper for one level";
  // Choosing several levels writes 6 as the starting value and brings in the stepper, which is
  // absent for one level.
  ASSERT_NO_FATAL_FAILURE(tap("levels-many"));
  EXPECT_EQ(condition().data()["levels"], 6);
  ASSERT_TRUE(waitUntil([&] { return find("condition-levels") != nullptr; }));
  // Four presses take 6 down to 2; the other sixteen check that the value stops there.
  for (int i = 0; i < 20; ++i) find<characters::NumberStepper>("condition-levels")->lowerButton()->press();
  EXPECT_EQ(condition().data()["levels"], 2) << "lowered to 2 at least";
  find<characters::NumberStepper>("condition-levels")->raiseButton()->press();
  EXPECT_EQ(condition().data()["levels"], 3);
  EXPECT_TRUE(summaryText().contains("3 levels")) << summaryText().toStdString();
  snapshot("condition-levels-stepper", "condition-wizard");
  // One level is stored as no `levels` field at all, not as 1, so going back must remove the field
  // together with the stepper.
  ASSERT_NO_FATAL_FAILURE(tap("levels-one"));
  EXPECT_FALSE(condition().data().contains("levels"));
  EXPECT_EQ(find("condition-levels"), nullptr);
  ASSERT_NO_FATAL_FAILURE(tap("levels-many"));
  // Choosing several again starts from 6 and not from the 3 set before, so three presses give 3,
  // the value the title and the stored entry show below. Starting from 3 they would have ended at
  // the minimum of 2.
  for (int i = 0; i < 3; ++i) find<characters::NumberStepper>("condition-levels")->lowerButton()->press();

  pressPrimary();
  EXPECT_EQ(wizard()->frame()->options().title, "What does it do?");
  ASSERT_NO_FATAL_FAILURE(addEffect("d20Penalty"));
  ASSERT_NO_FATAL_FAILURE(addEffect("speedHalve"));
  ASSERT_NO_FATAL_FAILURE(addEffect("reminder"));
  ASSERT_TRUE(waitUntil([&] { return find("effect-reminder") != nullptr; }));
  auto* reminder = find("effect-reminder")->findChild<QLineEdit*>();
  ASSERT_NE(reminder, nullptr);
  reminder->setFocus();
  QTest::keyClicks(reminder, "Smells of the marsh");
  // Reminders are counted apart from effects: the three added items read as 2 effects and 1
  // reminder, though all three are stored in the one `effects` list.
  EXPECT_TRUE(summaryText().contains("2 effects · 1 reminder")) << summaryText().toStdString();
  snapshot("condition-summary", "condition-summary");

  pressPrimary();
  EXPECT_EQ(wizard()->frame()->options().title, "Look it over");
  ASSERT_TRUE(waitUntil([&] { return find("condition-sample") != nullptr; }));
  // The sample bears the condition at level 1 of 3. The penalty of 2 per level gives 2 × 1 = 2 off
  // each d20 roll, and the halved speed turns 30 into 15.
  EXPECT_EQ(shown("condition-sample-title"), "Bog Rot 1 (up to 3)");
  EXPECT_EQ(shown("sample-Attack roll"), "Rolled as usual · −2: Bog Rot 1");
  EXPECT_EQ(shown("sample-Dexterity save"), "Rolled as usual · −2: Bog Rot 1");
  EXPECT_EQ(shown("sample-Speed"), "15 ft. (30)");
  // No description was typed, so the review lists it as a gap; the same gap makes the finish below
  // ask first.
  EXPECT_NE(find("review-gap-A description"), nullptr);
  snapshot("condition-review-gaps", "condition-wizard");
  // The key and the sample follow a keystroke of the name on the review too.
  goTo(ConditionStep::basics);
  nameField()->setFocus();
  QTest::keyClicks(nameField(), "s");
  goTo(ConditionStep::review);
  ASSERT_TRUE(waitUntil([&] { return find("condition-sample") != nullptr; }));
  EXPECT_EQ(shown("condition-sample-title"), "Bog Rots 1 (up to 3)");

  // A new condition with gaps isn't stored on the first press: a dialog names each gap with the
  // step it belongs to, and `finish-anyway` goes on to store it.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("A description")) << dialogTexts().toStdString();
  EXPECT_TRUE(dialogTexts().contains("Basics")) << dialogTexts().toStdString();
  find<BrindleButton>("finish-anyway")->press();
  // The save runs on after the press, so the service is polled. The key is `bog-rots` because the
  // name gained an `s` before saving.
  ASSERT_TRUE(waitUntil([&] { return listed("bog-rots").has_value(); }));
  const rules::ContentEntry stored = *listed("bog-rots");
  EXPECT_EQ(stored.name(), "Bog Rots");
  EXPECT_EQ(stored.data()["description"], "");
  EXPECT_EQ(stored.data()["icon"], "skull");
  EXPECT_EQ(stored.data()["levels"], 3);
  ASSERT_EQ(stored.data()["effects"].size(), 3u);
  // The test set neither the amount nor `perLevel`, so these are the values a newly added penalty
  // starts with.
  EXPECT_EQ(stored.data()["effects"][0], Json({{"type", "d20Penalty"}, {"amount", 2}, {"perLevel", true}}));
  EXPECT_EQ(stored.data()["effects"][2]["text"], "Smells of the marsh");
  // `dump` writes a control character as its escape, so searching the text for the escape covers
  // every field, those of the nested effects too.
  EXPECT_EQ(stored.data().dump().find("\\u0001"), std::string::npos) << "no marks stored";
}

// The two conditions include each other, so the editor must cope with a loop while it works out
// the sample, and report it as a gap instead of failing.
TEST_F(ConditionWizardOnLocalService, AnEditedConditionKeepsItsKeyShowsTheIncludesBackGapAndSavesAtOnce) {
  addCondition("mired", "Mired", {{"description", "Stuck in mud."}, {"effects", {{{"type", "includes"}, {"condition", "sunk"}}}}});
  addCondition("sunk", "Sunk",
               {{"description", "Under water."}, {"effects", {{{"type", "includes"}, {"condition", "mired"}}, {{"type", "speed"}, {"set", 0}}}}});
  const rules::ContentEntry sunk = *listed("sunk");
  openWizard(sunk.data(), sunk);
  ASSERT_TRUE(waitUntil([&] { return find("wizard-primary") != nullptr; }));
  EXPECT_EQ(wizard()->frame()->options().railTitle, "Editing Sunk");
  EXPECT_EQ(primary(), "Save");
  nameField()->setFocus();
  nameField()->selectAll();
  QTest::keyClicks(nameField(), "Drowned");
  // Mired refers to this condition by the key `sunk`, so a key that followed the new name would
  // leave that reference pointing at nothing.
  EXPECT_EQ(condition().key(), "sunk") << "an edited condition keeps its key";
  goTo(ConditionStep::review);
  ASSERT_TRUE(waitUntil([&] { return find("review-gap-mired includes it back") != nullptr; }));
  // The 0 comes from the condition's own `speed` effect with `set` 0; the number in brackets is
  // the sample's usual speed.
  EXPECT_EQ(shown("sample-Speed"), "0 ft. (30)");
  // Editing a stored entry differs from making a new one: the button reads Save on the first step
  // too, and a gap brings up no dialog, so one press stores the entry and closes the wizard.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !wizard(); })) << "saved at once, gaps and all";
  // Read back by id, since the id stays whatever happens to the name or the key.
  const rules::ContentEntry saved = storedEntry(sunk.id());
  EXPECT_EQ(saved.name(), "Drowned");
  EXPECT_EQ(saved.key(), "sunk");
}

// Tries six maps the steps can't read, then one they can, and checks after each that either the
// old data or the new is there whole.
TEST_F(ConditionWizardOnLocalService, EditAsJsonRefusesWhatTheStepsCannotReadKeepsTheDataAndClearsTheLineOnAcceptance) {
  Json start = newConditionData();
  start["description"] = "Drenched.";
  openWizard(start);
  ASSERT_TRUE(waitUntil([&] { return find("wizard-primary") != nullptr; }));
  struct Refused {
    const char* json;
    const char* error;
  };
  // Each map is valid JSON with a single field of the wrong type, so the message can be matched to
  // that field. 2.5 is refused as not whole, while the next test shows that 2.0 is taken.
  const std::vector<Refused> refused{
      {R"({"description": "x", "effects": [1]})", "Its effects must be a list of objects."},
      {R"({"description": "x", "effects": {}})", "Its effects must be a list of objects."},
      {R"({"description": "x", "levels": "six"})", "Its levels must be a whole number."},
      {R"({"description": "x", "levels": 2.5})", "Its levels must be a whole number."},
      {R"({"description": "x", "icon": 3})", "Its icon must be text."},
      {R"({"description": ["x"]})", "Its description must be text."},
  };
  for (const Refused& each : refused) {
    ASSERT_NO_FATAL_FAILURE(openJson());
    applyJson(each.json);
    // A refusal closes the dialog too and puts its message on the wizard's error line, so each
    // round has to open the dialog again.
    EXPECT_TRUE(waitUntil([&] { return !dialogShown() && errorLine() == each.error; })) << each.json;
    // The refused maps have other descriptions, so finding `Drenched.` shows that no part of them
    // was merged in.
    EXPECT_EQ(condition().data()["description"], "Drenched.") << "the data stays: " << each.json;
  }
  ASSERT_NO_FATAL_FAILURE(openJson());
  // A null `levels` is accepted like an absent one. The icon is checked for being text and not for
  // being in the list, so `cloud` passes and only the tile falls back to the letters.
  applyJson(R"({"description": "Soaked.", "levels": null, "icon": "cloud", "effects": [{"type": "speed", "halve": true}]})");
  ASSERT_TRUE(waitUntil([&] { return condition().data()["description"] == "Soaked."; }));
  EXPECT_EQ(errorLine(), "") << "an accepted map clears the refusal";
  EXPECT_TRUE(find<ConditionIconTile>("icon-none")->isSelected()) << "an icon outside the list marks the letters";
  // Two presses lead from basics past levels to effects.
  pressPrimary();
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return find<ConditionEffectsStep>(QString()) != nullptr; }));
  ASSERT_EQ(find<ConditionEffectsStep>(QString())->cards().size(), 1u);
  // Cards made from loaded data start closed.
  EXPECT_FALSE(find<ConditionEffectsStep>(QString())->cards()[0]->isOpen());
  // Adding an effect and removing it again is no change.
  const std::string before = condition().snapshot();
  ASSERT_NO_FATAL_FAILURE(addEffect("speedZero"));
  ASSERT_TRUE(waitUntil([&] { return find<ConditionEffectsStep>(QString())->cards().size() == 2u; }));
  EXPECT_NE(condition().snapshot(), before);
  // A card is removed by its mark, not by its place. Index 1 is the one just added, after the card
  // of the loaded speed effect.
  find<ConditionEffectsStep>(QString())->remove(find<ConditionEffectsStep>(QString())->cards()[1]->mark());
  EXPECT_EQ(condition().snapshot(), before);
}

// Covers data that passes the JSON check but not the condition reader: the review has to say so,
// saving has to stop, and a repair has to bring the preview back.
TEST_F(ConditionWizardOnLocalService, DataThatDoesNotReadShowsTheNoticeIsNotStoredAndAnEmptyNameIsRefusedOnSaving) {
  addCondition("soaked", "Soaked", {{"description", "Wet."}});
  const rules::ContentEntry soaked = *listed("soaked");
  openWizard(soaked.data(), soaked);
  ASSERT_TRUE(waitUntil([&] { return find("wizard-primary") != nullptr; }));
  // 2.0 is a whole number, so Edit as JSON takes it and the steps read it as 2; the condition reader takes only
  // integers, so there is no preview.
  ASSERT_NO_FATAL_FAILURE(openJson());
  applyJson(R"({"description": "Wet.", "levels": 2.0})");
  ASSERT_TRUE(waitUntil([&] { return summaryText().contains("2 levels"); })) << summaryText().toStdString();
  EXPECT_EQ(errorLine(), "");
  goTo(ConditionStep::review);
  ASSERT_TRUE(waitUntil([&] { return find("review-unread") != nullptr; }));
  EXPECT_EQ(shown("review-unread"), "It can't be shown until its data is fixed (Edit as JSON).");
  EXPECT_EQ(find("condition-sample"), nullptr);
  EXPECT_EQ(find("condition-overview"), nullptr);
  snapshot("condition-review-unread", "condition-wizard");
  // Saving meets the reader again, so the press ends in an error and the wizard stays open for the
  // repair. The stored entry is then read afresh to show that nothing was written.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_EQ(errorLine(), "This condition's data can't be read, so it can't be saved. Fix it in Edit as JSON.");
  EXPECT_FALSE(storedEntry(soaked.id()).data().contains("levels")) << "nothing unreadable is stored";

  // Fixed, the review shows the condition again in place.
  ASSERT_NO_FATAL_FAILURE(openJson());
  applyJson(R"({"description": "Wet.", "levels": 2})");
  // The old 2.0 and the new 2 compare equal, so the wait looks at the number's type to know that
  // the repaired map is in.
  ASSERT_TRUE(waitUntil([&] { return condition().data()["levels"].is_number_integer(); }));
  goTo(ConditionStep::review);
  ASSERT_TRUE(waitUntil([&] { return find("condition-sample") != nullptr; }));
  EXPECT_EQ(find("review-unread"), nullptr);
  EXPECT_EQ(shown("condition-sample-title"), "Soaked 1 (up to 2)");

  goTo(ConditionStep::basics);
  nameField()->setFocus();
  nameField()->selectAll();
  QTest::keyClick(nameField(), Qt::Key_Backspace);
  // The summary's first section falls back to the placeholder as soon as the name is empty.
  EXPECT_EQ(summaryText().section('|', 0, 0), "Unnamed condition");
  // Emptying the name is allowed while typing and refused only on saving, so the check needs this
  // press.
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "A condition needs a name."; })) << errorLine().toStdString();
}

TEST_F(ConditionWizardOnLocalService, AnUnreachableServiceKeepsTheEditorOpenWithTheError) {
  addCondition("soaked", "Soaked", {{"description", "Wet."}});
  const rules::ContentEntry soaked = *listed("soaked");
  openWizard(soaked.data(), soaked);
  ASSERT_TRUE(waitUntil([&] { return find("wizard-primary") != nullptr; }));
  // Set after the wizard has opened, so reading the entry goes through and the save is what meets
  // the fault.
  local.setContentFault(testing_support::LocalService::Fault::unreachable);
  pressPrimary();
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_NE(wizard(), nullptr);
  // The saving state must end on failure as well, or the user could not try again from the open
  // editor.
  EXPECT_FALSE(wizard()->isSaving());
}

// -- a campaign's condition at the table -----------------------------------------------------------------

// The GM and a player at the campaign's live table, the player's token on the scene: the GM writes conditions
// in the campaign's content library, the player marks their token through the HUD's conditions dialog.
class ConditionWizardAtTheTable : public ::testing::Test {
 protected:
  // Builds the table in an order where each step needs the one before: the service, the two
  // clients, the shared scene, the player online, then a token that the player owns. The longer
  // limits allow for updates that travel between the clients.
  void SetUp() override {
    ASSERT_TRUE(local.start());
    tables = std::make_unique<testing_support::TwoTables>(local.url());
    await(tables->open(QStringLiteral("Crossroads")));
    SceneTableScreen& gm = *tables->gmTable;
    await(gm.movePlayersTo(*tables->scene));
    ASSERT_TRUE(waitUntil([&] { return tables->playerTable->shownScene().has_value(); }, 10s));
    ASSERT_TRUE(waitUntil([&] { return gm.session().online()->value().contains("dev-player"); }, 10s));
    const std::optional<tabletop::TokenModel> token = gm.game().addToken();
    ASSERT_TRUE(token.has_value());
    tokenId = token->id();
    ASSERT_TRUE(waitUntil([&] { return gmToken() != nullptr; }, 10s));
    // Copied, because `gmToken` points into the current scene, which the commit below replaces.
    // The copy also serves as the change's earlier state.
    const tabletop::TokenModel held = *gmToken();
    gm.game().commitTokens(tabletop::TokenCommit(tabletop::TokenCommitKind::edit,
                                                 {tabletop::TokenChange(held, held.copyWith({.ownerIds = {{"dev-player"}}}))}));
    // Waits for the owner to reach the player's own game and not just the GM's, since the token's
    // HUD is opened from there.
    ASSERT_TRUE(waitUntil(
        [&] {
          const auto& shown = tables->playerTable->game().scene().value();
          const tabletop::TokenModel* mine = shown ? shown->tokens().find(tokenId) : nullptr;
          return mine && !mine->ownerIds().empty();
        },
        10s));
  }

  // Looks the token up afresh in the GM's scene, and gives null when there is no scene or no such
  // token. Don't hold the pointer across a change of the scene.
  const tabletop::TokenModel* gmToken() {
    const auto& shown = tables->gmTable->game().scene().value();
    return shown ? shown->tokens().find(tokenId) : nullptr;
  }
  // Searches the page on top of the given window and skips hidden widgets, so a replaced widget
  // waiting to be deleted isn't pressed. It gives null when nothing matches, which also lets a
  // test check for absence.
  template <class T = QWidget>
  T* shownIn(KitTestWindow& window, const QString& key) {
    Route* top = window.stack().current();
    if (!top) return nullptr;
    for (T* each : top->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  // The player's conditions dialog over their selected token, open; its catalogue is the one of that moment.
  void openPlayersConditions() {
    SceneTableScreen& player = *tables->playerTable;
    // The HUD belongs to the selected token, so the selection has to come before asking for its
    // view.
    player.game().toolContext().selection.set(tabletop::Selection::only(tokenId));
    QWidget* hud = player.tableView().tokenHud()->view();
    ASSERT_NE(hud, nullptr) << "the player's own token has a HUD";
    // The HUD is made again as the link changes; what it replaced waits hidden to be deleted.
    BrindleIconButton* open = nullptr;
    for (BrindleIconButton* each : hud->findChildren<BrindleIconButton*>(QStringLiteral("token-conditions"))) {
      if (each->isVisible()) open = each;
    }
    ASSERT_NE(open, nullptr);
    open->press();
    ASSERT_TRUE(waitUntil([&] { return shownIn(tables->playerWindow, "conditions-dialog") != nullptr; }));
  }
  // An open dialog keeps the catalogue it started with, so a test has to close it and open it
  // again to see a condition added in between.
  void closePlayersConditions() {
    shownIn<BrindleButton>(tables->playerWindow, "conditions-done")->press();
    ASSERT_TRUE(waitUntil([&] { return shownIn(tables->playerWindow, "conditions-dialog") == nullptr; }));
  }

  // Members are destroyed from the last to the first: the tables go before the service they talk
  // to, and the drain outlives both.
  testing_support::EventDrain drain;
  testing_support::LocalService local;
  std::unique_ptr<testing_support::TwoTables> tables;
  std::string tokenId;
};

// First shows that the condition is unknown to the player, then creates it on the GM's side, and
// then checks the player's library, dialog and badge icon and the mark that travels back.
TEST_F(ConditionWizardAtTheTable, AConditionSavedInTheCampaignIsOfferedByAnotherClientsConditionsDialog) {
  ASSERT_NO_FATAL_FAILURE(openPlayersConditions());
  EXPECT_NE(shownIn(tables->playerWindow, "condition-poisoned"), nullptr) << "the sample conditions are offered";
  EXPECT_EQ(shownIn(tables->playerWindow, "condition-bog-rot"), nullptr);
  EXPECT_FALSE(ConditionBadges::iconFor("bog-rot").has_value());
  ASSERT_NO_FATAL_FAILURE(closePlayersConditions());

  // The GM: the campaign page's "Content" → Conditions → "New condition", on the campaign's scope.
  KitTestWindow& gmWindow = tables->gmWindow;
  campaignPageLinks().content(tables->gmTable, tables->gm, *tables->campaign);
  auto* library = qobject_cast<ContentLibraryScreen*>(gmWindow.stack().current()->page());
  ASSERT_NE(library, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }, 10s));
  library->showKind(rules::ContentKind::condition);
  ASSERT_TRUE(waitUntil([&] { return shownIn<BrindleButton>(gmWindow, "new-content") != nullptr; }));
  shownIn<BrindleButton>(gmWindow, "new-content")->press();
  ASSERT_TRUE(waitUntil([&] { return shownIn<SpellField>(gmWindow, "condition-name") != nullptr; }));
  QLineEdit* name = shownIn<SpellField>(gmWindow, "condition-name")->lineEdit();
  name->setFocus();
  QTest::keyClicks(name, "Bog Rot");
  QPlainTextEdit* description = shownIn<SpellTextBox>(gmWindow, "condition-description")->box();
  description->setFocus();
  QTest::keyClicks(description, "Knee-deep in the marsh.");
  shownIn<ConditionIconTile>(gmWindow, "icon-skull")->press();
  // The scope's conditions are the campaign's: a new one may include them.
  auto* wizard = qobject_cast<RulesWizardScreen*>(gmWindow.stack().current()->page());
  ASSERT_NE(wizard, nullptr);
  auto& condition = static_cast<ConditionRulesController&>(wizard->controller());
  // The campaign's other conditions load on their own time, so the wizard may be open before they
  // are known.
  ASSERT_TRUE(waitUntil([&] { return condition.others().nameOf.contains("grappled"); }));
  wizard->frame()->options().onStep(static_cast<int>(ConditionStep::review));
  // Presses on only while the review's sample isn't shown, three times at most, as many as the
  // moves from basics to review. It must stop there, because one more press would create the
  // condition.
  for (int i = 0; i < 3 && shownIn(gmWindow, "condition-sample") == nullptr; ++i) {
    shownIn<BrindleButton>(gmWindow, "wizard-primary")->press();
  }
  ASSERT_TRUE(waitUntil([&] { return shownIn(gmWindow, "condition-sample") != nullptr; }));
  // The description was typed, so there is no such gap and the next press stores the condition
  // without a dialog to answer.
  EXPECT_EQ(shownIn(gmWindow, "review-gap-A description"), nullptr);
  shownIn<BrindleButton>(gmWindow, "wizard-primary")->press();
  ASSERT_TRUE(waitUntil([&] { return qobject_cast<ContentDetailScreen*>(gmWindow.stack().current()->page()) != nullptr; }, 10s))
      << "created, and its page opened";

  // The player's table hears "CONTENT_CHANGED", loads the campaign's library again and offers it.
  SceneTableScreen& player = *tables->playerTable;
  // The library must be in before the dialog opens, since the dialog doesn't take up later
  // changes.
  ASSERT_TRUE(waitUntil([&] { return player.link().conditionLibrary().contains("bog-rot"); }, 10s));
  EXPECT_EQ(player.link().conditionLibrary().at("bog-rot").name, "Bog Rot");
  ASSERT_NO_FATAL_FAILURE(openPlayersConditions());
  auto* row = shownIn<BrindleToggleRow>(tables->playerWindow, "condition-bog-rot");
  ASSERT_NE(row, nullptr) << "the new condition is one of the campaign's";
  EXPECT_TRUE(row->toolTip().contains("Knee-deep in the marsh.")) << row->toolTip().toStdString();
  EXPECT_TRUE(ConditionBadges::iconFor("bog-rot").has_value()) << "its token badge shows the picked icon";
  EXPECT_TRUE(waitUntil([&] { return tables->gmTable->link().conditionLibrary().contains("bog-rot"); }, 10s))
      << "the GM's own table has it too";
  row->press();
  ASSERT_TRUE(waitUntil(
      [&] {
        // Fetched again on each try, as the player's mark arrives with a new state of the scene.
        const tabletop::TokenModel* marked = gmToken();
        return marked && !marked->conditions().empty() && marked->conditions().front().key() == "bog-rot";
      },
      10s))
      << "the player's mark reaches the GM's table";
  ASSERT_NO_FATAL_FAILURE(closePlayersConditions());
}

// -- the review on its own -------------------------------------------------------------------------------

struct SampleCase {
  // Becomes the entry's name, which the sample lines give as the cause, as in `Fails: Stuck`.
  const char* name;
  Json data;
  const char* attack;
  const char* check;
  const char* save;
  const char* speed;  // null: no line
};

// The value of a sample line, empty when the line is not shown.
QString sampleLine(QWidget* review, const QString& label) {
  // The review is tested without being shown on screen, where `isVisible` would be false for every
  // child. `isVisibleTo` asks instead whether the line would be seen if the review were.
  auto* line = review->findChild<QLabel*>("sample-" + label);
  return line && line->isVisibleTo(review) ? line->text() : QString();
}

TEST(ConditionReviewStep, TheSampleTokenRollsAndMovesAsTheTableWouldWithTheCondition) {
  // Wraps a list of effects in the least data a case needs; `levels` is added afterwards for the
  // two cases that have it.
  const auto effects = [](Json list) { return Json{{"description", "d"}, {"effects", std::move(list)}}; };
  Json levelled = effects({{{"type", "d20Penalty"}, {"amount", 2}, {"perLevel", true}}});
  levelled["levels"] = 4;
  Json slowed = effects({{{"type", "speed"}, {"reduce", 5}, {"perLevel", true}}});
  slowed["levels"] = 3;
  // The save is a Dexterity one, so failing STR and DEX saves shows on it. Nimble's advantage is
  // limited to DEX checks and changes neither the general check line nor the save. Slowed takes 5
  // × 1 off 30 and leaves 25; Tired halves 30 to 15.
  const std::vector<SampleCase> cases{
      {"Stuck", effects({{{"type", "failSaves"}, {"abilities", {"STR", "DEX"}}}}), "Rolled as usual", "Rolled as usual",
       "Fails: Stuck", nullptr},
      {"Dazed", effects({{{"type", "rollMode"}, {"mode", "DISADVANTAGE"}, {"rolls", {"ATTACK"}}}}), "Disadvantage: Dazed",
       "Rolled as usual", "Rolled as usual", nullptr},
      {"Nimble", effects({{{"type", "rollMode"}, {"mode", "ADVANTAGE"}, {"rolls", {"CHECK"}}, {"abilities", {"DEX"}}}}),
       "Rolled as usual", "Rolled as usual", "Rolled as usual", nullptr},
      {"Blessed", effects({{{"type", "d20Bonus"}, {"amount", "1d4"}, {"rolls", {"ATTACK", "SAVE"}}}}),
       "Rolled as usual · +1d4: Blessed", "Rolled as usual", "Rolled as usual · +1d4: Blessed", nullptr},
      {"Weakened", levelled, "Rolled as usual · −2: Weakened 1", "Rolled as usual · −2: Weakened 1",
       "Rolled as usual · −2: Weakened 1", nullptr},
      {"Held", effects({{{"type", "speed"}, {"set", 0}}}), "Rolled as usual", "Rolled as usual", "Rolled as usual",
       "0 ft. (30)"},
      {"Slowed", slowed, "Rolled as usual", "Rolled as usual", "Rolled as usual", "25 ft. (30)"},
      {"Tired", effects({{{"type", "speed"}, {"halve", true}}}), "Rolled as usual", "Rolled as usual", "Rolled as usual",
       "15 ft. (30)"},
  };
  for (const SampleCase& each : cases) {
    const rules::ContentEntry entry({.id = "preview",
                                     .source = rules::ContentSource::custom,
                                     .kind = rules::ContentKind::condition,
                                     .key = "sample",
                                     .name = each.name},
                                    each.data);
    // The mark names the condition by the key `sample`, the same as the entry's, which ties it to
    // its data. Level 1 is why the per-level cases count their amount once.
    const std::vector<rules::CreatureCondition> marked{{.key = "sample", .level = 1}};
    const std::vector<rules::ContentEntry> entries{entry};
    // A new step for each case, so no line is left over from the one before.
    ConditionReviewStep review(nullptr);
    review.show(entry, rules::ConditionEffects::of(marked, entries), {}, {});
    EXPECT_EQ(sampleLine(&review, "Attack roll"), each.attack) << each.name;
    EXPECT_EQ(sampleLine(&review, "Ability check"), each.check) << each.name;
    EXPECT_EQ(sampleLine(&review, "Dexterity save"), each.save) << each.name;
    // A case without a speed expects an empty text, which is what `sampleLine` gives for a line
    // that isn't shown.
    EXPECT_EQ(sampleLine(&review, "Speed"), each.speed ? QString(each.speed) : QString()) << each.name;
  }
}

// A change refreshes the review in place: the description's view stays while the description does, and a
// line comes and goes with what the condition does.
TEST(ConditionReviewStep, AChangeRefreshesThePageInPlace) {
  // The id and key stay the same over all the calls, so the review sees one condition changing and
  // not a different one.
  const auto previewOf = [](const char* name, const Json& data) {
    return rules::ContentEntry({.id = "preview",
                                .source = rules::ContentSource::custom,
                                .kind = rules::ContentKind::condition,
                                .key = "mired",
                                .name = name},
                               data);
  };
  const auto show = [](ConditionReviewStep& review, const rules::ContentEntry& entry) {
    const std::vector<rules::CreatureCondition> marked{{.key = "mired", .level = 1}};
    const std::vector<rules::ContentEntry> entries{entry};
    review.show(entry, rules::ConditionEffects::of(marked, entries), {}, {});
  };
  Json data{{"description", "Stuck in **mud**."}, {"effects", {{{"type", "speed"}, {"halve", true}}}}};
  ConditionReviewStep review(nullptr);
  show(review, previewOf("Mired", data));
  // This view and the title label are held across the later calls on purpose: the checks below go
  // through the same pointers, which hold only if the step keeps its widgets.
  auto* description = review.findChild<QTextEdit*>("condition-page-description");
  ASSERT_NE(description, nullptr);
  QLabel* title = review.findChild<QLabel*>("condition-sample-title");
  EXPECT_EQ(sampleLine(&review, "Speed"), "15 ft. (30)");

  show(review, previewOf("Mired Deep", data));
  // A second view here would mean the page had been built again beside the old one.
  EXPECT_EQ(review.findChildren<QTextEdit*>("condition-page-description").size(), 1) << "kept for a new name";
  EXPECT_TRUE(description->isVisibleTo(&review));
  EXPECT_EQ(review.findChild<QLabel*>("condition-sample-title"), title);
  // The data has no `levels`, so the title is the bare name without a level or an upper limit.
  EXPECT_EQ(title->text(), "Mired Deep");

  data["description"] = "Stuck in mud to the knee.";
  data["effects"] = Json::array();
  show(review, previewOf("Mired Deep", data));
  // Read through the pointer from the first call, so the new text must have gone into the same
  // view.
  EXPECT_EQ(description->toPlainText(), "Stuck in mud to the knee.");
  EXPECT_EQ(sampleLine(&review, "Speed"), "") << "no speed effect, no line";
  // Only labels that would be seen are gathered, since a line that no longer applies may still
  // exist as a hidden widget.
  QStringList shown;
  for (QLabel* label : review.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&review)) shown << label->text();
  }
  EXPECT_TRUE(shown.contains("Nothing the app applies.")) << shown.join('|').toStdString();
  EXPECT_FALSE(shown.contains("• Speed halved")) << shown.join('|').toStdString();
}

}  // namespace
}  // namespace app::content_editors
