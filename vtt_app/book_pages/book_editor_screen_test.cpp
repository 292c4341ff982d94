/*
 * Drives the real book editor against a local service, through its widgets and its public
 * operations, and checks what reaches the service as well as what the page shows. The fixture
 * signs in a GM, creates a campaign and gives the editor a host page to open over; most tests then
 * write a small book, open the editor on one of its nodes and act. Actions run on the event loop,
 * so a test starts one, waits for a visible result, and only then compares the recorded requests,
 * the saver's pending bodies and the selection. Faults switched on in the local service stay on
 * until the test switches them off, so their order around a save matters.
 */
#include "vtt_app/book_pages/book_editor_screen.h"

#include <gtest/gtest.h>

#include <QTextEdit>

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QTest>

#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_body_saver.h"
#include "vtt_app/book_pages/book_page_blocks.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/campaigns/membership_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/guide_note.h"
#include "vtt_app/ui/richtext/brindle_rich_editor.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::LocalService;
using testing_support::waitUntil;

// The JSON shape of a text or read-aloud body. Tests compare saver contents and requests with its
// exact dump, such as {"markdown":"Hi"}.
base::Json editorMarkdown(const char* text) { return base::Json{{"markdown", text}}; }

// The GM's campaign "Ash" on the local service, a kit window with a host page, and the editor opened over it.
class BookEditorOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  // The campaign has to exist before `path` can be built from its id. The route takes ownership of
  // the host; `host` is kept only as a plain pointer to open the editor from.
  BookEditorOnLocalService() : kit({1280, 800}, ReduceMotion::on) {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    path = "/api/campaigns/" + campaign + "/book";
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  }
  // Takes the routes off while the kit, the campaign and the service are still alive, since
  // members go before the base class that holds `local`. Removing a route directly does not go
  // through the editor's own close, so no question can hold the teardown up.
  ~BookEditorOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
    // Runs the event loop briefly, so that work posted by the removals happens before the members
    // are destroyed.
    QTest::qWait(20);
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  std::shared_ptr<BookRepository> books() { return gm().read(bookRepositoryProvider); }

  // Opens the editor and waits for its first book; `closedWith` gets what it completes with.
  BookEditorPage* open(std::optional<QString> nodeId = std::nullopt) {
    // Only the result is cleared. `closedDone` keeps its value, so a test that opens the editor a
    // second time sets it back to false first.
    closed.reset();
    // The coroutine lambda captures nothing and gets all it needs as parameters. The lambda object
    // is gone at the end of this statement, and captures would go with it, while parameters are
    // kept in the coroutine's own frame until it ends.
    platform::detach(
        [](BookEditorOnLocalService* test, QWidget* context, std::optional<QString> at) -> QCoro::Task<> {
          // The result is stored before the flag is set, so a test that waits for `closedDone` can
          // read `closed` at once.
          test->closed = co_await BookEditorScreen::open(context, test->gm(), test->campaign, QStringLiteral("Ash"), at);
          test->closedDone = true;
        }(this, host, std::move(nodeId)),
        "book editor", AppLog::shared().failureSink("book"));
    BookEditorPage* page = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      // The cast gives null while the host page is still on top, and `book()` is null until the
      // first load has finished. If the wait runs out, the expectation is recorded and the page
      // may still come back, or null does; hence the null check after each call.
      page = qobject_cast<BookEditorPage*>(kit.stack().current()->page());
      return page && page->book();
    }));
    QTest::qWait(30);
    return page;
  }
  // The parsed bodies of the recorded requests with this method and path, in the service's order.
  // What `writeEditorBook` sends counts too: a section titled there already has one PATCH, so
  // tests compare counts before and after, or look at the last body.
  std::vector<base::Json> sent(const QByteArray& method, const QString& at) {
    std::vector<base::Json> bodies;
    for (const auto& request : local.service().requests(method, at)) bodies.push_back(request.json());
    return bodies;
  }
  std::size_t patchesOf(const QString& blockId) { return sent("PATCH", path + "/blocks/" + blockId).size(); }
  // The dialog on top, or null.
  BrindleDialog* dialog() {
    // Looks at the top route only: a dialog covered by another route is not found, and the editor
    // page itself on top gives null.
    Route* top = kit.stack().current();
    return top && top->isDialog() ? top->page()->findChild<BrindleDialog*>() : nullptr;
  }
  BrindleDialog* waitForDialog() {
    BrindleDialog* shown = nullptr;
    // The condition assigns as it polls, so the pointer that ended the wait is the one returned.
    // It stays null when the wait runs out.
    EXPECT_TRUE(waitUntil([&] { return (shown = dialog()) != nullptr; }));
    QTest::qWait(30);
    return shown;
  }
  static QString dialogText(BrindleDialog& shown) {
    QStringList texts;
    for (QLabel* label : shown.content()->findChildren<QLabel*>()) texts << label->text();
    // `findChildren` leaves out the widget it is called on, so content that is itself a label has
    // to be added separately.
    if (auto* own = qobject_cast<QLabel*>(shown.content())) texts << own->text();
    return texts.join('|');
  }
  static void pressIn(BrindleDialog& shown, const QString& label) {
    for (BrindleButton* button : shown.findChildren<BrindleButton*>()) {
      // Returns straight after the press. The press may close the dialog, and the rest of the list
      // could then point to deleted buttons.
      if (button->label() == label) return button->press();
    }
    ADD_FAILURE() << "no button " << label.toStdString();
  }
  bool settled(BookEditorPage& page) {
    // Both conditions are needed, because a body can be left unsaved with no save running, as
    // after a failure. False means the wait ran out, which is why callers assert it.
    return waitUntil([&] { return page.saver().idle() && !page.saver().hasUnsaved(); });
  }
  void snapshot(const QString& name) {
    QTest::qWait(120);
    testing_support::saveSnapshot(kit.window(), name);
  }

  // Chapter "Ch1" with the sections "One" and "Two", chapter "Ch2" with "Three" (an area keyed B3) and "Four";
  // "One" holds a text "Hello" and a read-aloud "The door creaks.".
  struct EditorBook {
    // Copies from the time of writing: they do not follow later changes. Their ids stay good for
    // the whole test, but a test that needs current titles, positions or bodies reads them from
    // `page->book()` or from the service again.
    BookNode ch1, one, two, ch2, three, four;
    BookBlock text, readAloud;
  };
  EditorBook writeEditorBook() {
    auto repository = books();
    // Sections are added without a title here, so each title goes in a request of its own. This
    // gives One, Two and Four a PATCH before the editor opens, while the chapters, titled when
    // added, have none.
    const auto titled = [&](const BookNode& node, const char* title) {
      return await(repository->changeNode(campaign, node.id(), {.title = QString::fromUtf8(title)}));
    };
    // The order of these calls is the order of the outline that the tests step through: Ch1, One,
    // Two, Ch2, Three, Four. In the same way the text is block 0 of One and the read-aloud block
    // 1.
    const BookNode ch1 = await(repository->addChapter(campaign, "Ch1"));
    const BookNode one = titled(await(repository->addSection(campaign, SectionKind::general, ch1.id())), "One");
    const BookNode two = titled(await(repository->addSection(campaign, SectionKind::general, ch1.id())), "Two");
    const BookNode ch2 = await(repository->addChapter(campaign, "Ch2"));
    const BookNode area = await(repository->addSection(campaign, SectionKind::area, ch2.id()));
    const BookNode three = await(repository->changeNode(campaign, area.id(),
                                                        {.title = QStringLiteral("Three"), .areaKey = QStringLiteral("B3")}));
    const BookNode four = titled(await(repository->addSection(campaign, SectionKind::general, ch2.id())), "Four");
    const BookBlock text = await(repository->addBlock(campaign, one.id(), BlockType::text, editorMarkdown("Hello")));
    const BookBlock readAloud =
        await(repository->addBlock(campaign, one.id(), BlockType::readAloud, editorMarkdown("The door creaks.")));
    return EditorBook{ch1, one, two, ch2, three, four, text, readAloud};
  }

  KitTestWindow kit;
  QString campaign, path;
  QWidget* host = nullptr;
  // Null both before the close and after a close with nothing selected; `closedDone` tells the two
  // apart.
  std::optional<QString> closed;
  bool closedDone = false;
};

