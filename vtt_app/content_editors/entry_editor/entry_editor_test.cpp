/*
 * Drives the entry editor in a widget window against a local service and checks both what the
 * screen shows and which requests reached the service. The shared fixture makes characters, opens
 * the editor on one row of a character and finds widgets by object name. The tests then type,
 * save, cancel or remove, and read the outcome from the lists, the repository or the request log.
 * Opening, saving and closing finish later than the call that starts them, so steps wait on a
 * condition before going on. Gail's roster covers characters without rules pages, and Pat's
 * character in the campaign Ash covers those whose rules can be edited into an own copy.
 */
#include "vtt_app/content_editors/entry_editor/entry_editor.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QUrl>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_scope.h"
#include "vtt_app/content/entry_summary.h"
#include "vtt_app/content_editors/rules_controller.h"
#include "vtt_app/root/app_overrides.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/route.h"

namespace app::content_editors {
namespace {

using base::Json;
using characters::Character;
using characters::CharacterHome;
using characters::CharactersController;
using characters::SheetRowKind;
using testing_support::await;
using testing_support::waitUntil;

// `signedIn(user)` stands for a user's first client, and a second argument names another client of
// the same user; tests use the pair to change data behind an open editor. Helpers that return a
// value can't use ASSERT, which needs a void function, so they record a failure with EXPECT and
// may return null. Callers check the result before using it.
class EntryEditorOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The list's future is awaited before its notifier is handed out, so callers can create, patch
  // or refresh on a list that has loaded. The provider is watched first, in the client that was
  // asked for.
  CharactersController& roster(bool second = false) {
    platform::ProviderContainer& container = second ? signedIn("Gail", QStringLiteral("Gail")) : signedIn("Gail");
    keepWatching(container, characters::charactersProvider(std::nullopt));
    await(container.read(characters::charactersProvider(std::nullopt).future()));
    return container.read(characters::charactersProvider(std::nullopt).notifier());
  }
  // A roster character carrying two of an item its library no longer holds.
  Character carrier() {
    // With no library entry to take a name from, the editor calls this row plain "Item", which is
    // why its save toast reads "Saved Item on Ada".
    const rules::CharacterBuild build = rules::CharacterBuild::fromJson(
        Json{{"items", {{{"entryId", "i1"}, {"itemId", "lost-lantern"}, {"quantity", 2}, {"notes", "dented"}}}}});
    return await(roster().create("Ada", build));
  }
  // Reads through the repository, not the list provider, so a test sees what the service stored
  // and not what a client's list holds. The result refers into `_stored`, and the next call
  // replaces that list, so don't keep the reference across calls.
  const rules::CarriedItem& storedItem(const QString& id) {
    _stored = await(signedIn("Gail").read(characters::characterRepositoryProvider)->list(std::nullopt));
    for (const Character& character : _stored) {
      // Takes the character's first item whatever its row id, which suits characters made with a
      // single item.
      if (character.id() == id) return character.build().items().at(0);
    }
    throw std::runtime_error("no such character");
  }

  // Gail's campaign Ash, which Pat has joined, as `user` lists it.
  Campaign ashAs(const QString& user) {
    // The first call creates the campaign, has Gail invite and has Pat accept; later calls skip
    // this because the id is already set. The order matters, since accepting needs the invite's
    // code.
    if (_ashId.isEmpty()) {
      const Campaign ash = await(signedIn("Gail").read(campaignsProvider.notifier()).create("Ash"));
      _ashId = ash.id();
      const CampaignInvite invite = await(signedIn("Gail").read(membershipRepositoryProvider)->createInvite(ash.id(), {}, {}));
      await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
    }
    keepWatching(signedIn(user), campaignsProvider);
    for (const Campaign& campaign : await(signedIn(user).read(campaignsProvider.future()))) {
      if (campaign.id() == _ashId) return campaign;
    }
    throw std::runtime_error("Ash is not listed");
  }
  // Pat's list of Ash in his first client, or (`second`) in another client of his.
  CharactersController& ashList(bool second = false) {
    platform::ProviderContainer& container = second ? signedIn("Pat", QStringLiteral("Pat")) : signedIn("Pat");
    const std::optional<QString> home = ashAs("Pat").id();
    // The provider is keyed by home: a campaign's id gives that campaign's characters, where the
    // roster helper passes nullopt.
    keepWatching(container, characters::charactersProvider(home));
    await(container.read(characters::charactersProvider(home).future()));
    return container.read(characters::charactersProvider(home).notifier());
  }
  // Pat's Wren in Ash: a longsword ("i1"), Magic Missile ("s1") and Battle Drills ("f1"), all from the library.
  Character wren() {
    // `entryId` names the row on the character and is what tests pass to the editor. The other id
    // in each row names the library entry behind it, and saving own rules changes that one while
    // the row id stays.
    const rules::CharacterBuild build = rules::CharacterBuild::fromJson(Json{
        {"classes", {{{"classId", "fighter"}, {"level", 1}}}},
        {"items", {{{"entryId", "i1"}, {"itemId", "longsword"}}}},
        {"spells", {{{"entryId", "s1"}, {"spellId", "magic-missile"}}}},
        {"grantedFeats", {{{"entryId", "f1"}, {"featId", "battle-drills"}}}}});
    return await(signedIn("Pat").read(characters::characterRepositoryProvider)->create(ashAs("Pat").id(), "Wren", build));
  }

