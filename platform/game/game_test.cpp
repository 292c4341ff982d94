/*
 * Runs whole games and checks what reaches their components and in which order. Logging pieces
 * append a line per callback to a shared log, which a test empties between steps so that an
 * expectation covers one step. The tree, input, camera and frame tests call the game directly with
 * points and times of their choosing; the widget tests put a game in a shown window and compare
 * frame counts, paint counts or pixels. The log is declared before the game, because ending the
 * game still writes removals to it.
 */
#include "platform/game/game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>
#include <QTest>
#include <QBackingStore>
#include <QWidget>
#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/game/game_widget.h"

namespace {

using ::testing::ElementsAre;

// A component that writes what happens to it into a shared log and covers one square of world units.
class LoggingPiece : public platform::Component {
 public:
  // The log is kept by reference and must outlive the piece. The default area is empty and
  // contains no point, so a piece made without one is never found under the pointer.
  LoggingPiece(std::string name, std::vector<std::string>& log, QRectF area = {}, int priority = 0)
      : _name(std::move(name)), _log(log), _area(area) {
    setPriority(priority);
  }
  void onLoad() override { _log.push_back(_name + ".load"); }
  void onMount() override { _log.push_back(_name + ".mount"); }
  void onRemove() override { _log.push_back(_name + ".remove"); }
  void update(double) override {
    _log.push_back(_name + ".update");
    if (onUpdate) onUpdate();
  }
  void render(QPainter&) override { _log.push_back(_name + ".render"); }
  bool containsPoint(const platform::PointerPosition& at) const override { return _area.contains(at.world); }
  // Logs before answering, so a piece that refuses the press still shows up as asked.
  bool onPointerDown(const platform::PointerEvent&) override {
    _log.push_back(_name + ".down");
    return takesPresses;
  }
  void onPointerMove(const platform::PointerEvent& e) override {
    // Writes world x cut to a whole number: screen x 80 in a view 100 wide gives "drag 30".
    _log.push_back(_name + ".drag " + std::to_string(static_cast<int>(e.position.world.x())));
  }
  void onPointerUp(const platform::PointerEvent&) override { _log.push_back(_name + ".up"); }
  bool acceptsHover() const override { return true; }
  void onHoverEnter(const platform::PointerEvent&) override { _log.push_back(_name + ".enter"); }
  void onHoverExit() override { _log.push_back(_name + ".exit"); }
  // Shares `takesPresses` with the press handler, so one flag makes a piece refuse both.
  bool onWheel(const platform::WheelEvent&) override {
    _log.push_back(_name + ".wheel");
    return takesPresses;
  }
  bool onKey(const platform::KeyEvent&) override {
    _log.push_back(_name + ".key");
    return takesKeys;
  }

  std::function<void()> onUpdate;
  bool takesPresses = true;
  bool takesKeys = false;

