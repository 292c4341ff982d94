// The book editor's handouts and roll tables against the local service: the outline groups (adding,
// selecting, deleting with their questions), the handout page (saving after a pause, on leaving and at once
// after a picture change; the picture row; what it offers with and without the table) and the roll table
// page (weights, rows, the total and the trial roll). Save timers run on a FakeClock.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "platform/state/detached_task.h"
#include "platform/state/fake_clock.h"
#include "testing/local_service_users.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_block_fields.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_editor_screen.h"
#include "vtt_app/book_pages/extra_page_parts.h"
#include "vtt_app/book_pages/handout_outline_groups.h"
#include "vtt_app/book_pages/handout_page.h"
#include "vtt_app/book_pages/table_page.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/handouts/handout_repository.h"
#include "vtt_app/handouts/handouts_controller.h"
#include "vtt_app/handouts/roll_tables_controller.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_menu_anchor.h"
#include "vtt_app/ui/brindle_menu_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/page_stack.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::waitUntil;

// The GM's campaign "Ash" with one chapter and its section "Cellar" (a text block), the editor opened over
// a host page, with or without the table's showing.
class HandoutEditorPages : public testing_support::LocalServiceUsers {
 protected:
  // Each record is awaited because the next call needs its id: campaign, chapter, section, then
  // block. The section is added first and gets its title from a second call, so cellar keeps what
  // changeNode answers.
  HandoutEditorPages() : kit({1280, 860}, ReduceMotion::on) {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    auto books = gm().read(bookRepositoryProvider);
    const BookNode chapter = await(books->addChapter(campaign, "Chapter 1"));
    cellar = await(books->changeNode(campaign, await(books->addSection(campaign, SectionKind::general, chapter.id())).id(),
                                     {.title = QStringLiteral("Cellar")}));
    // The block gives the section something to open, so a test can tell an open block from a
    // section that merely shows.
    text = await(books->addBlock(campaign, cellar->id(), BlockType::text, base::Json{{"markdown", "Damp."}}));
    // The route pushed next owns the widget. The raw pointer stays behind only as the context the
    // editor is opened from.
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  }
  // Takes down every route that can still be popped while the kit, the clock and the signed-in
  // container are alive. The short wait then runs the event loop, so work queued by that removal
  // finishes before the members go.
  ~HandoutEditorPages() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
    QTest::qWait(20);
  }
  // The clock override hands out the very FakeClock the tests advance. The picker override
  // captures the fixture and reads chosen when it runs, so a test sets chosen just before it
  // presses the upload button.
  std::vector<platform::Override> moreOverrides() override {
    return {platform::override(platform::clockProvider, std::static_pointer_cast<platform::Clock>(clock)),
            platform::override(pickHandoutImageProvider, PickHandoutImage([this]() -> QCoro::Task<std::optional<QString>> {
              co_return chosen;
            }))};
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }

  // Opens the editor for the GM and returns its page once the book, the handouts and the roll
  // tables have loaded. Without the last two the outline groups could still be empty and a row
  // lookup would give null.
  BookEditorPage* open(std::optional<BookEditorShowing> showing = std::nullopt) {
    // The lambda captures nothing and gets everything as arguments. A coroutine copies its
    // parameters into its own frame, while captures would live in the temporary lambda and be gone
    // after the first suspension.
    platform::detach(
        [](HandoutEditorPages* test, QWidget* context, std::optional<BookEditorShowing> given) -> QCoro::Task<> {
          co_await BookEditorScreen::open(context, test->gm(), test->campaign, QStringLiteral("Ash"), std::nullopt,
                                          std::move(given));
        }(this, host, std::move(showing)),
        "book editor", AppLog::shared().failureSink("book"));
    BookEditorPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      page = qobject_cast<BookEditorPage*>(kit.stack().current()->page());
      return page && page->book() && gm().read(handoutsProvider(campaign)).value() &&
             gm().read(rollTablesProvider(campaign)).value();
    }));
    // This wait passes real time and runs queued events. It doesn't move the FakeClock, so no save
    // timer comes closer to firing.
    QTest::qWait(30);
    return page;
  }
  // Showing as the table gives it, recording what the page asked.
  BookEditorShowing tableShowing() {
    // Stands in for the table: the callbacks only record what they were asked and change nothing.
    // A test that wants the switch to move has to set shownNow itself.
    return BookEditorShowing{
        .setShown = [this](QWidget*, Handout handout, bool on) -> QCoro::Task<> {
          shownAsked.emplace_back(handout.id(), on);
          // Counts the saves that have reached the service at the moment of the call. A later
          // count couldn't tell a save made before showing from one made after it.
          patchesWhenShown.push_back(patches("handouts", handout.id()));
          co_return;
        },
        .showOnTable = [this](QWidget*, protocol::TableSourceDto source, QString title) -> QCoro::Task<std::optional<QString>> {
          tableAsked.emplace_back(QString::fromStdString(source.id()), title);
          co_return std::nullopt;
        },
        .shownHandouts = shownNow};
  }
  // Here what is the path segment, "handouts" or "tables". The count covers the whole test so far,
  // so a second save is expected as 2, and saves of other records don't disturb it.
  std::size_t patches(const QString& what, const QString& id) {
    return local.service().requests("PATCH", "/api/campaigns/" + campaign + "/" + what + "/" + id).size();
  }
  // With nothing sent it answers a default Json, because back() on an empty list would be
  // undefined.
  base::Json lastPatch(const QString& what, const QString& id) {
    const auto sent = local.service().requests("PATCH", "/api/campaigns/" + campaign + "/" + what + "/" + id);
    return sent.empty() ? base::Json() : sent.back().json();
  }
  // Polls, since a page for a new record may have to wait for the service. A page of another type
  // counts as not there yet, but an older page of the same type matches at once; check its object
  // name when switching between two of a kind.
  template <class Page>
  Page* extraPage(BookEditorPage& editor) {
    Page* page = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (page = qobject_cast<Page*>(editor.extraPage())) != nullptr; }));
    return page;
  }
  // Returns when the top route is a dialog that holds a BrindleDialog, then gives it a moment of
  // event processing before a test presses something in it.
  BrindleDialog* waitForDialog() {
    BrindleDialog* shown = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      Route* top = kit.stack().current();
      return top && top->isDialog() && (shown = top->page()->findChild<BrindleDialog*>()) != nullptr;
    }));
    QTest::qWait(30);
    return shown;
  }
  // Joins the title and the texts with a bar, so one contains() finds a sentence wherever the
  // dialog puts it.
  static QString textsOf(BrindleDialog& shown) {
    QStringList texts;
    if (shown.titleLabel()) texts << shown.titleLabel()->text();
    for (QLabel* label : shown.content()->findChildren<QLabel*>()) texts << label->text();
    // findChildren lists descendants only, so a content widget that is itself a label has to be
    // added separately.
    if (auto* own = qobject_cast<QLabel*>(shown.content())) texts << own->text();
    return texts.join('|');
  }
  // Presses the first button whose label matches exactly and stops there, as the press may close
  // the dialog. A missing button marks the test as failed but lets it run on.
  static void pressIn(BrindleDialog& shown, const QString& label) {
    for (BrindleButton* button : shown.findChildren<BrindleButton*>()) {
      if (button->label() == label) return button->press();
    }
    ADD_FAILURE() << "no button " << label.toStdString();
  }
  // Keys go in at the cursor or replace the selection. setFocus without a reason doesn't select
  // the text of a line edit, so typing " to" after "Letter" appends, and a selectAll made
  // beforehand still holds.
  void typeInto(QWidget* field, const QString& typed) {
    field->setFocus();
    QTest::keyClicks(field, typed);
  }
  // Gives layout, loading and repaints some real time before the window is captured.
  void snapshot(const QString& name) {
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }

  // Shared with the container through moreOverrides, so advance() here moves the time that the
  // pages' save timers see.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  // Empty until a test sets it, so by default the picker answers that no file was chosen.
  std::optional<QString> chosen;
  KitTestWindow kit;
  QString campaign;
  std::optional<BookNode> cellar;
  std::optional<BookBlock> text;
  QWidget* host = nullptr;
  // Filled together with patchesWhenShown, one entry each per call, so equal positions in both
  // lists belong to the same request.
  std::vector<std::pair<QString, bool>> shownAsked;
  std::vector<std::size_t> patchesWhenShown;
  std::vector<std::pair<QString, QString>> tableAsked;
  // Handed to the editor as a shared pointer, so a set() made after opening reaches the page that
  // is already on screen.
  std::shared_ptr<platform::ObservableValue<table_state::ShownHandouts>> shownNow =
      std::make_shared<platform::ObservableValue<table_state::ShownHandouts>>(table_state::ShownHandouts());
};

