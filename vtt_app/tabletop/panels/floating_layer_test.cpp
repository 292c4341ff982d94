/*
 * Drives a floating layer with real widgets and hand-built mouse events, then checks the frames'
 * rectangles, the mask, titles, focus and what is remembered. Each test builds a LayerFixture,
 * gives specs to setSpecs and finds the resulting parts by object name. The layer gets its size
 * before the specs, because the expected rectangles depend on it. Mouse events carry made-up
 * timestamps, so the double-click checks do not depend on how fast the tests run.
 */
#include "vtt_app/tabletop/panels/floating_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "testing/widget_snapshot.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"

namespace {

using app::FloatingLayer;
using app::FloatingPanelFrame;
using app::FloatingSpec;
using tabletop::FloatingKind;
using tabletop::FloatingRect;

// Sample contents: a line of text and a field.
std::unique_ptr<QWidget> sampleBody(const QString& text) {
  auto body = std::make_unique<QWidget>();
  auto* layout = new QVBoxLayout(body.get());
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label);
  layout->addWidget(new QLineEdit);
  layout->addStretch();
  return body;
}

// A 1280 × 800 table with a floating layer over it, shown and active.
struct LayerFixture {
  explicit LayerFixture(app::ReduceMotion motion = app::ReduceMotion::on) {
    // A static's initialiser runs once per process, so the theme is applied for the first fixture
    // and skipped for the later ones.
    static const bool themed = [] {
      app::applyAppTheme(*qApp);
      return true;
    }();
    (void)themed;
    // Fixed before the settings are applied, so that `motion` alone decides whether panels
    // animate, whatever the machine running the tests prefers.
    scale.setPlatformReducesMotion(false);
    scale.setSettings(1.0, motion);
    auto* host = new QWidget;
    scale.setContent(host);
    table = new QWidget(host);
    table->setFocusPolicy(Qt::StrongFocus);
    table->setGeometry(0, 0, 1280, 800);
    // Created after the table under the same host, so it is stacked above it. Both have the same
    // rectangle, so a point means the same in either one.
    layer = new FloatingLayer(panels, host);
    layer->setGeometry(0, 0, 1280, 800);
    layer->setTableFocus(table);
    scale.resize(1280, 800);
    scale.show();
    // hasFocus() is true only inside the active window, so the window is activated and waited for
    // before a test looks at the focus.
    scale.activateWindow();
    (void)QTest::qWaitForWindowActive(&scale);
  }

  // The close action only records the id: the frame stays until a test gives new specs. It
  // captures the fixture by pointer, so a spec must not be used after its fixture is gone.
  FloatingSpec spec(const QString& id, FloatingKind kind, const QString& title) {
    return {.id = id,
            .kind = kind,
            .title = title,
            .body = [title] { return sampleBody(title); },
            .onClose = [this, id] { closed.push_back(id); }};
  }

  FloatingPanelFrame& frame(const QString& id) {
    FloatingPanelFrame* f = layer->frameOf(id);
    EXPECT_NE(f, nullptr) << id.toStdString();
    return *f;
  }
  QWidget* part(const QString& name) { return layer->findChild<QWidget*>(name); }

  // Sends the event straight to `w`, without the hit test that a real pointer goes through, so the
  // layer's mask has no say here. Event filters on the application still see it, which is how a
  // press raises its panel.
  void mouse(QWidget* w, QEvent::Type type, QPointF local, QPointF global, Qt::MouseButton button,
             Qt::MouseButtons buttons, unsigned long time) {
    QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
    event.setTimestamp(time);
    QApplication::sendEvent(w, &event);
  }
  // The release comes 40 ms after the press. Double clicks are timed from that release, so a click
  // at 10000 counts from 10040.
  void click(QWidget* w, QPointF at, unsigned long time) {
    const QPointF global = w->mapToGlobal(at);
    mouse(w, QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, time);
    mouse(w, QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, time + 40);
  }
  // Presses `w` at `at` and drags it by `by` in a few steps; the widget may move under the pointer.
  void drag(QWidget* w, QPointF at, QPointF by, unsigned long time = 1000) {
    // Kept in global coordinates, because a title bar or grip moves along with its panel during
    // the drag and local points would shift under it.
    const QPointF start = w->mapToGlobal(at);
    mouse(w, QEvent::MouseButtonPress, at, start, Qt::LeftButton, Qt::LeftButton, time);
    // The moves cover a quarter of the way each, and the fourth reaches the end. That last one
    // matters: the frame takes its offset from moves and reads none from the release.
    for (int step = 1; step <= 4; ++step) {
      const QPointF global = start + by * (step / 4.0);
      // As in Qt's own move events, no button caused the event while the left one is held down.
      // The local point is worked out afresh at every step.
      mouse(w, QEvent::MouseMove, w->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, time + step * 16);
    }
    const QPointF end = start + by;
    mouse(w, QEvent::MouseButtonRelease, w->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton, time + 100);
  }

