/*
 * Exercises the feature editor from typed keystrokes to the requests that reach a local service
 * and the toasts shown afterwards. One plain test pins down how edited fields are compared. The
 * others open a real dialog in a test window, drive it by object name and shortcut, then check the
 * frame's texts, the recorded request bodies and the roster. Two signed-in clients of one user
 * stand in for changes arriving from elsewhere while the dialog is open. The last fixture starts
 * from the character sheet instead, so the routes into the editor and the sheet's own handling of
 * removal are covered too.
 */
#include "vtt_app/content_editors/feature_editor/feature_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/sample_content.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/sheet/sheet_changes_line.h"
#include "vtt_app/characters/sheet/sheet_heading.h"
#include "vtt_app/characters/sheet/sheet_row_menu.h"
#include "vtt_app/characters/sheet/sheet_row_ref.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_list.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_rules/feature_copies.h"

namespace app::content_editors {
namespace {

using base::Json;
using characters::Character;
using characters::CharacterHome;
using characters::CharactersController;
using characters::SheetFeatureEdit;
using testing_support::await;
using testing_support::waitUntil;

TEST(FeatureFieldsDifferences, NameDescriptionAndEffectsCompareAsTheirTexts) {
  // The same two members in opposite order. The test relies on the JSON type keeping insertion
  // order, so these two values do not compare as equal effects.
  const Json speed = {{"type", "speed"}, {"bonus", 10}};
  const Json reordered = {{"bonus", 10}, {"type", "speed"}};
  const Json sense = {{"type", "sense"}, {"sense", "DARKVISION"}, {"range", 60}};
  const FeatureFields base = FeatureFields::of({{"name", "Fleet"}, {"description", "Quick."}, {"effects", {speed, sense}}});
  EXPECT_EQ(base.snapshot(), FeatureFields(" Fleet ", "Quick.", {speed, sense}).snapshot()) << "the name trimmed";
  // Here the description has a trailing space as well, and it still yields no difference line. The
  // snapshot check above leaves the description untouched, so this line alone covers that case.
  EXPECT_TRUE(FeatureFields(" Fleet ", "Quick. ", {speed, sense}).differences(base).isEmpty());

  // Keys in another order are another effect: the old one is taken away and the new one added.
  const FeatureFields moved("Swift", "Quicker.", {reordered, sense});
  EXPECT_NE(moved.snapshot(), base.snapshot());
  const QStringList lines = moved.differences(base);
  // One line each for the name, the description, the reordered speed effect as added and the
  // original speed effect as taken away. The sense effect is in both lists and adds nothing, which
  // gives four. The checks below also fix the order: name, description, additions, removals.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "Name changed from Fleet");
  EXPECT_EQ(lines[1], "Description changed");
  EXPECT_TRUE(lines[2].startsWith("Effect added: ")) << lines[2].toStdString();
  EXPECT_TRUE(lines[3].startsWith("Effect taken away: ")) << lines[3].toStdString();

  // The editors' identity marks never count.
  Json marked = speed;
  // Marks the copy in place, so `speed` itself stays unmarked for the comparison. If marks leaked
  // into the snapshot, an untouched feature would look changed; if they leaked into `effectsJson`,
  // they would be part of what that function hands out.
  rules::markJson(marked);
  const FeatureFields withMark("Fleet", "Quick.", {marked, sense});
  EXPECT_EQ(withMark.snapshot(), base.snapshot());
  EXPECT_EQ(withMark.effectsJson(), Json({speed, sense}));

  // Absent fields read as empty.
  const FeatureFields empty = FeatureFields::of(Json{{"key", "x"}});
  // The map holds nothing but a key, so this also shows that `of` accepts a feature without a
  // name, description or effects instead of throwing.
  EXPECT_TRUE(empty.name().isEmpty());
  EXPECT_TRUE(empty.effects().empty());
}

// Shared helpers for tests that open the dialog directly. `open` builds the window on first use,
// and `window`, `keyed`, `shownProblem`, `editorOpen` and `toast` depend on it, so a test must
// call `open` before them. The roster helpers need no window and can prepare data first.
class FeatureEditorOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // Gail's roster in her first client, or (`second`) in another client of hers.
  CharactersController& roster(bool second = false) {
    // The second argument names a separate client of the same user with its own container. What it
    // changes reaches the first client's list only after that one refreshes, which the tests with
    // two clients depend on.
    platform::ProviderContainer& container = second ? signedIn("Gail", QStringLiteral("Gail")) : signedIn("Gail");
    keepWatching(container, characters::charactersProvider(std::nullopt));
    // Waits for the first list to arrive, so callers can use the controller at once and find
    // characters through `listed`.
    await(container.read(characters::charactersProvider(std::nullopt).future()));
    return container.read(characters::charactersProvider(std::nullopt).notifier());
  }
  // Takes the first character the service lists, so it depends on the sample data putting Brannoc
  // Vell there. It asks the repository directly and does not go through the roster controller.
  Character brannoc() { return await(signedIn("Gail").read(characters::characterRepositoryProvider)->list(std::nullopt)).at(0); }
  // A level-3 fighter of Gail's roster without copies of its own.
  Character fighter(const QString& name = "Ada") {
    // The nested braces make `classes` an array with one object in it. The class id is the
    // library's own "fighter", which is how the character starts without a copy.
    const rules::CharacterBuild build =
        rules::CharacterBuild::fromJson(Json{{"classes", {{{"classId", "fighter"}, {"level", 3}}}}});
    return await(roster().create(name, build));
  }
  QString customFeature(const Character& character, const char* name) {
    // The id is left empty; the row id that comes back from the save is what tests pass as
    // `customId`.
    rules::CustomFeature feature({.id = {}, .name = name, .text = "Stands firm.", .effects = {}, .source = "Custom"});
    return await(roster().addFeature(character.id(), std::move(feature))).rowId;
  }

