/*
 * Tests the book details dialog through its real route and controls, with a signed-in game
 * master's campaign on a local service. The fixture creates the campaign, loads its book and puts
 * a host page in a test window; `open` then starts the dialog as a detached task and finds its
 * body. The first two tests save through the real controller and read the stored header back from
 * the repository. The last two replace the save with a coroutine waiting on a gate, so that the
 * test decides when, and how, the save ends.
 */
#include "vtt_app/book_pages/book_details_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "platform/state/completion.h"
#include "platform/state/detached_task.h"
#include "testing/local_service_users.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::waitUntil;

// Valid as it stands: levels 1 to 20, players 3 to 5, best with 4. Passing 0 for `playersMin`
// still satisfies the dialog's own checks, as 4 lies between 0 and 5.
BookHeader bookDetailsHeader(int playersMin = 3) {
  return BookHeader({.levelMin = 1, .levelMax = 20, .playersMin = playersMin, .playersMax = 5, .playersRecommended = 4});
}

// The GM's campaign on the local service, with a kit window whose page the dialog opens over.
class BookDetailsOnLocalService : public testing_support::LocalServiceUsers {
 protected:
  BookDetailsOnLocalService() : kit({900, 640}, ReduceMotion::on) {
    campaign = await(gm().read(campaignRepositoryProvider)->create("Ash")).id();
    // `controllerSave` hands out a raw pointer to this provider's controller, so the provider has
    // to stay alive for the whole test.
    keepWatching(gm(), bookProvider(campaign));
    // Waits for the book to load, so the controller has one before a test saves a header.
    await(gm().read(bookProvider(campaign).future()));
    // The route owns the page; `host` is a plain pointer to it, used as the context the dialog
    // opens from.
    host = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(host)));
  }
  // Takes down the routes a test left open, for example after a failed assertion, while the window
  // and the service users still exist.
  ~BookDetailsOnLocalService() override {
    while (kit.stack().canPop()) kit.stack().removeRoute(*kit.stack().current());
  }
  platform::ProviderContainer& gm() { return signedIn("Game Master"); }
  SaveBookHeader controllerSave() {
    BookController* controller = &gm().read(bookProvider(campaign).notifier());
    return [controller](BookHeader header) { return controller->setHeader(std::move(header)); };
  }
  // `showBookDetailsDialog` completes only when the dialog closes, so it is detached rather than
  // awaited. Returns null if no dialog appears in time, which is why the tests assert on the
  // result before using it.
  BookDetailsDialog* open(BookHeader header, bool hasLevelUps, SaveBookHeader save) {
    platform::detach(showBookDetailsDialog(host, std::move(header), hasLevelUps, std::move(save)), "book details",
                     AppLog::shared().failureSink("book"));
    BookDetailsDialog* found = nullptr;
    EXPECT_TRUE(waitUntil([&] {
      // The assignment is part of the condition: the wait ends once the top route is a dialog and
      // the body has been found in it.
      return kit.stack().current()->isDialog() && (found = kit.stack().current()->page()->findChild<BookDetailsDialog*>());
    }));
    QTest::qWait(50);
    return found;
  }
  bool dialogShown() { return kit.stack().current()->isDialog(); }
  void snapshot(const QString& name) {
    QTest::qWait(150);
    testing_support::saveSnapshot(kit.window(), name);
  }
  // A hidden message line counts as no message, whatever text it holds.
  static QString message(BookDetailsDialog& dialog) {
    return dialog.messageLine()->isVisible() ? dialog.messageLine()->text() : QString();
  }

  KitTestWindow kit;
  QString campaign;
  QWidget* host = nullptr;
};