TEST_F(BookEditorOnLocalService, StartWritingAddsAChapterASectionAndAnOpenTextBlock) {
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->panel()->objectName(), "book-editor");
  EXPECT_TRUE(page->emptyPage()->isVisible());
  EXPECT_EQ(page->startWritingButton()->label(), "Start writing");
  EXPECT_EQ(page->startSampleButton()->label(), "Start from a sample chapter");
  EXPECT_EQ(page->saveStatus()->text(), "Saved");
  snapshot("book-editor-empty");

  page->startWritingButton()->press();
  // The open block is the last link of the chain of chapter, section, block and opening, so once
  // there is one, all three POST requests have been recorded.
  ASSERT_TRUE(waitUntil([&] { return page->editing().has_value(); }));
  const std::vector<base::Json> nodes = sent("POST", path + "/nodes");
  ASSERT_EQ(nodes.size(), 2u);
  // The number in the title is the count of chapters plus one: 0 + 1 in an empty book.
  EXPECT_EQ(nodes[0].dump(), R"({"kind":"CHAPTER","chapterKind":"CHAPTER","title":"Chapter 1"})");
  // A reference is enough while the test only reads. Tests that go on to change the book take a
  // copy or call `book()` again, because a reload puts a new book in its place.
  const Book& book = *page->book();
  ASSERT_EQ(book.sections().size(), 1u);
  const BookNode section = book.sections().front();
  EXPECT_EQ(nodes[1].dump(), R"({"kind":"SECTION","parentId":")" + book.chapters().front().id().toStdString() +
                                 R"(","sectionKind":"GENERAL","title":""})");
  const std::vector<base::Json> blocks = sent("POST", path + "/nodes/" + section.id() + "/blocks");
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0].dump(), R"({"type":"TEXT","body":{"markdown":""}})");
  EXPECT_EQ(page->selected(), section.id());
  ASSERT_EQ(book.blocksOf(section.id()).size(), 1u);
  EXPECT_EQ(page->editing(), book.blocksOf(section.id()).front().id());
  ASSERT_NE(page->nodePage(), nullptr);
  EXPECT_EQ(page->nodePage()->objectName(), "page-" + section.id());
}