// The new records have no title, which also checks that the rows fall back to their placeholder
// names.
TEST_F(HandoutEditorPages, AddingAHandoutOpensItsPageAndMarksOnlyItsRow) {
  BookEditorPage* editor = open();
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->nodePage(), nullptr);
  editor->groups()->addHandoutButton()->press();
  auto* page = extraPage<HandoutPage>(*editor);
  ASSERT_NE(page, nullptr);
  // The service picks the id, so the test learns it from the opened page and uses it to find the
  // row.
  const QString id = page->current().id();
  EXPECT_EQ(page->objectName(), "handout-page-" + id);
  EXPECT_EQ(editor->nodePage(), nullptr);
  ASSERT_NE(editor->groups()->handoutRow(id), nullptr);
  EXPECT_TRUE(editor->groups()->handoutRow(id)->facts().selected);
  EXPECT_EQ(editor->groups()->handoutRow(id)->label(), "Untitled handout");
  // Sections and extras share one selection. With a handout open, a section row still marked would
  // show two places as current.
  for (BookOutlineRow* row : editor->outline()->rows()) EXPECT_FALSE(row->facts().selected) << row->objectName().toStdString();
  // Opened from the campaign page: no showing to players, and it says where that is done.
  EXPECT_FALSE(page->shownSwitch()->isEnabledPress());
  EXPECT_EQ(page->shownSwitch()->toolTip(), "Show it from the Book tab at the table");
  EXPECT_FALSE(page->showOnTableButton()->isEnabledPress());
  EXPECT_EQ(page->showOnTableButton()->toolTip(), "Show it from the Book tab at the table");
  snapshot(QStringLiteral("handout-editor-groups"));

  // A table too: its page replaces the handout's.
  editor->groups()->addTableButton()->press();
  auto* table = extraPage<TablePage>(*editor);
  ASSERT_NE(table, nullptr);
  // The handout's row must lose its mark when the table's gains one, although the two rows belong
  // to different groups.
  EXPECT_FALSE(editor->groups()->handoutRow(id)->facts().selected);
  EXPECT_TRUE(editor->groups()->tableRow(table->current().id())->facts().selected);
  EXPECT_EQ(editor->groups()->tableRow(table->current().id())->label(), "Untitled table");
}