  // Comes before `panels`, which is built on it. Members are destroyed in reverse order, so the
  // settings outlive the registry and the widgets.
  app::TableSettings settings;
  app::FloatingPanels panels{settings};
  std::vector<QString> closed;
  app::UiScale scale;  // goes first, with the widgets in it
  QWidget* table = nullptr;
  FloatingLayer* layer = nullptr;
};

// Rounds as the frame does when it applies its geometry, so the two rectangles can be compared
// exactly.
QRect rectOf(const FloatingRect& r) { return QRectF(r.left(), r.top(), r.width(), r.height()).toRect(); }

// Searches at every depth, not just among direct children.
int countParts(QWidget& within, const QString& prefix) {
  int n = 0;
  for (QWidget* w : within.findChildren<QWidget*>()) n += w->objectName().startsWith(prefix) ? 1 : 0;
  return n;
}

TEST(FloatingLayerTest, PanelsOpenAtTheirPlacesWithGripsUnlessTheirSizeIsFixed) {
  LayerFixture f;
  FloatingSpec dice = f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"));
  dice.onDock = [] {};
  f.layer->setSpecs({f.spec(QStringLiteral("sheet-c1"), FloatingKind::sheet, QStringLiteral("Aria")),
                     f.spec(QStringLiteral("statBlock"), FloatingKind::statBlock, QStringLiteral("Ogre")),
                     f.spec(QStringLiteral("initiative"), FloatingKind::initiative, QStringLiteral("Initiative")),
                     dice});
  // The panels start at the same height but overlap: dice covers x 16 to 336 and the sheet x 72 to
  // 552.
  EXPECT_EQ(f.frame(QStringLiteral("dice")).geometry(), QRect(16, 48, 320, 470));
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).geometry(), QRect(72, 48, 480, 704));
  EXPECT_EQ(countParts(f.frame(QStringLiteral("dice")), QStringLiteral("floating-dice-resize-")), 0);
  // One grip for each of the four sides and four corners.
  for (const char* id : {"sheet-c1", "statBlock", "initiative"}) {
    const QString name = QString::fromLatin1(id);
    EXPECT_EQ(countParts(f.frame(name), QStringLiteral("floating-") + name + QStringLiteral("-resize-")), 8) << id;
  }
  EXPECT_EQ(f.part(QStringLiteral("floating-dice-close"))->toolTip(), QStringLiteral("Close (Esc)"));
  EXPECT_EQ(f.part(QStringLiteral("floating-dice-dock"))->toolTip(), QStringLiteral("Dock"));
  EXPECT_EQ(f.part(QStringLiteral("floating-statBlock-dock")), nullptr);
  EXPECT_EQ(f.part(QStringLiteral("floating-sheet-c1-compact"))->toolTip(),
            QStringLiteral("Compact (or double-click the title)"));
  EXPECT_EQ(f.part(QStringLiteral("floating-dice-compact")), nullptr);
  EXPECT_EQ(f.layer->frames().back()->id(), QStringLiteral("dice")) << "the last given is placed on top";
  EXPECT_EQ(f.frame(QStringLiteral("dice")).titleColor(), app::palette::onSurface);
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).titleColor(), app::palette::onSurfaceVariant);

  // The first point lies inside the dice panel. The second is 148 pixels right of the sheet's edge
  // at 552, well beyond the 20 pixels its shadow is blurred by.
  EXPECT_TRUE(f.layer->mask().contains(QPoint(100, 100)));
  EXPECT_FALSE(f.layer->mask().contains(QPoint(700, 600))) << "a press between the panels reaches the table";
  // (14, 14) is the centre of the 28-pixel button box.
  f.click(f.part(QStringLiteral("floating-dice-close")), {14, 14}, 500);
  EXPECT_THAT(f.closed, ::testing::ElementsAre("dice"));
  testing_support::saveSnapshot(f.scale, QStringLiteral("floating-panels"));
}