TEST_F(BookEditorOnLocalService, TextTypedStraightAfterStartWritingIsKept) {
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  page->startWritingButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->editing().has_value(); }));
  // The very next keys, with no pause for the page to settle.
  QWidget* keys = QApplication::focusWidget();
  ASSERT_NE(keys, nullptr);
  EXPECT_NE(qobject_cast<QTextEdit*>(keys), nullptr) << keys->metaObject()->className() << " " << keys->objectName().toStdString();
  QTest::keyClicks(keys, "The crypt is cold.");
  ASSERT_TRUE(settled(*page));
  // Goes on for a moment after the first save and checks again, so a late change or a reload that
  // replaced the typed text would show in the body compared below.
  QTest::qWait(300);
  ASSERT_TRUE(settled(*page));
  const Book& book = *page->book();
  ASSERT_EQ(book.sections().size(), 1u);
  const std::vector<BookBlock> blocks = book.blocksOf(book.sections().front().id());
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks.front().markdown(), "The crypt is cold.");
}

TEST_F(BookEditorOnLocalService, ABurstOfChangesSendsOnePatchPerBlockWithItsNewestBody) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  // Taken before the changes, so that the comparison at the end tells whether saving made a new
  // page for the same node.
  const int pages = page->pagesMade();
  const int rowsBefore = page->outline()->lastRebuiltRows();
  page->changed(made.readAloud, editorMarkdown("The door"));
  EXPECT_EQ(page->saveStatus()->text(), "Saving…");
  page->changed(made.text, editorMarkdown("Hi"));
  page->changed(made.readAloud, editorMarkdown("The door creaks open."));
  // No event has been processed since the first change, so the 800 ms timer cannot have fired. The
  // three changes to two blocks are all still waiting.
  EXPECT_EQ(patchesOf(made.readAloud.id()), 0u) << "nothing goes before the pause";
  ASSERT_TRUE(settled(*page));
  const auto all = local.service().requests("PATCH", path + "/blocks/" + made.readAloud.id());
  ASSERT_EQ(all.size(), 1u);
  // Only the second body of the read-aloud is sent; "The door" was replaced while it waited.
  EXPECT_EQ(all[0].json().dump(), R"({"body":{"markdown":"The door creaks open."}})");
  EXPECT_EQ(patchesOf(made.text.id()), 1u);
  // In the order the blocks were first changed.
  std::vector<QString> order;
  // The filter on "/blocks/" leaves out the PATCH requests that gave the sections their titles.
  for (const auto& request : local.service().requests()) {
    if (request.method == "PATCH" && request.path.contains("/blocks/")) order.push_back(request.path);
  }
  ASSERT_EQ(order.size(), 2u);
  // The read-aloud goes first, although its newest body was set after the text's: replacing a
  // waiting body keeps its place in the queue.
  EXPECT_TRUE(order[0].endsWith(made.readAloud.id()));
  EXPECT_EQ(page->saveStatus()->text(), "Saved");
  // The page of the same node is kept, and the outline's rows stay as they were.
  EXPECT_EQ(page->pagesMade(), pages);
  // A reload that changes only bodies rebuilds no outline row. `rowsBefore` is not compared; it is
  // printed when the check fails.
  EXPECT_EQ(page->outline()->lastRebuiltRows(), 0) << rowsBefore;
  EXPECT_EQ(page->book()->blocksOf(made.one.id())[1].markdown(), "The door creaks open.");
}

