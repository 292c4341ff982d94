/*
 * Checks the failure wording on its own and the dialog helpers in a real test window. The fixture
 * pushes one page onto the kit's route stack, and the helpers open their toasts and dialogs over
 * it. A dialog test starts the coroutine, keeps its task, works the dialog with mouse and keys,
 * and only then awaits the answer; awaiting first would wait for an answer nobody gives. The name
 * dialog tests pass savers that count their calls, and the last one holds its saver in flight to
 * look at the busy state.
 */
#include "vtt_app/dialogs/dialogs.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_protocol/envelope.h"

namespace app {
namespace {

// Known errors must give their own sentence and print nothing; unknown ones give the fallback and
// print exactly one line. The null pointer gives the fallback too but prints nothing, as there is
// no error to describe.
TEST(DescribeError, WordsEveryFailureInOneSentenceAndPrintsOnlyTheUnknownOnesRedacted) {
  struct Case {
    std::exception_ptr error;
    QString text;
    bool printed;
  };
  const QString fallback = "Something went wrong. Try again.";
  const std::vector<Case> cases = {
      {std::make_exception_ptr(ApiProblem::fromResponse(500, "application/json", "{}")), "HTTP 500", false},
      {std::make_exception_ptr(ApiProblem(404, "NOT_FOUND", "No such campaign")), "No such campaign", false},
      {std::make_exception_ptr(ApiProblem(503, "ERROR", "")), "HTTP 503", false},
      {std::make_exception_ptr(ApiUnreachable(QUrl("https://vtt.example.org/"), "Connection refused")),
       "Can't reach the server. Check your connection, then try again.", false},
      {std::make_exception_ptr(protocol::Problem("FORBIDDEN", "Only the GM can do that")), "Only the GM can do that",
       false},
      {std::make_exception_ptr(DiscordSignInFailed::timedOut()), "Sign-in timed out. Try again.", false},
      {std::make_exception_ptr(UnsupportedImageException("Not a PNG, JPEG or WebP image")),
       "Not a PNG, JPEG or WebP image", false},
      {std::make_exception_ptr(FileTooBig(50)), "The file is bigger than 50 MB", false},
      {std::make_exception_ptr(base::ArgumentError("width", "must be finite")), fallback, true},
      {std::make_exception_ptr(base::FormatError("bad record")), fallback, true},
      {std::make_exception_ptr(base::TypeError("wrong type")), fallback, true},
      {std::make_exception_ptr(std::runtime_error("GET /cb?code=secret1 failed")), fallback, true},
      {std::make_exception_ptr(QString("a plain text")), fallback, true},
      {nullptr, fallback, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QStringList printed;
    EXPECT_EQ(describeError(c.error, [&](const QString& line) { printed << line; }), c.text);
    EXPECT_EQ(printed.size(), c.printed ? 1 : 0);
    // For the runtime_error row the printed line ends in "GET /cb?code=[redacted] failed", while
    // the returned sentence is just the fallback.
    for (const QString& line : printed) {
      EXPECT_TRUE(line.startsWith("Unexpected error: "));
      EXPECT_FALSE(line.contains("secret1"));  // the text form may hold a token: redacted
    }
  }
  QStringList printed;
  // This text holds nothing to mask, so the whole printed line can be compared, prefix included.
  describeError(std::make_exception_ptr(QString("a plain text")), [&](const QString& line) { printed << line; });
  EXPECT_EQ(printed, QStringList{"Unexpected error: a plain text"});
}

class DialogHelpersTest : public ::testing::Test {
 protected:
  DialogHelpersTest() {
    page = new QWidget;
    // The route takes ownership of the page; `page` stays as a plain pointer for the tests to use
    // as context.
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }

  // The dialog now on top, once its entrance has ended.
  BrindleDialog* openDialog() {
    // Gives nullptr when no dialog has settled within three seconds, so callers assert on the
    // result before using it.
    if (!QTest::qWaitFor([&] { return kit.stack().current()->isDialog() && !kit.stack().current()->animation(); },
                         3000))
      return nullptr;
    return kit.stack().current()->page()->findChild<BrindleDialog*>();
  }
  BrindleButton* buttonLabelled(BrindleDialog* dialog, const QString& label) {
    for (BrindleButton* button : dialog->findChildren<BrindleButton*>())
      if (button->label() == label) return button;
    return nullptr;
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
};

TEST_F(DialogHelpersTest, ShowErrorToastsTheSentenceAndNothingOnceThePageIsGone) {
  // The markup in the detail must reach the toast as plain characters, neither stripped nor
  // escaped.
  showError(page, std::make_exception_ptr(ApiProblem(409, "CONFLICT", "Name <b>taken</b>")));
  BrindleToast* toast = BrindleToast::current(page);
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Name <b>taken</b>");

  auto* closing = new QWidget;
  kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(closing)));
  QPointer<QWidget> closed = closing;
  // From here the page passes through two states: first its route is no longer active though the
  // widget may still exist, then the QPointer turns null. In both, the current toast must still be
  // the first one, which shows that no new toast replaced it.
  kit.stack().pop();
  showError(closed, std::make_exception_ptr(std::runtime_error("late")));  // popped, maybe still fading out
  EXPECT_EQ(BrindleToast::current(page), toast);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !closed; }, 3000));
  showError(closed, std::make_exception_ptr(std::runtime_error("later")));  // deleted
  EXPECT_EQ(BrindleToast::current(page), toast);
}

