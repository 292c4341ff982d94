/*
 * Runs the resizer and the drawing overlay inside a whole game. A test builds a table with a fixed
 * set of drawings, selects some, then sends pointer events or renders frames, and checks the
 * commits, the layer's replacements and the overlay's record of what it drew. That record is read
 * after `frame()`, since rendering is what brings it up to date. Zoom 1 and a camera centred on
 * the 640 × 360 scene let pixel limits such as the 9 of `reach` be checked directly in world
 * units.
 */
#include "vtt_app/tabletop/drawing/drawing_resizer.h"

#include <gtest/gtest.h>

#include <QDir>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/drawing/drawing_layer.h"
#include "vtt_app/tabletop/drawing/drawing_overlay.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {
namespace {

using tabletop::Drawing;
using tabletop::DrawingKind;
using tabletop::DrawingVisibility;
using tabletop::WorldPoint;

// The default author "me" is also the table's user id, so a player may edit these drawings unless
// another author is given.
Drawing resizable(const std::string& id, DrawingKind kind, std::vector<WorldPoint> points, std::string author = "me",
                  tabletop::DrawingOptions options = {}, DrawingVisibility visibility = DrawingVisibility::everyone) {
  return Drawing(id, kind, std::move(points), 0xFF1976D2, 3, std::move(author), visibility, std::move(options));
}

// The order matters: a test below takes the note by its index, 4. "dot" has a single point, and
// "theirs" has another author and is for GMs only.
std::vector<Drawing> resizerDrawings() {
  return {resizable("rect", DrawingKind::rect, {{70, 70}, {210, 140}}),
          resizable("star", DrawingKind::star, {{280, 70}, {350, 140}}),
          resizable("poly", DrawingKind::polygon, {{420, 70}, {480, 80}, {460, 130}}),
          resizable("dot", DrawingKind::freehand, {{400, 300}}),
          resizable("note", DrawingKind::text, {{70, 210}}, "me", {.text = std::string("Hi")}),
          resizable("cone", DrawingKind::cone, {{350, 210}, {490, 210}}),
          resizable("theirs", DrawingKind::line, {{500, 50}, {600, 50}}, "u2", {}, DrawingVisibility::gms)};
}

// A table of 640 × 360 at zoom 1 (a screen point is its world point) whose drawing commits are kept.
struct ResizeTable {
  explicit ResizeTable(bool gm = true)
      : game({.gm = gm,
              .scene = std::make_shared<SceneStore>(tabletop::SceneModel(
                  "s1", "Room", tabletop::WorldRect::fromLTRB(0, 0, 640, 360), tabletop::GridConfiguration())
                                                        .copyWith({.drawings = tabletop::DrawingList(resizerDrawings())})),
              .userId = "me"}) {
    game.resize({640, 360});
    game.attach();
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({320, 180});
    // Only updates are recorded, one entry per commit, so `commits.size()` counts commits and
    // `commits[0][0]` is the first commit's first drawing.
    game.onCommitDrawing = [this](const tabletop::DrawingEdit& edit) {
      if (const auto* update = dynamic_cast<const tabletop::DrawingUpdate*>(&edit)) commits.push_back(update->drawings());
    };
    // The overlay is picked out by its type among the overlay layer's children. Tests use the
    // pointer without a check, so it has to be there once the game is attached.
    for (const auto& child : game.tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
      if (auto* found = dynamic_cast<DrawingOverlay*>(child.get())) overlay = found;
    }
  }

  DrawingResizer& resizer() { return game.drawingResizer(); }
  DrawingLayer& layer() { return *game.tabletopWorld().bridge()->drawingLayer(); }
  void select(std::vector<std::string> ids) {
    // Built up from the empty selection, so each call replaces what was selected before.
    tabletop::Selection selection = tabletop::Selection::empty;
    for (const std::string& id : ids) selection = selection.add(id);
    game.toolContext().selection.set(selection);
  }
  static ToolPointerEvent at(WorldPoint point, bool alt = false, bool shift = false) {
    return {.screenPoint = {point.x(), point.y()}, .worldPoint = point, .buttons = 1, .shift = shift, .alt = alt};
  }
  // Press, move there and release.
  void dragHandle(WorldPoint from, WorldPoint to, bool alt = false, bool shift = false) {
    // A failed ASSERT returns from this helper only, not from the test, which is why callers check
    // the number of commits themselves.
    ASSERT_TRUE(resizer().press(at(from)));
    resizer().update(at(to, alt, shift));
    EXPECT_TRUE(resizer().end(at(to, alt, shift)));
  }
  // Renders one frame into an image; most callers drop the image and look only at the overlay's
  // record.
  QImage frame() {
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x4A, 0x55, 0x44));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    game.requestRender();
    game.frame(0, [&] { game.render(painter); });
    return image;
  }

  TabletopGame game;
  DrawingOverlay* overlay = nullptr;
  std::vector<std::vector<Drawing>> commits;
};