  // Builds the window on first use, so any helper may call it. The route takes ownership of the
  // opener, and `_opener` stays a plain pointer to it that must not be deleted here.
  void showOpener() {
    if (_kit) return;
    _kit = std::make_unique<KitTestWindow>(QSize(1280, 720));
    _opener = new QWidget;
    _kit->stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(_opener)));
  }
  // The editor once its frame shows: in Gail's roster, or as `user` in the home given.
  EntryEditor* open(const Character& character, const QString& rowId = "i1",
                    characters::SheetRowKind kind = characters::SheetRowKind::item,
                    std::optional<CharacterHome> home = std::nullopt, const QString& user = "Gail") {
    showOpener();
    // The opening task is detached instead of awaited, so the helper can go on to wait for the
    // widget and the test can act while the editor is up.
    platform::detach(EntryEditor::open(_opener, signedIn(user), character.id(), rowId,
                                       home.value_or(CharacterHome::inRoster()), kind),
                     "Editing a row", platform::defaultFailureSink());
    EntryEditor* editor = nullptr;
    // An editor exists before it has a frame: while its data loads, `frame()` is null. Waiting for
    // both lets callers read the frame's options straight away.
    EXPECT_TRUE(waitUntil([&] { return (editor = shownEditor()) && editor->frame(); }));
    // Leaves time for the dialog's entrance before keys and presses are sent.
    QTest::qWait(250);
    return editor;
  }
  // The editor on the stack. One just closed is still a child of the window, leaving, until its deferred
  // delete runs: it is never the one to use.
  EntryEditor* shownEditor() {
    for (EntryEditor* editor : _kit->window().findChildren<EntryEditor*>()) {
      if (onStack(editor)) return editor;
    }
    return nullptr;
  }
  // Null counts as not on the stack, so a QPointer whose editor has already been deleted can be
  // passed here.
  static bool onStack(const EntryEditor* editor) {
    const Route* route = editor ? Route::of(editor) : nullptr;
    return route && route->isActive();
  }
  EntryEditor* openOnWren(const Character& character, const QString& rowId, characters::SheetRowKind kind) {
    return open(character, rowId, kind, CharacterHome::inCampaign(ashAs("Pat")), "Pat");
  }
  // Looks a widget up by object name anywhere in the window, hidden ones included. The result is
  // null when the name is absent or the widget is not a `W`, so visibility has to be checked
  // separately.
  template <class W = QWidget>
  W* keyed(const QString& key) {
    return _kit->window().findChild<W*>(key);
  }
  // Unlike `shownEditor`, this also counts an editor that is still leaving. `!editorOpen()`
  // therefore means that the widget is really gone.
  bool editorOpen() { return _kit->window().findChild<EntryEditor*>() != nullptr; }
  // The frame offers saving by having a primary action, so an empty `onPrimary` is the disabled
  // state. The editor must have its frame already.
  static bool canSave(const EntryEditor& editor) { return static_cast<bool>(editor.frame()->options().onPrimary); }
  // Goes to `page`, the rules step `step`, and waits for its body ("entry-rules-<revision>-<step>").
  void turnTo(EntryEditor& editor, int page, const QString& step) {
    // The body's name holds the rules revision, so it is built from the current one: revision 2
    // and step "effect" give "entry-rules-2-effect". This needs a rules controller, so it can't be
    // used on a roster character. A failed ASSERT here leaves this helper but not the test that
    // called it.
    editor.goTo(page);
    const QString key = QStringLiteral("entry-rules-%1-").arg(editor.rulesController()->revision()) + step;
    ASSERT_TRUE(waitUntil([&] { return keyed(key) && keyed(key)->isVisible(); })) << key.toStdString();
  }
  // The sample's spells give no duration: "Instantaneous" on the casting page.
  void lastsInstantly(EntryEditor& editor) {
    // This leaves the editor on the casting page, so a test that needs another page must turn to
    // it afterwards.
    turnTo(editor, 2, "casting");
    auto* chip = keyed<BrindlePress>("duration-Instantaneous");
    ASSERT_NE(chip, nullptr);
    chip->press();
  }
  // No problem reads as "none", so a failed comparison prints readable text.
  static std::string problemOf(const EntryEditor& editor) { return editor.problem().value_or("none").toStdString(); }
  void typeIn(QWidget* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    // Ctrl+End puts the cursor after the existing text, so typing appends: " lid" after "dented"
    // gives "dented lid". Real key events are sent, so the editor hears of the change as it would
    // from a user.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  }
  // The problem line on the page shown.
  QString shownProblem() {
    // More than one page can hold a problem line under the same name, so the visible one is taken.
    // No visible line gives an empty string.
    for (PanelProblem* line : _kit->window().findChildren<PanelProblem*>("entry-editor-problem")) {
      if (line->isVisible()) return line->text();
    }
    return {};
  }
  BrindleToast* toast() {
    BrindleToast* shown = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (shown = BrindleToast::current(_opener)) != nullptr; }));
    return shown;
  }
  // The writes under one character, in order, as "<method> <path after the character>".
  QStringList writesTo(const QString& characterId) {
    // Reads the log of the whole test, so earlier writes stay in the result. A path ending in
    // "/characters/<id>/spells/s1/rules" sent with PUT becomes "PUT spells/s1/rules". Reads are
    // skipped, and so is a request whose path ends at the character itself, because the marker
    // needs the slash after the id.
    QStringList found;
    for (const auto& request : local.service().requests()) {
      const QString path = QUrl::fromPercentEncoding(request.path.toUtf8());
      const QString marker = QStringLiteral("/characters/") + characterId + QStringLiteral("/");
      if (request.method == "GET" || !path.contains(marker)) continue;
      found << QString::fromUtf8(request.method) + QLatin1Char(' ') + path.section(marker, 1);
    }
    return found;
  }
  std::optional<Json> lastBody(const QString& ending) {
    // Later matches overwrite earlier ones, so the newest body wins. Nothing but the end of the
    // path is compared: neither the method nor the character.
    std::optional<Json> found;
    for (const auto& request : local.service().requests()) {
      if (QUrl::fromPercentEncoding(request.path.toUtf8()).endsWith(ending)) found = request.json();
    }
    return found;
  }
  // The question on screen, once it shows; one answered may still be on screen, leaving.
  BrindleDialog* shownQuestion() {
    BrindleDialog* shown = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      // A dialog must be visible and have an active route to count; a question that was just
      // answered can still be visible but is no longer active.
      for (BrindleDialog* dialog : _kit->window().findChildren<BrindleDialog*>()) {
        const Route* route = Route::of(dialog);
        if (dialog->isVisible() && route && route->isActive()) shown = dialog;
      }
      return shown != nullptr;
    }));
    return shown;
  }
  BrindleButton* questionButton(BrindleDialog& question, const QString& label) {
    for (BrindleButton* button : question.findChildren<BrindleButton*>()) {
      if (button->label() == label) return button;
    }
    return nullptr;
  }

  // As a member of this fixture the window is destroyed before the base class, so the widgets go
  // before whatever LocalServiceUsers holds.
  std::unique_ptr<KitTestWindow> _kit;
  QWidget* _opener = nullptr;
  // Keeps alive the characters that the reference from `storedItem` points into.
  std::vector<Character> _stored;
  QString _ashId;
};