TEST_F(BookEditorOnLocalService, AFailedBodyStaysPendingShowsWhyAndGoesWithTheNextChange) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  // The status line carries the service's own words only when it refused the body; the other two
  // faults leave the bare "Couldn't save:".
  const struct {
    LocalService::BodyFault fault;
    QString status;
  } cases[] = {
      {LocalService::BodyFault::refused, QStringLiteral("Couldn't save: ") + QString::fromUtf8(LocalService::bookBodyRefusal)},
      {LocalService::BodyFault::unavailable, QStringLiteral("Couldn't save:")},
      {LocalService::BodyFault::unreachable, QStringLiteral("Couldn't save:")},
  };
  // The rounds share one page, so each has to end with the saver settled and its failure cleared
  // before the next fault is set.
  for (const auto& c : cases) {
    local.setBookBodyFault(c.fault);
    page->changed(made.text, editorMarkdown("Lost?"));
    // Sends now instead of after the pause. The result is not awaited; the wait below looks for
    // the failure itself.
    page->flush();
    ASSERT_TRUE(waitUntil([&] { return page->saver().failed(); })) << c.status.toStdString();
    EXPECT_EQ(page->saveStatus()->text(), c.status);
    EXPECT_TRUE(page->saveStatus()->retryButton()->isVisible());
    ASSERT_NE(page->saver().pendingOf(made.text.id()), nullptr);
    EXPECT_EQ(page->saver().pendingOf(made.text.id())->dump(), R"({"markdown":"Lost?"})");
    if (c.fault == LocalService::BodyFault::refused) snapshot("book-editor-save-failed");
    // The fault is lifted before the next change, so the run started by that change can carry both
    // bodies through.
    local.setBookBodyFault(LocalService::BodyFault::none);
    // The next change's timer takes the failed body along.
    page->changed(made.readAloud, editorMarkdown("Creak."));
    EXPECT_TRUE(page->saver().failed()) << "the failure line stays until a run succeeds";
    ASSERT_TRUE(settled(*page));
    EXPECT_FALSE(page->saver().failed());
    EXPECT_EQ(page->saveStatus()->text(), "Saved");
    // Read from the service, not from the page, so it shows what was stored. The text's body went
    // along although only the read-aloud was changed after the failure.
    EXPECT_EQ(await(books()->get(campaign)).blocksOf(made.one.id()).front().markdown(), "Lost?");
  }
}

TEST_F(BookEditorOnLocalService, ABodyWhoseBlockIsGoneIsDroppedAndTheFailureClears) {
  const EditorBook made = writeEditorBook();
  // A second GM of the campaign.
  const CampaignInvite invite = await(gm().read(membershipRepositoryProvider)->createInvite(campaign, std::nullopt, 5));
  platform::ProviderContainer& other = signedIn("Gail", QStringLiteral("player"));
  await(other.read(membershipRepositoryProvider)->accept(invite.code()));
  // Gail joins with a lower role and is made GM here, so that she may delete a block of this book.
  for (const CampaignMember& member : await(gm().read(membershipRepositoryProvider)->members(campaign))) {
    if (member.role() != CampaignRole::gm) await(gm().read(membershipRepositoryProvider)->changeRole(campaign, member.userId(), CampaignRole::gm));
  }
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  page->changed(made.text, editorMarkdown("Typed while Gail deletes it"));
  // Runs after the change and before the flush, through Gail's own repository and not the page's
  // controller. The page therefore still holds a body for a block that the service no longer has.
  await(other.read(bookRepositoryProvider)->deleteBlock(campaign, made.text.id()));
  page->flush();
  ASSERT_TRUE(settled(*page));
  EXPECT_FALSE(page->saver().failed());
  EXPECT_EQ(page->saver().pendingOf(made.text.id()), nullptr);
  EXPECT_EQ(page->saveStatus()->text(), "Saved");
  // Nothing left to lose: closing asks nothing.
  page->closeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return closedDone; }));
  EXPECT_EQ(closed, made.one.id());
}

TEST_F(BookEditorOnLocalService, DeletingABlockAsksUnlessItsBodyIsEmptyAndARefusalGivesTheTextBack) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);

  // A text whose pending body is empty goes without a question.
  page->changed(made.text, editorMarkdown(""));
  // Detached, not awaited: the task may stop at a dialog that only the test can answer, and
  // awaiting it here would never get to the press.
  platform::detach(page->deleteBlock(made.text), "delete", {});
  ASSERT_TRUE(waitUntil([&] { return page->book()->blocksOf(made.one.id()).size() == 1; }));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(page->saver().pendingOf(made.text.id()), nullptr);

  // A read-aloud with text asks first.
  platform::detach(page->deleteBlock(made.readAloud), "delete", {});
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->titleLabel()->text(), "Delete this read-aloud?");
  EXPECT_EQ(dialogText(*asked), "This can't be undone.");
  pressIn(*asked, QStringLiteral("Cancel"));
  ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
  EXPECT_EQ(page->book()->blocksOf(made.one.id()).size(), 1u);

  // Refused: the unsaved text comes back and is saved again.
  page->changed(made.readAloud, editorMarkdown("The door creaks, twice."));
  // Refusal is switched on while the new body is still waiting for its timer, so the deletion
  // meets a block with unsaved text.
  local.setCampaignWritesRefused(true);
  platform::detach(page->deleteBlock(made.readAloud), "delete", {});
  pressIn(*waitForDialog(), QStringLiteral("Delete"));
  // The DELETE is waited for first because the body was pending before the deletion began as well.
  // Only after the request does a pending body mean that it was given back.
  ASSERT_TRUE(waitUntil([&] { return !local.service().requests("DELETE", path + "/blocks/" + made.readAloud.id()).empty(); }));
  ASSERT_TRUE(waitUntil([&] { return page->saver().pendingOf(made.readAloud.id()) != nullptr; }));
  EXPECT_EQ(page->saver().pendingOf(made.readAloud.id())->dump(), R"({"markdown":"The door creaks, twice."})");
  local.setCampaignWritesRefused(false);
  ASSERT_TRUE(settled(*page));
  const std::vector<BookBlock> kept = await(books()->get(campaign)).blocksOf(made.one.id());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].markdown(), "The door creaks, twice.");
}