TEST_F(HandoutEditorPages, SelectingASectionAfterAHandoutShowsThatSectionWithNoBlockOpen) {
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend");
  BookEditorPage* editor = open();
  ASSERT_NE(editor, nullptr);
  // A block is opened first so that a leftover of it would be noticed: choosing the handout must
  // end the editing, and coming back to the same section must not bring it back.
  editor->selectBlock(text->id(), *editor->book());
  ASSERT_EQ(editor->editing(), text->id());
  editor->groups()->handoutRow(letter)->press();
  ASSERT_NE(extraPage<HandoutPage>(*editor), nullptr);
  EXPECT_FALSE(editor->editing().has_value());
  editor->outline()->rowOf(cellar->id())->press();
  // The extra page and the extra selection have to go together. Were only the page removed, the
  // outline would still mark the letter.
  EXPECT_EQ(editor->extraPage(), nullptr);
  EXPECT_FALSE(editor->extra().has_value());
  ASSERT_NE(editor->nodePage(), nullptr);
  EXPECT_EQ(editor->nodePage()->node().id(), cellar->id());
  EXPECT_FALSE(editor->editing().has_value());
  EXPECT_FALSE(editor->groups()->handoutRow(letter)->facts().selected);
}

TEST_F(HandoutEditorPages, DeleteQuestionsNameTheRecordAndWhatItsLossMeans) {
  // The questions are built from the record alone, so no editor is opened. This handout has no
  // title and is shown, which brings in both the placeholder name and the warning about the
  // players' Journal.
  const Handout shownUntitled(HandoutFields{.id = "h1", .shown = true});
  // Titled and not shown: the question uses the title, and the text stops after its first sentence
  // because players have nothing to lose.
  const Handout hiddenLetter(HandoutFields{.id = "h2", .title = "Letter"});
  EXPECT_EQ(BookEditorPage::deleteQuestion(shownUntitled),
            std::make_pair(QStringLiteral("Delete Untitled handout?"),
                           QStringLiteral("This can't be undone. Your players lose it from their Journal; the card "
                                          "already in chat stays.")));
  EXPECT_EQ(BookEditorPage::deleteQuestion(hiddenLetter),
            std::make_pair(QStringLiteral("Delete Letter?"), QStringLiteral("This can't be undone.")));
  EXPECT_EQ(BookEditorPage::deleteQuestion(RollTable("t1", "Loot", {})),
            std::make_pair(QStringLiteral("Delete Loot?"),
                           QStringLiteral("This can't be undone. Table blocks that roll it will say it's missing.")));
  // Only the heading is compared, since the name is what changes for a table without one.
  EXPECT_EQ(BookEditorPage::deleteQuestion(RollTable("t2", "", {})).first, "Delete Untitled table?");
}