  FeatureEditor* open(SheetFeatureEdit edit) {
    // Built once per test and reused, so a second `open` in the same test has the same opener.
    // Toasts from the earlier dialog can therefore still be found through it.
    if (!_kit) {
      _kit = std::make_unique<KitTestWindow>(QSize(1280, 720));
      _opener = new QWidget;
      // The route takes ownership of the opener and the stack takes the route; `_opener` is just a
      // borrowed pointer, valid as long as `_kit` lives.
      _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(_opener)));
    }
    // The task completes when the dialog closes, so awaiting it here would block the test. It runs
    // detached and the dialog is found by polling.
    platform::detach(FeatureEditor::open(_opener, signedIn("Gail"), CharacterHome::inRoster(), std::move(edit)),
                     "Editing a feature", platform::defaultFailureSink());
    FeatureEditor* editor = nullptr;
    // The widget exists before its frame does: the frame stays null until the character and
    // library have loaded. Waiting for both means callers may use `frame()` straight away.
    EXPECT_TRUE(waitUntil([&] { return (editor = window().findChild<FeatureEditor*>()) && editor->frame(); }));
    QTest::qWait(250);  // the dialog's entrance
    return editor;
  }
  QWidget& window() { return _kit->window(); }
  QWidget* opener() { return _opener; }
  template <class W = QWidget>
  W* keyed(const QString& key) {
    // Looks through the whole window by object name and gives null when there is no match, which
    // tests also use to show that a button is absent.
    return window().findChild<W*>(key);
  }
  // The problem line of the page on screen.
  QString shownProblem() {
    // Pages cross-fade, so the outgoing page's line can exist beside the new one under the same
    // name. Visibility picks between them, and an empty string means no problem is on screen.
    for (PanelProblem* line : window().findChildren<PanelProblem*>("feature-editor-problem")) {
      if (line->isVisible()) return line->text();
    }
    return {};
  }
  bool editorOpen() { return window().findChild<FeatureEditor*>() != nullptr; }
  // The frame's primary action is an optional callback, and an empty one stands for a disabled
  // Save or Add. Its presence is read here without running it.
  static bool canSave(FeatureEditor& editor) { return static_cast<bool>(editor.frame()->options().onPrimary); }
  void typeIn(const QString& key, const QString& text) {
    QWidget* field = keyed(key);
    ASSERT_NE(field, nullptr) << key.toStdString();
    field->setFocus();
    // Moves the cursor behind the existing text, so the keys append to it. This works for the
    // one-line name and the multi-line description alike.
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  BrindleToast* toast() {
    BrindleToast* shown = nullptr;
    // Polls because the toast comes after the dialog has closed. It returns whichever toast is
    // current, so a test expecting a later one must check the message or name as well.
    EXPECT_TRUE(waitUntil([&] { return (shown = BrindleToast::current(_opener)) != nullptr; }));
    return shown;
  }
  std::vector<Json> bodies(const char* method, const QString& part) {
    std::vector<Json> found;
    // Goes through everything recorded since the test began, in order. Counts are therefore
    // cumulative: after one save and one Undo, the PUT count is 2 and the Undo is `back()`.
    for (const auto& request : local.service().requests()) {
      // Decoded first, so that `part` can be given as plain text even where the client escaped
      // characters in the path.
      const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
      if (request.method == method && path.contains(part)) found.push_back(request.json());
    }
    return found;
  }

 private:
  std::unique_ptr<KitTestWindow> _kit;
  QWidget* _opener = nullptr;
};