TEST_F(BookEditorOnLocalService, CtrlDownAndUpStepThroughTheSectionsOverTheChapters) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.two.id());
  ASSERT_NE(page, nullptr);
  QTest::keyClick(page, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(page->selected(), made.three.id()) << "over chapter Ch2";
  // The focus moves to the row of the new section, and the next key goes to that row: the shortcut
  // has to work from there as well as from the page.
  EXPECT_EQ(QApplication::focusWidget(), page->outline()->rowOf(made.three.id()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(page->selected(), made.four.id());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(page->selected(), made.four.id()) << "the book's last section";
  // From Four the three steps reach Three, Two and One, passing over Ch2 on the way back. The
  // fourth step, below, has nowhere to go and changes nothing.
  page->stepSection(-1);
  page->stepSection(-1);
  page->stepSection(-1);
  EXPECT_EQ(page->selected(), made.one.id());
  page->stepSection(-1);
  EXPECT_EQ(page->selected(), made.one.id()) << "the first section";
}

TEST_F(BookEditorOnLocalService, LinkToSectionListsTheOtherSectionsAndGivesTheAreaKey) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  const Book book = *page->book();
  std::optional<std::pair<QString, base::BookLink>> linked;
  bool done = false;
  platform::detach(
      [](BookEditorPage* editor, Book shown, std::optional<std::pair<QString, base::BookLink>>* into, bool* ended) -> QCoro::Task<> {
        *into = co_await editor->linkToSection(shown);
        *ended = true;
      }(page, book, &linked, &done),
      "link", {});
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->titleLabel()->text(), "Link to section");
  QStringList rows;
  for (BrindleDialogOption* option : asked->findChildren<BrindleDialogOption*>()) rows << option->label();
  // In node order, with One left out because it is the section shown. Three has both an area key
  // and a title, so its row reads "B3 · Three", while the label given to the link is the key
  // alone.
  EXPECT_EQ(rows.join('|'), QString::fromUtf8("Two|B3 · Three|Four")) << "never the section being edited";
  snapshot("book-editor-link-to-section");
  asked->findChild<BrindleDialogOption*>(QStringLiteral("book-link-") + made.three.id())->press();
  ASSERT_TRUE(waitUntil([&] { return done; }));
  ASSERT_TRUE(linked.has_value());
  EXPECT_EQ(linked->first, "B3");
  EXPECT_EQ(linked->second.href(), "book:area:B3");
  // A section without key or title is labelled with its heading.
  const BookNode untitled = await(books()->addSection(campaign, SectionKind::general, made.ch1.id()));
  EXPECT_EQ(BookEditorPage::linkLabel(untitled), "Untitled section");
}

TEST_F(BookEditorOnLocalService, EscRevertsTheOpenBlockThenCloses) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  // The block is opened before it is changed, because opening records the body that a revert goes
  // back to.
  page->selectBlock(made.text.id(), *page->book());
  ASSERT_EQ(page->editing(), made.text.id());
  page->changed(made.text, editorMarkdown("Never sent"));
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(page->editing().has_value());
  // A revert raises the revision by one, here from 0 to 1.
  EXPECT_EQ(page->revision(), 1);
  ASSERT_TRUE(settled(*page));
  EXPECT_EQ(patchesOf(made.text.id()), 0u) << "a revert before the pause sends nothing";

  // Saved once, then reverted: the start body goes back.
  page->selectBlock(made.text.id(), *page->book());
  page->changed(made.text, editorMarkdown("Sent"));
  // Waits until "Sent" is stored. Without this the revert would find the body still waiting and
  // the test would repeat the case above, in which nothing is sent.
  await(page->flush()->wait());
  page->revertBlock();
  ASSERT_TRUE(settled(*page));
  // "Hello" is the body the block had when it was opened the second time, so the revert had to
  // save it again over "Sent".
  EXPECT_EQ(await(books()->get(campaign)).blocksOf(made.one.id())[0].markdown(), "Hello");

  // With no block open, the same key closes the editor.
  QTest::keyClick(page, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return closedDone; }));
  EXPECT_EQ(closed, made.one.id());
}