// The quantity goes from 2 to 7 with a refresh and then to 3 without one, while the notes are
// being edited. The first step shows that an untouched field follows the list, the second that a
// save leaves it alone.
TEST_F(EntryEditorOnLocalService, FollowsAnotherClientsQuantityWhileTheNotesAreEditedAndSavesOnlyTheNotes) {
  const Character ada = carrier();
  EntryEditor* editor = open(ada);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pageCount(), 1) << "a roster character has no rules pages";
  EXPECT_FALSE(editor->frame()->options().onPrimary) << "nothing changed yet";

  auto* notes = keyed<QPlainTextEdit>("on-character-notes");
  ASSERT_NE(notes, nullptr);
  notes->setFocus();
  QTest::keyClick(notes, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(notes, " lid");
  ASSERT_TRUE(editor->frame()->options().onPrimary);

  characters::ItemPatch more;
  more.quantity = 7;
  await(roster(true).patchItem(ada.id(), "i1", more));
  // The first client's list hears of it when it is read again.
  await(signedIn("Gail").read(characters::charactersProvider(std::nullopt).notifier()).refresh());
  // The quantity field was not touched, so it takes the new value, while the notes typed above
  // must survive the same refresh.
  ASSERT_TRUE(waitUntil([&] { return keyed<QLineEdit>("on-character-quantity")->text() == "7"; }));
  EXPECT_EQ(notes->toPlainText(), "dented lid");

  // Another client makes it 3: the save sends only the notes and keeps that quantity.
  characters::ItemPatch fewer;
  fewer.quantity = 3;
  await(roster(true).patchItem(ada.id(), "i1", fewer));
  // The first client was not refreshed this time and still shows 7. A save that sent the whole row
  // would put 7 back over the 3.
  editor->save();
  // The toast tells that the save has finished; reading the stored item earlier could find the old
  // notes.
  ASSERT_TRUE(waitUntil([&] { return BrindleToast::current(_opener) != nullptr; }));
  EXPECT_EQ(BrindleToast::current(_opener)->message(), "Saved Item on Ada");
  const rules::CarriedItem& item = storedItem(ada.id());
  EXPECT_EQ(item.notes(), std::optional<std::string>("dented lid"));
  EXPECT_EQ(item.quantity(), 3);
}