TEST_F(FeatureEditorOnLocalService, ACopyOfItsOwnShowsItsDifferencesSavesAndResetsWithUndo) {
  const Character hero = brannoc();
  // The sample character already uses its own copy of Fighter, so this class id names the copy and
  // not the library's entry. That is why the titles below say "own Fighter" and why a reset is
  // offered.
  const std::string copyId = hero.build().classes().at(0).classId();
  FeatureEditor* editor = open({.characterId = hero.id(), .sourceId = QString::fromStdString(copyId),
                                .featureKey = "second-wind"});
  const characters::WizardFrameOptions& options = editor->frame()->options();
  EXPECT_EQ(options.railTitle, "Editing Second Wind on Brannoc Vell's own Fighter");
  EXPECT_EQ(options.railNote, "This is Brannoc Vell's own Fighter");
  EXPECT_EQ(qobject_cast<QLabel*>(options.summary)->text(), "Class: Fighter");
  EXPECT_EQ(options.title, "What it says");
  EXPECT_EQ(options.steps.size(), 3u);
  ASSERT_NE(keyed<BrindleButton>("feature-editor-reset"), nullptr);
  EXPECT_EQ(keyed<BrindleButton>("feature-editor-reset")->label(), "Reset to the SRD's");
  // The review lists a difference while Save is disabled, because they compare against different
  // things: the review against the library's feature, Save against the fields as they were filled
  // in.
  EXPECT_FALSE(canSave(*editor));
  EXPECT_EQ(editor->reviewLines(), QStringList{"Description changed"});
  EXPECT_EQ(keyed<QLineEdit>("feature-editor-name")->maxLength(), 80);
  testing_support::saveSnapshot(window(), "feature-editor-copy-text");

  // The effects page offers the class table's counters and the class's level wording.
  editor->goTo(1);
  auto* effects = keyed<ModifierList>("feature-editor-effects");
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(effects->context()->counters, std::vector<std::string>{"Second Wind"});
  EXPECT_EQ(effects->context()->levelLabel, "Your level in this class");
  EXPECT_EQ(effects->cards().size(), 1u);
  editor->goTo(2);
  EXPECT_EQ(editor->frame()->options().description, "How it differs from the SRD's.");
  EXPECT_THAT(keyed<QLabel>("feature-editor-copy-line")->text().toStdString(),
              testing::EndsWith("This is Brannoc Vell's own Fighter. Brannoc Vell keeps it when levelling up."));
  QTest::qWait(200);  // the pages cross-fade
  testing_support::saveSnapshot(window(), "feature-editor-copy-review");

  // A saved description goes to the copy, the sheet's list shows it, and the opener is told.
  editor->goTo(0);
  typeIn("feature-editor-description", " Twice.");
  EXPECT_TRUE(canSave(*editor));
  editor->save();
  // The dialog closes after the service has accepted the save, so the request can be inspected
  // from here on without another wait.
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  EXPECT_EQ(toast()->message(), "Saved Second Wind on Brannoc Vell");
  const std::vector<Json> puts = bodies("PUT", "/feature-copies/");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_THAT(puts[0]["description"].get<std::string>(), testing::EndsWith("drill. Twice."));
  // Name and effects are sent along although the description alone was edited: a save carries the
  // whole feature.
  EXPECT_EQ(puts[0]["name"], "Second Wind");
  EXPECT_EQ(puts[0]["effects"].size(), 1u);

  // Reset closes at once and offers Undo, which puts the kept fields back.
  editor = open({.characterId = hero.id(), .sourceId = QString::fromStdString(copyId), .featureKey = "second-wind"});
  // Leaves an unsaved edit behind on purpose. Reset must go through without the question Cancel
  // would ask, and the Undo must not bring this text back.
  typeIn("feature-editor-name", " unsaved");
  keyed<BrindleButton>("feature-editor-reset")->press();
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  BrindleToast* reset = nullptr;
  // The "Saved" toast from the first half may still be showing on the same opener, so any toast at
  // all is not enough; the message has to start with "Reset".
  ASSERT_TRUE(waitUntil([&] { return (reset = BrindleToast::current(opener())) && reset->message().startsWith("Reset"); }));
  // The toast uses the name as typed in the field, "Second Wind" plus " unsaved", whereas the Undo
  // below restores the stored name.
  EXPECT_EQ(reset->message(), "Reset Second Wind unsaved");
  EXPECT_EQ(reset->objectName(), "feature-reset-toast");
  EXPECT_EQ(bodies("DELETE", "/feature-copies/").size(), 1u);
  ASSERT_NE(reset->actionButton(), nullptr);
  reset->actionButton()->press();
  // The first PUT was the save earlier in this test, so the second one is the Undo.
  ASSERT_TRUE(waitUntil([&] { return bodies("PUT", "/feature-copies/").size() == 2u; }));
  const Json undone = bodies("PUT", "/feature-copies/").back();
  EXPECT_EQ(undone["name"], "Second Wind") << "the stored fields, not the unsaved edits";
  EXPECT_THAT(undone["description"].get<std::string>(), testing::EndsWith("drill. Twice."));
  // The library shows the copy as it was once the Undo is through.
  keepWatching(signedIn("Gail"), scopeLibraryProvider(ContentScope::homebrew()));
  // The class id is read afresh from the roster on each try, since reset and Undo can change which
  // entry the character points to. The result counts only once the library has stopped loading, so
  // a value kept from before the reload is not accepted.
  EXPECT_TRUE(waitUntil([&] {
    const auto& library = signedIn("Gail").read(scopeLibraryProvider(ContentScope::homebrew()));
    const std::optional<Character> shown = roster().listed(hero.id());
    const rules::ContentEntry* copy =
        library.value() && shown ? library.value()->byId(shown->build().classes().at(0).classId()) : nullptr;
    const Json* feature = copy ? rules::featureJson(*copy, "second-wind") : nullptr;
    return !library.isLoading() && feature && (*feature)["description"].get<std::string>().ends_with("Twice.");
  }));
}

