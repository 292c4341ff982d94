/*
 * Drives a page stack in a test window through pushes, pops, replacements and removals, and checks
 * which page is visible, which frame its transition shows and where the focus goes. Small helpers
 * build named pages, read the current frame and wait for an animation to end. The route list
 * changes within the call, while exits, deletion and awaited results need the event loop, so the
 * tests check the list straight away and wait for the rest. Routes belong to the stack; the tests
 * hold plain pointers to them, or a QPointer where they watch an object go.
 */
#include "vtt_app/ui/page_stack.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/app_fonts.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/kit_test_window.h"
#include "vtt_app/ui/brindle_name_rule.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route_view.h"

namespace app {
namespace {

// A plain page: the page background, a title, a gilt rule and a text field.
class SamplePage : public QWidget {
 public:
  explicit SamplePage(QString title) : _title(std::move(title)) {
    auto* layout = new QVBoxLayout(this);
    // The top margin keeps the field clear of the title (y 48 to 88) and the rule at y 96, which
    // are painted and so unknown to the layout.
    layout->setContentsMargins(48, 120, 48, 48);
    layout->addStretch();
    field = new QLineEdit;
    field->setPlaceholderText("Search");
    field->setFixedWidth(320);
    layout->addWidget(field, 0, Qt::AlignHCenter);
    layout->addStretch(3);
  }
  QLineEdit* field;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette::surface);
    const TextStyle title = AppFonts::title(28, palette::primary);
    painter.setFont(title.font());
    painter.setPen(title.color);
    painter.drawText(QRect(0, 48, width(), 40), Qt::AlignCenter, _title);
    paintGiltLine(painter, QRectF(width() / 2.0 - 160, 96, 320, 1));
  }

 private:
  QString _title;
};

// A dialog page: a box in the middle of a full-size, otherwise transparent page.
class SampleDialog : public QWidget {
 public:
  SampleDialog() {
    box = new QWidget(this);
    box->setAutoFillBackground(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Window, palette::canvas);
    box->setPalette(p);
    field = new QLineEdit(box);
    field->setGeometry(24, 24, 232, 32);
  }
  QWidget* box;
  QLineEdit* field;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Half of 280 × 160 is taken off the centre, so the box stays in the middle at any page size.
    box->setGeometry(QRect(0, 0, 280, 160).translated(rect().center() - QPoint(140, 80)));
  }
};

// The name is both the painted title and the route's name, by which the tests and the recorder
// tell routes apart.
std::unique_ptr<BrindleRoute> page(const QString& name, BrindleTransition transition = BrindleTransition::dip) {
  return std::make_unique<BrindleRoute>(std::make_unique<SamplePage>(name), RouteSettings{name, {}}, transition);
}

// Runs the event loop until the route has no animation, for at most three seconds. The route is
// read through a plain pointer, so it must outlive the wait: use this for routes that are
// entering, not for popped ones.
bool settles(Route* route) {
  return QTest::qWaitFor([route] { return !route->animation(); }, 3000);
}

// A page without the effect reads as the default frame, which is a settled one: no underlay,
// opacity 1, scale 1.
TransitionFrame frameOf(Route* route) {
  auto* effect = qobject_cast<TransitionEffect*>(route->page()->graphicsEffect());
  return effect ? effect->frame() : TransitionFrame{};
}

// An empty optional means the route is still awaited, which differs from a route that completed
// with an invalid QVariant. The optional must outlive the coroutine.
QCoro::Task<> awaitResult(Route* route, std::optional<QVariant>* result) { *result = co_await route->result(); }

// Records every change in the same words as the route registry of the game menu.
class Recorder : public RouteObserver {
 public:
  std::vector<QString> names;
  std::vector<QString> events;
  void didPush(Route& route, Route*) override {
    names.push_back(route.settings().name);
    events.push_back("push " + route.settings().name);
  }
  void didPop(Route& route, Route*) override {
    // Erases every entry of that name, so the routes of one recorded test need different names.
    std::erase(names, route.settings().name);
    events.push_back("pop " + route.settings().name);
  }
  void didReplace(Route& route, Route* old) override {
    // Without an old route, or with one whose name is not listed, the new name goes on top;
    // otherwise it takes the old one's position.
    auto it = old ? std::ranges::find(names, old->settings().name) : names.end();
    if (it == names.end()) {
      names.push_back(route.settings().name);
    } else {
      *it = route.settings().name;
    }
    events.push_back("replace " + route.settings().name);
  }
  void didRemove(Route& route, Route*) override {
    std::erase(names, route.settings().name);
    events.push_back("remove " + route.settings().name);
  }
};

