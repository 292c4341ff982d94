#include "vtt_app/tabletop/drawing/drawing_style_controls.h"

#include <gtest/gtest.h>

#include <QTest>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/debug/demo_scenes.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_select.h"

namespace app {
namespace {

tabletop::Drawing styleDrawing(const std::string& id, tabletop::DrawingKind kind, std::uint32_t colour = 0xFFD32F2F,
                               double width = 2, bool fill = false) {
  const bool note = kind == tabletop::DrawingKind::text;
  return tabletop::Drawing(id, kind, note ? std::vector<tabletop::WorldPoint>{{10, 10}}
                                          : std::vector<tabletop::WorldPoint>{{10, 10}, {90, 60}},
                           colour, width, "gm", tabletop::DrawingVisibility::everyone,
                           {.fill = fill, .text = note ? std::optional<std::string>("Here") : std::nullopt});
}

struct StyleTable {
  explicit StyleTable(std::vector<tabletop::Drawing> drawings) {
    tabletop::SceneModel scene = DemoScenes::village();
    cell = scene.grid().cellSize();
    scene = scene.copyWith({.drawings = tabletop::DrawingList(drawings)});
    game = std::make_unique<TabletopGame>(
        TabletopGameOptions{.gm = true, .scene = std::make_shared<SceneStore>(scene), .userId = "gm"});
    game->onCommitDrawing = [this](const tabletop::DrawingEdit& edit) { edits.push_back(edit.toString()); };
    controls = std::make_unique<DrawingStyleControls>(*game, std::move(drawings));
    controls->show();
  }
  double cell = 1;
  std::unique_ptr<TabletopGame> game;
  std::unique_ptr<DrawingStyleControls> controls;
  std::vector<std::string> edits;
};

TEST(DrawingStyleControlsTest, NotesGetOnlyTheDotAndUnfillableKindsNoFillButton) {
  StyleTable notes({styleDrawing("n", tabletop::DrawingKind::text)});
  EXPECT_FALSE(notes.controls->sizeSelect());
  EXPECT_FALSE(notes.controls->fillButton());
  EXPECT_EQ(notes.controls->colourDot().dot().objectName(), QStringLiteral("drawing-colour"));

  StyleTable mixed({styleDrawing("r", tabletop::DrawingKind::rect), styleDrawing("n", tabletop::DrawingKind::text)});
  ASSERT_TRUE(mixed.controls->sizeSelect());
  EXPECT_EQ(mixed.controls->sizeSelect()->objectName(), QStringLiteral("drawing-size"));
  EXPECT_FALSE(mixed.controls->fillButton());

  StyleTable shapes({styleDrawing("r", tabletop::DrawingKind::rect), styleDrawing("h", tabletop::DrawingKind::hexagon)});
  EXPECT_TRUE(shapes.controls->fillButton());
  StyleTable cross({styleDrawing("x", tabletop::DrawingKind::cross)});
  EXPECT_FALSE(cross.controls->fillButton());
}

TEST(DrawingStyleControlsTest, SeveralColoursShowAMixedDotAndAColourOffThePaletteIsColour) {
  StyleTable two({styleDrawing("a", tabletop::DrawingKind::line, 0xFF1976D2),
                  styleDrawing("b", tabletop::DrawingKind::line, 0xFFD32F2F)});
  EXPECT_TRUE(two.controls->colourDot().mixed());
  EXPECT_EQ(two.controls->colourDot().dot().toolTip(), QStringLiteral("Mixed colours: click to change"));
  for (auto* swatch : two.controls->colourDot().swatches().findChildren<DrawingSwatch*>())
    EXPECT_FALSE(swatch->isSelected()) << swatch->objectName().toStdString();
  testing_support::saveSnapshot(*two.controls, QStringLiteral("drawing-style-mixed"));

  StyleTable odd({styleDrawing("a", tabletop::DrawingKind::line, 0xFF123456)});
  EXPECT_EQ(odd.controls->colourDot().dot().toolTip(), QStringLiteral("Colour: click to change"));
  StyleTable blue({styleDrawing("a", tabletop::DrawingKind::line, 0xFF1976D2)});
  EXPECT_EQ(blue.controls->colourDot().dot().toolTip(), QStringLiteral("Blue: click to change"));
  auto* green = blue.controls->colourDot().swatches().findChild<DrawingSwatch*>(QStringLiteral("drawing-colour-Green"));
  ASSERT_TRUE(green);
  EXPECT_TRUE(blue.controls->colourDot().swatches().findChild<DrawingSwatch*>(QStringLiteral("drawing-colour-Blue"))
                  ->isSelected());
  green->press();
  EXPECT_EQ(blue.edits.size(), 1u);
}

TEST(DrawingStyleControlsTest, TheSizeSelectShowsTheSharedStepOrADashAndTheFillButtonSaysWhatItWillDo) {
  StyleTable one({styleDrawing("a", tabletop::DrawingKind::line)});
  const double cell = one.cell;
  EXPECT_EQ(DrawingStyleControls::sharedPen({styleDrawing("a", tabletop::DrawingKind::line, 0xFFD32F2F, cell / 6)}, cell),
            1.0 / 6);
  EXPECT_EQ(DrawingStyleControls::sharedPen({styleDrawing("a", tabletop::DrawingKind::line, 0xFFD32F2F, cell / 6),
                                             styleDrawing("b", tabletop::DrawingKind::line, 0xFFD32F2F, cell / 3)},
                                            cell),
            std::nullopt);
  EXPECT_EQ(DrawingStyleControls::sharedPen({styleDrawing("a", tabletop::DrawingKind::line, 0xFFD32F2F, cell / 5)}, cell),
            std::nullopt);

  StyleTable some({styleDrawing("r", tabletop::DrawingKind::rect, 0xFFD32F2F, 2, true),
                   styleDrawing("e", tabletop::DrawingKind::ellipse, 0xFFD32F2F, 2, false)});
  BrindleIconButton* fill = some.controls->fillButton();
  ASSERT_TRUE(fill);
  EXPECT_FALSE(fill->isSelected());
  EXPECT_EQ(fill->toolTip(), QStringLiteral("Some are filled: click to fill them all"));
  fill->press();
  ASSERT_EQ(some.edits.size(), 1u);
  EXPECT_EQ(some.edits[0].rfind("DrawingUpdate(1", 0), 0u) << some.edits[0];  // only the ellipse changes

  StyleTable all({styleDrawing("r", tabletop::DrawingKind::rect, 0xFFD32F2F, 2, true)});
  EXPECT_TRUE(all.controls->fillButton()->isSelected());
  EXPECT_EQ(all.controls->fillButton()->toolTip(), QStringLiteral("Filled: click to empty"));
  StyleTable none({styleDrawing("r", tabletop::DrawingKind::rect)});
  EXPECT_EQ(none.controls->fillButton()->toolTip(), QStringLiteral("Fill"));
}

}  // namespace
}  // namespace app