TEST(FloatingLayerTest, PanelsStayClearOfTheSidebarAndTheDockAndGoBackWhenTheyClose) {
  for (const int width : {1920, 1366}) {
    LayerFixture f;
    f.layer->setGeometry(0, 0, width, 800);
    f.layer->setSpecs({f.spec(QStringLiteral("initiative"), FloatingKind::initiative, QStringLiteral("Initiative")),
                       f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"))});
    const QRect stored = f.frame(QStringLiteral("initiative")).geometry();
    // QRect::right() is the last column inside, one less than the edge, hence the extra 1: at a
    // width of 1920 it is 1903, leaving 16 free columns.
    ASSERT_EQ(stored.right(), width - 16 - 1);
    // The sidebar's rail and open panel (56 + 340) at the right, a docked sheet (480) at the left.
    const QRect sidebar(width - 396, 0, 396, 800);
    const QRect dock(0, 0, 480, 800);
    // The free columns run from 480 to 1524 at a width of 1920, and from 480 to 970 at 1366. Both
    // panels start outside them and have to move inwards.
    f.layer->keepWithin(dock.width(), sidebar.left());
    const QRect initiative = f.frame(QStringLiteral("initiative")).geometry();
    EXPECT_FALSE(initiative.intersects(sidebar)) << width;
    EXPECT_EQ(initiative.size(), stored.size()) << "moved beside it, as large as before";
    EXPECT_FALSE(f.frame(QStringLiteral("dice")).geometry().intersects(dock)) << width;
    // The sidebar closes to its rail: the panel keeps clear of the rail; with nothing at the sides it goes back
    // to where it was left.
    f.layer->keepWithin(0, width - 56);
    EXPECT_FALSE(f.frame(QStringLiteral("initiative")).geometry().intersects(QRect(width - 56, 0, 56, 800))) << width;
    f.layer->keepWithin(0, width);
    // This exact match would fail if the shifted rectangle had been written over the panel's own
    // place.
    EXPECT_EQ(f.frame(QStringLiteral("initiative")).geometry(), stored);
    EXPECT_EQ(f.frame(QStringLiteral("dice")).geometry(), QRect(16, 48, 320, 470));
  }
}

TEST(FloatingLayerTest, ATitleDraggedFarOutStaysReachableAndIsRememberedOnceAtTheEnd) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("statBlock"), FloatingKind::statBlock, QStringLiteral("Ogre"))});
  int writes = 0;
  // The subscription must stay alive for the whole test, or the writes would no longer be counted.
  platform::Subscription counting = f.settings.listen([&] { ++writes; });
  QWidget* title = f.part(QStringLiteral("floating-statBlock-title"));

  f.drag(title, {100, 16}, {5000, 5000});
  QRect r = f.frame(QStringLiteral("statBlock")).geometry();
  // At least 48 columns and 32 rows of the panel stay inside the 1280 × 800 layer, enough of the
  // title to grab it again.
  EXPECT_LE(r.left(), 1280 - 48);
  EXPECT_LE(r.top(), 800 - 32);
  // The drag sends four moves, yet the settings change once, when it settles.
  EXPECT_EQ(writes, 1);

  f.drag(title, {100, 16}, {-5000, -5000}, 3000);
  r = f.frame(QStringLiteral("statBlock")).geometry();
  EXPECT_GE(r.right() + 1, 48);
  // At the top the limit is stricter: the title bar is the panel's upper edge, so no part of it
  // may leave the layer.
  EXPECT_EQ(r.top(), 0);
  EXPECT_EQ(writes, 2);
  // Reading the place back for the same view gives the rectangle on screen, so what was remembered
  // is what is shown.
  EXPECT_EQ(rectOf(f.panels.placeOf(FloatingKind::statBlock).rectIn({1280, 800}, {72, 48, 340, 560}, {300, 240})), r);
}

TEST(FloatingLayerTest, AGripResizesThePanel) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("initiative"), FloatingKind::initiative, QStringLiteral("Initiative"))});
  const QRect before = f.frame(QStringLiteral("initiative")).geometry();
  f.drag(f.part(QStringLiteral("floating-initiative-resize-sw")), {6, 6}, {-50, 40});
  const QRect after = f.frame(QStringLiteral("initiative")).geometry();
  // The bottom left corner moves 50 left and 40 down while the top and right edges stay, so the
  // panel grows by 50 × 40. The whole offset counts, including the part spent on passing the slop.
  EXPECT_EQ(after, before.adjusted(-50, 0, 0, 40));
}