TEST_F(DialogHelpersTest, GuardedToastsAFailureAndNeverThrows) {
  // The short sleep makes the action fail after it has suspended, so the error has to travel
  // through the co_await. The "reset" reason does not appear in the toast.
  testing_support::await(guarded(page, []() -> QCoro::Task<void> {
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw ApiUnreachable(QUrl("https://vtt.example.org/"), "reset");
  }));
  ASSERT_NE(BrindleToast::current(page), nullptr);
  EXPECT_EQ(BrindleToast::current(page)->message(), "Can't reach the server. Check your connection, then try again.");
  bool ran = false;
  // Capturing `ran` by reference works because the await ends before the variable goes out of
  // scope.
  testing_support::await(guarded(page, [&]() -> QCoro::Task<void> {
    ran = true;
    co_return;
  }));
  EXPECT_TRUE(ran);
}

TEST_F(DialogHelpersTest, ConfirmIsTrueOnlyForTheActionButton) {
  // The dialog opens while the task is still pending; its answer is collected after the click.
  QCoro::Task<bool> yes = confirm(page, "Every wall on this scene goes.", "Clear walls?", "Clear");
  BrindleDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->titleLabel()->text(), "Clear walls?");
  BrindleButton* clear = buttonLabelled(dialog, "Clear");
  BrindleButton* cancel = buttonLabelled(dialog, "Cancel");
  ASSERT_TRUE(clear && cancel);
  EXPECT_EQ(clear->kind(), BrindleButtonKind::danger);
  EXPECT_EQ(cancel->kind(), BrindleButtonKind::text);
  EXPECT_LT(cancel->x(), clear->x());
  testing_support::saveSnapshot(kit.window(), "confirm");
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_TRUE(testing_support::await(std::move(yes)));

  QCoro::Task<bool> no = confirm(page, "Gone for good.", "Delete token?");
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(buttonLabelled(dialog, "Cancel"), Qt::LeftButton);
  EXPECT_FALSE(testing_support::await(std::move(no)));

  QCoro::Task<bool> dismissed = confirm(page, "Gone for good.", "Delete token?");
  ASSERT_NE(openDialog(), nullptr);
  // A click near the window's corner lands outside the dialog and dismisses it, which must count
  // as a no.
  kit.click(QPoint(5, 5));
  EXPECT_FALSE(testing_support::await(std::move(dismissed)));
}

