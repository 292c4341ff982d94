/*
 * Drives the monster editor page as a user would and checks the draft, the side panel and what the
 * local service holds afterwards. The fixture puts a plain "hall" route at the bottom of a test
 * window's stack, opens the editor over it in a detached coroutine, and finds widgets by key on
 * the top route alone. What the opening completes with lands in `result`, which tests wait on
 * after a save or a leave. The last two tests need neither the service nor the page: they measure
 * the stat block's paragraph widget by itself.
 */
#include "vtt_app/content_editors/monster_editor/monster_editor_screen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <memory>

#include "platform/state/detached_task.h"
#include "testing/await.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/characters/wizard/token_image_picker.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/content/content_repository.h"
#include "vtt_app/content_editors/content_library_screen.h"
#include "vtt_app/content_editors/monster_editor/monster_fields.h"
#include "vtt_app/content_editors/monster_editor/monster_page.h"
#include "vtt_app/content_editors/monster_editor/start_from_dialog.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_rules/json_mark.h"

namespace app::content_editors {
namespace {

using base::Json;
using rules::MonsterSection;
using testing_support::await;
using testing_support::waitUntil;

// A monster with two actions (a bite that hits, a slam that deals nothing) and typed-over hit points.
Json editorHound() {
  // The typed 30 has to differ from the 13 the draft works out for this monster, or the hit points
  // would not be listed as typed over. The slam's damage part has a type but an empty expression,
  // which is what makes the About panel report it as a gap.
  Json data = newMonsterData();
  data["hitPoints"] = 30;
  data["actions"] = Json::array(
      {{{"name", "Bite"},
        {"description", ""},
        {"attack", {{"kind", "MELEE"}, {"bonus", 2}, {"reach", 5}, {"ability", "STR"},
                    {"damage", {{{"parts", {{{"expression", "1d6"}, {"damageType", "PIERCING"}}}}}}}}}},
       {{"name", "Slam"},
        {"description", ""},
        {"attack", {{"kind", "MELEE"}, {"bonus", 2}, {"reach", 5},
                    {"damage", {{{"parts", {{{"expression", ""}, {"damageType", "BLUDGEONING"}}}}}}}}}}});
  return data;
}

// The editor over a stand-in hall, for Gail (and Pat, a player of her campaign "Ash") on the local service.
class MonsterEditorOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The hall stays under everything: its page is the context handed to the editor's `open`, and
  // closing the editor comes back to it. Reduced motion is on for the window.
  MonsterEditorOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    kit.stack().push(std::make_unique<BrindleRoute>(std::make_unique<QLabel>("hall")));
  }
  // Takes off every route above the bottom one while the fixture's members and its base still
  // exist, since an editor page left open by a test keeps a reference to the user's provider
  // container.
  ~MonsterEditorOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }

  std::vector<platform::Override> moreOverrides() override {
    // `root` is copied into the resolver, so the cache path stays valid however late it is asked
    // for. The cache lies in the fixture's temporary folder and starts empty for each test.
    const QString root = folder.path() + QStringLiteral("/cache");
    characters::PickTokenImage pick = [this]() -> QCoro::Task<std::optional<QString>> {
      // Each request for a file takes one queued answer from the front of `picks`. With nothing
      // queued it answers none, the same as a user who picks no file, so a test must queue its
      // file before it presses upload.
      std::optional<QString> next = picks.empty() ? std::nullopt : picks.front();
      if (!picks.empty()) picks.pop_front();
      co_return next;
    };
    return {platform::override(characters::pickTokenImageProvider, pick),
            platform::override(assetCacheRootProvider, DirectoryAssetSource::RootResolver([root]() -> QCoro::Task<QString> {
                                 co_return root;
                               }))};
  }

  platform::ProviderContainer& gail() { return signedIn("Gail"); }
  void makeAsh() {
    // The campaign has to exist before its invite, and the invite before Pat can accept its code.
    // `ash` is the campaign as Gail's repository returned it; Pat's view of it must be read
    // through his own container.
    ash = await(gail().read(campaignRepositoryProvider)->create("Ash"));
    const CampaignInvite invite =
        await(gail().read(membershipRepositoryProvider)->createInvite(ash.id(), std::nullopt, std::nullopt));
    await(signedIn("Pat").read(membershipRepositoryProvider)->accept(invite.code()));
  }
  // The library's entry of that id, with its data.
  rules::ContentEntry libraryEntry(platform::ProviderContainer& user, const ContentScope& scope, const std::string& id) {
    // Without the invalidation the provider could answer with a library it had read before the
    // change under test, and the entry or its data would be out of date.
    user.invalidate(scopeLibraryProvider(scope));
    const rules::ContentLibrary library = await(user.read(scopeLibraryProvider(scope).future()));
    const rules::ContentEntry* found = library.byId(id);
    EXPECT_NE(found, nullptr) << id;
    // When the entry is not there the expectation above has already failed; the placeholder only
    // lets the test run on to its other checks instead of reading through a null pointer.
    return found ? *found : rules::ContentEntry::fromJson(Json{{"id", "x"}, {"source", "CUSTOM"}, {"kind", "MONSTER"},
                                                               {"key", "x"}, {"name", "x"}, {"data", Json::object()}});
  }

  MonsterEditorScreenState* open(ContentScope scope, std::optional<rules::ContentEntry> entry,
                                 std::optional<Json> data) {
    // The lambda captures nothing and takes all it needs as parameters. A coroutine's parameters
    // are kept in its frame, while captures live in the lambda object, here a temporary that is
    // gone once the call has returned at its first suspension. `result` goes in as a shared
    // pointer for the same reason: the coroutine completes long after this helper is done.
    platform::detach(
        [](QWidget* context, platform::ProviderContainer& container, ContentScope scope,
           std::optional<rules::ContentEntry> entry, std::optional<Json> data,
           std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> into) -> QCoro::Task<> {
          auto opening = MonsterEditorScreen::open(context, container, std::move(scope), std::move(entry), std::move(data));
          *into = co_await std::move(opening);
        }(kit.stack().current()->page(), gail(), std::move(scope), std::move(entry), std::move(data), result),
        "Opening the monster editor", {});
    // The page is pushed by the coroutine, so it is waited for. If it never comes, the expectation
    // fails and the caller gets null.
    EXPECT_TRUE(waitUntil([&] { return editor() != nullptr; }));
    return editor();
  }
  // Null whenever the top route is a dialog or some other page, so a null here does not by itself
  // mean the editor has closed: a question shown over it gives null as well.
  MonsterEditorScreenState* editor() {
    Route* top = kit.stack().current();
    return top && !top->isDialog() ? qobject_cast<MonsterEditorScreenState*>(top->page()) : nullptr;
  }
  bool dialogShown() { return kit.stack().current() && kit.stack().current()->isDialog(); }
  template <class T = QWidget>
  T* find(const QString& key) {
    // Looks only below the top route's page, so a control of the editor is not found while a
    // dialog covers it. Hidden matches are passed over because a retired view leaves the page at
    // once but is deleted only later; until then two widgets can carry the same key.
    Route* top = kit.stack().current();
    if (!top) return nullptr;
    for (T* each : top->page()->findChildren<T*>(key)) {
      if (each->isVisible()) return each;
    }
    return nullptr;
  }
  // Once it shows.
  BrindlePress* pressable(const QString& key) {
    EXPECT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    return find<BrindlePress>(key);
  }
  void tap(const QString& key) {
    // A failed ASSERT returns from this helper only, not from the test. Callers therefore wrap it
    // in ASSERT_NO_FATAL_FAILURE, which stops the test there. The same goes for `pressInDialog`.
    ASSERT_TRUE(waitUntil([&] { return find<BrindlePress>(key) != nullptr; })) << key.toStdString();
    find<BrindlePress>(key)->press();
  }
  // A missing label yields a text that names its key, so a comparison fails with a readable
  // message instead of crashing.
  QString text(const QString& key) {
    auto* label = find<QLabel>(key);
    return label ? label->text() : QStringLiteral("<none: %1>").arg(key);
  }
  // Needs the editor on top with its main button showing; unlike `text` and `errorLine` it does
  // not check for null.
  QString primary() { return find<BrindleButton>("monster-save")->label(); }
  // Gives an empty string both when the line is hidden and when it is shown without text, so an
  // empty result means "no error to read" in either case.
  QString errorLine() {
    auto* line = find<QLabel>("monster-error");
    return line ? line->text() : QString();
  }
  // Goes through key events, so the field reports each step as it would to a typing user. Typing
  // "11" over an old score passes through an empty field and "1" before it reaches "11", and the
  // draft has to come out right after the last of them.
  void typeInto(QLineEdit* field, const QString& typed) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, typed);
  }
  QLineEdit* nameField() {
    EXPECT_TRUE(waitUntil([&] { return find<MonsterTextField>("monster-name") != nullptr; }));
    auto* field = find<MonsterTextField>("monster-name");
    return field ? field->lineEdit() : nullptr;
  }
  // Sends the key to the editor page itself, so the editor must be the top route. With a dialog on
  // top `editor()` is null; the dialog's own page has to get the key then.
  void escape() { QTest::keyClick(editor(), Qt::Key_Escape); }
  // Finds the button by its visible label and returns once the dialog has gone. The loop must end
  // with the press, because closing the dialog may delete the buttons still to be visited.
  void pressInDialog(const QString& label) {
    ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
    for (BrindleButton* button : kit.stack().current()->page()->findChildren<BrindleButton*>()) {
      if (button->isVisible() && button->label() == label) {
        button->press();
        ASSERT_TRUE(waitUntil([&] { return !dialogShown(); }));
        return;
      }
    }
    ADD_FAILURE() << "no " << label.toStdString();
  }
  QString dialogTexts() {
    QStringList texts;
    for (QLabel* label : kit.stack().current()->page()->findChildren<QLabel*>()) texts << label->text();
    return texts.join('|');
  }
  // Reads the draft, not the stat block, so it gives the order in which the actions would be
  // written.
  std::vector<std::string> actionNames() {
    std::vector<std::string> names;
    for (const Json& entry : editor()->draft().data()["actions"]) names.push_back(entry.value("name", std::string()));
    return names;
  }
  // Waits for the opening to complete, then requires an entry, then compares its name. A page left
  // without saving fails at the second step, so the name is never read from an empty optional.
  bool closedWith(const char* name) {
    return waitUntil([&] { return result->has_value(); }) && result->value() && result->value()->name() == name;
  }
  void snapshot(const char* name) {
    QTest::qWait(200);
    testing_support::saveSnapshot(kit.window(), QString::fromLatin1(name));
  }
  // Creates and saves of content sent so far.
  std::size_t writes() {
    // The count runs over every request the service has had, including those of a test's own
    // setup. Tests therefore take it before a step and compare it afterwards: equal counts mean
    // the step sent no create or save.
    std::size_t count = 0;
    for (const auto& request : local.service().requests()) {
      count += (request.method == "POST" || request.method == "PUT") && request.path.contains(QStringLiteral("/content"));
    }
    return count;
  }

  QTemporaryDir folder;
  std::deque<std::optional<QString>> picks;
  KitTestWindow kit;
  Campaign ash{CampaignFields{}};
  // The two optionals say different things. An empty outer one means the opening has not
  // completed; a filled outer one with an empty inner one means the page closed, or the start
  // question was dismissed, without a stored monster.
  std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> result =
      std::make_shared<std::optional<std::optional<rules::ContentEntry>>>();
};