TEST_F(HandoutEditorPages, DeletingAnotherEntryKeepsThePageAndDeletingTheSelectedOneClearsIt) {
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend");
  const QString loot = local.addRollTable(campaign, "Loot", {{1, QStringLiteral("Gold")}});
  BookEditorPage* editor = open();
  ASSERT_NE(editor, nullptr);
  editor->groups()->handoutRow(letter)->press();
  ASSERT_NE(extraPage<HandoutPage>(*editor), nullptr);

  // The table's row menu: "Delete Loot?", then Delete.
  ExtraRow* lootRow = editor->groups()->tableRow(loot);
  ASSERT_NE(lootRow, nullptr);
  // Delete is the only entry in the row's menu.
  ASSERT_EQ(lootRow->menuButton()->menu().entries().size(), 1u);
  // deleteExtra is called directly and not through the menu entry. It waits for the dialog's
  // answer, so it runs detached; awaiting it here would block before the test could press Delete.
  platform::detach(editor->deleteExtra(TableSelected{loot}), "delete", AppLog::shared().failureSink("book"));
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(textsOf(*asked).contains("Delete Loot?")) << textsOf(*asked).toStdString();
  EXPECT_TRUE(textsOf(*asked).contains("Table blocks that roll it will say it's missing.")) << textsOf(*asked).toStdString();
  pressIn(*asked, QStringLiteral("Delete"));
  // The row disappears when the group rebuilds from the changed list. The widget is deleted then,
  // so lootRow must not be used from here on.
  ASSERT_TRUE(waitUntil([&] { return editor->groups()->tableRow(loot) == nullptr; }));
  ASSERT_NE(qobject_cast<HandoutPage*>(editor->extraPage()), nullptr);
  // The open handout stays selected, because the entry that was deleted is a different one.
  EXPECT_EQ(editor->extra(), std::optional<ExtraSelection>(HandoutSelected{letter}));

  // The selected handout itself: the page goes and the section shows again.
  platform::detach(editor->deleteExtra(HandoutSelected{letter}), "delete", AppLog::shared().failureSink("book"));
  asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_TRUE(textsOf(*asked).contains("Delete Letter?"));
  EXPECT_TRUE(textsOf(*asked).contains("This can't be undone.")) << textsOf(*asked).toStdString();
  pressIn(*asked, QStringLiteral("Delete"));
  // Waits for both effects, as the row follows the provider's list while the selection belongs to
  // the editor, and the two need not change in the same step.
  ASSERT_TRUE(waitUntil([&] { return editor->groups()->handoutRow(letter) == nullptr && !editor->extra(); }));
  EXPECT_EQ(editor->extraPage(), nullptr);
  EXPECT_NE(editor->nodePage(), nullptr);
}