 private:
  std::string _name;
  std::vector<std::string>& _log;
  QRectF _area;
};

class TestGame final : public platform::Game {
 public:
  TestGame() { start(std::make_unique<platform::World>()); }
  ~TestGame() override { dispose(); }
};

// Returns the log so far and leaves it empty, ready for the next step. Called without using the
// result, it just discards the setup's entries.
std::vector<std::string> take(std::vector<std::string>& log) { return std::exchange(log, {}); }

TEST(GameTreeTest, LifecycleRunsLoadOnceAndMountOnEveryEntry) {
  std::vector<std::string> log;
  TestGame game;
  auto* a = game.world()->add(std::make_unique<LoggingPiece>("a", log));
  auto* b = game.world()->add(std::make_unique<LoggingPiece>("b", log));
  auto* child = a->add(std::make_unique<LoggingPiece>("child", log));
  EXPECT_TRUE(log.empty()) << "nothing mounts before the game attaches";
  game.attach();
  // A parent loads and mounts before its child, and the child's whole branch comes before the next
  // sibling, b.
  EXPECT_THAT(take(log), ElementsAre("a.load", "a.mount", "child.load", "child.mount", "b.load", "b.mount"));

  child->moveTo(*b);
  EXPECT_EQ(child->parent(), b);
  // Moving between two mounted parents unmounts and mounts again but does not load a second time.
  EXPECT_THAT(take(log), ElementsAre("child.remove", "child.mount"));

  game.world()->remove(b);
  EXPECT_THAT(take(log), ElementsAre("b.remove", "child.remove"));
  EXPECT_EQ(game.world()->children().size(), 1u);
}

TEST(GameTreeTest, ChildrenDrawByPriorityThenByInsertion) {
  std::vector<std::string> log;
  TestGame game;
  // Added first yet drawn last: priority 5 comes after both -1 pieces, and those two keep their
  // order of insertion.
  game.world()->add(std::make_unique<LoggingPiece>("high", log, QRectF(), 5));
  game.world()->add(std::make_unique<LoggingPiece>("low1", log, QRectF(), -1));
  auto* low2 = game.world()->add(std::make_unique<LoggingPiece>("low2", log, QRectF(), -1));
  game.attach();
  take(log);
  QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  game.render(painter);
  EXPECT_THAT(take(log), ElementsAre("low1.render", "low2.render", "high.render"));

  // The new priority reorders the children to low1 (-1), high (5), low2 (10). `front()` below is
  // therefore low1, and hiding it leaves high and low2 to draw.
  low2->setPriority(10);
  low2->setVisible(true);
  game.world()->children().front()->setVisible(false);
  game.render(painter);
  EXPECT_THAT(take(log), ElementsAre("high.render", "low2.render"));
}

TEST(GameTreeTest, ChangesDuringAWalkApplyInOrderWhenItEnds) {
  std::vector<std::string> log;
  TestGame game;
  auto* a = game.world()->add(std::make_unique<LoggingPiece>("a", log));
  auto* b = game.world()->add(std::make_unique<LoggingPiece>("b", log));
  auto* target = b->add(std::make_unique<LoggingPiece>("moved", log));
  game.attach();
  take(log);
  // Runs while the game is walking the tree, so the add, the move and the removal are queued. That
  // is why b still counts one child here, and why b and the moved piece still get their update in
  // this walk. Afterwards the queue runs in the order of the calls: late mounts, moved changes
  // parent, then b leaves alone.
  a->onUpdate = [&] {
    a->add(std::make_unique<LoggingPiece>("late", log));
    target->moveTo(*a);
    game.world()->remove(b);  // b is gone, but the queued move of its child runs first
    log.push_back(std::string("children of b ") + std::to_string(b->children().size()));
    a->onUpdate = nullptr;
  };
  game.update(0.1);
  EXPECT_THAT(take(log), ElementsAre("a.update", "children of b 1", "b.update", "moved.update", "late.load",
                                     "late.mount", "moved.remove", "moved.mount", "b.remove"));
  EXPECT_EQ(target->parent(), a);
  EXPECT_EQ(game.world()->children().size(), 1u);
}

TEST(GameTreeTest, RemovingAnAncestorDropsQueuedChangesInsideIt) {
  std::vector<std::string> log;
  TestGame game;
  auto* a = game.world()->add(std::make_unique<LoggingPiece>("a", log));
  auto* b = game.world()->add(std::make_unique<LoggingPiece>("b", log));
  auto* inner = b->add(std::make_unique<LoggingPiece>("inner", log));
  game.attach();
  // The removal of b is queued ahead of the add inside it. When b leaves, the waiting add is
  // dropped with it, so the orphan never loads and the world ends with a as its one descendant.
  a->onUpdate = [&] {
    b->removeFromParent();
    inner->add(std::make_unique<LoggingPiece>("orphan", log));
    a->onUpdate = nullptr;
  };
  game.update(0);
  EXPECT_EQ(game.world()->descendantCount(), 1u);
  EXPECT_THAT(log, ::testing::Not(::testing::Contains("orphan.load")));
}

TEST(GameInputTest, PressCapturesTheTopmostTakerAndDragsFollowIt) {
  std::vector<std::string> log;
  TestGame game;
  game.resize({100, 100});  // world (0, 0) at the widget's centre
  auto* under = game.world()->add(std::make_unique<LoggingPiece>("under", log, QRectF(-10, -10, 20, 20)));
  auto* over = game.world()->add(std::make_unique<LoggingPiece>("over", log, QRectF(0, 0, 20, 20)));
  over->takesPresses = false;
  game.attach();
  take(log);

  // Screen (55, 55) minus the centre (50, 50) is world (5, 5), inside both areas. The priorities
  // are equal, so the piece added later lies on top.
  EXPECT_THAT(game.componentsAt({55, 55}), ElementsAre(over, under));
  EXPECT_TRUE(game.pointerDown({55, 55}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  EXPECT_EQ(game.capturedComponent(), under);
  // World x is now 30, outside the area of `under`, which ends at 10. The drag and the release
  // still arrive because the press captured it.
  game.pointerMove({80, 55}, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(game.pointerUp({80, 55}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  EXPECT_THAT(take(log), ElementsAre("over.down", "under.down", "under.drag 30", "under.up"));
  // The first release ended the capture, so a second one finds no taker.
  EXPECT_FALSE(game.pointerUp({80, 55}, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));

  over->setVisible(false);
  EXPECT_THAT(game.componentsAt({55, 55}), ElementsAre(under)) << "a hidden component is not hit";
  EXPECT_FALSE(game.pointerDown({5, 5}, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier)) << "nothing there";
}

TEST(GameInputTest, HoverEntersAndExitsAndRemovedComponentsAreForgotten) {
  std::vector<std::string> log;
  TestGame game;
  game.resize({100, 100});
  auto* a = game.world()->add(std::make_unique<LoggingPiece>("a", log, QRectF(-10, -10, 20, 20)));
  game.world()->add(std::make_unique<LoggingPiece>("b", log, QRectF(0, 0, 20, 20)));
  game.attach();
  take(log);
  // The three moves are world (-5, -5), (5, 5) and (15, 15): over a alone, over both, then over b
  // alone. In the overlap a stays hovered, so its exit comes only with the third move.
  game.pointerMove({45, 45}, Qt::NoButton, Qt::NoModifier);
  game.pointerMove({55, 55}, Qt::NoButton, Qt::NoModifier);
  game.pointerMove({65, 65}, Qt::NoButton, Qt::NoModifier);
  EXPECT_THAT(take(log), ElementsAre("a.enter", "b.enter", "a.exit"));
  // Back to the overlap, so both pieces are hovered again before one of them is removed.
  game.pointerMove({55, 55}, Qt::NoButton, Qt::NoModifier);
  take(log);
  a->removeFromParent();
  game.pointerCancel();
  EXPECT_THAT(take(log), ElementsAre("a.remove", "b.exit")) << "a removed component gets no exit";
}

TEST(GameInputTest, WheelGoesUnderThePointerAndKeysTopmostFirstUntilTaken) {
  std::vector<std::string> log;
  TestGame game;
  game.resize({100, 100});
  auto* a = game.world()->add(std::make_unique<LoggingPiece>("a", log, QRectF(-10, -10, 20, 20)));
  auto* b = game.world()->add(std::make_unique<LoggingPiece>("b", log, QRectF(-10, -10, 20, 20)));
  game.attach();
  take(log);
  // The world point is left at its default (0, 0), which is what screen (50, 50) maps to in this
  // view. Both pieces lie there, but b is on top and takes the turn, so a is not asked.
  EXPECT_TRUE(game.wheel({{{50, 50}, {}}, {0, 120}, {}, Qt::NoModifier}));
  EXPECT_THAT(take(log), ElementsAre("b.wheel"));
  platform::KeyEvent keyA;
  keyA.key = Qt::Key_A;
  // Keys carry no point, so both pieces are asked in turn, topmost first, and the answer is false
  // once both have refused.
  EXPECT_FALSE(game.key(keyA));
  EXPECT_THAT(take(log), ElementsAre("b.key", "a.key"));
  a->takesKeys = true;
  b->setVisible(false);
  EXPECT_TRUE(game.key(keyA));
  EXPECT_THAT(take(log), ElementsAre("a.key"));
}

TEST(GameCameraTest, WorldDrawsThroughTheCamera) {
  platform::GameCamera camera;
  camera.setViewportSize({200, 100});
  camera.setPosition({50, 50});
  camera.setZoom(2);
  EXPECT_EQ(camera.worldToScreen({50, 50}), QPointF(100, 50));
  // x is (0 - 100) / 2 + 50 = 0 and y is (0 - 50) / 2 + 50 = 25. At zoom 2 the 200 by 100 viewport
  // shows 100 by 50 world units from there.
  EXPECT_EQ(camera.screenToWorld({0, 0}), QPointF(0, 25));
  EXPECT_EQ(camera.visibleWorldRect(), QRectF(0, 25, 100, 50));
  EXPECT_EQ(camera.transform().map(QPointF(60, 50)), QPointF(120, 50));
  EXPECT_THROW(camera.setZoom(0), base::ArgumentError);
  EXPECT_THROW(camera.setPosition({std::nan(""), 0}), base::ArgumentError);

  struct Dot final : platform::Component {
    void render(QPainter& p) override { p.fillRect(QRectF(10, 10, 1, 1), Qt::red); }
  };
  TestGame game;
  game.world()->add(std::make_unique<Dot>());
  game.resize({40, 40});
  game.camera().setZoom(2);  // world (10, 10) lands on screen (40 / 2 + 20, ...)
  game.camera().setPosition({5, 5});
  game.attach();
  QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  QPainter painter(&image);
  game.render(painter);
  painter.end();
  // The dot's corner lands on (10 - 5) * 2 + 20 = 30 and its one unit covers two pixels, so 30 is
  // red while 29, just before it, keeps the black fill.
  EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(29, 29), QColor(Qt::black));
}

TEST(GameFrameTest, FramePaintsOnlyWhenAskedAndRunsPostFrameCallbacksAfter) {
  std::vector<std::string> log;
  TestGame game;
  auto* piece = game.world()->add(std::make_unique<LoggingPiece>("p", log));
  piece->onUpdate = [&] {
    log.push_back(game.isInFrame() ? "in frame" : "outside");
    // Registered during the frame, this callback runs at the end of the same frame, when the game
    // no longer counts as in one. The callback it registers in turn is outside a frame and so
    // waits for the second `frame` call below.
    game.addPostFrameCallback([&] {
      log.push_back(game.isInFrame() ? "after: in frame" : "after");
      game.addPostFrameCallback([&] { log.push_back("next frame"); });
    });
  };
  int paints = 0;
  const auto paint = [&] {
    ++paints;
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    game.render(painter);
  };
  game.frame(0.016, paint);
  EXPECT_EQ(paints, 1) << "the first frame paints";
  EXPECT_TRUE(game.lastFrame().painted);
  piece->onUpdate = nullptr;
  game.frame(0.016, paint);
  EXPECT_EQ(paints, 1) << "nothing changed";
  EXPECT_FALSE(game.lastFrame().painted);
  piece->requestRender();
  game.frame(0.016, paint);
  EXPECT_EQ(paints, 2);
  EXPECT_THAT(log, ::testing::IsSupersetOf({"in frame", "after", "next frame"}));
  EXPECT_THAT(log, ::testing::Not(::testing::Contains("after: in frame")));
}

TEST(GameWidgetTest, RunsFramesFromItsTimerAndPaintsOnlyOnChangeButAlwaysTheWholeView) {
  std::vector<std::string> log;
  auto owned = std::make_unique<TestGame>();
  // Taken before the pointer is moved into the widget. The move hands over ownership but leaves
  // the game at the same address, so the reference stays good while the widget lives.
  TestGame& game = *owned;
  game.world()->add(std::make_unique<LoggingPiece>("p", log, QRectF(-1000, -1000, 2000, 2000)));
  platform::GameWidget widget(std::move(owned));
  widget.resize(120, 80);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  EXPECT_EQ(game.size(), QSizeF(120, 80));
  // Lets the opening frames pass first, so that the paint count taken below belongs to an idle
  // view.
  QTRY_VERIFY(widget.frameCount() >= 4);
  const int frames = widget.frameCount();
  const int paints = widget.paintCount();
  QTRY_VERIFY(widget.frameCount() >= frames + 3);
  EXPECT_EQ(widget.paintCount(), paints) << "idle frames paint nothing";

  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(60, 40));
  EXPECT_THAT(log, ::testing::IsSupersetOf({"p.down", "p.up"}));
  widget.game().world()->children().front()->requestRender();
  QTRY_VERIFY(widget.paintCount() > paints);

  // An overlay over part of the view repaints that part (and so renders the game) between frames; the
  // frame still paints the whole view, else everything outside that part keeps an older picture on screen.
  widget.runFrame(0.016);
  // From here the counts are exact: the partial repaint makes one paint, the next frame makes a
  // second although the game was just rendered, and the frame after that adds none.
  const int shown = widget.paintCount();
  widget.game().world()->children().front()->requestRender();
  widget.repaint(QRect(0, 0, 10, 10));
  EXPECT_EQ(widget.paintCount(), shown + 1);
  widget.runFrame(0.016);
  EXPECT_EQ(widget.paintCount(), shown + 2) << "the frame paints the whole view";
  widget.runFrame(0.016);
  EXPECT_EQ(widget.paintCount(), shown + 2);
  widget.hide();
}

TEST(GameWidgetTest, APaintAskedBetweenFramesRunsItsOwnFrameOnceTheEventLoopIsFree) {
  std::vector<std::string> log;
  auto owned = std::make_unique<TestGame>();
  auto* piece = owned->world()->add(std::make_unique<LoggingPiece>("p", log, QRectF(-1000, -1000, 2000, 2000)));
  platform::GameWidget widget(std::move(owned));
  widget.resize(120, 80);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Waits until no render is pending, since a leftover request would be counted as one of the
  // frames below.
  QTRY_VERIFY(widget.frameCount() >= 2 && !widget.game().needsRender());
  // Only what was posted to the widget itself runs here, never its timer: a frame now is the asked one.
  const auto framesFromPosted = [&] {
    const int frames = widget.frameCount();
    // Delivers just the queued calls addressed to this widget, at once and without turning the
    // event loop, so timer ticks cannot add to the count.
    QCoreApplication::sendPostedEvents(&widget, QEvent::MetaCall);
    return widget.frameCount() - frames;
  };
  const int paints = widget.paintCount();
  piece->requestRender();
  piece->requestRender();
  EXPECT_EQ(framesFromPosted(), 1) << "requests before the loop is free share one frame";
  EXPECT_EQ(widget.paintCount(), paints + 1);
  EXPECT_FALSE(widget.game().needsRender());

  // Shown meanwhile by a frame of its own: nothing left to run.
  piece->requestRender();
  // This frame satisfies the request, so the call already queued for it finds no work and adds no
  // frame.
  widget.runFrame(0.016);
  EXPECT_EQ(framesFromPosted(), 0);

  // The widget's own events (a resize here) come in bursts and wait for the tick.
  QResizeEvent resized(QSize(130, 90), widget.size());
  // Sent straight to the widget, the event runs its resize handling without changing its real
  // size. The render it asks for stays pending until a timer tick, which the last wait below
  // allows.
  QCoreApplication::sendEvent(&widget, &resized);
  EXPECT_TRUE(widget.game().needsRender());
  EXPECT_EQ(framesFromPosted(), 0);
  QTRY_VERIFY(!widget.game().needsRender());

  widget.hide();
  piece->requestRender();
  EXPECT_EQ(framesFromPosted(), 0) << "a hidden view runs no frames";
}

// A picture of distinct pixels across the game's view, `shift` moving it along.
QImage gameWidgetPattern(QSize size, int shift) {
  QImage pattern(size, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pattern.height(); ++y) {
    // For 120 by 80 pixels and a shift of up to 7, red reaches 119 * 2 + 7 = 245 and green 79 * 3
    // = 237. Neither wraps past 255, so no two pixels share a colour and a picture copied to the
    // wrong place shows up.
    for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb(x * 2 + shift, y * 3, (x * y + shift) % 256));
  }
  return pattern;
}

// An opaque blue widget over `geometry` of `parent`.
QWidget* gameWidgetCover(QWidget* parent, const QRect& geometry) {
  auto* cover = new QWidget(parent);
  cover->setGeometry(geometry);
  // Without this a child widget leaves its background unpainted, and the view would show through
  // despite the palette colour.
  cover->setAutoFillBackground(true);
  QPalette palette = cover->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 255));
  cover->setPalette(palette);
  return cover;
}

// Draws its picture over the whole view, and a half-transparent band over it, which blends with what the
// frame holds beneath.
class GameWidgetPatternPiece final : public platform::Component {
 public:
  explicit GameWidgetPatternPiece(QImage image) : image(std::move(image)) {}
  void render(QPainter& painter) override {
    painter.save();
    // Drops the camera's transform so the picture starts at the view's top left pixel whatever the
    // position and zoom. The save and restore around it give the transform back to whatever is
    // drawn next.
    painter.resetTransform();
    painter.drawImage(QPoint(0, 0), image);
    painter.fillRect(QRect(0, 5, image.width(), 10), QColor(0, 255, 0, 100));
    painter.restore();
  }
  QImage image;
};

// Widgets stacked over the view leave it a paint region of several rectangles: each is copied from the frame
// as it is, and the covered part is left to the widget over it.
TEST(GameWidgetTest, AViewPartlyCoveredShowsTheFrameAroundWhatCoversIt) {
  const QImage pattern = gameWidgetPattern(QSize(120, 80), 0);
  auto owned = std::make_unique<TestGame>();
  owned->world()->add(std::make_unique<GameWidgetPatternPiece>(pattern));
  platform::GameWidget widget(std::move(owned));
  widget.resize(120, 80);
  // Lies wholly inside the view, so the visible part is a ring around it that no single rectangle
  // can describe. The parent owns the cover and deletes it.
  QWidget* cover = gameWidgetCover(&widget, QRect(30, 20, 40, 30));
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Both pictures are brought to the same opaque format, so comparing raw pixel values compares
  // colours alone.
  QImage expected = pattern.convertToFormat(QImage::Format_RGB32);
  {
    QPainter painter(&expected);
    painter.fillRect(QRect(0, 5, 120, 10), QColor(0, 255, 0, 100));
    painter.fillRect(cover->geometry(), QColor(0, 0, 255));
  }
  // `grab` renders the widget together with its children, so the cover is part of the picture.
  const QImage shown = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), pattern.size());
  // Counts mismatches over the 9600 pixels, so a broken picture fails once with a number rather
  // than once per pixel.
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) wrong += shown.pixel(x, y) == expected.pixel(x, y) ? 0 : 1;
  }
  EXPECT_EQ(wrong, 0);
}

