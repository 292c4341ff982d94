// The layers below the lighting kept as one picture: drawn again only when one of them changes, and every
// frame the same as a table that draws them each frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {
namespace {

// A dark vault in dynamic vision: the player "u1"'s hero by a torch, a goblin, a wall and a lamp, with fog
// over the far half and the hero's corner revealed.
tabletop::SceneModel darkVault() {
  // The sight goes to the hero alone; the goblin below is made with no owner and no vision
  // settings.
  const tabletop::TokenVision sight(tabletop::TokenVisionSettings{.enabled = true, .range = 40, .darkvision = 20});
  std::vector<tabletop::TokenModel> tokens{
      tabletop::TokenModel("hero", "Hero", {300, 300}, {.ownerIds = {"u1"}, .vision = sight}),
      tabletop::TokenModel("goblin", "Goblin", {520, 340}, {}),
  };
  std::vector<tabletop::PlacedLight> lights{
      tabletop::PlacedLight("torch", {360, 260}, 10, 10, {.animation = tabletop::LightAnimation::torch}),
      tabletop::PlacedLight("lamp", {700, 420}, 5, 15, {.color = 0xFF4A7DFF}),
  };
  // The revealed rectangle ends at x = 640, so the goblin at x = 520 stands inside it and the lamp
  // at x = 700 outside.
  const tabletop::FogModel fog(
      true, {tabletop::FogRegion("fog-0", tabletop::FogOperation::reveal,
                                 tabletop::FogRect(tabletop::WorldRect::fromLTWH(0, 0, 640, 600)))});
  // The wall runs along x = 450 from y = 150 to 450. The straight line from the hero (300, 300) to
  // the goblin (520, 340) crosses it at about y = 327, so the wall stands between them.
  return tabletop::SceneModel(
      "vault", "Vault", tabletop::WorldRect::fromLTWH(0, 0, 1000, 700), tabletop::GridConfiguration(),
      {.fog = fog,
       .lights = tabletop::LightList(std::move(lights)),
       .tokens = std::move(tokens),
       .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic, .light = tabletop::SceneLight::dark}),
       .walls = tabletop::WallList({tabletop::Wall("w1", {450, 150}, {450, 450})})});
}

// One table with its own frame. Two tables made with the same role differ only in whether they
// keep the lower layers' picture, so their frames can be compared pixel by pixel.
struct VaultTable {
  explicit VaultTable(bool gm, bool keeps)
      : game(TabletopGameOptions{
            .gm = gm, .scene = std::make_shared<SceneStore>(darkVault()), .userId = gm ? "gm" : "u1"}) {
    game.setReducedMotion(true);  // still smoke and steady lights, so frames compare
    game.resize({640, 360});
    game.attach();
    game.tabletopWorld().keepsLowerLayers = keeps;
    frame.fill(Qt::black);
  }
  // One painted frame, as the view paints every frame while something above the layers moves.
  const QImage& step() {
    game.requestRender();
    game.frame(1.0 / 60, [&] {
      // When the game does not write every pixel itself, the last frame must be cleared first, or
      // its pixels would stay where nothing is drawn.
      if (!game.rendersWholeFrame()) frame.fill(Qt::black);
      QPainter painter(&frame);
      painter.setRenderHint(QPainter::Antialiasing);
      game.render(painter);
    });
    // Lets queued events run between frames, within a limit of 5 ms.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return frame;
  }
  std::size_t drawn() const { return game.tabletopWorld().lowerPicturesDrawn(); }

  TabletopGame game;
  QImage frame{640, 360, QImage::Format_ARGB32_Premultiplied};
};

TEST(LowerLayersPictureTest, StandsWhileNothingBelowChangesAndIsDrawnAgainWhenALayerDoes) {
  struct Change {
    const char* name;
    std::function<void(TabletopGame&)> apply;
  };
  // The cases reach the picture by different routes: what a layer draws, whether a layer shows,
  // the view, and the inputs read from the game.
  const std::vector<Change> changes{
      {"a token moves",
       [](TabletopGame& game) {
         game.scene().update([](const tabletop::SceneModel& scene) {
           return scene.withToken(scene.tokens().find("goblin")->copyWith({.position = tabletop::WorldPoint(560, 300)}));
         });
       }},
      {"the player's own token moves, in sight",
       [](TabletopGame& game) {
         game.scene().update([](const tabletop::SceneModel& scene) {
           return scene.withToken(scene.tokens().find("hero")->copyWith({.position = tabletop::WorldPoint(340, 280)}));
         });
       }},
      {"the grid layer is hidden",
       [](TabletopGame& game) { game.tabletopWorld().setLayerVisible(tabletop::SceneLayer::grid, false); }},
      {"the view pans", [](TabletopGame& game) { game.tabletopCamera().centerOn({420, 320}); }},
      {"a linked sheet changes", [](TabletopGame& game) { game.drawnInputsChanged(); }},
  };
  for (const bool gm : {true, false}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(gm ? "the GM's table, " : "a player's table, ") + change.name);
      // New tables for each case, so no earlier change or count carries over.
      VaultTable kept(gm, true);
      VaultTable drawn(gm, false);
      // Several frames are needed before counting, since a picture is kept only once it was drawn
      // in a settled frame.
      for (int i = 0; i < 4; ++i) ASSERT_EQ(kept.step(), drawn.step()) << "frame " << i;
      const std::size_t before = kept.drawn();
      ASSERT_GT(before, 0u);
      // Equal pixels alone would also pass if the picture were drawn again each time; the
      // unchanged count below shows that it was reused.
      for (int i = 0; i < 4; ++i) ASSERT_EQ(kept.step(), drawn.step()) << "a held frame " << i;
      EXPECT_EQ(kept.drawn(), before) << "nothing below changed: the picture stands";
      // The comparison table never made a picture, so its frames come from drawing the layers
      // directly.
      EXPECT_EQ(drawn.drawn(), 0u);

      change.apply(kept.game);
      change.apply(drawn.game);
      for (int i = 0; i < 4; ++i) ASSERT_EQ(kept.step(), drawn.step()) << "after the change, frame " << i;
      // Only more than before, not an exact number: frames drawn before the view settles again may
      // each count.
      EXPECT_GT(kept.drawn(), before);
      const std::size_t after = kept.drawn();
      kept.step();
      EXPECT_EQ(kept.drawn(), after) << "it stands again";
    }
  }
}

}  // namespace
}  // namespace app