TEST_F(HandoutEditorPages, AHandoutSavesOnceAfterThePauseAndOnLeavingCountedInTheStatus) {
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend");
  BookEditorPage* editor = open();
  ASSERT_NE(editor, nullptr);
  editor->selectExtra(HandoutSelected{letter});
  HandoutPage* page = extraPage<HandoutPage>(*editor);
  ASSERT_NE(page, nullptr);
  // The title grows from "Letter" to "Letter to", and 500 ms later to "Letter to Ada". The second
  // typing starts the 800 ms pause again, so at 1299 ms after the first key only 799 ms of it have
  // passed.
  typeInto(page->titleField(), QStringLiteral(" to"));
  clock->advance(500ms);
  typeInto(page->titleField(), QStringLiteral(" Ada"));
  clock->advance(799ms);
  // A request sent too early would need real time to arrive. Without this wait a count of 0 would
  // prove little.
  QTest::qWait(50);
  EXPECT_EQ(patches("handouts", letter), 0u);
  // The last millisecond completes the 800 ms, and both typings go out in a single PATCH.
  clock->advance(1ms);
  ASSERT_TRUE(waitUntil([&] { return patches("handouts", letter) == 1; }));
  EXPECT_EQ(lastPatch("handouts", letter)["title"], "Letter to Ada");
  ASSERT_TRUE(waitUntil([&] { return editor->saveStatus()->text() == "Saved"; }));

  // 300 ms after the last key the section is chosen: the last text still goes.
  typeInto(page->titleField(), QStringLiteral("!"));
  clock->advance(300ms);
  editor->outline()->rowOf(cellar->id())->press();
  // Read right after the press, with no wait between: the page is already gone, yet its save still
  // counts in the editor's status until the service answers.
  EXPECT_EQ(editor->saveStatus()->text(), "Saving…");
  ASSERT_TRUE(waitUntil([&] { return patches("handouts", letter) == 2; }));
  EXPECT_EQ(lastPatch("handouts", letter)["title"], "Letter to Ada!");
  ASSERT_TRUE(waitUntil([&] { return editor->saveStatus()->text() == "Saved"; }));
  // Well past the pause that the "!" had started. If leaving saved but didn't stop the timer, a
  // third PATCH would turn up here.
  clock->advance(2s);
  QTest::qWait(50);
  EXPECT_EQ(patches("handouts", letter), 2u);
}

TEST_F(HandoutEditorPages, FromTheTableAPicturelessHandoutOffersShowingButNotTheTable) {
  // No title and no picture, so the handout has the least it can have and the picture decides what
  // is offered.
  const QString plain = local.addHandout(campaign, "", "No picture");
  BookEditorPage* editor = open(tableShowing());
  ASSERT_NE(editor, nullptr);
  editor->selectExtra(HandoutSelected{plain});
  HandoutPage* page = extraPage<HandoutPage>(*editor);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->uploadButton()->label(), "Add image…");
  EXPECT_FALSE(page->removeButton()->isVisible());
  // Showing on the table needs a picture, while showing to players doesn't. That is why this
  // button is off and the switch below is on.
  EXPECT_FALSE(page->showOnTableButton()->isEnabledPress());
  EXPECT_EQ(page->showOnTableButton()->toolTip(), "Add a picture to show it on the table");
  ASSERT_TRUE(page->shownSwitch()->isEnabledPress());
  EXPECT_FALSE(page->shownSwitch()->value());
  EXPECT_EQ(page->shownSwitch()->subtitle(), "Hidden: only you can see it.");
  page->shownSwitch()->press();
  // Checked without waiting: nothing is unsaved, so the request goes out during the press. Only
  // recording happens in this fixture, so the handout still counts as hidden afterwards.
  EXPECT_EQ(shownAsked, (std::vector<std::pair<QString, bool>>{{plain, true}}));

  // Shown from elsewhere while the page is open: the switch follows.
  shownNow->set(table_state::ShownHandouts({protocol::ShownHandoutDto(plain.toStdString(), "", "", std::nullopt)}));
  EXPECT_TRUE(page->shownSwitch()->value());
  EXPECT_EQ(page->shownSwitch()->subtitle(), "Shown: it's in your players' Journal.");
  snapshot(QStringLiteral("handout-page-no-picture"));

  // A title typed just before the switch is saved first: the players get the service's copy.
  typeInto(page->titleField(), QStringLiteral("Map"));
  // The switch now stands on, so the press asks for false. The clock is never advanced in this
  // test, so the PATCH can't come from the pause; the press itself has to cause it.
  page->shownSwitch()->press();
  ASSERT_TRUE(waitUntil([&] { return shownAsked.size() == 2; }));
  EXPECT_EQ(shownAsked.back(), (std::pair<QString, bool>{plain, false}));
  // The save had reached the service when the callback ran, which proves the order and not just
  // that both happened.
  EXPECT_EQ(patchesWhenShown.back(), 1u);
  EXPECT_EQ(lastPatch("handouts", plain)["title"], "Map");
}