TEST_F(FeatureEditorOnLocalService, AnSrdFeatureWithoutACopyMakesOneAndASecondClientsCopyKeepsTheDialogOpen) {
  const Character ada = fighter();
  // `sourceId` is the library's own entry here, so nothing has been copied yet and saving would
  // create the copy. `review` asks for the last page directly.
  FeatureEditor* editor = open({.characterId = ada.id(), .sourceId = "fighter", .featureKey = "action-surge", .review = true});
  EXPECT_EQ(editor->step(), 2) << "opened on the review";
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Action Surge on Ada");
  EXPECT_EQ(editor->frame()->options().railNote, "Saving makes Ada's own Fighter");
  EXPECT_EQ(keyed("feature-editor-reset"), nullptr);
  EXPECT_EQ(editor->reviewLines(), QStringList{"Same as the SRD's."});

  // Another client of the same user makes the copy: the list names an entry the library has not loaded yet,
  // and the dialog keeps its last source until it has.
  CharactersController& other = roster(true);
  // Copies a different feature, Second Wind, while the dialog shows Action Surge. The character
  // now has its own Fighter, yet the edited feature in it is unchanged.
  await(other.saveFeature(ada.id(), "fighter", "second-wind", "Breathe.", Json::array(), "Second Wind"));
  await(roster().refresh());
  // Gives the event loop time to deliver the new list. A dialog that wrongly took the unknown
  // class id for a missing feature would have closed by now.
  QTest::qWait(30);
  ASSERT_TRUE(editorOpen());
  EXPECT_EQ(editor->frame()->options().railNote, "Saving makes Ada's own Fighter");
  // Forces the library to load again. Once the copy is in it, the class id resolves and the dialog
  // switches from "Saving makes" to "This is" by itself, without being reopened.
  signedIn("Gail").invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  ASSERT_TRUE(waitUntil([&] { return editor->frame()->options().railNote == "This is Ada's own Fighter"; }));
  EXPECT_EQ(editor->reviewLines(), QStringList{"Same as the SRD's."}) << "its own Action Surge is still the SRD's";
  EXPECT_EQ(keyed("feature-editor-reset"), nullptr) << "nothing to reset to";

  editor->goTo(0);
  QLineEdit* name = keyed<QLineEdit>("feature-editor-name");
  // Selects the old name so that the keys replace it; `typeIn` would have appended to it.
  name->selectAll();
  QTest::keyClicks(name, "Surge of Will");
  editor->goTo(2);
  EXPECT_EQ(editor->reviewLines(), QStringList{"Name changed from Action Surge"});
}