TEST_F(MonsterEditorOnLocalService, FromTheLibrarysNewMonsterStartedFromNothingNamedAndFinished) {
  Route* route = ContentLibraryScreen::openHomebrew(kit.stack().current()->page(), gail());
  auto* library = qobject_cast<ContentLibraryScreen*>(route->page());
  // The library loads its entries asynchronously, so the kind is switched only once something is
  // listed.
  ASSERT_TRUE(waitUntil([&] { return !library->shownEntries().empty(); }));
  library->showKind(rules::ContentKind::monster);
  ASSERT_NO_FATAL_FAILURE(tap("new-content"));
  // With neither an entry nor initial data the editor first asks where to start, and the page is
  // pushed only after that answer.
  ASSERT_TRUE(waitUntil([&] { return dialogShown() && find("start-from-nothing") != nullptr; }));
  find<BrindlePress>("start-from-nothing")->press();
  ASSERT_TRUE(waitUntil([&] { return editor() != nullptr && find("monster-about") != nullptr; }));
  MonsterEditorScreenState* page = editor();
  EXPECT_EQ(text("monster-caption"), "New monster");
  EXPECT_EQ(primary(), "Finish");
  EXPECT_EQ(page->name(), "");
  EXPECT_NE(find("monster-gap-It has no name"), nullptr);
  EXPECT_EQ(text("monster-typed-intro"), "Every number follows its scores and challenge rating.");
  // The proficiency line is worked out from the challenge rating a new monster starts with: 1/4
  // gives +2.
  EXPECT_EQ(text("monster-proficiency"), "Proficiency bonus +2, from CR 1/4");
  EXPECT_FALSE(page->changed()) << "the draft's own first keys are no change";
  snapshot("monster-new-about");

  ASSERT_NO_FATAL_FAILURE(tap("part-savingThrows"));
  ASSERT_TRUE(waitUntil([&] { return page->inspector() != nullptr; }));
  EXPECT_EQ(page->inspector()->title(), "Saving throws");
  EXPECT_EQ(page->inspector()->contextLine(), "Proficiency +2, from CR 1/4.");

  // A blank name is not sent: the name part opens.
  const std::size_t before = writes();
  // The draft itself is sound here and only the name is blank, so an unchanged write count shows
  // that the page refuses the save before anything goes to the service.
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  ASSERT_TRUE(waitUntil([&] { return errorLine() == "A monster needs a name."; })) << errorLine().toStdString();
  // The refused save also opens the part that holds the name, which is why the name field can be
  // typed into next without a tap on the stat block. Later tests use the same way to reach it.
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterPart::name));
  EXPECT_EQ(writes(), before);

  typeInto(nameField(), "Moss Hound");
  EXPECT_EQ(page->name(), "Moss Hound");
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  ASSERT_TRUE(waitUntil([&] { return editor() == nullptr; }));
  // Nothing is invalidated before this read, unlike in `libraryEntry`: the library has to have
  // followed the save by itself.
  const rules::ContentLibrary mine = await(gail().read(scopeLibraryProvider(ContentScope::homebrew()).future()));
  // The id is given by the service and not known here, so the new monster is looked up by name
  // among those in use.
  const auto named = [&](const char* name) -> const rules::ContentEntry* {
    for (const rules::ContentEntry* entry : mine.inUse(rules::ContentKind::monster)) {
      if (entry->name() == name) return entry;
    }
    return nullptr;
  };
  ASSERT_NE(named("Moss Hound"), nullptr);
  const rules::ContentEntry made = *named("Moss Hound");
  EXPECT_EQ(made.kind(), rules::ContentKind::monster);
  // Searching the whole dump finds the mark key at any depth, for instance inside an action's
  // attack, where a look at the top-level keys would miss it.
  EXPECT_EQ(made.data().dump().find(std::string(rules::kDraftMarkKey)), std::string::npos) << "no marks are stored";
  EXPECT_EQ(made.data()["challengeRating"], "1/4");
}