// In the roster the editor has no rules controller, so the frame has one step, with no section
// heading and no note about own copies.
TEST_F(EntryEditorOnLocalService, ARosterSpellHasOnePageWithTheEntrysSummaryAndNoRules) {
  const rules::CharacterBuild build =
      rules::CharacterBuild::fromJson(Json{{"spells", {{{"entryId", "s1"}, {"spellId", "magic-missile"}}}}});
  const Character ada = await(roster().create("Ada", build));
  EntryEditor* editor = open(ada, "s1", SheetRowKind::spell);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->pageCount(), 1);
  EXPECT_EQ(editor->rulesController(), nullptr);
  const characters::WizardFrameOptions& options = editor->frame()->options();
  ASSERT_EQ(options.steps.size(), 1u);
  EXPECT_FALSE(options.steps[0].section.has_value());
  EXPECT_EQ(options.railTitle, "Editing Magic Missile on Ada");
  EXPECT_FALSE(options.railNote.has_value());
  auto* summary = keyed<QLabel>("entry-editor-summary");
  ASSERT_NE(summary, nullptr);
  // The expected text is worked out from the library itself, so a change in the summary's wording
  // does not break this test. The library already has a value here, because the editor shows its
  // frame after the library has loaded.
  const platform::AsyncValue<rules::ContentLibrary> library =
      signedIn("Gail").read(scopeLibraryProvider(ContentScope::homebrew()));
  ASSERT_TRUE(library.value());
  EXPECT_EQ(summary->text(), entrySummary(*library.value()->byId("magic-missile")));
  EXPECT_NE(keyed("on-character-prepared"), nullptr);
}