TEST_F(FeatureEditorOnLocalService, ACopyWhoseSharedEntryWasDeletedSaysSoAndHasNoReset) {
  Json homebrew;
  // Uses the sample Fighter as a template, so the new entry has the full shape of a class. The
  // update below overrides just what identifies it, and its features are replaced by a single one.
  for (const Json& entry : testing_support::sampleContent()) {
    if (entry["id"] == "fighter") homebrew = entry;
  }
  homebrew.update(Json{{"id", "warden"}, {"source", "CUSTOM"}, {"key", "warden"}, {"name", "Warden"}, {"ownerId", "dev-gail"}});
  homebrew["data"]["features"] = Json::array({{{"key", "watch"}, {"name", "Watch"}, {"description", "Stay awake."}}});
  local.addHomebrewEntry("dev-gail", homebrew);
  const rules::CharacterBuild build = rules::CharacterBuild::fromJson(Json{{"classes", {{{"classId", "warden"}, {"level", 1}}}}});
  const Character ward = await(roster().create("Ward", build));
  // The order matters: the copy has to be made while the shared entry still exists, then the entry
  // is removed, then the roster refreshed. What remains is a character whose copy has no origin in
  // the library.
  const characters::RulesSaved copy =
      await(roster().saveFeature(ward.id(), "warden", "watch", "Stay awake, always.", Json::array(), "Watch"));
  await(signedIn("Gail").read(contentRepositoryProvider)->remove(ContentScope::homebrew(), "warden"));
  await(roster().refresh());

  FeatureEditor* editor = open({.characterId = ward.id(), .sourceId = QString::fromStdString(copy.entry.id()),
                                .featureKey = "watch", .review = true});
  // The copy's text does differ from the deleted original, but with nothing to compare against the
  // review shows this one line and no list of differences.
  EXPECT_EQ(editor->reviewLines(), QStringList{"What this was copied from is no longer here."});
  EXPECT_EQ(keyed("feature-editor-reset"), nullptr);
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Watch on Ward's own Warden");
}