TEST_F(MonsterEditorOnLocalService, ALibraryMonsterStartsItUnderItsNameAndAnUntouchedPageLeavesAtOnce) {
  // The `open` helper can't be used here: it waits for the editor page, which does not come until
  // the start question has been answered.
  platform::detach(
      [](QWidget* context, platform::ProviderContainer& container,
         std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> into) -> QCoro::Task<> {
        auto opening = MonsterEditorScreen::open(context, container, ContentScope::homebrew(), std::nullopt, std::nullopt);
        *into = co_await std::move(opening);
      }(kit.stack().current()->page(), gail(), result),
      "Opening the monster editor", {});
  ASSERT_TRUE(waitUntil([&] { return dialogShown() && find("start-from-monster") != nullptr; }));
  find<BrindlePress>("start-from-monster")->press();
  ASSERT_NO_FATAL_FAILURE(tap("start-from-Goblin"));
  ASSERT_TRUE(waitUntil([&] { return editor() != nullptr; }));
  EXPECT_EQ(text("monster-caption"), "New monster · from Goblin");
  EXPECT_EQ(editor()->name(), "Goblin");
  EXPECT_EQ(find("monster-gap-It has no name"), nullptr);

  // Nothing changed: Esc with nothing picked leaves without asking.
  escape();
  // Completion is awaited first; only then does the absence of a dialog show that no question was
  // asked on the way out.
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(result->value().has_value());

  // Dismissing the question pushes nothing and completes with none.
  *result = std::nullopt;
  // Clearing `result` empties the outer optional. Had it kept the first opening's completion, the
  // wait at the end would pass before this second opening had finished.
  platform::detach(
      [](QWidget* context, platform::ProviderContainer& container,
         std::shared_ptr<std::optional<std::optional<rules::ContentEntry>>> into) -> QCoro::Task<> {
        auto opening = MonsterEditorScreen::open(context, container, ContentScope::homebrew(), std::nullopt, std::nullopt);
        *into = co_await std::move(opening);
      }(kit.stack().current()->page(), gail(), result),
      "Opening the monster editor", {});
  ASSERT_TRUE(waitUntil([&] { return dialogShown() && find("start-from-nothing") != nullptr; }));
  // The key goes to the dialog's page, as there is no editor to send it to yet.
  QTest::keyClick(kit.stack().current()->page(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value().has_value());
  EXPECT_EQ(editor(), nullptr);
}

TEST_F(MonsterEditorOnLocalService, LeavingAsksOnlyAfterAChangeAndTheAboutKeysFollowTheirControls) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, newMonsterData());
  // Two presses bring the switch back to off but not the data back to its start: the key was
  // absent at first and is false now. That difference alone makes the page count as changed, which
  // the question further down depends on.
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  EXPECT_EQ(page->draft().data()["npc"], true);
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  EXPECT_EQ(page->draft().data()["npc"], false) << "off is stored as false";
  QPlainTextEdit* notes = find<MonsterTextField>("monster-notes")->box();
  notes->setFocus();
  QTest::keyClicks(notes, "Hates salt.");
  EXPECT_EQ(page->draft().data()["notes"], "Hates salt.");
  // Clearing the box must take the key away and not leave an empty text behind, or a monster whose
  // notes were typed and deleted would differ from one that never had any.
  notes->clear();
  EXPECT_FALSE(page->draft().data().contains("notes")) << "emptied notes remove the key";
  EXPECT_TRUE(page->changed()) << "npc is false now, where it was absent";

  // With nothing picked Esc means leaving, and since the data has changed it asks first.
  escape();
  ASSERT_TRUE(waitUntil([&] { return dialogShown(); }));
  EXPECT_TRUE(dialogTexts().contains("Discard this monster?"));
  EXPECT_TRUE(dialogTexts().contains("The monster hasn't been saved."));
  // The two Cancels are opposites: the one in the dialog keeps the page open, the page's own
  // button, pressed next, asks to leave it.
  ASSERT_NO_FATAL_FAILURE(pressInDialog("Cancel"));
  EXPECT_EQ(editor(), page) << "kept";
  ASSERT_NO_FATAL_FAILURE(tap("monster-cancel"));
  ASSERT_NO_FATAL_FAILURE(pressInDialog("Discard"));
  ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
  EXPECT_FALSE(result->value().has_value());
}