TEST_F(EntryEditorOnLocalService, ACampaignSpellsRulesPagesMakeItsOwnCopyWhoseReviewTellsTheLibrarysDifferences) {
  const Character wren = this->wren();
  EntryEditor* editor = openOnWren(wren, "s1", SheetRowKind::spell);
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->rulesController(), nullptr);
  EXPECT_EQ(editor->pageCount(), 6) << "on Wren, then basics, casting, effect, lists and review";
  const characters::WizardFrameOptions& options = editor->frame()->options();
  ASSERT_EQ(options.steps.size(), 6u);
  // The "Rules" heading is set on the first rules step and not repeated on the next one, which
  // belongs to the same group.
  EXPECT_EQ(options.steps[1].section, std::optional<QString>("Rules"));
  EXPECT_FALSE(options.steps[2].section.has_value());
  EXPECT_EQ(options.railTitle, "Editing Magic Missile on Wren");
  EXPECT_EQ(options.railNote, std::optional<QString>("Changing these makes Wren's own copy"));

  // As the library has it: no differences.
  turnTo(*editor, 5, "review");
  EXPECT_EQ(editor->frame()->options().title, "Look it over");
  EXPECT_TRUE(editor->diffLines().empty());
  EXPECT_TRUE(!keyed("entry-editor-diff") || !keyed("entry-editor-diff")->isVisible()) << "no block without lines";
  // Visiting the rules pages is not a change, so there is nothing to save yet.
  EXPECT_FALSE(canSave(*editor));

  turnTo(*editor, 3, "effect");
  EXPECT_EQ(editor->frame()->options().title, "What does it do?");
  QWidget* description = keyed("spell-description");
  ASSERT_NE(description, nullptr);
  // The named widget may be the text edit itself or a wrapper around one; both are accepted.
  typeIn(qobject_cast<QPlainTextEdit*>(description) ? description : description->findChild<QPlainTextEdit*>(),
         " Or four.");
  EXPECT_TRUE(canSave(*editor));
  // The duration is a gap in the sample spell, and a save with a gap is refused, so it has to be
  // filled before the save below.
  lastsInstantly(*editor);
  turnTo(*editor, 5, "review");
  // A long text is told as changed without quoting it, while a short value shows old and new, with
  // "none" standing for a value the library lacks.
  const std::vector<std::string> told{"Description changed", "Duration none → Instantaneous"};
  EXPECT_EQ(editor->diffLines(), told);
  QWidget* block = keyed("entry-editor-diff");
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->isVisible());
  QStringList texts;
  for (QLabel* label : block->findChildren<QLabel*>()) texts << label->text();
  EXPECT_EQ(texts, (QStringList{"Changed from the library's", "Description changed", "Duration none → Instantaneous"}));

  editor->save();
  EXPECT_EQ(toast()->message(), "Saved Magic Missile on Wren");
  EXPECT_EQ(writesTo(wren.id()), (QStringList{"PUT spells/s1/rules"})) << "no row patch: nothing on Wren changed";
  const std::optional<Json> sent = lastBody("/spells/s1/rules");
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)["name"], "Magic Missile");
  // The body carries the full description, the library's sentence with the typed words after it,
  // and not a mere difference.
  EXPECT_EQ((*sent)["data"]["description"], "Three glowing darts of magical force strike their targets. Or four.");
  const std::optional<Character> shown = ashList().listed(wren.id());
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->build().spells().at(0).spellId(), "magic-missile") << "the row names Wren's copy";

  // Opened again, it is Wren's own copy, still told against the library's.
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  editor = openOnWren(*shown, "s1", SheetRowKind::spell);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Wren's own Magic Missile");
  EXPECT_EQ(editor->frame()->options().railNote, std::optional<QString>("This is Wren's own copy"));
  turnTo(*editor, 5, "review");
  EXPECT_EQ(editor->diffLines(), told);
}