TEST_F(FeatureEditorOnLocalService, ACustomFeaturePatchesOnlyARealChangeAndRemovesThroughTheSheet) {
  const Character ada = fighter();
  const QString id = customFeature(ada, "Iron Will");
  // The dialog sends no removal of its own: it calls `onRemove` and closes. The flag records that
  // call in place of the sheet.
  bool removed = false;
  FeatureEditor* editor = open({.characterId = ada.id(), .customId = id, .review = true,
                                .onRemove = [&removed] { removed = true; }});
  EXPECT_EQ(editor->step(), 1) << "a review without a source lands on the effects";
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Iron Will on Ada");
  EXPECT_FALSE(editor->frame()->options().railNote);
  EXPECT_EQ(qobject_cast<QLabel*>(editor->frame()->options().summary)->text(),
            "A feature of Ada's own: its effects count on the sheet as a class feature's do.");
  EXPECT_EQ(editor->frame()->options().steps.size(), 2u);
  EXPECT_EQ(keyed<BrindleButton>("feature-editor-remove")->label(), "Remove from Ada");

  editor->goTo(0);
  typeIn("feature-editor-name", " ");
  EXPECT_FALSE(canSave(*editor)) << "a trailing space is no change";
  // Ctrl+Return is the keyboard way to save and bypasses the disabled button, so it is tried
  // separately to show that an unchanged feature sends no request.
  QTest::keyClick(keyed("feature-editor-name"), Qt::Key_Return, Qt::ControlModifier);
  QTest::qWait(20);
  EXPECT_TRUE(bodies("PATCH", "/features/").empty());

  typeIn("feature-editor-description", " Always.");
  QTest::keyClick(keyed("feature-editor-description"), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  ASSERT_EQ(bodies("PATCH", "/features/").size(), 1u);
  // The name field still ends in the space typed above, while the body has "Iron Will": names are
  // trimmed on saving. The comparison covers the whole body, so an extra member would fail it too.
  EXPECT_EQ(bodies("PATCH", "/features/")[0],
            Json({{"name", "Iron Will"}, {"text", "Stands firm. Always."}, {"effects", Json::array()}}));
  EXPECT_EQ(toast()->message(), "Saved Iron Will on Ada");

  open({.characterId = ada.id(), .customId = id, .onRemove = [&removed] { removed = true; }});
  keyed<BrindleButton>("feature-editor-remove")->press();
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  EXPECT_TRUE(removed);
}

TEST_F(FeatureEditorOnLocalService, AddingNeedsANameThenAddsAndHandsBackTheRow) {
  const Character ada = fighter();
  std::optional<QString> added;
  // With neither `customId` nor `sourceId` set, the editor is in its adding mode.
  FeatureEditor* editor = open({.characterId = ada.id(), .onAdded = [&added](const QString& rowId) { added = rowId; }});
  EXPECT_EQ(editor->frame()->options().railTitle, "Adding a feature to Ada");
  EXPECT_EQ(editor->frame()->options().primaryLabel, "Add");
  EXPECT_FALSE(canSave(*editor));
  EXPECT_EQ(keyed("feature-editor-remove"), nullptr);
  editor->goTo(1);
  // Pressed on the effects page, where the name field is out of sight. Add is disabled, but the
  // shortcut still explains why: it returns to the first page and shows the problem there.
  QTest::keyClick(keyed<ModifierList>("feature-editor-effects"), Qt::Key_Return, Qt::ControlModifier);
  EXPECT_EQ(editor->step(), 0);
  EXPECT_EQ(editor->problem(), "It needs a name.");
  EXPECT_EQ(shownProblem(), "It needs a name.");
  QTest::qWait(200);
  testing_support::saveSnapshot(window(), "feature-editor-add-problem");

  // The spaces on both sides are there to be trimmed, as the toast and the stored feature's name
  // show.
  typeIn("feature-editor-name", "  Lantern  ");
  EXPECT_FALSE(editor->problem()) << "typing clears it";
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  ASSERT_TRUE(added);
  EXPECT_EQ(toast()->message(), "Added Lantern to Ada");
  const rules::CharacterBuild after = roster().listed(ada.id())->build();
  ASSERT_EQ(after.customFeatures().size(), 1u);
  EXPECT_EQ(after.customFeatures()[0].name(), "Lantern");
  // The id handed to `onAdded` has to be that of the stored row, so the caller can find the new
  // feature by it.
  EXPECT_EQ(QString::fromStdString(after.customFeatures()[0].id()), *added);
}

TEST_F(FeatureEditorOnLocalService, AStoredSaveWhoseLibraryFailsToReloadCountsAsSaved) {
  const Character ada = fighter();
  FeatureEditor* editor = open({.characterId = ada.id(), .sourceId = "fighter", .featureKey = "second-wind"});
  typeIn("feature-editor-description", " Now.");
  // Set after the editor has opened, because filling its fields needs the library. The save itself
  // still gets through; what fails is loading the library afterwards.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return editor->problem().has_value(); }));
  EXPECT_TRUE(editorOpen());
  // After the store succeeded, the comparison base has moved to the saved fields. Otherwise Save
  // would stay enabled for text already stored, and Cancel would ask about losing it.
  EXPECT_FALSE(editor->changed()) << "the stored fields are the saved ones";
  EXPECT_FALSE(canSave(*editor));
  EXPECT_EQ(bodies("PUT", "/feature-copies/").size(), 1u);
  // The class id has changed from the library's "fighter" to that of the new copy, which shows
  // that the roster took over the saved character despite the failed reload.
  EXPECT_NE(roster().listed(ada.id())->build().classes().at(0).classId(), "fighter") << "the saved character is shown";
  editor->cancel();
  EXPECT_TRUE(waitUntil([&] { return !editorOpen(); })) << "nothing left to discard";
}

TEST_F(FeatureEditorOnLocalService, CancelAsksOnlyAboutChangesAndAGoneFeatureClosesTheDialog) {
  const Character ada = fighter();
  const QString id = customFeature(ada, "Iron Will");
  FeatureEditor* editor = open({.characterId = ada.id(), .customId = id});
  typeIn("feature-editor-name", "!");
  editor->cancel();
  BrindleDialog* question = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (question = window().findChild<BrindleDialog*>()) != nullptr; }));
  EXPECT_EQ(question->titleLabel()->text(), "What you've changed here isn't saved.");
  testing_support::saveSnapshot(window(), "feature-editor-discard");
  BrindleButton* keep = nullptr;
  for (BrindleButton* button : question->findChildren<BrindleButton*>()) {
    if (button->label() == "Keep editing") keep = button;
  }
  ASSERT_NE(keep, nullptr);
  // The question may be destroyed while it closes. The guarded pointer then turns null, so the
  // wait accepts either a deleted or a hidden dialog without touching freed memory.
  const QPointer<BrindleDialog> asking = question;
  keep->press();
  ASSERT_TRUE(waitUntil([&] { return !asking || !asking->isVisible(); }));
  EXPECT_TRUE(editorOpen());

  // Another client removes it: the next list the dialog sees closes it.
  await(roster(true).removeCustom(ada.id(), characters::SheetEditKind::feature, id));
  // The first client learns of the removal through this refresh. The dialog then closes without
  // asking, although the "!" typed above is still unsaved.
  await(roster().refresh());
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  // The message has the name as it stood in the field, including the unsaved "!".
  EXPECT_EQ(toast()->message(), "Iron Will! isn't on Ada any more");
}