TEST_F(MonsterEditorOnLocalService, EscPutsBackWhatChangedSinceThePickWasOpened) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, newMonsterData());
  ASSERT_NO_FATAL_FAILURE(tap("part-abilities"));
  ASSERT_TRUE(waitUntil([&] { return find<MonsterIntField>("monster-ability-STR") != nullptr; }));
  typeInto(find<MonsterIntField>("monster-ability-STR")->lineEdit(), "11");
  EXPECT_EQ(page->draft().data()["abilities"]["STR"], 11);
  snapshot("monster-inspector-abilities");
  // Opening another part while one is open keeps what was done in the first and sets a new Esc
  // point. STR 11 is therefore part of what Esc goes back to, and only the skill added after this
  // tap is undone.
  ASSERT_NO_FATAL_FAILURE(tap("part-skills"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-skill-ATHLETICS"));
  EXPECT_TRUE(page->draft().data()["skills"].contains("ATHLETICS"));
  // Taken before Esc, because putting the data back builds a new draft and raises the generation
  // by one.
  const int generation = page->generation();
  escape();
  EXPECT_FALSE(page->picked().has_value());
  EXPECT_TRUE(waitUntil([&] { return find("monster-about") != nullptr; }));
  EXPECT_FALSE(page->draft().data()["skills"].contains("ATHLETICS"));
  EXPECT_EQ(page->draft().data()["abilities"]["STR"], 11);
  EXPECT_EQ(page->generation(), generation + 1);

  // The part that is open keeps its Esc point when it is clicked again.
  ASSERT_NO_FATAL_FAILURE(tap("part-abilities"));
  ASSERT_TRUE(waitUntil([&] { return find<MonsterIntField>("monster-ability-STR") != nullptr; }));
  // STR goes from 11 to 14, then the same part is tapped again. If that tap set a new Esc point,
  // Esc would come back to 14; it has to come back to 11, the value when the part was first
  // opened.
  typeInto(find<MonsterIntField>("monster-ability-STR")->lineEdit(), "14");
  ASSERT_NO_FATAL_FAILURE(tap("part-abilities"));
  escape();
  EXPECT_EQ(page->draft().data()["abilities"]["STR"], 11);
  // "Done" keeps the changes.
  ASSERT_NO_FATAL_FAILURE(tap("part-abilities"));
  ASSERT_TRUE(waitUntil([&] { return find<MonsterIntField>("monster-ability-STR") != nullptr; }));
  typeInto(find<MonsterIntField>("monster-ability-STR")->lineEdit(), "15");
  // "Done" closes the part without going back to the Esc point, so 15 stays where Esc would have
  // restored 11.
  ASSERT_NO_FATAL_FAILURE(tap("monster-done"));
  EXPECT_EQ(page->draft().data()["abilities"]["STR"], 15);
  EXPECT_FALSE(page->picked().has_value());
}

TEST_F(MonsterEditorOnLocalService, EntriesMoveDuplicateAndGoWithEscAndRemove) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, editorHound());
  ASSERT_NO_FATAL_FAILURE(tap("part-actions-0"));
  ASSERT_TRUE(waitUntil([&] { return page->inspector() != nullptr; }));
  EXPECT_EQ(page->inspector()->title(), "Bite");
  EXPECT_EQ(page->inspector()->contextLine(), "Action · 1 of 2");
  ASSERT_NE(pressable("monster-entry-up"), nullptr);
  // The first entry can't go up and, after the move below, the last can't go down, so the
  // inspector never asks for an index outside the list.
  EXPECT_FALSE(pressable("monster-entry-up")->isEnabledPress());
  ASSERT_NO_FATAL_FAILURE(tap("monster-entry-down"));
  // The pick follows the entry and not the index: Bite was 0 and is 1 after trading places with
  // Slam, and the inspector still shows it as "2 of 2".
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterEntryRef{1, MonsterSection::actions}));
  EXPECT_EQ(actionNames(), (std::vector<std::string>{"Slam", "Bite"}));
  EXPECT_EQ(page->inspector()->contextLine(), "Action · 2 of 2");
  ASSERT_NE(pressable("monster-entry-down"), nullptr);
  EXPECT_FALSE(pressable("monster-entry-down")->isEnabledPress());
  snapshot("monster-inspector-entry");

  // The copy of the last entry is appended and picked; Esc takes the move and the copy back.
  ASSERT_NO_FATAL_FAILURE(tap("monster-entry-duplicate"));
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterEntryRef{2, MonsterSection::actions}));
  EXPECT_EQ(actionNames(), (std::vector<std::string>{"Slam", "Bite", "Bite"}));
  // A reference into the current draft's data. It is good only up to the Esc below, which replaces
  // the draft, so the checks on it come before that.
  const Json& actions = page->draft().data()["actions"];
  EXPECT_NE(rules::jsonIdentity(actions[1]["attack"]), rules::jsonIdentity(actions[2]["attack"]))
      << "the copy's attack is one of its own";
  // The written data carries no identity marks, so here the copy equals its source, although the
  // marks inside the draft tell their attacks apart.
  EXPECT_EQ(page->draft().writtenData()["actions"][2], page->draft().writtenData()["actions"][1]);
  escape();
  // One Esc undoes both steps, because moving and duplicating carry the pick along without setting
  // a new Esc point: Slam, Bite, Bite goes straight back to the Bite, Slam there was when the
  // entry was opened.
  EXPECT_EQ(actionNames(), (std::vector<std::string>{"Bite", "Slam"}));
  EXPECT_FALSE(page->picked().has_value());

  // Remove asks nothing and closes the inspector.
  ASSERT_NO_FATAL_FAILURE(tap("part-actions-1"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-entry-remove"));
  EXPECT_FALSE(dialogShown());
  EXPECT_EQ(actionNames(), std::vector<std::string>{"Bite"});
  EXPECT_FALSE(page->picked().has_value());

  // A new trait of a monster without traits.
  ASSERT_NO_FATAL_FAILURE(tap("monster-add-traits"));
  // The section's list does not exist before, so adding has to create it and pick index 0.
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterEntryRef{0, MonsterSection::traits}));
  EXPECT_EQ(page->inspector()->title(), "New trait");
  EXPECT_EQ(page->inspector()->contextLine(), "Trait · 1 of 1");
  EXPECT_EQ(page->draft().data()["traits"], Json::parse(R"([{"name": "", "description": ""}])"));
}