// A save is refused in two ways: for gaps, which are listed, and for data that can't be read as
// its kind. Either way the editor stays open and no write is sent.
TEST_F(EntryEditorOnLocalService, RulesThatCantBeSavedSendNothing) {
  const Character wren = this->wren();
  EntryEditor* editor = openOnWren(wren, "s1", SheetRowKind::spell);
  ASSERT_NE(editor, nullptr);
  turnTo(*editor, 3, "effect");
  QWidget* dice = keyed("damage-dice-0");
  ASSERT_NE(dice, nullptr);
  auto* field = qobject_cast<QLineEdit*>(dice) ? qobject_cast<QLineEdit*>(dice) : dice->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  // Clears the whole field, leaving the damage without dice, which makes the second gap beside the
  // missing duration.
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  // Saving is offered as soon as something has changed; the rules are checked when the save is
  // asked for.
  ASSERT_TRUE(canSave(*editor));
  editor->save();
  EXPECT_EQ(problemOf(*editor), "Its rules can't be saved yet. No duration No damage to roll");
  lastsInstantly(*editor);
  editor->save();
  EXPECT_EQ(problemOf(*editor), "Its rules can't be saved yet. No damage to roll");
  // `problem()` changes at once but the line on the page may follow later, so this one is waited
  // for. The page shown is now casting, not the page with the dice, and the line must appear there
  // as well.
  EXPECT_TRUE(waitUntil([&] { return shownProblem() == "Its rules can't be saved yet. No damage to roll"; }));

  // Data the spell reader refuses (as typed JSON might be) is refused too, gaps or none.
  RulesControllerBase* rules = editor->rulesController();
  ASSERT_NE(rules, nullptr);
  Json data = rules->saved();
  data["school"] = "NOT_A_SCHOOL";
  // A complete damage roll replaces the cleared dice, so the unknown school is what makes the data
  // unreadable.
  data["roll"]["damage"] = {{{"expression", "3d4+3"}, {"damageType", "FORCE"}}};
  rules->replace(data);
  editor->save();
  EXPECT_EQ(problemOf(*editor), "Its rules can't be saved yet. They don't read as a spell.");
  // A request that should not happen can't be waited for, so a short pause gives a wrongly sent
  // one time to reach the log.
  QTest::qWait(200);
  EXPECT_TRUE(writesTo(wren.id()).isEmpty());
  EXPECT_TRUE(editorOpen());

  // An item's and a feat's say so in their own words.
  editor->cancel();
  BrindleDialog* question = shownQuestion();
  ASSERT_NE(question, nullptr);
  questionButton(*question, "Discard")->press();
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  for (const auto& [rowId, kind, word] : {std::tuple{"i1", SheetRowKind::item, "an item."},
                                          std::tuple{"f1", SheetRowKind::feat, "a feat."}}) {
    SCOPED_TRACE(rowId);
    editor = openOnWren(wren, rowId, kind);
    ASSERT_NE(editor, nullptr);
    Json broken = editor->rulesController()->saved();
    if (kind == SheetRowKind::item) {
      // The damage type is a value the item reader does not know, so the item as a whole fails to
      // read.
      broken["weapon"] = {{"damage", "1d8"}, {"damageType", "NOT_A_TYPE"}};
    } else {
      // A number stands where the feat reader expects text.
      broken["prerequisite"] = 4;
    }
    editor->rulesController()->replace(broken);
    editor->save();
    EXPECT_EQ(problemOf(*editor), std::string("Its rules can't be saved yet. They don't read as ") + word);
    // `editor` is given the next row's editor on the following turn, so this pointer remembers the
    // one being closed, and turns null if it is deleted meanwhile.
    const QPointer<EntryEditor> closing = editor;
    editor->cancel();
    BrindleDialog* asked = shownQuestion();
    ASSERT_NE(asked, nullptr);
    questionButton(*asked, "Discard")->press();
    // The next opens while this one is still leaving, and is the one the loop goes on with.
    ASSERT_TRUE(waitUntil([&] { return !onStack(closing); }));
  }
  EXPECT_TRUE(writesTo(wren.id()).isEmpty());
}

// Both the row's notes and its rules are changed, so the save makes two writes before the library
// reload fails. The editor then stays open with a problem, yet must treat both writes as done.
TEST_F(EntryEditorOnLocalService, AStoredCopyWhoseLibraryFailsToReloadCountsAsSavedAndIsShown) {
  const Character wren = this->wren();
  EntryEditor* editor = openOnWren(wren, "s1", SheetRowKind::spell);
  ASSERT_NE(editor, nullptr);
  typeIn(keyed("on-character-notes"), "Three darts");
  turnTo(*editor, 3, "effect");
  QWidget* description = keyed("spell-description");
  ASSERT_NE(description, nullptr);
  typeIn(qobject_cast<QPlainTextEdit*>(description) ? description : description->findChild<QPlainTextEdit*>(), " Or four.");
  lastsInstantly(*editor);
  // Set after the editor has loaded and just before the save, because the editor needs the library
  // to open at all. The fault hits reading the content, while the character's writes still go
  // through.
  local.setContentFault(testing_support::LocalService::Fault::refused);
  editor->save();
  ASSERT_TRUE(waitUntil([&] { return editor->problem().has_value(); }));
  EXPECT_TRUE(editorOpen());
  EXPECT_FALSE(editor->changed()) << "the patched fields and the stored rules are the saved ones";
  EXPECT_FALSE(canSave(*editor));
  // The row's own fields are patched first and the rules put second.
  EXPECT_EQ(writesTo(wren.id()), (QStringList{"PATCH spells/s1", "PUT spells/s1/rules"}));
  const std::optional<Character> shown = ashList().listed(wren.id());
  ASSERT_TRUE(shown);
  EXPECT_NE(shown->build().spells().at(0).spellId(), "magic-missile") << "the stored character is put";
  EXPECT_EQ(shown->build().spells().at(0).notes(), std::optional<std::string>("Three darts"));

  // A retry has nothing left to send, and Cancel nothing to ask about.
  editor->save();
  QTest::qWait(200);
  // The log still holds the two writes from the first save, so a size of 2 means the retry added
  // none.
  EXPECT_EQ(writesTo(wren.id()).size(), 2);
  local.setContentFault(testing_support::LocalService::Fault::none);
  editor->cancel();
  EXPECT_TRUE(waitUntil([&] { return !editorOpen(); }));
}