// The sheet with the feature editor filled in as start-up fills it.
class FeatureEditorFromTheSheet : public FeatureEditorOnLocalService {
 protected:
  // Supplies the real editor to the sheet's seam, so the sheet's buttons and menus open it as they
  // do in the app.
  std::vector<platform::Override> moreOverrides() override { return {sheetFeatureEditorOverride()}; }
  characters::CharacterSheetSpread* sheetOf(const Character& character) {
    // A window of its own: the base class's `_kit` is not created on this path, so these tests use
    // `shownEditor` and `_sheetKit` where the others use `window` and `keyed`.
    _sheetKit = std::make_unique<KitTestWindow>(QSize(1400, 900));
    auto* home = new QWidget;
    _sheetKit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(home)));
    auto* sheet = new characters::CharacterSheetSpread(
        signedIn("Gail"), {.home = CharacterHome::inRoster(), .characterId = character.id()}, home);
    sheet->setGeometry(0, 0, 1400, 900);
    sheet->show();
    // Rows and tabs depend on the loaded character, so the features tab is revealed after the
    // placeholder has gone.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    sheet->revealTab(characters::SheetTab::features);
    return sheet;
  }
  FeatureEditor* shownEditor() {
    FeatureEditor* editor = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      // An editor that was just closed may still exist for a moment, hidden. Checking visibility
      // and the frame picks the one now open and ready.
      for (FeatureEditor* each : _sheetKit->window().findChildren<FeatureEditor*>()) {
        if (each->isVisible() && each->frame()) editor = each;
      }
      return editor != nullptr;
    }));
    return editor;
  }
  void closeEditor(FeatureEditor* editor) {
    const QPointer<FeatureEditor> closing = editor;
    // Meant for an editor without changes: with unsaved edits, Cancel would put up its question
    // and the wait below would time out.
    editor->cancel();
    ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
  }
  // Picks the row menu's "Edit…" as a user would.
  void editRow(characters::CharacterSheetSpread* sheet, const QString& id) {
    // The menu's name ends in the row's id: "feature-" plus the feature's key for a class feature,
    // the bare row id for a custom one.
    auto* menu = sheet->findChild<characters::SheetRowMenu*>("sheet-row-menu-" + id);
    ASSERT_NE(menu, nullptr) << id.toStdString();
    menu->openMenu();
    ASSERT_TRUE(waitUntil([&] { return menu->anchor() && menu->anchor()->list(); }));
    BrindleMenuList* list = menu->anchor()->list();
    for (std::size_t i = 0; i < list->shownCount(); ++i) {
      // Menu entries come in more than one kind, and `get_if` gives null for those that are not
      // items, so they are skipped.
      const auto* item = std::get_if<BrindleMenuItem>(&list->shownEntry(i));
      if (item && item->key == "sheet-row-menu-edit") {
        list->pickShown(i);
        return;
      }
    }
    ADD_FAILURE() << "no Edit for " << id.toStdString();
  }

 private:
  std::unique_ptr<KitTestWindow> _sheetKit;
};