TEST_F(MonsterEditorOnLocalService, TheAttackRowInTheInspectorTakesTheHeightOfItsWrappedSubtitle) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, editorHound());
  ASSERT_NO_FATAL_FAILURE(tap("part-actions-0"));
  ASSERT_TRUE(waitUntil([&] { return page->inspector() != nullptr; }));
  auto* row = find<BrindleToggleRow>("monster-actions-0-attack");
  ASSERT_NE(row, nullptr);
  // Gives the layout time to settle, as the row's final height is known only after the panel has
  // its width.
  QTest::qWait(50);
  // The subtitle wraps at the panel's width, so the row needs more than its one-line height.
  ASSERT_GT(row->heightForWidth(row->width()), row->sizeHint().height());
  EXPECT_GE(row->height(), row->heightForWidth(row->width())) << "no text cut";
}

// The stat block is narrower than its area: the area's height is asked at the width the page is drawn at, so a
// long description is measured where it wraps, not once more at the area's whole width.
TEST_F(MonsterEditorOnLocalService, TheStatBlockAreaAsksThePagesHeightAtItsDrawnWidth) {
  Json data = editorHound();
  // Sixty repeats make the paragraph wrap over many lines, so its height depends clearly on the
  // width it is measured at.
  data["actions"][0]["description"] = QString(QStringLiteral("It bites down hard and holds on. ")).repeated(60).toStdString();
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, data);
  auto* area = find<QScrollArea>("monster-area");
  ASSERT_NE(area, nullptr);
  ASSERT_NE(page->statBlock(), nullptr);
  QTest::qWait(50);
  QWidget* block = page->statBlock();
  const int room = area->viewport()->width();
  // A precondition of the check below: if the block filled its area, both widths would be the same
  // and the heights would agree even when measured at the wrong one.
  ASSERT_LT(block->width() + 48, room) << "the page is narrower than its area";
  // The 48 is the room above and below the block together. A block that needs 900 at its drawn
  // width must make the area ask for 948, whatever the area's own width is.
  EXPECT_EQ(area->widget()->heightForWidth(room), block->heightForWidth(block->width()) + 48);
  // In Qt `bottom()` is the last row inside a rectangle, top plus height minus one, so one is
  // added to get the height needed.
  EXPECT_GE(area->widget()->height(), block->geometry().bottom() + 1) << "nothing of the page cut";
}