TEST_F(BookDetailsOnLocalService, TheFirstProblemShowsAndKeepsSaveDisabled) {
  // Passing true for the level-ups is what makes choosing XP a problem in the last step.
  BookDetailsDialog* dialog = open(bookDetailsHeader(), true, controllerSave());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(kit.stack().current()->page()->findChild<BrindleDialog*>()->titleLabel()->text(), "Book details");
  EXPECT_EQ(dialog->levelMinSelect()->shownText(), "1");
  EXPECT_EQ(dialog->levelMaxSelect()->shownText(), "20");
  EXPECT_EQ(dialog->playersRecommendedSelect()->shownText(), "4");
  EXPECT_EQ(dialog->helpLine()->text(), "Chapters can level characters up when they end.");
  EXPECT_EQ(message(*dialog), "");
  EXPECT_TRUE(dialog->saveButton()->isEnabledPress());
  snapshot("book-details");

  struct Step {
    const char* what;
    std::function<void()> change;
    QString message;
  };
  // The steps build on one another, each starting from the values the one before left. Step 1
  // leaves players 5 to 3, so in step 2 both ranges are wrong and the levels are reported. Step 3
  // ends at levels 5 to 12 and players 3 to 5; best with 6 is then the one thing wrong.
  const Step steps[] = {
      {"players 5 to 3", [&] { dialog->pick(dialog->playersMinSelect(), 5); dialog->pick(dialog->playersMaxSelect(), 3); },
       "The most players is below the fewest."},
      {"levels 5 to 3 as well: the first problem wins",
       [&] { dialog->pick(dialog->levelMinSelect(), 5); dialog->pick(dialog->levelMaxSelect(), 3); },
       "The highest level is below the lowest."},
      {"levels fine, players 3 to 5, best with 6",
       [&] {
         dialog->pick(dialog->levelMaxSelect(), 12);
         dialog->pick(dialog->playersMinSelect(), 3);
         dialog->pick(dialog->playersMaxSelect(), 5);
         dialog->pick(dialog->playersRecommendedSelect(), 6);
       },
       "The recommended players must be between the fewest and the most."},
      {"XP in a book with a level-up",
       [&] {
         dialog->pick(dialog->playersRecommendedSelect(), 5);
         dialog->advancementControl()->segmentWidgets()[1]->press();
       },
       "Take the chapters' level-ups off first: they need milestone advancement."},
  };
  // Iterates by reference because the snapshot's number comes from the element's address: `&step -
  // steps + 1` gives 1 to 4.
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(message(*dialog), step.message) << step.what;
    EXPECT_FALSE(dialog->saveButton()->isEnabledPress()) << step.what;
    snapshot(QStringLiteral("book-details-problem-%1").arg(&step - steps + 1));
  }
  EXPECT_EQ(dialog->helpLine()->text(), "XP is a label for now: the book keeps no awards.");
  dialog->advancementControl()->segmentWidgets()[1]->press();  // a chosen segment stays chosen
  EXPECT_EQ(dialog->edited().advancement(), Advancement::xp);
  // Going back to milestone removes the last problem, leaving levels 5 to 12, players 3 to 5 and
  // best with 5: the header expected from the repository below.
  dialog->advancementControl()->segmentWidgets()[0]->press();
  EXPECT_EQ(message(*dialog), "");
  EXPECT_TRUE(dialog->saveButton()->isEnabledPress());

  dialog->saveButton()->press();
  EXPECT_TRUE(waitUntil([&] { return !dialogShown(); }));
  const BookHeader stored = await(gm().read(bookRepositoryProvider)->get(campaign)).header();
  EXPECT_EQ(stored, BookHeader({.levelMin = 5, .levelMax = 12, .playersMin = 3, .playersMax = 5, .playersRecommended = 5}));
  EXPECT_EQ(gm().read(bookProvider(campaign)).value()->header(), stored) << "the controller shows the saved header";
}