TEST_F(BookEditorOnLocalService, ClosingAfterAFailedSaveAsksAndCancelKeepsTheChange) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  local.setBookBodyFault(LocalService::BodyFault::unavailable);
  page->changed(made.text, editorMarkdown("Unsaved"));
  // The flush completes after a failed save too; whether it worked is read from the saver.
  await(page->flush()->wait());
  ASSERT_TRUE(page->saver().failed());
  // The platform's back action runs the editor's own close.
  EXPECT_FALSE(kit.stack().maybePop());
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->titleLabel()->text(), "Close without saving your last change?");
  EXPECT_EQ(dialogText(*asked), "It couldn't be saved. Closing now loses it.");
  snapshot("book-editor-close-question");
  pressIn(*asked, QStringLiteral("Cancel"));
  ASSERT_TRUE(waitUntil([&] { return dialog() == nullptr; }));
  // Gives the cancelled close time to run to its end, so that finding the editor still open means
  // something.
  QTest::qWait(50);
  EXPECT_FALSE(closedDone);
  EXPECT_NE(page->saver().pendingOf(made.text.id()), nullptr);

  // A save in flight is waited for; the result is the selected node.
  local.setBookBodyFault(LocalService::BodyFault::slow);
  page->saveStatus()->retryButton()->press();
  page->closeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return closedDone; }));
  EXPECT_EQ(closed, made.one.id());
  EXPECT_EQ(await(books()->get(campaign)).blocksOf(made.one.id())[0].markdown(), "Unsaved");
}

TEST_F(BookEditorOnLocalService, DeletingANodeCountsItsPartsAndSelectsTheNextOutsideIt) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.two.id());
  ASSERT_NE(page, nullptr);
  const Book book = *page->book();
  // Counts what lies directly in the node: Ch1 has two sections, and the two blocks inside One are
  // not mentioned. Two has neither, and an empty text like this lets a node go without a question.
  EXPECT_EQ(BookEditorPage::deletedParts(book, made.ch1), "2 sections");
  EXPECT_EQ(BookEditorPage::deletedParts(book, made.one), "2 blocks");
  EXPECT_EQ(BookEditorPage::deletedParts(book, made.two), "");
  EXPECT_TRUE(BookEditorPage::isUnder(book, made.two, made.ch1.id()));
  EXPECT_FALSE(BookEditorPage::isUnder(book, made.three, made.ch1.id()));

  // A failed body of a block inside the chapter: the failure clears with the deletion.
  local.setBookBodyFault(LocalService::BodyFault::unavailable);
  // The block lies in One, a level below the chapter that is deleted, so clearing its failure
  // takes the whole subtree into account.
  page->changed(made.text, editorMarkdown("Doomed"));
  await(page->flush()->wait());
  ASSERT_TRUE(page->saver().failed());
  local.setBookBodyFault(LocalService::BodyFault::none);

  platform::detach(page->deleteNode(book, made.ch1), "delete", {});
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->titleLabel()->text(), "Delete Ch1?");
  EXPECT_EQ(dialogText(*asked), "Delete Ch1 and its 2 sections? This can't be undone. If any were revealed, your players "
                                "lose them from their Journal.");
  pressIn(*asked, QStringLiteral("Delete"));
  ASSERT_TRUE(waitUntil([&] { return !page->book()->node(made.ch1.id()); }));
  // Two was selected and goes with Ch1. Of the nodes after Ch1, One and Two lie below it and are
  // passed over, which leaves Ch2 as the nearest.
  EXPECT_EQ(page->selected(), made.ch2.id()) << "the next node not inside it";
  EXPECT_FALSE(page->saver().failed());
  EXPECT_EQ(page->saveStatus()->text(), "Saved");

  // A section without children or blocks goes at once; the selection elsewhere stays.
  page->selectNode(made.three);
  // Takes the book from the page again, since the copy above still holds Ch1.
  platform::detach(page->deleteNode(*page->book(), made.four), "delete", {});
  ASSERT_TRUE(waitUntil([&] { return !page->book()->node(made.four.id()); }));
  EXPECT_EQ(dialog(), nullptr);
  EXPECT_EQ(page->selected(), made.three.id());
}