TEST_F(MonsterEditorOnLocalService, GapsAndTypedOverNumbersOpenWhatFixesThem) {
  Json data = editorHound();
  // A second way to deal nothing: an attack with no damage rows at all, where the slam has a row
  // with an empty expression. Both must be listed, this one without a name to call it by.
  data["actions"].push_back(Json{{"name", ""},
                                 {"description", ""},
                                 {"attack", {{"kind", "MELEE"}, {"bonus", 2}, {"reach", 5}, {"damage", Json::array()}}}});
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, data);
  EXPECT_NE(find("monster-gap-Slam does no damage"), nullptr);
  EXPECT_NE(find("monster-gap-An unnamed attack does no damage"), nullptr);
  ASSERT_NE(find("monster-typed-Hit points"), nullptr);
  EXPECT_EQ(find("monster-typed-Hit points")->findChild<QLabel*>()->text(), "Hit points 30, worked out 13");
  EXPECT_EQ(text("monster-typed-intro"), "Typed over, so they stay put as the rest changes:");
  snapshot("monster-about-gaps-typed");

  // Moving the slam first: the gap opens the entry where it is now.
  ASSERT_NO_FATAL_FAILURE(tap("part-actions-1"));
  // Slam goes from index 1 to index 0. The gap's key is its text, which does not change, so only
  // the pick behind it shows whether the row was brought up to date.
  ASSERT_NO_FATAL_FAILURE(tap("monster-entry-up"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-done"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-gap-Slam does no damage"));
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterEntryRef{0, MonsterSection::actions}));
  EXPECT_EQ(page->inspector()->title(), "Slam");
  ASSERT_NO_FATAL_FAILURE(tap("monster-done"));

  find("monster-typed-Hit points")->findChild<BrindlePress*>()->press();
  EXPECT_EQ(page->picked(), std::optional<MonsterPick>(MonsterPart::hitPoints));
  ASSERT_NO_FATAL_FAILURE(tap("monster-done"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-reset-Hit points"));
  EXPECT_TRUE(waitUntil([&] { return find("monster-typed-Hit points") == nullptr; }));
  // Resetting writes the worked-out 13 in place of the 30 and leaves the key there. The number
  // then equals what the scores give, so it drops out of the typed-over list and the intro changes
  // back.
  EXPECT_EQ(page->draft().data()["hitPoints"], 13);
  EXPECT_EQ(text("monster-typed-intro"), "Every number follows its scores and challenge rating.");
}

TEST_F(MonsterEditorOnLocalService, AnUnreadableStatBlockIsShownAsSuchAndNeverStored) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, newMonsterData());
  ASSERT_TRUE(pickMenuValue(*find<BrindleMenuButton>("monster-more"), QStringLiteral("json")));
  ASSERT_TRUE(waitUntil([&] { return find<QPlainTextEdit>("monster-json") != nullptr; }));
  EXPECT_EQ(find<QPlainTextEdit>("monster-json")->toPlainText().indexOf(QChar(1)), -1) << "no marks shown";
  Json broken = newMonsterData();
  // Still valid JSON, so the JSON dialog accepts it, but a number can't be read as the monster's
  // type. This reaches the state where a draft exists and no stat block can be drawn from it.
  broken["type"] = 5;
  find<QPlainTextEdit>("monster-json")->setPlainText(QString::fromStdString(broken.dump()));
  find<BrindleButton>("edit-json-apply")->press();
  ASSERT_TRUE(waitUntil([&] { return find("monster-unreadable") != nullptr; }));
  EXPECT_EQ(text("monster-unreadable"), "The stat block can't be read. Edit it as JSON to put it right.");
  // Applying JSON replaces the draft, which takes the generation from 0 to 1. The views' keys
  // carry that number, so "monster-1" and "inspector-1-about" show that they were built anew for
  // the new draft.
  EXPECT_EQ(page->generation(), 1);
  EXPECT_NE(find("monster-about"), nullptr);
  EXPECT_NE(find("monster-1"), nullptr);
  EXPECT_NE(find("inspector-1-about"), nullptr);
  snapshot("monster-unreadable");

  const std::size_t before = writes();
  // The side panel keeps working on data the stat block can't show; the switch is pressed to prove
  // the page still takes changes.
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  // Named through the name part, which the empty-name save opens.
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  typeInto(nameField(), "Broken");
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  // The name is checked before the stat block: the first save stopped at the blank name, and only
  // the second, with a name, gets as far as this message.
  EXPECT_EQ(errorLine(), "The stat block can't be read, so it can't be saved. Fix it in Edit as JSON.");
  EXPECT_EQ(writes(), before);
  EXPECT_NE(editor(), nullptr);
}