TEST(FloatingLayerTest, ADoubleClickOnASheetsTitleTogglesItsCompactForm) {
  struct Case {
    FloatingKind kind;
    unsigned long gapMs;
    double apartPx;
    bool dragBetween;
    bool toggles;
  };
  // The first row is the one that passes. Each of the others changes one thing: too slow, too far
  // apart, a drag in between, or a kind of panel that does not toggle.
  const std::vector<Case> cases = {
      {FloatingKind::sheet, 250, 5, false, true},      {FloatingKind::sheet, 350, 5, false, false},
      {FloatingKind::sheet, 250, 120, false, false},   {FloatingKind::sheet, 250, 5, true, false},
      {FloatingKind::statBlock, 250, 5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gapMs << " ms, " << c.apartPx << " px, drag " << c.dragBetween);
    LayerFixture f;
    const QString id = c.kind == FloatingKind::sheet ? QStringLiteral("sheet-c1") : QStringLiteral("statBlock");
    f.layer->setSpecs({f.spec(id, c.kind, QStringLiteral("Aria"))});
    QWidget* title = f.part(QStringLiteral("floating-") + id + QStringLiteral("-title"));
    const int width = f.frame(id).width();
    f.click(title, {100, 16}, 10000);
    // Its press would count as the second click of a pair, but the release 30 pixels away makes it
    // a drag and clears the remembered click.
    if (c.dragBetween) f.drag(title, {100, 16}, {30, 0}, 10060);
    // The gap runs from the first click's release at 10040 to this press, so 250 ms puts the press
    // at 10290.
    f.click(title, {100 + c.apartPx, 16}, 10040 + c.gapMs);
    EXPECT_EQ(f.panels.isCompact(id), c.toggles);
    EXPECT_EQ(f.frame(id).width(), c.toggles ? 340 : width);
  }
}

TEST(FloatingLayerTest, TheCompactButtonSwitchesFormsAndSaysWhichItOffers) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("sheet-c1"), FloatingKind::sheet, QStringLiteral("Aria"))});
  const QRect wide = f.frame(QStringLiteral("sheet-c1")).geometry();
  f.click(f.part(QStringLiteral("floating-sheet-c1-compact")), {14, 14}, 100);
  QApplication::processEvents();
  // The right edge stays and the left one moves in: a sheet from 72 to 552 becomes one from 212 to
  // 552.
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).geometry(),
            QRect(wide.right() + 1 - 340, wide.top(), 340, wide.height()));
  EXPECT_EQ(f.part(QStringLiteral("floating-sheet-c1-compact"))->toolTip(),
            QStringLiteral("Expand (or double-click the title)"));
  testing_support::saveSnapshot(f.scale, QStringLiteral("floating-sheet-compact"));
  // Looked up again instead of kept from the first click: rebuilding the buttons makes new widgets
  // and takes the names from the old ones.
  f.click(f.part(QStringLiteral("floating-sheet-c1-compact")), {14, 14}, 1000);
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).geometry(), wide);
}

TEST(FloatingLayerTest, APressOnALowerPanelRaisesIt) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("statBlock"), FloatingKind::statBlock, QStringLiteral("Ogre")),
                     f.spec(QStringLiteral("initiative"), FloatingKind::initiative, QStringLiteral("Initiative"))});
  FloatingPanelFrame& lower = f.frame(QStringLiteral("statBlock"));
  // The panel given last starts on top, so the stat block begins below the initiative.
  ASSERT_FALSE(lower.isTop());
  // Pressing the body and not the title shows that the whole panel raises itself. No field has the
  // focus, so the frame also takes it.
  f.click(lower.body(), {40, 200}, 100);
  EXPECT_TRUE(lower.isTop());
  EXPECT_EQ(lower.titleColor(), app::palette::onSurface);
  EXPECT_EQ(f.frame(QStringLiteral("initiative")).titleColor(), app::palette::onSurfaceVariant);
  EXPECT_EQ(f.layer->frames().back(), &lower);
  EXPECT_TRUE(lower.hasFocus());
}

TEST(FloatingLayerTest, EscLeavesAFieldFirstThenClosesThePanel) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("statBlock"), FloatingKind::statBlock, QStringLiteral("Ogre"))});
  auto* field = f.frame(QStringLiteral("statBlock")).findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  ASSERT_TRUE(field->hasFocus());
  // A line edit does not use Escape, so the key travels up to the frame, which takes the focus out
  // of the field and does not close.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(f.closed.empty());
  EXPECT_TRUE(f.frame(QStringLiteral("statBlock")).hasFocus());
  QTest::keyClick(&f.frame(QStringLiteral("statBlock")), Qt::Key_Escape);
  EXPECT_THAT(f.closed, ::testing::ElementsAre("statBlock"));
}