// The frame is drawn straight into the window's pixels: a repaint of the view alone changes only what its
// paint may, so a widget over it keeps its pixels, and one the view shows through is drawn over the new frame.
TEST(GameWidgetTest, AFrameDrawnIntoTheWindowKeepsWhatLiesOverTheView) {
  class Veil final : public QWidget {
   public:
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 0, 0, 128)); }
  };
  const QSize viewSize(120, 80);
  auto owned = std::make_unique<TestGame>();
  auto* piece = owned->world()->add(std::make_unique<GameWidgetPatternPiece>(gameWidgetPattern(viewSize, 0)));
  QWidget window;
  window.resize(150, 110);
  auto* view = new platform::GameWidget(std::move(owned), &window);
  view->setGeometry(QRect(QPoint(10, 20), viewSize));
  QWidget* cover = gameWidgetCover(&window, QRect(40, 30, 40, 30));
  auto* veil = new Veil(&window);
  veil->setGeometry(90, 60, 30, 30);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The shift makes the new picture differ from the one first shown, so pixels left over from the
  // old frame count as wrong. `repaint` paints before it returns, so the window can be read right
  // after.
  piece->image = gameWidgetPattern(viewSize, 7);
  view->repaint();
  QImage expected(window.size(), QImage::Format_RGB32);
  {
    // Painted in stacking order. The band fills window rows 25 to 34 and the cover starts at row
    // 30, so where they meet the cover must come later to hide it; the veil comes last because it
    // blends with the new frame.
    QPainter painter(&expected);
    painter.drawImage(view->pos(), piece->image);
    painter.fillRect(QRect(view->pos() + QPoint(0, 5), QSize(viewSize.width(), 10)), QColor(0, 255, 0, 100));
    painter.fillRect(cover->geometry(), QColor(0, 0, 255));
    painter.fillRect(veil->geometry(), QColor(255, 0, 0, 128));
  }
  // Reads the pixels the window already holds. Grabbing the window would draw every widget afresh
  // and hide damage done by the view's own repaint.
  QPaintDevice* device = window.backingStore()->paintDevice();
  // The cast below is valid only for an image, so the test stops here on a platform whose windows
  // are backed by something else.
  ASSERT_EQ(device->devType(), QInternal::Image);
  const QImage shown = static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
  int wrong = 0;
  // Stays within the view, since `expected` was never filled outside it. `bottom()` and `right()`
  // name the last row and column inside the rectangle, 99 and 129 here, hence the `<=`.
  for (int y = view->y(); y <= view->geometry().bottom(); ++y) {
    for (int x = view->x(); x <= view->geometry().right(); ++x) {
      wrong += shown.pixel(x, y) == expected.pixel(x, y) ? 0 : 1;
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
