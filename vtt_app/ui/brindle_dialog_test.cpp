/*
 * Checks the dialog's measures, its closing rules and its motion in a window of the test kit. The
 * fixture pushes a base page, since a dialog needs a page stack around its context; `open` then
 * pushes a dialog and waits, so positions are read at rest. The closing test goes through a
 * coroutine instead, because what it checks is the awaited value. Expected pixel values come from
 * the standard style, so a change to its defaults shows up here.
 */
#include "vtt_app/ui/brindle_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/palette.h"

namespace app {
namespace {

// Raw pointers to the page and the dialogs are kept for measuring; their routes own them, so a
// dialog's pointer must not be used after its route is gone.
class DialogTest : public ::testing::Test {
 protected:
  explicit DialogTest(QSize size = {1280, 720}) : kit(size) {
    page = new QWidget;
    kit.stack().push(std::make_unique<BrindleRoute>(std::unique_ptr<QWidget>(page)));
  }

  // Pushes the dialog and waits for its entrance to end.
  Route* open(BrindleDialog* dialog, bool dismissible = true) {
    Route* route = pushBrindleDialog(page, std::unique_ptr<QWidget>(dialog), dismissible);
    EXPECT_TRUE(QTest::qWaitFor([route] { return !route->animation(); }, 3000));
    return route;
  }
  QRect inDialog(QWidget* widget, BrindleDialog* dialog) {
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
  }