TEST_F(HandoutEditorPages, APictureUploadSavesAtOnceAndATooBigFileSaysSo) {
  const QString letter = local.addHandout(campaign, "Letter", "Dear friend");
  QTemporaryDir dir;
  const QString big = dir.filePath(QStringLiteral("huge.png"));
  {
    // The inner scope closes the file before the page reads it.
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Growing the file is enough, as only its size matters: 25 MiB is above the limit of 20 MB.
    ASSERT_TRUE(file.resize(25ll * 1024 * 1024));
  }
  BookEditorPage* editor = open(tableShowing());
  ASSERT_NE(editor, nullptr);
  editor->selectExtra(HandoutSelected{letter});
  HandoutPage* page = extraPage<HandoutPage>(*editor);
  ASSERT_NE(page, nullptr);
  chosen = big;
  page->uploadButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->problem()->isVisible(); }));
  EXPECT_EQ(page->problem()->text(), "That image is over 20 MB.");
  EXPECT_FALSE(page->current().imageAssetId().has_value());
  // The refused file must leave the handout as it was, so nothing is saved.
  EXPECT_EQ(patches("handouts", letter), 0u);
  snapshot(QStringLiteral("handout-page-picture-problem"));

  const QString png = dir.filePath(QStringLiteral("letter.png"));
  {
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A real PNG, because the page has to load and display it further down.
    file.write(testing_support::encodedImage(testing_support::filledImage(320, 200, Qt::darkYellow), "PNG"));
  }
  chosen = png;
  page->uploadButton()->press();
  // The clock stands still here too, so this save can't be the delayed one that follows typing.
  ASSERT_TRUE(waitUntil([&] { return patches("handouts", letter) == 1; }));
  ASSERT_TRUE(page->current().imageAssetId().has_value());
  EXPECT_EQ(lastPatch("handouts", letter)["imageAssetId"], page->current().imageAssetId()->toStdString());
  // A picture that works also clears the message left by the refused one.
  EXPECT_FALSE(page->problem()->isVisible());
  EXPECT_EQ(page->uploadButton()->label(), "Replace…");
  EXPECT_TRUE(page->removeButton()->isVisible());
  ASSERT_TRUE(page->showOnTableButton()->isEnabledPress());
  page->showOnTableButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !tableAsked.empty(); }));
  // The table gets the handout's own id as the source, with its title beside it.
  EXPECT_EQ(tableAsked.front(), std::make_pair(letter, QStringLiteral("Letter")));
  // The picture is loaded after the save, so it may appear later than the buttons change.
  ASSERT_TRUE(waitUntil([&] { return page->picture() != nullptr; }));
  snapshot(QStringLiteral("handout-page-picture"));

  // Removing saves at once, without the picture.
  page->removeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return patches("handouts", letter) == 2; }));
  EXPECT_TRUE(lastPatch("handouts", letter)["imageAssetId"].is_null());
  EXPECT_EQ(page->uploadButton()->label(), "Add image…");
}