TEST_F(FeatureEditorFromTheSheet, TheSheetOpensItFromItsFeatureRowsAddButtonAndChangesList) {
  const Character hero = brannoc();
  const QString copyId = QString::fromStdString(hero.build().classes().at(0).classId());
  // Added before the sheet is built, so that its row is there from the start.
  const QString custom = customFeature(hero, "Iron Will");
  characters::CharacterSheetSpread* sheet = sheetOf(hero);

  // A class feature's "Edit…" opens the character's own copy.
  editRow(sheet, "feature-second-wind");
  FeatureEditor* editor = shownEditor();
  EXPECT_TRUE(editor->copying());
  EXPECT_EQ(editor->frame()->options().railNote, "This is Brannoc Vell's own Fighter");
  closeEditor(editor);

  // "Add feature" in "Custom" opens it on a new feature.
  auto buttons = sheet->findChildren<characters::SheetAddButton*>();
  const auto add = std::find_if(buttons.begin(), buttons.end(),
                                [](characters::SheetAddButton* button) { return button->spec().key == "add-feature"; });
  ASSERT_NE(add, buttons.end());
  qobject_cast<BrindleButton*>((*add)->button())->press();
  editor = shownEditor();
  EXPECT_TRUE(editor->adding());
  closeEditor(editor);

  // The changes list's "Compare" opens the copy on its review.
  auto* line = sheet->findChild<characters::SheetChangesLine*>("changes-line");
  ASSERT_NE(line, nullptr);
  line->togglePopover();
  ASSERT_TRUE(waitUntil([&] { return line->popover() && line->popover()->isOpen(); }));
  // The button's name carries the id of the character's own class copy, so this finds the Compare
  // that belongs to that copy.
  auto* compare = line->popover()->content()->findChild<BrindleButton*>("changes-edit-copy-" + copyId);
  ASSERT_NE(compare, nullptr);
  compare->press();
  editor = shownEditor();
  EXPECT_EQ(editor->step(), 2);
  closeEditor(editor);

  // A custom feature's "Edit…" offers its removal, which the sheet carries out with its own Undo.
  editRow(sheet, custom);
  editor = shownEditor();
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Iron Will on Brannoc Vell");
  auto* remove = editor->findChild<BrindleButton*>("feature-editor-remove");
  ASSERT_NE(remove, nullptr);
  remove->press();
  BrindleToast* toast = nullptr;
  // Looked up from the sheet and by object name, because the sheet shows this toast after carrying
  // out the removal; the editor has just closed.
  ASSERT_TRUE(waitUntil([&] { return (toast = BrindleToast::current(sheet)) && toast->objectName() == "sheet-custom-removed"; }));
  EXPECT_EQ(toast->message(), "Removed Iron Will from Brannoc Vell");
  EXPECT_TRUE(roster().listed(hero.id())->build().customFeatures().empty());
}

}  // namespace
}  // namespace app::content_editors