TEST_F(MonsterEditorOnLocalService, SavingShowsItsStateAnUnreachableServiceKeepsEverythingAndASecondTryStores) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, editorHound());
  // A change beside the name, so that after the failed save both the draft's data and the name can
  // be checked for loss.
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  typeInto(nameField(), "Marsh Hound");
  local.setContentFault(testing_support::LocalService::Fault::unreachable);
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  // Both conditions are needed: the error line is empty while the save runs, and `isSaving` alone
  // could be false before anything has happened.
  ASSERT_TRUE(waitUntil([&] { return !page->isSaving() && !errorLine().isEmpty(); }));
  EXPECT_EQ(errorLine(), "Can't reach the server. Check your connection, then try again.");
  EXPECT_EQ(page->draft().data()["npc"], true);
  EXPECT_EQ(page->name(), "Marsh Hound");
  EXPECT_EQ(primary(), "Finish");
  EXPECT_TRUE(find<BrindlePress>("monster-save")->isEnabledPress());

  // While the save runs, nothing on the page changes what it sends.
  local.setContentFault(testing_support::LocalService::Fault::slow);
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  // Asserted without waiting: the press itself must put the page into its saving state, before the
  // slow answer is in, or a second press could start another save.
  ASSERT_TRUE(page->isSaving());
  EXPECT_EQ(primary(), "Saving…");
  EXPECT_EQ(errorLine(), "");
  EXPECT_FALSE(find<BrindlePress>("monster-save")->isEnabledPress());
  EXPECT_FALSE(find<BrindlePress>("monster-cancel")->isEnabledPress());
  EXPECT_FALSE(find<QWidget>("monster-more")->isEnabled());
  // `isEnabledTo` leaves the page's own state out of the question, so this shows that the area, or
  // something between it and the page, was disabled and not the page as a whole.
  EXPECT_FALSE(find<QWidget>("monster-area")->isEnabledTo(page));
  snapshot("monster-saving");
  escape();
  // Called directly, since the stat block is disabled and a tap would say nothing about the page's
  // own guard. That no part is picked afterwards also shows that saving closed the name part,
  // which was open before.
  page->openPart(MonsterPart::abilities);
  EXPECT_FALSE(page->picked().has_value()) << "Esc and picks do nothing while saving";
  EXPECT_FALSE(dialogShown());
  ASSERT_TRUE(closedWith("Marsh Hound"));
  EXPECT_EQ(result->value()->data()["npc"], true);
  local.setContentFault(testing_support::LocalService::Fault::none);
}

TEST_F(MonsterEditorOnLocalService, ACampaignMonstersNotesStayWithTheGmAndARefusedSaveKeepsEveryChange) {
  makeAsh();
  const ContentScope table = ContentScope::ofCampaign(ash);
  const rules::ContentEntry stored = await(gail().read(contentRepositoryProvider)
                                               ->create(table, newMonsterData(), rules::ContentKind::monster,
                                                        "Bog Hag", std::nullopt));
  // Initial data is passed along with an entry on purpose: the entry's data must win, and the
  // empty object would leave the page without a type.
  MonsterEditorScreenState* page = open(table, libraryEntry(gail(), table, stored.id()), Json::object());
  EXPECT_EQ(text("monster-caption"), "Editing Bog Hag");
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(page->draft().data()["type"], "Humanoid") << "the entry's data, not the initial data";
  auto* portrait = find<characters::TokenImagePicker>("monster-portrait");
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->options().campaignId, std::optional<QString>(ash.id()));
  EXPECT_TRUE(portrait->options().help.startsWith("From the campaign's token images."));
  QPlainTextEdit* notes = find<MonsterTextField>("monster-notes")->box();
  notes->setFocus();
  QTest::keyClicks(notes, "Weak to salt.");
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  ASSERT_TRUE(closedWith("Bog Hag"));
  EXPECT_EQ(result->value()->data()["notes"], "Weak to salt.");

  // A player of the campaign reads the monster without the GM's notes.
  platform::ProviderContainer& pat = signedIn("Pat");
  // The scope is built from the campaign as Pat's own list gives it, not from Gail's `ash`, so the
  // read goes entirely by his view of it.
  Campaign patsAsh{CampaignFields{}};
  for (const Campaign& campaign : await(pat.read(campaignRepositoryProvider)->list())) {
    if (campaign.id() == ash.id()) patsAsh = campaign;
  }
  const rules::ContentEntry read = libraryEntry(pat, ContentScope::ofCampaign(patsAsh), stored.id());
  // The key itself must be gone for a player. The two reads after it show that the rest still
  // reaches him and that the notes are left out of his copy only, not out of the stored monster.
  EXPECT_FALSE(read.data().contains("notes"));
  EXPECT_EQ(read.data()["type"], "Humanoid");
  EXPECT_EQ(libraryEntry(gail(), table, stored.id()).data()["notes"], "Weak to salt.");

  // Pat's own homebrew linked into his campaign, where Gail plays: the service refuses her save of his
  // monster, and nothing is lost.
  const Campaign oak = await(pat.read(campaignRepositoryProvider)->create("Oak"));
  await(pat.read(contentRepositoryProvider)->link(oak.id(), QStringLiteral("dev-pat")));
  const CampaignInvite invite =
      await(pat.read(membershipRepositoryProvider)->createInvite(oak.id(), std::nullopt, std::nullopt));
  await(gail().read(membershipRepositoryProvider)->accept(invite.code()));
  // Created after the link and still found in the campaign's library below: the link covers Pat's
  // homebrew as a whole, not the entries that were there when it was made.
  const rules::ContentEntry wisp = await(pat.read(contentRepositoryProvider)
                                             ->create(ContentScope::homebrew(), newMonsterData(),
                                                      rules::ContentKind::monster, "Pat's Wisp", std::nullopt));
  Campaign gailsOak{CampaignFields{}};
  for (const Campaign& campaign : await(gail().read(campaignRepositoryProvider)->list())) {
    if (campaign.id() == oak.id()) gailsOak = campaign;
  }
  const ContentScope linked = ContentScope::ofCampaign(gailsOak);
  *result = std::nullopt;
  // The former page left the stack with its save, so `page` and `portrait` are both fetched again
  // before they are used.
  page = open(linked, libraryEntry(gail(), linked, wisp.id()), std::nullopt);
  portrait = find<characters::TokenImagePicker>("monster-portrait");
  EXPECT_EQ(portrait->options().campaignId, std::nullopt) << "another owner's homebrew: the user's own images";
  EXPECT_TRUE(portrait->options().help.startsWith("From your homebrew images."));
  ASSERT_NO_FATAL_FAILURE(tap("monster-npc"));
  ASSERT_NO_FATAL_FAILURE(tap("monster-save"));
  ASSERT_TRUE(waitUntil([&] { return !errorLine().isEmpty(); }));
  EXPECT_EQ(errorLine(), "Only its owner may change a homebrew entry.");
  EXPECT_FALSE(page->isSaving());
  EXPECT_EQ(primary(), "Save");
  EXPECT_EQ(page->draft().data()["npc"], true);
  // The outer optional is still empty, so the opening has not completed: the page stays open with
  // its changes and the caller hears nothing of a stored entry.
  EXPECT_FALSE(result->has_value()) << "never reported as saved";
  snapshot("monster-error-line");
}