TEST_F(EntryEditorOnLocalService, CancelAsksBeforeDiscardingAndRemoveClosesAtOnceWithUndo) {
  const Character wren = this->wren();
  EntryEditor* editor = openOnWren(wren, "i1", SheetRowKind::item);
  ASSERT_NE(editor, nullptr);
  typeIn(keyed("on-character-notes"), "Grandfather's");
  editor->cancel();
  BrindleDialog* question = shownQuestion();
  ASSERT_NE(question, nullptr);
  EXPECT_EQ(question->titleLabel()->text(), "What you've changed here isn't saved.");
  EXPECT_NE(questionButton(*question, "Discard"), nullptr);
  BrindleButton* keep = questionButton(*question, "Keep editing");
  ASSERT_NE(keep, nullptr);
  // The dialog may be hidden or already deleted when the wait looks at it; the guarded pointer
  // lets both count as closed.
  const QPointer<BrindleDialog> asking = question;
  keep->press();
  ASSERT_TRUE(waitUntil([&] { return !asking || !asking->isVisible(); }));
  EXPECT_TRUE(editorOpen());
  // Keeping on editing must leave the typed note in the working copy, not merely leave the dialog
  // open.
  ASSERT_TRUE(editor->edited());
  EXPECT_EQ(editor->edited()->notes(), "Grandfather's");

  // Remove asks nothing, even with changes: the toast's Undo brings the row back.
  auto* remove = keyed<BrindleButton>("entry-editor-remove");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->label(), "Remove from Wren");
  remove->press();
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  for (BrindleDialog* dialog : _kit->window().findChildren<BrindleDialog*>()) EXPECT_FALSE(dialog->isVisible());
  BrindleToast* removed = toast();
  EXPECT_EQ(removed->message(), "Removed Longsword from Wren");
  ASSERT_NE(removed->actionButton(), nullptr);
  EXPECT_EQ(removed->actionButton()->label(), "Undo");
  // The editor closes without waiting for the list, so the row's absence is polled for. Undo is
  // pressed after that, so the row seen next is one brought back and not one that never left.
  EXPECT_TRUE(waitUntil([&] { return ashList().listed(wren.id())->build().items().empty(); }));
  removed->actionButton()->press();
  ASSERT_TRUE(waitUntil([&] { return ashList().listed(wren.id())->build().items().size() == 1; }));
  EXPECT_EQ(ashList().listed(wren.id())->build().items().at(0).itemId(), "longsword");
}

TEST_F(EntryEditorOnLocalService, ARowAnotherClientRemovesClosesTheDialogWithItsToast) {
  const Character wren = this->wren();
  EntryEditor* editor = openOnWren(wren, "f1", SheetRowKind::feat);
  ASSERT_NE(editor, nullptr);
  EXPECT_NE(keyed("on-character-choice-granted/f1/drill"), nullptr) << "the feat's choice on page 0";
  // The second client removes the feat, and the open editor learns of it when the first client's
  // list is refreshed. It then closes itself, although nobody pressed anything in it.
  await(ashList(true).removeRow(wren.id(), SheetRowKind::feat, "f1"));
  await(ashList().refresh());
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  EXPECT_EQ(toast()->message(), "Battle Drills isn't on Wren any more");
}