TEST_F(DialogHelpersTest, AskForNameTrimsAndGivesNoneForBlanksWithoutSaving) {
  int saves = 0;
  const NameSaver save = [&](QString) -> QCoro::Task<void> {
    ++saves;
    co_return;
  };
  QCoro::Task<std::optional<QString>> named = askForName(page, "Rename scene", "Rename", "The Sunken Keep", "", save);
  BrindleDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->placeholderText(), "The Sunken Keep");
  EXPECT_EQ(field->width(), 360);
  // The spaces are typed on purpose: the result must be "Bob". Return submits here, while the
  // blank case below uses the button, so both ways in are covered.
  QTest::keyClicks(field, "  Bob  ");
  testing_support::saveSnapshot(kit.window(), "ask-for-name");
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(testing_support::await(std::move(named)), QString("Bob"));
  EXPECT_EQ(saves, 1);

  // Three spaces trim to nothing, so the dialog closes with no name and the count of saves stays
  // at 1.
  QCoro::Task<std::optional<QString>> blank = askForName(page, "Name", "Save", "", "   ", save);
  dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(buttonLabelled(dialog, "Save"), Qt::LeftButton);
  EXPECT_EQ(testing_support::await(std::move(blank)), std::nullopt);
  EXPECT_EQ(saves, 1);
}

TEST_F(DialogHelpersTest, AFailedSaveShowsWhyUnderTheFieldAndKeepsTheDialogOpenAndClosableOnlyWhenIdle) {
  int attempts = 0;
  bool release = false;
  // Stays in flight until the test sets `release`, polling every 5 ms, so the busy state can be
  // examined for as long as needed.
  const NameSaver save = [&](QString name) -> QCoro::Task<void> {
    ++attempts;
    while (!release) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    // Reset so that the next attempt waits again instead of finishing inside the click that starts
    // it.
    release = false;
    if (name == "Taken") throw ApiProblem(409, "CONFLICT", "That name is taken");
  };
  QCoro::Task<std::optional<QString>> named = askForName(page, "New map", "Create", "", "Taken", save);
  BrindleDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  auto* field = dialog->findChild<QLineEdit*>();
  BrindleButton* create = buttonLabelled(dialog, "Create");
  BrindleButton* cancel = buttonLabelled(dialog, "Cancel");
  // Both heights are taken before the error line appears, to compare with the layout after the
  // failure.
  const int fieldHeight = field->height();
  const int dialogHeight = dialog->height();
  QTest::mouseClick(create, Qt::LeftButton);
  // The save has already begun when the click returns, without another turn of the event loop.
  ASSERT_EQ(attempts, 1);
  // Busy: nothing closes it, nothing can be pressed or typed.
  EXPECT_FALSE(create->isEnabledPress());
  EXPECT_FALSE(cancel->isEnabledPress());
  EXPECT_FALSE(field->isEnabled());
  // Escape and a click outside are both tried during the save. The 50 ms wait lets a wrongly
  // accepted close take effect before the dialog is checked.
  QTest::keyClick(kit.stack().current()->page(), Qt::Key_Escape);
  kit.click(QPoint(5, 5));
  QTest::qWait(50);
  EXPECT_TRUE(kit.stack().current()->isDialog());

  release = true;
  QLabel* error = nullptr;
  // The error label exists from the start, hidden and empty, so the search asks for the text and
  // for visibility.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QLabel* label : dialog->findChildren<QLabel*>())
          if (label->text() == "That name is taken" && label->isVisible()) error = label;
        return error != nullptr;
      },
      2000));
  EXPECT_EQ(error->textFormat(), Qt::PlainText);
  // Gives the event loop time to lay the dialog out again before the heights are measured.
  QTest::qWait(20);
  EXPECT_EQ(field->height(), fieldHeight);  // the dialog grew for the error line
  EXPECT_GT(dialog->height(), dialogHeight);
  EXPECT_EQ(field->text(), "Taken");
  EXPECT_TRUE(create->isEnabledPress());
  EXPECT_TRUE(cancel->isEnabledPress());
  EXPECT_TRUE(field->isEnabled());
  testing_support::saveSnapshot(kit.window(), "ask-for-name-failed");

  // The same dialog is used for a second try, which shows that a failed save leaves it fully
  // working.
  field->setText("Free");
  QTest::mouseClick(create, Qt::LeftButton);
  // Set after the click, while the second save is waiting; the await below then lets it finish and
  // close the dialog.
  release = true;
  EXPECT_EQ(testing_support::await(std::move(named)), QString("Free"));
  EXPECT_EQ(attempts, 2);
}

}  // namespace
}  // namespace app