TEST_F(BookDetailsOnLocalService, ARefusedSaveStaysOpenWithItsSentenceUntilTheNextTry) {
  // An imported header's 0 players matches no entry: none is chosen and the value is sent as it is.
  BookDetailsDialog* dialog = open(bookDetailsHeader(0), false, controllerSave());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->playersMinSelect()->chosen(), nullptr);
  dialog->saveButton()->press();
  // Both conditions are needed: `isSaving()` is false before a save too, and the error is what
  // shows that the save has failed.
  EXPECT_TRUE(waitUntil([&] { return !dialog->isSaving() && dialog->error(); }));
  EXPECT_TRUE(dialogShown());
  EXPECT_EQ(message(*dialog), "A book is for at least one player.");
  EXPECT_EQ(dialog->edited().playersMin(), 0);
  // The 0 is refused by the save and not by `problem()`, so the button is enabled again for
  // another try.
  EXPECT_TRUE(dialog->saveButton()->isEnabledPress());
  snapshot("book-details-failed");

  // A change that makes a problem: the error sentence stays in its place, and Save is disabled.
  dialog->pick(dialog->levelMinSelect(), 8);
  dialog->pick(dialog->levelMaxSelect(), 2);
  EXPECT_EQ(message(*dialog), "A book is for at least one player.");
  EXPECT_FALSE(dialog->saveButton()->isEnabledPress());

  // Levels 8 to 9 and players 2 to 5, best with 4, pass both the dialog's checks and the save, so
  // this try closes the dialog.
  dialog->pick(dialog->levelMaxSelect(), 9);
  dialog->pick(dialog->playersMinSelect(), 2);
  dialog->saveButton()->press();
  EXPECT_TRUE(waitUntil([&] { return !dialogShown(); }));
  EXPECT_EQ(await(gm().read(bookRepositoryProvider)->get(campaign)).header().levelMin(), 8);
}

TEST_F(BookDetailsOnLocalService, WhileSavingEverythingIsLockedAndTheDialogStays) {
  // The save stays in flight until the gate is settled, giving the test time to try every way out
  // of the dialog.
  auto gate = std::make_shared<platform::Completion<>>();
  std::vector<BookHeader> sent;
  BookDetailsDialog* dialog = open(bookDetailsHeader(), false, [gate, &sent](BookHeader header) -> QCoro::Task<Book> {
    sent.push_back(header);
    co_await gate->wait();
    co_return Book();
  });
  ASSERT_NE(dialog, nullptr);
  dialog->saveButton()->press();
  // Checked without waiting: the press runs `submit` up to the gate before it returns.
  ASSERT_TRUE(dialog->isSaving());
  EXPECT_EQ(sent.size(), 1u);
  for (BrindleSelect* select : {dialog->levelMinSelect(), dialog->levelMaxSelect(), dialog->playersMinSelect(),
                                dialog->playersMaxSelect(), dialog->playersRecommendedSelect()}) {
    EXPECT_FALSE(select->isEnabledPress()) << select->objectName().toStdString();
  }
  EXPECT_FALSE(dialog->advancementControl()->isEnabledControl());
  EXPECT_FALSE(dialog->saveButton()->isEnabledPress());
  EXPECT_FALSE(dialog->cancelButton()->isEnabledPress());
  snapshot("book-details-saving");
  // Two ways to dismiss a dialog, the Escape key and a click near the window's corner, outside the
  // dialog; the route's pop guard has to refuse both.
  QTest::keyClick(kit.stack().current()->page(), Qt::Key_Escape);
  kit.click(QPoint(10, 10));
  QTest::qWait(50);
  EXPECT_TRUE(dialogShown()) << "neither Esc nor a click beside it";
  // A second press during the save must not send the header again, so the count stays at 1.
  dialog->saveButton()->press();
  EXPECT_EQ(sent.size(), 1u);

  gate->settle();
  EXPECT_TRUE(waitUntil([&] { return !dialogShown(); }));
}

TEST_F(BookDetailsOnLocalService, ADialogClosedDuringItsSaveDoesNothingWhenTheSaveEnds) {
  auto gate = std::make_shared<platform::Completion<>>();
  // The lambda's coroutine reads `gate` from the lambda object itself. The copy of the save
  // function that `submit` holds keeps that object alive after the dialog and its `_onSave` are
  // gone.
  BookDetailsDialog* dialog = open(bookDetailsHeader(), false, [gate](BookHeader) -> QCoro::Task<Book> {
    co_await gate->wait();
    co_return Book();
  });
  ASSERT_NE(dialog, nullptr);
  dialog->saveButton()->press();
  // The pop guard would answer no during the save, so the route is taken off the stack directly.
  kit.stack().removeRoute(*kit.stack().current());
  // The failure arrives after the dialog was closed: `submit` has to stop at its check of `self`,
  // without storing an error or refreshing controls that no longer exist.
  gate->fail(std::make_exception_ptr(std::runtime_error("late")));
  QTest::qWait(50);
  EXPECT_FALSE(dialogShown());
}

}  // namespace
}  // namespace app