  KitTestWindow kit;
  QWidget* page = nullptr;
};

TransitionState at(double t) {
  TransitionState state;
  state.t = t;
  return state;
}

QLabel* text(const QString& value) {
  auto* label = new QLabel(value);
  label->setTextFormat(Qt::PlainText);
  return label;
}

BrindleButton* button(const QString& label) {
  auto* b = new BrindleButton(label, BrindleButtonKind::text);
  b->setOnPressed([] {});
  return b;
}

TEST_F(DialogTest, InsetsItsContentByWhetherItHasATitleAndActions) {
  auto* bare = new BrindleDialog(std::nullopt, text("Only a body"));
  EXPECT_EQ(bare->contentPadding(), QMargins(24, 24, 24, 24));
  open(bare);
  const QRect content = inDialog(bare->content(), bare);
  EXPECT_EQ(content.topLeft(), QPoint(24, 24));
  // QRect's `bottom()` is top + height - 1, one less than the edge itself, hence the extra 1 in
  // the distances here: a dialog 100 high whose content has its bottom at 75 leaves 100 - 75 - 1 =
  // 24.
  EXPECT_EQ(bare->height() - content.bottom() - 1, 24);
  EXPECT_EQ(bare->width(), 280);  // a narrow body still makes the least width
  EXPECT_NEAR(bare->x() + bare->width() / 2.0, kit.stack().width() / 2.0, 1);
  kit.stack().pop();

  auto* full =
      new BrindleDialog(QString("Clear walls?"), text("Every wall goes."), {button("Cancel"), button("Clear")});
  EXPECT_EQ(full->contentPadding(), QMargins(24, 16, 24, 20));
  open(full);
  const QRect title = inDialog(full->titleLabel(), full);
  EXPECT_EQ(full->titleLabel()->text(), "Clear walls?");
  EXPECT_EQ(full->titleLabel()->font().pixelSize(), 20);
  EXPECT_EQ(title.top() + full->titleLabel()->contentsMargins().top(), 24);
  const QRect body = inDialog(full->content(), full);
  EXPECT_EQ(body.top(), title.bottom() + 1 + 16);
  const QRect actions = inDialog(full->actionsRow(), full);
  EXPECT_EQ(actions.top(), body.bottom() + 1 + 20);
  // The actions sit at the end edge, 8 apart, 20 above the bottom.
  const auto buttons = full->actionsRow()->findChildren<BrindleButton*>();
  ASSERT_EQ(buttons.size(), 2);
  EXPECT_EQ(inDialog(buttons[1], full).right(), full->width() - 24 - 1);
  EXPECT_EQ(inDialog(buttons[1], full).left() - inDialog(buttons[0], full).right() - 1, 8);
  EXPECT_EQ(full->height() - inDialog(buttons[1], full).bottom() - 1, 20);
  testing_support::saveSnapshot(kit.window(), "dialog");
}

TEST_F(DialogTest, ActionsLayAgainWhenALabelChangesOrAnActionIsShownOrHidden) {
  BrindleButton* back = button(QStringLiteral("Back"));
  BrindleButton* cancel = button(QStringLiteral("Cancel"));
  BrindleButton* confirm = button(QStringLiteral("Join"));
  back->hide();
  auto* dialog = new BrindleDialog(QStringLiteral("Join a campaign"), text(QStringLiteral("Sample campaign")),
                                   {cancel, back, confirm});
  open(dialog);
  const int right = confirm->geometry().right();
  // As the join dialog does once the code names a campaign the user is already in.
  cancel->hide();
  back->show();
  confirm->setLabel(QStringLiteral("Open the campaign"));
  // The changes only post layout requests; those events have to run before the geometry is read.
  QTest::qWait(20);
  EXPECT_GE(confirm->width(), confirm->sizeHint().width()) << "the longer label is not cut";
  EXPECT_EQ(confirm->geometry().right(), right) << "still at the end edge";
  EXPECT_LT(back->geometry().right(), confirm->geometry().left()) << "the shown action takes the hidden one's place";
  EXPECT_GE(back->width(), back->sizeHint().width());
}

class NarrowDialogTest : public DialogTest {
 protected:
  NarrowDialogTest() : DialogTest({300, 600}) {}
};

TEST_F(NarrowDialogTest, KeepsFortyPixelsFromTheSidesAndStacksActionsThatDoNotFit) {
  std::vector<QWidget*> actions;
  for (const char* label : {"First choice", "Second choice", "Third choice", "Fourth choice", "Fifth choice"})
    actions.push_back(button(label));
  auto* dialog = new BrindleDialog(QString("Pick one"), text("Five ways on."), actions);
  open(dialog);
  // 300 - 2 * 40 = 220, under the least width of 280. Less the insets that leaves 172 for the
  // actions, and the five labels with 4 gaps of 8 need more, so they stack.
  EXPECT_EQ(dialog->width(), kit.stack().width() - 80);
  EXPECT_EQ(dialog->x(), 40);
  // `findChildren` gives the buttons in the order the row adopted them, which is the order of the
  // list, so index i is also the position from the top.
  const auto buttons = dialog->actionsRow()->findChildren<BrindleButton*>();
  ASSERT_EQ(buttons.size(), 5);
  for (int i = 0; i < 5; ++i) {
    const QRect at = inDialog(buttons[i], dialog);
    EXPECT_EQ(at.right(), dialog->width() - 24 - 1) << i;  // each at the end edge
    if (i > 0) {
      EXPECT_EQ(at.top() - inDialog(buttons[i - 1], dialog).bottom() - 1, 8) << i;
    }
  }
  testing_support::saveSnapshot(kit.window(), "dialog-stacked-actions");
}

// Stores the awaited value where the test can poll for it. `done` is separate because an empty
// result would look the same as one still pending. The task starts at once, so the dialog is on
// the stack when the call returns, and what both pointers refer to must outlive it.
QCoro::Task<> awaitDialog(QWidget* context, BrindleDialog* dialog, bool dismissible, std::optional<int>* result,
                          bool* done) {
  *result = co_await showBrindleDialog<int>(context, std::unique_ptr<QWidget>(dialog), dismissible);
  *done = true;
}

TEST_F(DialogTest, ClosesWithItsValueOrNoneWhenDismissedAndStaysWhenNotDismissible) {
  std::optional<int> result;
  bool done = false;
  auto* ok = button("OK");
  auto* dialog = new BrindleDialog(QString("Pick"), text("A number"), {ok});
  ok->setOnPressed([ok] { closeBrindleDialog(ok, 7); });
  QCoro::Task<> first = awaitDialog(page, dialog, true, &result, &done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit.stack().current()->animation(); }, 3000));
  QTest::mouseClick(ok, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
  EXPECT_EQ(result, 7);

  done = false;
  QCoro::Task<> second = awaitDialog(page, new BrindleDialog(QString("Pick"), text("Again")), true, &result, &done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit.stack().current()->animation(); }, 3000));
  kit.click(QPoint(10, 10));  // the barrier
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
  // The 7 from the first dialog stays in `result` until this one completes, so finding none here
  // shows that the dismissal wrote it.
  EXPECT_EQ(result, std::nullopt);

  done = false;
  auto* fixed = new BrindleDialog(QString("Must answer"), text("No way out"));
  QCoro::Task<> third = awaitDialog(page, fixed, false, &result, &done);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !kit.stack().current()->animation(); }, 3000));
  kit.click(QPoint(10, 10));
  QTest::keyClick(kit.stack().current()->page(), Qt::Key_Escape);
  // Longer than the 180 ms transition, so a close set off by the click or the key would have had
  // time to finish.
  QTest::qWait(250);
  EXPECT_FALSE(done);
  EXPECT_TRUE(kit.stack().current()->isDialog());
  // Not being dismissible concerns the barrier and Esc; code can still close the dialog, and the
  // default invalid QVariant arrives as none.
  closeBrindleDialog(fixed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
  EXPECT_EQ(result, std::nullopt);
}