TEST_F(BookEditorOnLocalService, MovesAndDropsSendTheirPositions) {
  const EditorBook made = writeEditorBook();
  // Added before the editor opens, so that its first load has all three chapters.
  const BookNode ch3 = await(books()->addChapter(campaign, "Ch3"));
  BookEditorPage* page = open(made.one.id());
  ASSERT_NE(page, nullptr);
  // The body of the node's last PATCH. The text "(none)" stands for no request at all, so a
  // comparison never touches an empty list.
  const auto lastNodePatch = [&](const BookNode& node) {
    const std::vector<base::Json> bodies = sent("PATCH", path + "/nodes/" + node.id());
    return bodies.empty() ? std::string("(none)") : bodies.back().dump();
  };
  await(page->outlineAction(*page->book(), made.ch1, OutlineAction::moveUp));
  EXPECT_EQ(lastNodePatch(made.ch1), "(none)") << "the first sibling up";
  // Four already has the PATCH that gave it its title, so only an unchanged count shows that
  // nothing was sent. For Ch1 above, "(none)" was enough.
  const std::size_t fourPatches = sent("PATCH", path + "/nodes/" + made.four.id()).size();
  await(page->outlineAction(*page->book(), made.four, OutlineAction::moveDown));
  EXPECT_EQ(sent("PATCH", path + "/nodes/" + made.four.id()).size(), fourPatches) << "the last sibling down";

  const Book book = *page->book();
  await(page->drop(*book.node(made.ch1.id()), *book.node(ch3.id())));
  // Positions are counted without the dragged chapter: Ch2 is then 0 and Ch3 is 1, so Ch1 takes
  // the place of Ch3.
  EXPECT_EQ(lastNodePatch(made.ch1), R"({"position":1})");
  // The nodes are read from the page again for each drop, because the drop before it has changed
  // the order. Without One its chapter holds only Two, at 0, so the end is position 1.
  await(page->drop(*page->book()->node(made.one.id()), *page->book()->node(made.ch1.id())));
  EXPECT_EQ(lastNodePatch(made.one), R"({"position":1})") << "onto its own chapter: its end";
  await(page->drop(*page->book()->node(made.one.id()), *page->book()->node(made.ch2.id())));
  // A drop on another chapter sends only the new parent and no position.
  EXPECT_EQ(lastNodePatch(made.one), R"({"parentId":")" + made.ch2.id().toStdString() + R"("})");

  // The add-chapter button counts the chapters.
  page->outline()->addChapterButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->book()->chapters().size() == 4; }));
  // Three chapters were there, so the new title counts to 3 + 1.
  EXPECT_EQ(sent("POST", path + "/nodes").back().dump(), R"({"kind":"CHAPTER","chapterKind":"CHAPTER","title":"Chapter 4"})");
  ASSERT_TRUE(page->selected().has_value());
  EXPECT_EQ(page->book()->node(*page->selected())->title(), "Chapter 4") << "the new chapter is selected";

  // Duplicating a block with an unsaved change copies the unsaved body, right after it.
  page->changed(made.text, editorMarkdown("Unsaved copy"));
  await(page->blockAction(*page->book(), *page->book()->blocksOf(made.one.id()).begin(), BlockAction::duplicate));
  const std::vector<base::Json> added = sent("POST", path + "/nodes/" + made.one.id() + "/blocks");
  // The original is block 0 of One, so its copy is sent to position 0 + 1. The stored text was
  // still "Hello" when the copy was made.
  EXPECT_EQ(added.back().dump(), R"({"type":"TEXT","body":{"markdown":"Unsaved copy"},"position":1})");
}

TEST_F(BookEditorOnLocalService, TheKindDialogListsEveryKindAndSetsThePickedOne) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open(made.two.id());
  ASSERT_NE(page, nullptr);
  platform::detach(page->pickKind(made.two), "kind", {});
  BrindleDialog* asked = waitForDialog();
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->titleLabel()->text(), "Kind of section");
  EXPECT_EQ(asked->findChildren<BrindleDialogOption*>().size(), 7);
  // There is no row of buttons to confirm with: pressing an option is the answer. The row may be
  // missing or just hidden.
  EXPECT_TRUE(asked->actionsRow() == nullptr || !asked->actionsRow()->isVisible());
  snapshot("book-editor-kind-dialog");
  // The option is found by an object name that ends in the kind's number in the enum, so the test
  // does not depend on the wording of the labels.
  asked->findChild<BrindleDialogOption*>(QStringLiteral("book-kind-") + QString::number(static_cast<int>(SectionKind::npc)))->press();
  ASSERT_TRUE(waitUntil([&] { return page->book()->node(made.two.id())->sectionKind() == SectionKind::npc; }));
  EXPECT_EQ(sent("PATCH", path + "/nodes/" + made.two.id()).back().dump(), R"({"sectionKind":"NPC"})");
}

TEST_F(BookEditorOnLocalService, OpensOnTheFirstSectionOrNothingForAnUnknownNode) {
  const EditorBook made = writeEditorBook();
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  // Without a node id the first section is chosen, not the chapter Ch1 that stands before it.
  EXPECT_EQ(page->selected(), made.one.id());
  page->closeButton()->press();
  ASSERT_TRUE(waitUntil([&] { return closedDone; }));
  closedDone = false;
  // An id that is not in the book does not fall back to the first section: no page is made and the
  // row of One stays unselected.
  page = open(QStringLiteral("gone"));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->nodePage(), nullptr);
  EXPECT_EQ(page->outline()->rowOf(made.one.id())->facts().selected, false);
}

TEST_F(BookEditorOnLocalService, HowThisWorksBringsBackTheDismissedNotesAndDetailsOpensTheDialog) {
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  auto* note = page->findChild<GuideNote*>();
  ASSERT_NE(note, nullptr);
  ASSERT_TRUE(waitUntil([&] { return note->showsNote(); }));
  note->dismissButton()->press();
  ASSERT_TRUE(waitUntil([&] { return !note->showsNote(); }));
  ASSERT_TRUE(pickMenuValue(*page->moreMenu(), QStringLiteral("how")));
  ASSERT_TRUE(waitUntil([&] { return note->showsNote(); }));

  ASSERT_TRUE(pickMenuValue(*page->moreMenu(), QStringLiteral("details")));
  BrindleDialog* shown = waitForDialog();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->titleLabel()->text(), "Book details");
  kit.stack().removeRoute(*kit.stack().current());
}