TEST_F(MonsterEditorOnLocalService, ThePortraitComesFromTheHomebrewsImagesAndClearingRemovesIt) {
  MonsterEditorScreenState* page = open(ContentScope::homebrew(), std::nullopt, newMonsterData());
  auto* portrait = find<characters::TokenImagePicker>("monster-portrait");
  ASSERT_NE(portrait, nullptr);
  EXPECT_EQ(portrait->options().campaignId, std::nullopt);
  EXPECT_EQ(portrait->options().help,
            "From your homebrew images. Its tokens show it unless they have an image of their own.");
  const QString file = folder.path() + QStringLiteral("/hound.png");
  ASSERT_TRUE(testing_support::writeTestFile(
      file, testing_support::encodedImage(testing_support::filledImage(40, 30, Qt::darkGreen), "PNG")));
  // Queued before the press, because the picker asks for its file as part of the upload and takes
  // an empty queue for a dismissed choice.
  picks.push_back(file);
  ASSERT_NO_FATAL_FAILURE(tap("token-image-upload"));
  // The id is set only once the upload has been answered, so it is waited for. Its value comes
  // from the service, which is why only its being non-empty is checked.
  ASSERT_TRUE(waitUntil([&] { return page->draft().data().contains("imageId"); }));
  EXPECT_FALSE(page->draft().data()["imageId"].get<std::string>().empty());
  ASSERT_NO_FATAL_FAILURE(tap("token-image-none"));
  EXPECT_FALSE(page->draft().data().contains("imageId"));
}

// A key that rewrites every attack line must not shape every long description again: a paragraph that changes
// out of view keeps its height until it is drawn, then takes its own.
TEST(MonsterEntryTextOutOfView, KeepsItsHeightUntilDrawnThenTakesTheNewOne) {
  KitTestWindow kit({400, 300}, ReduceMotion::on);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  auto* column = new QWidget;
  auto* rows = new QVBoxLayout(column);
  auto* spacer = new QWidget;
  // Five times the window's height, so the paragraph below starts out of view and is not drawn
  // until the test scrolls to it.
  spacer->setFixedHeight(1500);
  rows->addWidget(spacer);
  auto* text = new MonsterEntryText(MonsterPageStyle::standard());
  rows->addWidget(text);
  rows->addStretch(1);
  scroll->setWidget(column);
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(scroll)));
  text->setEntry(QStringLiteral("Bite."), false, QStringLiteral("Short."), false);
  ASSERT_TRUE(waitUntil([&] { return text->height() > 0; }));
  const int before = text->height();
  text->setEntry(QStringLiteral("Bite."), false, QString(QStringLiteral("A much longer account of the bite. ")).repeated(20),
                 false);
  // Leaves time for any pending layout to run; a height that changed late would otherwise slip
  // past the next check.
  QTest::qWait(50);
  EXPECT_EQ(text->height(), before) << "out of view: the height it had";
  scroll->ensureWidgetVisible(text);
  EXPECT_TRUE(waitUntil([&] { return text->height() > before; })) << "drawn: its own height";
}

// Heights at other widths than the drawn one are measured on a layout of their own: they match a paragraph
// drawn at that width, and the drawn paragraph keeps its lines.
TEST(MonsterEntryTextMeasuredApart, OtherWidthsLeaveTheDrawnLinesAlone) {
  const QString name = QStringLiteral("Rend.");
  const QString description = QString(QStringLiteral("Melee Attack Roll: +9, reach 10 ft. It tears at the nearest. ")).repeated(12);
  // The yardstick for both loops: a fresh paragraph whose drawn width is the very width asked
  // about, so its height comes from the lines it really shows.
  const auto drawnAt = [&](int width) {
    auto text = std::make_unique<MonsterEntryText>(MonsterPageStyle::standard());
    text->setEntry(name, false, description, false);
    text->resize(width, text->heightForWidth(width));
    return text;
  };
  // Only the widget's content is rendered, on a black image without the window's background, so
  // two pictures differ only when the text is laid out or painted differently.
  const auto picture = [](QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  const std::unique_ptr<MonsterEntryText> text = drawnAt(320);
  const QImage before = picture(*text);
  // Narrower and wider than the drawn 320, and in no order, so that a height kept from the width
  // asked before would show as a mismatch.
  for (const int other : {180, 500, 240}) {
    EXPECT_EQ(text->heightForWidth(other), drawnAt(other)->heightForWidth(other)) << other;
  }
  // Guards the comparison above: if heights did not depend on the width at all, the loop would
  // pass without proving anything.
  EXPECT_GT(text->heightForWidth(180), text->heightForWidth(500));
  // Compared after all the other widths were measured: had one of them wrapped the drawn layout
  // anew, the lines would break elsewhere and the pictures differ.
  EXPECT_EQ(picture(*text), before);
  // With the text changed, earlier measurements no longer count. 500 was measured apart for the
  // old text and 320 is the drawn width, so both ways of getting a height have to follow the new
  // one.
  text->setEntry(name, false, description + QStringLiteral("Then it withdraws."), false);
  for (const int other : {500, 320}) {
    EXPECT_EQ(text->heightForWidth(other), drawnAt(other)->heightForWidth(other)) << other;
  }
}

}  // namespace
}  // namespace app::content_editors