TEST_F(DialogTest, FadesAndGrowsOver180MsOrOnlyFadesOver120MsUnderReducedMotion) {
  Route* normal = pushBrindleDialog(page, std::make_unique<BrindleDialog>(std::nullopt, text("Grow")));
  // The transition is a function of the state passed in, so it is called directly for chosen
  // moments instead of sampling a running animation. The cast holds because `pushBrindleDialog`
  // makes a DialogRoute.
  const auto& options = static_cast<DialogRoute*>(normal)->options();
  EXPECT_EQ(options.duration, 180);
  EXPECT_EQ(options.barrierColor, argb(0x8A000000));
  EXPECT_EQ(options.barrierLabel, "Dismiss");
  const TransitionFrame start = options.transition(at(0));
  EXPECT_DOUBLE_EQ(start.scale, 0.97);
  EXPECT_DOUBLE_EQ(start.opacity, 0);
  const TransitionFrame half = options.transition(at(0.5));
  EXPECT_GT(half.opacity, 0.5);  // ease-out: more than half way at half time
  EXPECT_DOUBLE_EQ(options.transition(at(1)).scale, 1.0);
  kit.stack().removeRoute(*normal);

  // Set before the second push, because the reduced flag is read when a dialog opens and is then
  // fixed in its transition.
  kit.scale().setSettings(1.0, ReduceMotion::on);
  Route* reduced = pushBrindleDialog(page, std::make_unique<BrindleDialog>(std::nullopt, text("Fade")));
  const auto& fade = static_cast<DialogRoute*>(reduced)->options();
  EXPECT_EQ(fade.duration, 120);
  EXPECT_DOUBLE_EQ(fade.transition(at(0)).scale, 1.0);
  EXPECT_DOUBLE_EQ(fade.transition(at(0)).opacity, 0);
}

TEST_F(DialogTest, AnOptionRunsOnPressEnterOrSpaceAndADisabledOneDoesNothing) {
  int picked = 0;
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  auto* first = new BrindleDialogOption("First map", [&] { ++picked; });
  auto* disabled = new BrindleDialogOption("Locked map");
  column->addWidget(first);
  column->addWidget(disabled);
  // Zero side padding lets the rows reach both edges of the box; they bring their own side padding
  // for the label.
  open(new BrindleDialog(QString("Maps"), list, {}, QMargins(0, 8, 0, 8)));
  EXPECT_GE(first->height(), 36);

  // Four pixels from the right edge, well past the label, to show that the whole row takes the
  // press.
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() - 4, first->height() / 2));
  first->setFocus(Qt::TabFocusReason);
  QTest::keyClick(first, Qt::Key_Return);
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_EQ(picked, 3);

  // Focused and hovered: the gold wash wins.
  QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
  // Sent by hand so that the hover does not depend on where the pointer is.
  QApplication::sendEvent(first, &enter);
  EXPECT_EQ(first->background(), argb(0x2EC9AA71));
  first->clearFocus();
  // The hover from the event above is still in force and shows once the focus is gone.
  EXPECT_EQ(first->background(), argb(0x0DFFFFFF));

  EXPECT_EQ(disabled->focusPolicy(), Qt::NoFocus);
  QTest::mouseClick(disabled, Qt::LeftButton);
  QTest::keyClick(disabled, Qt::Key_Return);
  EXPECT_EQ(picked, 3);
  QApplication::sendEvent(disabled, &enter);
  EXPECT_EQ(disabled->background(), QColor(Qt::transparent));
  testing_support::saveSnapshot(kit.window(), "dialog-options");
}

}  // namespace
}  // namespace app