TEST_F(BookEditorOnLocalService, TheSampleChapterOpensOnItsFirstSection) {
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  page->startSampleButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->nodePage() != nullptr; }));
  const Book& book = *page->book();
  EXPECT_EQ(page->selected(), book.sections().front().id());
  // An area section's page with an open read-aloud, for the picture.
  for (const BookNode& section : book.sections()) {
    if (section.sectionKind() != SectionKind::area) continue;
    page->selectNode(section);
    for (const BookBlock& block : book.blocksOf(section.id())) {
      if (block.type() == BlockType::readAloud) page->selectBlock(block.id(), book);
    }
    break;
  }
  ASSERT_TRUE(page->editing().has_value());
  ASSERT_NE(page->nodePage()->blocks(), nullptr);
  // The open block's new target takes its place in the list, even where it was made at the address of the
  // closed one it replaces: once the list is laid out, it is shown as wide as the list and as tall as it asks.
  BookBlockTarget* open = nullptr;
  const auto laidOut = [&] {
    // Looked up again on each poll, because the list may put a new target in place of the one
    // found before, and a kept pointer would then be stale.
    open = page->nodePage()->blocks()->targetOf(*page->editing());
    return open && open->isVisible() && open->width() == page->nodePage()->blocks()->width() &&
           open->height() >= open->sizeHint().height();
  };
  // The three checks below repeat the parts of this condition, so that a failure names the part
  // that did not hold.
  EXPECT_TRUE(waitUntil(laidOut));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->isVisible());
  EXPECT_EQ(open->width(), page->nodePage()->blocks()->width());
  EXPECT_GE(open->height(), open->sizeHint().height());
  snapshot("book-editor-sample");
}

// The open block's text toolbar floats above the block once the page is laid out (not where the block was
// when it took the focus), and on an area's page it leaves the Areas note's "Got it" free to press.
TEST_F(BookEditorOnLocalService, TheOpenBlocksToolbarLeavesTheAreasNoteFree) {
  BookEditorPage* page = open();
  ASSERT_NE(page, nullptr);
  page->startSampleButton()->press();
  ASSERT_TRUE(waitUntil([&] { return page->nodePage() != nullptr; }));
  const Book book = *page->book();
  for (const BookNode& section : book.sections()) {
    if (section.sectionKind() != SectionKind::area) continue;
    page->selectNode(section);
    page->selectBlock(book.blocksOf(section.id()).front().id(), book);
    break;
  }
  ASSERT_TRUE(page->editing().has_value());
  GuideNote* note = nullptr;
  // Waits until the note's button is really visible. Its rectangle is compared with the toolbar
  // below, and a button not yet shown would make that comparison empty.
  ASSERT_TRUE(waitUntil([&] {
    note = page->nodePage()->findChild<GuideNote*>();
    return note && note->showsNote() && note->dismissButton()->isVisible();
  }));
  BookBlockTarget* target = page->nodePage()->blocks()->targetOf(*page->editing());
  ASSERT_NE(target, nullptr);
  auto* editor = target->findChild<BrindleRichEditor*>();
  ASSERT_NE(editor, nullptr);
  editor->setFocus(Qt::OtherFocusReason);
  QFocusEvent focusIn(QEvent::FocusIn, Qt::OtherFocusReason);  // without an active window, focus comes as told
  QCoreApplication::sendEvent(editor, &focusIn);
  QWidget* window = page->window();
  BrindleRichToolbar* toolbar = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    // Searched from the window and not from the editor, because the toolbar floats over the page
    // and is not part of the block.
    toolbar = window->findChild<BrindleRichToolbar*>();
    return toolbar && toolbar->isVisible();
  }));
  QTest::qWait(100);  // laid out
  const BrindleButton* gotIt = note->dismissButton();
  // The button and the block are mapped to the window, so that their rectangles can be compared
  // directly with the toolbar's geometry.
  const QRect button(gotIt->mapTo(window, QPoint(0, 0)), gotIt->size());
  const QRect block(target->mapTo(window, QPoint(0, 0)), target->size());
  const QRect bar = toolbar->geometry();
  // The toolbar keeps within the block's width and ends less than 24 pixels above it: for a block
  // whose top is at 300, its bottom lies from 277 to 299.
  EXPECT_TRUE(bar.left() >= block.left() && bar.right() <= block.right() && bar.bottom() < block.top() &&
              bar.bottom() > block.top() - 24)
      << "the toolbar sits on the open block, laid out: block " << block.left() << "," << block.top() << " "
      << block.width() << "x" << block.height() << ", toolbar " << bar.left() << "," << bar.top();
  EXPECT_FALSE(toolbar->geometry().intersects(button))
      << "toolbar " << toolbar->geometry().top() << ".." << toolbar->geometry().bottom() << ", Got it "
      << button.top() << ".." << button.bottom();
  snapshot("book-editor-area-toolbar");
}

}  // namespace
}  // namespace app