TEST(DrawingResizerTest, OnlyOneSelectedDrawingTheUserMayEditHasHandles) {
  ResizeTable gm;
  gm.select({"rect", "star"});
  EXPECT_FALSE(gm.resizer().target());
  gm.frame();
  EXPECT_EQ(gm.overlay->drawn().handles, 0u);
  EXPECT_FALSE(gm.overlay->drawn().sizeLabel);
  // The point is exactly on a corner of "rect", so only the double selection can be the reason for
  // refusing it.
  EXPECT_FALSE(gm.resizer().press(ResizeTable::at({70, 70})));

  gm.select({"dot"});
  EXPECT_TRUE(gm.resizer().handles().empty()) << "a freehand dot has no handles";
  gm.select({"theirs"});
  EXPECT_EQ(gm.resizer().handles().size(), 4u) << "the GM edits every drawing";
  gm.select({"cone"});
  EXPECT_EQ(gm.resizer().handles(), std::vector<WorldPoint>{WorldPoint(490, 210)}) << "a template's far end";

  // As user "me", the player made "rect" but not "theirs".
  ResizeTable player(false);
  player.select({"rect"});
  EXPECT_EQ(player.resizer().handles().size(), 4u);
  player.select({"theirs"});
  EXPECT_FALSE(player.resizer().target());
}

TEST(DrawingResizerTest, ACornerDragSnapsRectanglesUnlessAltAndNeverPolygonsOrStars) {
  struct Case {
    const char* what;
    const char* id;
    WorldPoint from;
    WorldPoint to;
    bool alt;
    WorldPoint wantedEnd;
  };
  // With snapping, (268, 213) goes to the grid corner (280, 210); without it the corner stays at
  // the pointer. The polygon's handle (480, 130) is none of its points: it joins the largest x,
  // 480, with the largest y, 130, as the bottom-right of its box.
  for (const Case& c : {Case{"rect snaps", "rect", {210, 140}, {268, 213}, false, {280, 210}},
                        Case{"rect with Alt", "rect", {210, 140}, {268, 213}, true, {268, 213}},
                        Case{"star never", "star", {350, 140}, {395, 178}, false, {395, 178}},
                        Case{"polygon never", "poly", {480, 130}, {517, 163}, false, {517, 163}}}) {
    // A new table for each case, so the drawings and the list of commits start fresh.
    ResizeTable t;
    t.select({c.id});
    t.dragHandle(c.from, c.to, c.alt);
    ASSERT_EQ(t.commits.size(), 1u) << c.what;
    // Only the dragged corner of the committed points' box is compared.
    const tabletop::WorldRect box = tabletop::WorldRect::around(t.commits[0][0].points()).value();
    EXPECT_EQ(box.bottomRight(), c.wantedEnd) << c.what;
    EXPECT_TRUE(t.layer().replacements().empty()) << c.what;
  }
}

TEST(DrawingResizerTest, APressNearACornerStartsAResizeThatNeedsThreePixelsAndEscRestoresIt) {
  ResizeTable t;
  t.select({"rect"});
  // (77, 75) is 7 right and 5 down from the corner (70, 70), about 8.6 pixels away and so just
  // inside the reach of 9.
  EXPECT_EQ(t.resizer().cursorAt({77, 75}), Qt::SizeFDiagCursor);
  EXPECT_FALSE(t.resizer().press(ResizeTable::at({80, 70}))) << "10 pixels off the corner";
  // The move is about 1.4 pixels. The release is still reported as handled, which the helper
  // expects, but no preview was made to commit.
  t.dragHandle({72, 72}, {73, 73});
  EXPECT_TRUE(t.commits.empty()) << "under 3 pixels: nothing";

  ASSERT_TRUE(t.resizer().press(ResizeTable::at({210, 140})));
  t.resizer().update(ResizeTable::at({300, 250}));
  ASSERT_TRUE(t.resizer().preview());
  EXPECT_EQ(t.layer().replacements().size(), 1u);
  t.frame();
  EXPECT_TRUE(t.overlay->drawn().sizeLabel) << "the label follows the preview";
  t.resizer().cancel();
  EXPECT_TRUE(t.layer().replacements().empty());
  // The cancel already cleared the gesture, so this release finds none and returns false.
  EXPECT_FALSE(t.resizer().end(ResizeTable::at({300, 250})));
  EXPECT_TRUE(t.commits.empty());
}