TEST_F(EntryEditorOnLocalService, WhileLoadingItOffersOnlyAWayOut) {
  const Character ada = carrier();
  // The library never comes: the dialog stays loading.
  local.setContentFault(testing_support::LocalService::Fault::unreachable);
  // The fault has to be in place before the library is invalidated; otherwise the reload would
  // succeed and the editor would finish loading.
  signedIn("Gail").invalidate(scopeLibraryProvider(ContentScope::homebrew()));
  showOpener();
  // The `open` helper can't be used here, as it waits for a frame that never comes in this test.
  platform::detach(EntryEditor::open(_opener, signedIn("Gail"), ada.id(), "i1", CharacterHome::inRoster(),
                                     SheetRowKind::item),
                   "Editing a row", platform::defaultFailureSink());
  BrindleIconButton* close = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    return (close = keyed<BrindleIconButton>("entry-editor-loading-close")) != nullptr && close->isVisible();
  }));
  EXPECT_EQ(close->toolTip(), "Close (Esc)");
  QTest::qWait(250);  // the dialog's entrance
  ASSERT_EQ(_kit->window().findChild<EntryEditor*>()->frame(), nullptr) << "still loading";
  // Escape goes to the widget with the focus, or to the window when nothing has it, as a real key
  // press would.
  QTest::keyClick(_kit->window().focusWidget() ? _kit->window().focusWidget() : &_kit->window(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return !editorOpen(); }));
  local.setContentFault(testing_support::LocalService::Fault::none);
}

// The sheet with the entry editor filled in as start-up fills it.
class EntryEditorFromTheSheet : public EntryEditorOnLocalService {
 protected:
  std::vector<platform::Override> moreOverrides() override { return {sheetEntryEditorOverride()}; }
  characters::CharacterSheetSpread* sheetOf(const Character& character) {
    showOpener();
    // The opener is the sheet's parent and deletes it in the end; a test may also delete it
    // sooner.
    auto* sheet = new characters::CharacterSheetSpread(
        signedIn("Gail"), {.home = CharacterHome::inRoster(), .characterId = character.id()}, _opener);
    sheet->setGeometry(0, 0, 1280, 720);
    sheet->show();
    // The sheet shows a placeholder until its character has loaded, and its buttons are of no use
    // before that.
    EXPECT_TRUE(waitUntil([&] { return !sheet->showsPlaceholder(); }));
    return sheet;
  }
  void pressFix(characters::CharacterSheetSpread* sheet) {
    BrindleButton* fix = nullptr;
    // The button may exist while still hidden, so being visible is part of the condition.
    ASSERT_TRUE(waitUntil([&] { return (fix = sheet->findChild<BrindleButton*>("sheet-fix")) && fix->isVisible(); }));
    fix->press();
  }
};

// Ada's one open choice belongs to her granted feat, so Fix opens the editor on that feat's row.
// Bo has the same feat but also open class skills, which belong to the builder.
TEST_F(EntryEditorFromTheSheet, FixOpensTheGrantedFeatHoldingTheFirstOpenChoiceElseTheBuilder) {
  const Character drilled = await(roster().create(
      "Ada", rules::CharacterBuild::fromJson(Json{{"grantedFeats", {{{"entryId", "f1"}, {"featId", "battle-drills"}}}}})));
  characters::CharacterSheetSpread* sheet = sheetOf(drilled);
  pressFix(sheet);
  EntryEditor* editor = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (editor = _kit->window().findChild<EntryEditor*>()) && editor->frame(); }));
  EXPECT_EQ(editor->frame()->options().railTitle, "Editing Battle Drills on Ada");
  EXPECT_TRUE(waitUntil([&] { return keyed("on-character-choice-granted/f1/drill") != nullptr; }));
  const QPointer<EntryEditor> closing = editor;
  editor->cancel();
  ASSERT_TRUE(waitUntil([&] { return !closing || !closing->isVisible(); }));
  // Ada's sheet is removed so that Bo's is the one left over the opener.
  delete sheet;

  // A fighter whose skills are still open goes to the builder.
  const Character fighter = await(roster().create(
      "Bo", rules::CharacterBuild::fromJson(Json{{"classes", {{{"classId", "fighter"}, {"level", 1}}}},
                                                 {"grantedFeats", {{{"entryId", "f1"}, {"featId", "battle-drills"}}}}})));
  sheet = sheetOf(fighter);
  pressFix(sheet);
  // The wait for the builder comes first; checking at once that no editor exists would pass even
  // if one were about to open.
  EXPECT_TRUE(waitUntil([&] { return _kit->window().findChild<characters::CharacterWizardScreen*>() != nullptr; }));
  EXPECT_EQ(_kit->window().findChild<EntryEditor*>(), nullptr);
}

}  // namespace
}  // namespace app::content_editors