TEST(FloatingLayerTest, AClosedPanelThatHeldTheFocusGivesItBackToTheTable) {
  LayerFixture f;
  f.layer->setSpecs({f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"))});
  f.frame(QStringLiteral("dice")).setFocus();
  // An empty list removes every frame, and the focus must not be lost with the one that held it.
  f.layer->setSpecs({});
  EXPECT_TRUE(f.table->hasFocus());
  EXPECT_TRUE(f.layer->frames().empty());
  EXPECT_FALSE(f.layer->mask().contains(QPoint(100, 100)));
}

TEST(FloatingLayerTest, ALiveTitleFollowsItsValue) {
  LayerFixture f;
  auto title = std::make_shared<platform::ObservableValue<QString>>(QStringLiteral("Aria"));
  FloatingSpec spec = f.spec(QStringLiteral("sheet-c1"), FloatingKind::sheet, QStringLiteral("unused"));
  spec.liveTitle = title;
  f.layer->setSpecs({spec});
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).title(), QStringLiteral("Aria"));
  // No events are processed before the next check, so the new title has to reach the frame within
  // set() itself.
  title->set(QStringLiteral("Aria the Bold"));
  EXPECT_EQ(f.frame(QStringLiteral("sheet-c1")).title(), QStringLiteral("Aria the Bold"));
}

TEST(FloatingLayerTest, ANewPanelFadesInUnlessMotionIsReduced) {
  {
    LayerFixture f(app::ReduceMotion::on);
    f.layer->setSpecs({f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"))});
    EXPECT_FALSE(f.frame(QStringLiteral("dice")).isAppearing());
    EXPECT_EQ(f.frame(QStringLiteral("dice")).graphicsEffect(), nullptr);
  }
  LayerFixture f(app::ReduceMotion::off);
  f.layer->setSpecs({f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"))});
  FloatingPanelFrame& dice = f.frame(QStringLiteral("dice"));
  // The fade starts as the frame is first shown, which has already happened when setSpecs returns.
  EXPECT_TRUE(dice.isAppearing());
  // Keeps the event loop running while it waits, which the animation needs to advance.
  QTRY_VERIFY_WITH_TIMEOUT(!dice.isAppearing(), 2000);
  // The frame is drawn slightly smaller while it fades in, so this checks that it ends at its full
  // size.
  EXPECT_EQ(dice.geometry(), QRect(16, 48, 320, 470));
  EXPECT_EQ(dice.graphicsEffect(), nullptr);
}

}  // namespace

namespace {

TEST(FloatingLayerTest, PanelsGivenAgainKeepTheirFramesAndRunTheirNewActions) {
  LayerFixture f;
  int oldClose = 0;
  int newClose = 0;
  FloatingSpec sheet = f.spec(QStringLiteral("sheet-c1"), FloatingKind::sheet, QStringLiteral("Aria"));
  sheet.onClose = [&] { ++oldClose; };
  f.layer->setSpecs({sheet});
  // Kept to compare identity later: a rebuilt frame would lose the state of its body, such as text
  // half typed.
  FloatingPanelFrame* frame = &f.frame(QStringLiteral("sheet-c1"));
  sheet.onClose = [&] { ++newClose; };
  sheet.headerButtons = {{QStringLiteral("floating-sheet-c1-roll"), app::icons::star, QStringLiteral("Roll"), [] {}}};
  f.layer->setSpecs({sheet, f.spec(QStringLiteral("dice"), FloatingKind::dice, QStringLiteral("Dice"))});
  QApplication::processEvents();
  EXPECT_EQ(f.layer->frameOf(QStringLiteral("sheet-c1")), frame);
  ASSERT_NE(f.part(QStringLiteral("floating-sheet-c1-roll")), nullptr);
  EXPECT_NE(f.part(QStringLiteral("floating-sheet-c1-compact")), nullptr);
  // Both buttons are children of the title bar, so their x positions can be compared directly.
  EXPECT_LT(f.part(QStringLiteral("floating-sheet-c1-roll"))->x(),
            f.part(QStringLiteral("floating-sheet-c1-compact"))->x())
      << "the panel's own buttons come first";
  // The frame was not rebuilt, so its close button has to lead to the latest spec and not to a
  // copy of the first one.
  f.click(f.part(QStringLiteral("floating-sheet-c1-close")), {14, 14}, 100);
  EXPECT_EQ(oldClose, 0);
  EXPECT_EQ(newClose, 1);
}

}  // namespace