TEST(PageStack, PushesAndPopsAPageWithItsDip) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  Route* home = stack.push(page("home"));
  EXPECT_EQ(home->animation(), nullptr);  // the first page shows at once
  EXPECT_TRUE(home->isFirst());

  Route* next = stack.push(page("Your campaigns"));
  ASSERT_NE(next->animation(), nullptr);
  EXPECT_EQ(next->animation()->duration(), 340);
  EXPECT_TRUE(next->isCurrent());
  EXPECT_TRUE(home->page()->isVisible());  // under the entering page until it is shown

  // Pausing first makes the frame independent of the clock: 238 of 340 ms is t = 0.7, halfway
  // through the page's part from 0.4 to 1. The animation must be resumed below, or the route would
  // not settle.
  next->animation()->pause();
  next->animation()->setCurrentTime(238);  // t = 0.7: full dark, the page partly up
  const TransitionFrame frame = frameOf(next);
  EXPECT_EQ(frame.underlay, TransitionFrame::Underlay::dark);
  EXPECT_GT(frame.opacity, 0);
  EXPECT_LT(frame.opacity, 1);
  testing_support::saveSnapshot(kit.window(), "page-stack-dip-at-0.7");
  next->animation()->resume();

  ASSERT_TRUE(settles(next));
  EXPECT_EQ(next->page()->graphicsEffect(), nullptr);  // a shown page has no layer under it
  EXPECT_FALSE(home->page()->isVisible());
  testing_support::saveSnapshot(kit.window(), "page-stack-shown");

  std::optional<QVariant> result;
  QCoro::Task<> waiting = awaitResult(next, &result);
  // The popped route is deleted once its exit has ended, so its end is watched through a QPointer
  // and the plain pointer is not used after the pop.
  QPointer<Route> popped = next;
  EXPECT_TRUE(stack.pop(42));
  EXPECT_TRUE(home->isCurrent());
  EXPECT_TRUE(home->page()->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() && !popped; }, 3000));
  EXPECT_EQ(result->toInt(), 42);
  EXPECT_FALSE(stack.pop());  // the first page stays
  EXPECT_EQ(stack.routes(), std::vector<Route*>{home});
}

TEST(PageStack, ReducedMotionTurnsEveryChangeIntoAShortFade) {
  KitTestWindow kit({800, 600}, ReduceMotion::on);
  kit.stack().push(page("hall"));
  Route* table = kit.stack().push(page("table", BrindleTransition::descend));
  ASSERT_NE(table->animation(), nullptr);
  EXPECT_EQ(table->animation()->duration(), 120);
  const TransitionFrame frame = frameOf(table);
  EXPECT_EQ(frame.underlay, TransitionFrame::Underlay::none);
  EXPECT_EQ(frame.scale, 1);
  ASSERT_TRUE(settles(table));

  kit.scale().setSettings(1.0, ReduceMotion::off);
  Route* again = kit.stack().push(page("table again", BrindleTransition::descend));
  EXPECT_EQ(again->animation()->duration(), 560);
  again->animation()->pause();
  // 170 of 560 ms is t = 0.30, before the vignette is closed at 0.42 and before the page starts at
  // 0.55, so the scale is still 1.03.
  again->animation()->setCurrentTime(170);  // the vignette closing in
  EXPECT_EQ(frameOf(again).underlay, TransitionFrame::Underlay::vignette);
  EXPECT_GT(frameOf(again).scale, 1.0);
  testing_support::saveSnapshot(kit.window(), "page-stack-descend-vignette");
}

TEST(PageStack, ReportsEveryChangeToItsObservers) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  Recorder recorder;
  stack.addObserver(&recorder);
  stack.push(page("home"));
  stack.push(page("A"));
  Route* b = stack.push(page("B"));
  EXPECT_TRUE(stack.pop());
  // After the pop the list is home, A, so index 1 is A and C takes its place.
  stack.replace(*stack.routes()[1], page("C"));
  EXPECT_EQ(recorder.names, (std::vector<QString>{"home", "C"}));
  // B can still be read: a popped route is kept until its exit ends, and the event loop has not
  // run since the pop.
  EXPECT_EQ(b->hasCompleted(), true);
  // Reported as a single replace, not as a push and a remove.
  Route* d = stack.pushReplacement(page("D"), "done");
  EXPECT_EQ(recorder.names, (std::vector<QString>{"home", "D"}));
  stack.removeRoute(*d);
  EXPECT_EQ(recorder.events,
            (std::vector<QString>{"push home", "push A", "push B", "pop B", "replace C", "replace D", "remove D"}));
  EXPECT_EQ(stack.current()->settings().name, "home");
  // The recorder is declared after the window and so destroyed before it; the stack must not keep
  // a pointer to it.
  stack.removeObserver(&recorder);
}

