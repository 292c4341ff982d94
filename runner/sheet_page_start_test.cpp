/*
 * Starts the whole program in a real window against a service run by the test, signs a developer
 * in and drives the character pages as a user would, saving pictures and checking that texts fit.
 * The fixture's sign-in has to come first, since the container, the roster and the widget lookups
 * depend on the root widget it stores. The tests then open a page through its own opener, poll
 * until the matching widget is visible, wait a fixed time for movement to end, and take the
 * picture. Each test starts its Qt warning watch after the sign-in and asserts at its end that
 * nothing was logged.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>

#include "platform/channel/method_channel.h"
#include "runner/main_window.h"
#include "runner/start_test_support.h"
#include "runner/text_fit_check.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/qt_warning_watch.h"
#include "testing/widget_snapshot.h"
#include "testing/sample_characters.h"
#include "vtt_app/campaigns/campaign_providers.h"
#include "vtt_app/characters/character_providers.h"
#include "vtt_app/characters/character_repository.h"
#include "vtt_app/characters/characters_controller.h"
#include "vtt_app/characters/sheet/sheet_seams.h"
#include "vtt_app/characters/sheet/character_sheet_screen.h"
#include "vtt_app/characters/sheet/character_sheet_spread.h"
#include "vtt_app/characters/wizard/wizard_frame.h"
#include "vtt_app/characters/wizard/wizard_screen.h"
#include "vtt_app/content_editors/entry_editor/entry_editor.h"
#include "vtt_app/content_editors/feature_editor/feature_editor.h"
#include "vtt_app/content_editors/modifiers/modifier_list.h"
#include "vtt_app/hall/hall_screen.h"
#include "vtt_app/root/vtt_app.h"
#include "vtt_app/startup/app_entry.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_press.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/page_stack.h"

namespace runner {
namespace {

// Both sample characters' sheet pages in the program as started against the local service, kept under
// Xvfb as "window-sheet-<name>.png" (1920 × 1080, both pages side by side) and, in a narrow window, folded:
// "window-sheet-<name>-checks.png" and "window-sheet-<name>-actions.png"; the widget snapshots are saved
// beside them under the same names without "window-". Each page's text is whole at 1920 × 1080 and at
// 1366 × 768, as is the builder's abilities step ("window-builder-abilities.png"), and no Qt warning is logged.
void saveSheetScreenshot(QWidget& window, const QString& name) {
  testing_support::saveSnapshot(window, name);
  saveWindowScreenshot(window, QStringLiteral("window-") + name);
}

// The member order matters: members are destroyed in reverse, so the window goes before the local
// service and the folder goes last.
struct SheetPageStartTest : ::testing::Test {
  // The destructor's body runs before any member is destroyed, so the content is taken out of the
  // window while the service and the folder still exist.
  ~SheetPageStartTest() override { window.setContent(nullptr); }

  StartSupportFolder folder{QStringLiteral("-sheet-")};
  testing_support::LocalService local;
  MainWindow window{platform::Messenger::shared()};
  // Null until startApp calls showRoot; the widget lookups below search under it. The callback
  // overwrites it on each call, so a lookup uses the content shown last.
  QWidget* root = nullptr;

  // The program started against the local service and the developer signed in; the hall once shown.
  app::HallScreen* signedInHall() {
    // A failed start is recorded with EXPECT because gtest's ASSERT macros return without a value
    // and cannot stand in a function that returns a pointer. The later failures come back as
    // nullptr, and the test turns that into ASSERT_TRUE(hall).
    EXPECT_TRUE(local.start());
    // The url is read after start() and passed as a command line argument, so the program takes
    // the same way to its server as when it is launched with --server.
    app::startApp({.arguments = {"--server", local.url().toString().toStdString()},
                   .showRoot = [this](QWidget* content) {
                     root = content;
                     window.setContent(content);
                   }});
    // Sized before it is shown, so the first frame is already laid out at 1920 × 1080.
    window.resize(1920, 1080);
    window.showAfterFirstFrame();
    if (!testing_support::waitUntil([&] { return root != nullptr; })) return nullptr;
    app::BrindleButton* signIn = nullptr;
    // The button serves as the sign that the form is ready and is never pressed; the sign-in goes
    // through the name field below. The && chain stops at a null button, so polling before the
    // form exists does no harm.
    if (!testing_support::waitUntil([&] {
          signIn = root->findChild<app::BrindleButton*>(QStringLiteral("dev-sign-in"));
          return signIn && signIn->isVisible() && signIn->isEnabledPress();
        })) {
      return nullptr;
    }
    auto* name = root->findChild<QLineEdit*>(QStringLiteral("dev-name"));
    if (!name) return nullptr;
    // Selecting what stands in the field makes the typed name replace it; otherwise "Developer"
    // would be added to a name already there.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Developer"));
    QTest::keyClick(name, Qt::Key_Return);
    app::HallScreen* hall = nullptr;
    // The sign-in, the hall's lists and its first layout: a minute on a loaded machine (the first window test
    // of a process pays for the fonts and styles too).
    testing_support::waitUntil(
        [&] {
          hall = root->findChild<app::HallScreen*>();
          return hall && hall->isVisible();
        },
        std::chrono::seconds(60));
    // startedContainer() dereferences this same cast without a check, so a root of another type is
    // turned into null here and the test stops at its ASSERT before reaching the container.
    return qobject_cast<app::StartedApp*>(root) ? hall : nullptr;
  }
  // The started app's container and the developer's roster as the service lists it.
  platform::ProviderContainer& startedContainer() { return qobject_cast<app::StartedApp*>(root)->container(); }
  // Asks the repository and not the list provider, and blocks until the answer is in. No campaign
  // is named, which gives the characters of the roster.
  std::vector<app::characters::Character> listedRoster() {
    return testing_support::await(startedContainer().read(app::characters::characterRepositoryProvider)->list(std::nullopt));
  }
};

TEST_F(SheetPageStartTest, BothSamplesOpenAsTheirSheetPageWideAndFolded) {
  app::HallScreen* hall = signedInHall();
  ASSERT_TRUE(hall);
  const testing_support::QtWarningWatch warnings;
  platform::ProviderContainer& container = startedContainer();
  const auto roster = listedRoster();
  // Without this an empty roster would skip the loop below and leave the sheets unchecked.
  ASSERT_EQ(roster.size(), 2u);
  for (const app::characters::Character& character : roster) {
    SCOPED_TRACE(character.name().toStdString());
    // The first word of the name in lower case names the pictures: "Brannoc Vell" gives
    // "sheet-brannoc", and so "window-sheet-brannoc" for the window's own picture.
    const QString shot = QStringLiteral("sheet-") + character.name().section(QLatin1Char(' '), 0, 0).toLower();
    // The pass before leaves the window 860 wide; without this the second sheet would open folded
    // and the check for the wide layout would fail.
    window.resize(1920, 1080);
    const app::Route* page = app::characters::CharacterSheetScreen::open(hall, container, app::characters::CharacterHome::inRoster(),
                                                                   character.id());
    ASSERT_TRUE(page);
    app::characters::CharacterSheetScreen* screen = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
      screen = nullptr;
      // The previous character's screen may still be in the tree, hidden, because closing it is
      // accepted as soon as it is invisible. So the screen is matched by character id, and the
      // result is cleared at each poll so that no pointer from an earlier round is kept.
      for (auto* each : root->findChildren<app::characters::CharacterSheetScreen*>()) {
        if (each->sheet() && each->sheet()->configuration().characterId == character.id()) screen = each;
      }
      return screen && screen->isVisible() && !screen->sheet()->showsPlaceholder();
    }));
    QTest::qWait(700);  // the page settles in
    EXPECT_FALSE(screen->sheet()->configuration().narrow);
    saveSheetScreenshot(window, shot);
    expectTextFits(window, QStringLiteral("the sheet of ") + character.name());
    // At 1366 x 768 the skills stand below the fold of the left page.
    window.resize(1366, 768);
    QTest::qWait(300);
    auto* left = screen->findChild<QScrollArea*>(QStringLiteral("sheet-left-page"));
    ASSERT_TRUE(left);
    // Scrolled to its end, the left page shows the part that the window's height cuts off, and the
    // check that follows is the one for shown text.
    left->verticalScrollBar()->setValue(left->verticalScrollBar()->maximum());
    QTest::qWait(100);
    expectShownTextFits(window, QStringLiteral("the sheet of ") + character.name() + QStringLiteral(", scrolled"));
    window.resize(1920, 1080);
    // The sheet must be wide again before the window is narrowed, so that the next wait sees a
    // real change to the folded layout and not a state left from 1366 × 768.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !screen->sheet()->configuration().narrow; }));

    window.resize(860, 1000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return screen->sheet()->configuration().narrow; }));
    QTest::qWait(300);
    ASSERT_TRUE(screen->sheet()->tabStrip());
    EXPECT_FALSE(screen->sheet()->showsRight()) << "Checks first";
    saveSheetScreenshot(window, shot + QStringLiteral("-checks"));
    // Folded, one page shows at a time: tab 0 is the left page with the checks, tab 1 the right
    // page with the actions, so showsRight() turns from false to true here.
    screen->sheet()->chooseTab(1);
    EXPECT_TRUE(screen->sheet()->showsRight());
    QTest::qWait(200);
    saveSheetScreenshot(window, shot + QStringLiteral("-actions"));
    screen->sheet()->chooseTab(0);

    // Esc closes the page.
    QPointer<app::characters::CharacterSheetScreen> closing = screen;
    QTest::keyClick(screen->sheet(), Qt::Key_Escape);
    // Closing may delete the screen or just hide it. The QPointer becomes null on deletion, so
    // either outcome ends the wait without touching a dangling pointer.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !closing || !closing->isVisible(); }));
    QTest::qWait(300);
  }

  // A new character's abilities step in the builder.
  window.resize(1920, 1080);
  QPointer<app::Route> builder = app::characters::CharacterWizardScreen::open(
      hall, container, app::characters::CharacterHome::inRoster(), {.step = rules::BuildStep::abilities});
  ASSERT_TRUE(builder);
  app::characters::CharacterWizardScreen* wizard = nullptr;
  // Waits for the frame and the step as well as visibility, so the picture cannot be taken of a
  // builder that is still without its frame or on another step.
  ASSERT_TRUE(testing_support::waitUntil([&] {
    wizard = root->findChild<app::characters::CharacterWizardScreen*>();
    return wizard && wizard->isVisible() && wizard->frame() && wizard->step() == rules::BuildStep::abilities;
  }));
  QTest::qWait(700);  // the page settles in
  saveSheetScreenshot(window, QStringLiteral("builder-abilities"));
  expectTextFits(window, QStringLiteral("the builder's abilities step"));

  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(QLatin1Char('\n')).toStdString();
}


// The feature editor over Brannoc Vell's sheet, opened as the sheet opens it, in each of its modes: his own
// copy of Second Wind ("window-feature-copy-text", "-effects" with its modifier card open, "-review" with the
// differences), a custom feature ("window-feature-custom-text", "-effects"), a new one
// ("window-feature-add-text", "-effects"), and the sheet after a reset with its toast
// ("window-feature-reset-toast"). Every text is whole.
TEST_F(SheetPageStartTest, TheFeatureEditorOverASampleSheetInEachMode) {
  app::HallScreen* hall = signedInHall();
  ASSERT_TRUE(hall);
  const testing_support::QtWarningWatch warnings;
  platform::ProviderContainer& container = startedContainer();
  const auto roster = listedRoster();
  const auto found = std::find_if(roster.begin(), roster.end(), [](const app::characters::Character& character) {
    return character.name() == QStringLiteral("Brannoc Vell");
  });
  ASSERT_NE(found, roster.end());
  // A copy taken before the custom feature is added, so its build does not contain that feature.
  // Below, it supplies just the character's id and the id of the first class.
  const app::characters::Character brannoc = *found;
  const app::characters::CharacterHome home = app::characters::CharacterHome::inRoster();
  ASSERT_TRUE(app::characters::CharacterSheetScreen::open(hall, container, home, brannoc.id()));
  app::characters::CharacterSheetScreen* screen = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // One sheet is opened in this test, so the first screen of the type is the right one and needs
    // no match by id.
    screen = root->findChild<app::characters::CharacterSheetScreen*>();
    return screen && screen->isVisible() && !screen->sheet()->showsPlaceholder();
  }));
  app::characters::CharacterSheetSpread* sheet = screen->sheet();
  sheet->revealTab(app::characters::SheetTab::features);
  rules::CustomFeature written({.id = {}, .name = "Sergeant's Bark", .text = "Allies within 30 feet stand firm.",
                                .effects = {}, .source = "Custom"});
  auto& list = container.read(app::characters::charactersProvider(std::nullopt).notifier());
  // The feature was written with an empty id; the row id returned here is what later opens the
  // editor on it, so the add has to be finished first.
  const QString customId = testing_support::await(list.addFeature(brannoc.id(), std::move(written))).rowId;
  QTest::qWait(700);  // the page settles in
  const app::characters::SheetFeatureEditorOpener open = container.read(app::characters::sheetFeatureEditorProvider);
  ASSERT_TRUE(open);

  // Waits for the open editor and returns it, or null after a recorded failure, which callers must
  // assert on. An editor closed earlier can linger hidden in the tree, so visibility decides and
  // not mere presence.
  const auto shown = [&]() {
    app::content_editors::FeatureEditor* editor = nullptr;
    EXPECT_TRUE(testing_support::waitUntil([&] {
      editor = nullptr;
      for (auto* each : root->findChildren<app::content_editors::FeatureEditor*>()) {
        if (each->isVisible() && each->frame()) editor = each;
      }
      return editor != nullptr;
    }));
    QTest::qWait(400);  // the dialog's entrance
    return editor;
  };
  // Turns to the page itself before the picture: 0 is the text, 1 the effects and 2 the review.
  const auto shoot = [&](app::content_editors::FeatureEditor* editor, int step, const QString& name) {
    editor->goTo(step);
    QTest::qWait(300);  // the pages cross-fade
    saveSheetScreenshot(window, name);
    expectTextFits(window, QStringLiteral("the feature editor, ") + name);
  };
  // An ASSERT inside a lambda leaves the lambda and not the test, so an editor that fails to close
  // is recorded as a failure while the test goes on.
  const auto close = [&](app::content_editors::FeatureEditor* editor) {
    const QPointer<app::content_editors::FeatureEditor> closing = editor;
    editor->cancel();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !closing || !closing->isVisible(); }));
    QTest::qWait(300);
  };

  const QString copyId = QString::fromStdString(brannoc.build().classes().at(0).classId());
  // The fields that are filled in choose the mode: a source id with a feature key opens his copy
  // of a class feature, a custom id opens that custom feature, and the character id alone starts a
  // new one.
  open(sheet, container, home, {.characterId = brannoc.id(), .sourceId = copyId, .featureKey = "second-wind"});
  app::content_editors::FeatureEditor* editor = shown();
  ASSERT_TRUE(editor);
  shoot(editor, 0, QStringLiteral("feature-copy-text"));
  // The effects page is turned to before its list is looked up, and the first card is opened
  // before the picture so that the card's inside is shown and its text checked too.
  editor->goTo(1);
  QTest::qWait(300);
  auto* effects = editor->findChild<app::content_editors::ModifierList*>(QStringLiteral("feature-editor-effects"));
  ASSERT_TRUE(effects && !effects->cards().empty());
  effects->cards().front()->setOpen(true);
  shoot(editor, 1, QStringLiteral("feature-copy-effects"));
  shoot(editor, 2, QStringLiteral("feature-copy-review"));
  close(editor);

  // The remove callback does nothing, since the test never removes the feature.
  open(sheet, container, home, {.characterId = brannoc.id(), .customId = customId, .onRemove = [] {}});
  editor = shown();
  ASSERT_TRUE(editor);
  shoot(editor, 0, QStringLiteral("feature-custom-text"));
  shoot(editor, 1, QStringLiteral("feature-custom-effects"));
  close(editor);

  open(sheet, container, home, {.characterId = brannoc.id()});
  editor = shown();
  ASSERT_TRUE(editor);
  shoot(editor, 0, QStringLiteral("feature-add-text"));
  shoot(editor, 1, QStringLiteral("feature-add-effects"));
  close(editor);

  open(sheet, container, home, {.characterId = brannoc.id(), .sourceId = copyId, .featureKey = "second-wind"});
  editor = shown();
  ASSERT_TRUE(editor);
  auto* reset = editor->findChild<app::BrindleButton*>(QStringLiteral("feature-editor-reset"));
  ASSERT_TRUE(reset);
  reset->press();
  app::BrindleToast* toast = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    // The toast is matched by object name as well, so another toast over the sheet does not end
    // the wait.
    toast = app::BrindleToast::current(sheet);
    return toast && toast->objectName() == QStringLiteral("feature-reset-toast");
  }));
  QTest::qWait(400);
  saveSheetScreenshot(window, QStringLiteral("feature-reset-toast"));

  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(QLatin1Char('\n')).toStdString();
}


// The entry editor over a sheet of Brannoc Vell in a campaign (the sample's build, with Magic Missile given),
// opened as the sheet opens it: on his longsword ("window-entry-item"), its weapon page ("-item-rules"), on
// Magic Missile ("window-entry-spell"), its effect page ("-spell-rules") and, with the description changed,
// its review with the differences from the library's ("-spell-review"), and on Battle Drills with its choice's
// picker ("window-entry-feat") and its benefits page ("-feat-rules"). Every text is whole.
TEST_F(SheetPageStartTest, TheEntryEditorOverASampleSheetOnAnItemASpellAndAFeat) {
  app::HallScreen* hall = signedInHall();
  ASSERT_TRUE(hall);
  const testing_support::QtWarningWatch warnings;
  platform::ProviderContainer& container = startedContainer();
  const app::Campaign ash =
      testing_support::await(container.read(app::campaignsProvider.notifier()).create(QStringLiteral("Ash")));
  base::Json build = testing_support::sampleCharacters()[0].build;
  // A fixed entry id gives the item's row a name the test can open the editor on later. The build
  // is a copy, so the shared sample stays as it was.
  build["items"][0]["entryId"] = "sword";
  // Replaces the whole spell list with one entry, whose row id is "darts" and whose spell is
  // "magic-missile"; the editor is later opened by the row id and not by the spell's.
  build["spells"] = base::Json::array({{{"entryId", "darts"}, {"spellId", "magic-missile"}}});
  const app::characters::CharacterHome home = app::characters::CharacterHome::inCampaign(ash);
  // The campaign had to be created first, because its id goes into this call. The returned
  // character carries the id the sheet is opened with.
  const app::characters::Character brannoc = testing_support::await(
      container.read(app::characters::characterRepositoryProvider)
          ->create(ash.id(), QStringLiteral("Brannoc Vell"), rules::CharacterBuild::fromJson(build)));
  ASSERT_TRUE(app::characters::CharacterSheetScreen::open(hall, container, home, brannoc.id()));
  app::characters::CharacterSheetScreen* screen = nullptr;
  ASSERT_TRUE(testing_support::waitUntil([&] {
    screen = root->findChild<app::characters::CharacterSheetScreen*>();
    return screen && screen->isVisible() && !screen->sheet()->showsPlaceholder();
  }));
  app::characters::CharacterSheetSpread* sheet = screen->sheet();
  QTest::qWait(700);  // the page settles in
  const app::characters::SheetEntryEditorOpener open = container.read(app::characters::sheetEntryEditorProvider);
  ASSERT_TRUE(open);

  // Opens the editor on one row and waits for it. Besides the frame it waits for the rules
  // controller, so the editor is not handed back before its rules are there to show.
  const auto shown = [&](const QString& rowId, app::characters::SheetRowKind kind) {
    open(sheet, container, brannoc.id(), rowId, home, kind);
    app::content_editors::EntryEditor* editor = nullptr;
    EXPECT_TRUE(testing_support::waitUntil([&] {
      editor = nullptr;
      for (auto* each : root->findChildren<app::content_editors::EntryEditor*>()) {
        if (each->isVisible() && each->frame() && each->rulesController()) editor = each;
      }
      return editor != nullptr;
    }));
    QTest::qWait(400);  // the dialog's entrance
    return editor;
  };
  // Takes the page that is already showing; unlike the feature editor's helper above, it does not
  // turn pages, so turnTo comes first where another page is wanted.
  const auto shoot = [&](const QString& name) {
    QTest::qWait(300);  // the pages cross-fade
    saveSheetScreenshot(window, name);
    expectTextFits(window, QStringLiteral("the entry editor, ") + name);
  };
  // To the rules page of that step.
  const auto turnTo = [&](app::content_editors::EntryEditor* editor, const QString& step) {
    // Goes through the pages from 1, leaving out the opening page 0, until a widget named for the
    // step is found: "gear" looks for "entry-rules-0-gear". Each search starts over, so a step is
    // found whether it lies before or after the current page. False means that no page has it, and
    // the editor is then left on its last page.
    for (int page = 1; page < editor->pageCount(); ++page) {
      editor->goTo(page);
      if (editor->findChild<QWidget*>(QStringLiteral("entry-rules-0-") + step)) return true;
    }
    return false;
  };
  const auto close = [&](app::content_editors::EntryEditor* editor) {
    const QPointer<app::content_editors::EntryEditor> closing = editor;
    editor->cancel();
    // After an edit, such as the changed spell description, cancelling can bring up a question,
    // and its "Discard" button has to be pressed before the editor closes. The lookup follows
    // cancel() at once without polling; when there is no question it finds null and the step is
    // skipped.
    if (auto* question = root->findChild<app::BrindleDialog*>()) {
      for (auto* button : question->findChildren<app::BrindleButton*>()) {
        if (button->label() == QStringLiteral("Discard")) button->press();
      }
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return !closing || !closing->isVisible(); }));
    QTest::qWait(300);
  };

  app::content_editors::EntryEditor* editor = shown(QStringLiteral("sword"), app::characters::SheetRowKind::item);
  ASSERT_TRUE(editor);
  shoot(QStringLiteral("entry-item"));
  ASSERT_TRUE(turnTo(editor, QStringLiteral("gear")));
  shoot(QStringLiteral("entry-item-rules"));
  close(editor);

  editor = shown(QStringLiteral("darts"), app::characters::SheetRowKind::spell);
  ASSERT_TRUE(editor);
  shoot(QStringLiteral("entry-spell"));
  ASSERT_TRUE(turnTo(editor, QStringLiteral("effect")));
  shoot(QStringLiteral("entry-spell-rules"));
  QWidget* description = editor->findChild<QWidget*>(QStringLiteral("spell-description"));
  ASSERT_TRUE(description);
  // The named widget may be the text field itself or a wrapper around it; the keys must go to the
  // QPlainTextEdit.
  QWidget* field = qobject_cast<QPlainTextEdit*>(description) ? description : description->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(field);
  field->setFocus();
  // Ctrl+End puts the cursor behind the existing text, so the sentence is added to the library's
  // description, and its leading space keeps it apart from the last word.
  QTest::keyClick(field, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(field, QStringLiteral(" Each dart hits the creature of your choice."));
  ASSERT_TRUE(turnTo(editor, QStringLiteral("casting")));
  auto* instantaneous = editor->findChild<app::BrindlePress*>(QStringLiteral("duration-Instantaneous"));
  ASSERT_TRUE(instantaneous);
  instantaneous->press();
  ASSERT_TRUE(turnTo(editor, QStringLiteral("review")));
  // The sentence added above differs from the library's text, so an empty list here would mean
  // that the edit never reached the review.
  EXPECT_FALSE(editor->diffLines().empty());
  shoot(QStringLiteral("entry-spell-review"));
  close(editor);

  // The sword and darts rows have ids written by this test; the feat's row id is read from the
  // created character's build instead.
  editor = shown(QString::fromStdString(brannoc.build().grantedFeats().at(0).entryId()), app::characters::SheetRowKind::feat);
  ASSERT_TRUE(editor);
  // The picker's name joins the feat's grant and the choice. It is just checked for presence and
  // not used afterwards, so EXPECT lets the pictures still be taken if it is absent.
  EXPECT_TRUE(editor->findChild<QWidget*>(QStringLiteral("on-character-choice-granted/drills/drill")));
  shoot(QStringLiteral("entry-feat"));
  ASSERT_TRUE(turnTo(editor, QStringLiteral("benefits")));
  shoot(QStringLiteral("entry-feat-rules"));
  close(editor);

  EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace runner