TEST(DrawingResizerTest, ANoteScalesItsTextAndATemplateIsAimedInWholeGridSteps) {
  ResizeTable t;
  t.select({"note"});
  const Drawing note = t.game.scene().value()->drawings()->at(4);
  const tabletop::WorldRect box = note.box();
  // The corner is pulled right by one box width and not down at all. The width alone therefore
  // gives the factor of 2, and the height has to follow.
  t.dragHandle(box.bottomRight(), {box.right() + box.width(), box.bottom()});
  ASSERT_EQ(t.commits.size(), 1u);
  const Drawing grown = t.commits[0][0];
  EXPECT_DOUBLE_EQ(grown.width(), note.width() * 2) << "the font scales with the box's width";
  EXPECT_NEAR(grown.box().height(), box.height() * 2, 1e-9) << "and keeps its proportions";
  EXPECT_EQ(grown.text(), note.text());

  // A cone of 10 ft pulled to 13 ft is 15 ft; with Alt it is 13.0 ft; its origin never moves.
  for (const auto& [alt, feet] : {std::pair(false, 15.0), std::pair(true, 13.0)}) {
    // A new table for each turn, so the second pull also starts from the cone of 10 ft.
    ResizeTable aim;
    aim.select({"cone"});
    // (488, 212) is about 2.8 pixels from the far end at (490, 210).
    EXPECT_EQ(aim.resizer().cursorAt({488, 212}), Qt::OpenHandCursor);
    EXPECT_TRUE(aim.resizer().overFarEnd());
    // The cone's 10 ft are 140 units long, so a foot is 14 units. The pull ends at 350 + 182 =
    // 532; rounded to 15 ft the far end lies at 350 + 210 = 560.
    aim.dragHandle({490, 210}, {350 + 13 * 14, 210}, alt);
    ASSERT_EQ(aim.commits.size(), 1u);
    EXPECT_EQ(aim.commits[0][0].points().front(), WorldPoint(350, 210));
    EXPECT_NEAR(aim.commits[0][0].points().back().x(), 350 + feet * 14, 1e-9) << alt;
  }
}

TEST(DrawingOverlayTest, OutlinesHiddenTagsAndWhatADragOrAHiddenLayerTakesAway) {
  ResizeTable t;
  t.select({"theirs"});
  t.game.toolContext().hovered.set("theirs");
  t.frame();
  EXPECT_EQ(t.overlay->drawn().selected, std::vector<std::string>{"theirs"});
  EXPECT_TRUE(t.overlay->drawn().hovered.empty()) << "selected and hovered: only the gold outline";
  // "theirs" is visible to GMs only, which is what earns it the tag.
  EXPECT_EQ(t.overlay->drawn().hiddenTags, 1u);
  t.game.toolContext().hovered.set("rect");
  t.select({"rect"});
  const QImage image = t.frame();
  const QString folder = testing_support::snapshotFolder();
  // The picture is saved only when a snapshot folder is set; no check depends on it.
  if (!folder.isEmpty() && QDir().mkpath(folder)) image.save(QDir(folder).filePath("drawing_overlay_handles.png"));
  EXPECT_EQ(t.overlay->drawn().hovered, std::vector<std::string>{});
  EXPECT_EQ(t.overlay->drawn().hiddenTags, 0u) << "an everyone drawing has no tag";
  EXPECT_EQ(t.overlay->drawn().handles, 4u);
  EXPECT_TRUE(t.overlay->drawn().sizeLabel);
  t.game.toolContext().hovered.set("star");
  t.frame();
  EXPECT_EQ(t.overlay->drawn().hovered, std::vector<std::string>{"star"});

  // While drawings are moved their outlines follow, and the handles and size label wait.
  t.layer().setOffsets({{"rect", tabletop::WorldOffset(100, 0)}});
  t.frame();
  EXPECT_EQ(t.overlay->drawn().selected, std::vector<std::string>{"rect"});
  EXPECT_EQ(t.overlay->drawn().handles, 0u);
  EXPECT_FALSE(t.overlay->drawn().sizeLabel);
  // Cleared so that the checks below see the effect of the hidden layer alone.
  t.layer().setOffsets({});

  t.game.tabletopWorld().setLayerVisible(tabletop::SceneLayer::drawing, false);
  t.frame();
  EXPECT_TRUE(t.overlay->drawn().selected.empty());
  EXPECT_EQ(t.overlay->drawn().handles, 0u);
  // `target` tests the layer's visibility itself, so the handles cannot be pressed while the
  // drawings are hidden.
  EXPECT_FALSE(t.resizer().target());
}

}  // namespace
}  // namespace app