TEST(PageStack, PopsUntilARouteAndRespectsPopGuards) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  stack.push(page("hall"));
  stack.push(page("campaign"));
  stack.push(page("settings"));
  Route* editor = stack.push(page("editor"));
  bool mayLeave = false;
  // The guard captures the flag by reference, so setting it below changes the answer of the same
  // guard.
  editor->setPopGuard([&] { return mayLeave; });
  EXPECT_FALSE(stack.maybePop());
  EXPECT_EQ(stack.current(), editor);
  mayLeave = true;
  EXPECT_TRUE(stack.maybePop());

  stack.popUntil([](const Route& route) { return route.settings().name == "campaign"; });
  EXPECT_EQ(stack.current()->settings().name, "campaign");
  stack.popToFirst();
  ASSERT_EQ(stack.routes().size(), 1u);
  EXPECT_EQ(stack.current()->settings().name, "hall");
  // The list is down to one route at once, but the views of the popped routes stay until their
  // exits end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return stack.findChildren<RouteView*>().size() == 1; }, 3000));
}

TEST(PageStack, ReplacementGoesOnceTheNewPageIsShown) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  stack.push(page("sign-in"));
  Route* waiting = stack.push(page("waiting"));
  ASSERT_TRUE(settles(waiting));
  std::optional<QVariant> result;
  QCoro::Task<> task = awaitResult(waiting, &result);
  QPointer<QWidget> oldPage = waiting->page();
  Route* hall = stack.pushReplacement(page("hall"), "signed in");
  EXPECT_FALSE(waiting->isActive());
  EXPECT_TRUE(oldPage && oldPage->isVisible());  // still under the entering page
  ASSERT_TRUE(settles(hall));
  // The old page's deletion and the coroutine's resumption may come after the new route has
  // settled, so both get their own wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !oldPage && result.has_value(); }, 3000));
  EXPECT_EQ(result->toString(), "signed in");
  EXPECT_EQ(stack.routes().size(), 2u);
}

TEST(PageStack, GivesTheFocusBackToThePageBelow) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  Route* home = stack.push(page("home"));
  auto* homePage = static_cast<SamplePage*>(home->page());
  homePage->field->setFocus();
  ASSERT_TRUE(homePage->field->hasFocus());

  auto next = page("next");
  // Both the field and its autofocus are taken care of before the push, which moves the route
  // away; the page itself stays where it is, so the field pointer remains valid.
  QLineEdit* nextField = static_cast<SamplePage*>(next->page())->field;
  next->setAutofocus(nextField);
  Route* pushed = stack.push(std::move(next));
  EXPECT_TRUE(nextField->hasFocus());
  ASSERT_TRUE(settles(pushed));
  // Tab stays on the current page.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  // The field is the one control on its page, so Tab comes round to it instead of reaching the
  // home page's field.
  EXPECT_TRUE(nextField->hasFocus());

  stack.pop();
  EXPECT_TRUE(homePage->field->hasFocus());
  EXPECT_EQ(Route::of(homePage->field), home);
  EXPECT_EQ(PageStack::of(homePage->field), &stack);
  EXPECT_EQ(Route::of(&kit.window()), nullptr);
}

TEST(PageStack, ADialogRouteDismissesFromItsBarrierAndEsc) {
  KitTestWindow kit;
  PageStack& stack = kit.stack();
  Route* home = stack.push(page("home"));
  auto content = std::make_unique<SampleDialog>();
  SampleDialog* dialog = content.get();
  Route* route = stack.push(std::make_unique<DialogRoute>(std::move(content), DialogRouteOptions{}));
  EXPECT_TRUE(route->isDialog());
  EXPECT_EQ(route->animation()->duration(), 180);
  ASSERT_TRUE(settles(route));
  EXPECT_TRUE(home->page()->isVisible());  // the page stays in sight under the barrier
  testing_support::saveSnapshot(kit.window(), "page-stack-dialog");

  // The point is inside the 280 × 160 box but below the field, which ends at y 56, so the click
  // tests the box itself.
  QTest::mouseClick(dialog->box, Qt::LeftButton, {}, QPoint(200, 130));  // on the dialog: stays
  EXPECT_TRUE(route->isCurrent());
  dialog->field->setFocus();
  QTest::keyClick(dialog->field, Qt::Key_Escape);  // the field leaves Esc to the route
  EXPECT_FALSE(route->isActive());

  Route* fixed = stack.push(std::make_unique<DialogRoute>(
      std::make_unique<SampleDialog>(), DialogRouteOptions{.barrierDismissible = false, .duration = 0}));
  EXPECT_EQ(fixed->animation(), nullptr);
  kit.click(QPoint(20, 20));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_TRUE(fixed->isCurrent());

  // The option bars the barrier and Esc; a pop from code still takes the dialog away.
  stack.pop();
  Route* open = stack.push(std::make_unique<DialogRoute>(std::make_unique<SampleDialog>(), DialogRouteOptions{}));
  kit.click(QPoint(20, 20));  // on the barrier
  EXPECT_FALSE(open->isActive());
  EXPECT_TRUE(home->isCurrent());
}

}  // namespace
}  // namespace app