TEST_F(HandoutEditorPages, TableRowsWeightsAndTheTrialRoll) {
  const QString loot = local.addRollTable(campaign, "Loot", {{1, QStringLiteral("Gold")}, {2, QStringLiteral("1d4 ghouls rise from the water")}});
  const QString empty = local.addRollTable(campaign, "", {});
  BookEditorPage* editor = open(tableShowing());
  ASSERT_NE(editor, nullptr);

  // Starts with the table that has no rows: there is nothing to roll, so the trial is off from the
  // beginning.
  editor->selectExtra(TableSelected{empty});
  TablePage* page = extraPage<TablePage>(*editor);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->totalLine()->text(), "No rows yet");
  EXPECT_FALSE(page->tryRollButton()->isEnabledPress());
  // 200 rows at most.
  for (int row = 0; row < TablePage::maxRows; ++row) page->addRowButton()->press();
  EXPECT_EQ(page->rowCount(), 200);
  EXPECT_FALSE(page->addRowButton()->isEnabledPress());
  // Takes out the sixth row. The one behind it moves up and must be renamed, so the field at
  // position 5 is called table-row-weight-5 and not 6.
  page->removeButton(5)->press();
  EXPECT_EQ(page->rowCount(), 199);
  EXPECT_TRUE(page->addRowButton()->isEnabledPress());
  EXPECT_EQ(page->weightField(5)->objectName(), "table-row-weight-5");

  // The edited table is left behind unsaved by the clock, but its requests carry another id and
  // don't enter the counts for Loot.
  editor->selectExtra(TableSelected{loot});
  page = extraPage<TablePage>(*editor);
  ASSERT_NE(page, nullptr);
  // Both pages are TablePages, so the type alone wouldn't show that the page has changed.
  ASSERT_EQ(page->objectName(), "table-page-" + loot);
  // The die is the sum of the weights: 1 for Gold and 2 for the ghouls make 1d3.
  EXPECT_EQ(page->totalLine()->text(), "2 rows · rolls 1d3");
  // A weight takes digits only, and never passes 1000.
  QLineEdit* weight = page->weightField(0);
  weight->selectAll();
  // Replaces the selected 1. Another 5 would make 10005, which is above 1000, and x is no digit,
  // so the field keeps 1000 and the total becomes 1000 + 2 = 1002.
  typeInto(weight, QStringLiteral("1000"));
  QTest::keyClicks(weight, QStringLiteral("5x"));
  EXPECT_EQ(weight->text(), "1000");
  EXPECT_EQ(page->totalLine()->text(), "2 rows · rolls 1d1002");
  // Left empty it weighs 0: no trial roll, nothing added to the total.
  weight->selectAll();
  QTest::keyClick(weight, Qt::Key_Backspace);
  // Only the second row's weight of 2 is left in the sum. One empty weight is enough to turn the
  // trial off, even though the other row could still be rolled.
  EXPECT_EQ(page->totalLine()->text(), "2 rows · rolls 1d2");
  EXPECT_FALSE(page->tryRollButton()->isEnabledPress());
  // Back to the weight it started with, but the page has been edited since and none of it has been
  // sent.
  typeInto(weight, QStringLiteral("1"));
  ASSERT_TRUE(page->tryRollButton()->isEnabledPress());

  // The trial roll saves first, rolls for GMs only and names the row.
  page->tryRollButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->tryResult()->isVisible(); }));
  const QString result = page->tryResult()->text();
  EXPECT_TRUE(result.startsWith("Rolled ")) << result.toStdString();
  // The roll is random, so either row is accepted.
  EXPECT_TRUE(result.endsWith(": Gold") || result.endsWith(": 1d4 ghouls rise from the water")) << result.toStdString();
  const auto rolls = local.service().requests("POST", "/api/campaigns/" + campaign + "/tables/" + loot + "/roll");
  ASSERT_EQ(rolls.size(), 1u);
  EXPECT_EQ(rolls.front().json()["visibility"], "GM");
  // All the edits to the weight end in one save, made by the trial because the clock never moved.
  // With that done the page has nothing pending.
  EXPECT_EQ(patches("tables", loot), 1u);
  EXPECT_FALSE(page->savePending());
  snapshot(QStringLiteral("table-page-trial"));

  // Gone from the service meanwhile: the trial says why and shows no result.
  await(gm().read(handoutRepositoryProvider)->deleteTable(campaign, loot));
  page->tryRollButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->tryProblem()->isVisible(); }));
  // The earlier result has to go, or the old roll would stand beside the message as if it were
  // new.
  EXPECT_FALSE(page->tryResult()->isVisible());
  snapshot(QStringLiteral("table-page-trial-problem"));
}

}  // namespace
}  // namespace app
