// Offscreen frames of fog and darkness through the whole game, saved as PNGs for review with
// BRINDLE_SNAPSHOT_DIR set: flat fog, smoke, a dark scene seen with darkvision, the GM at half strength,
// magical darkness and felt rings.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <functional>
#include <vector>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/fog/fog_layer.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"

namespace app {
namespace {

using tabletop::WorldPoint;

// A crypt in dynamic vision: the player "u1" has a hero with darkvision and tremorsense, who feels a ghost
// behind the wall, and a scout by a torch; a blue lamp, a sphere of magical darkness, a fogged hall with a
// revealed room and a hide circle, and explored ground around the hero.
tabletop::SceneModel darkCrypt(tabletop::SceneLight light) {
  const tabletop::TokenVision hero(
      tabletop::TokenVisionSettings{.enabled = true, .range = 40, .darkvision = 30, .tremorsense = 20});
  const tabletop::TokenVision scout(tabletop::TokenVisionSettings{.enabled = true, .range = 25});
  std::vector<tabletop::TokenModel> tokens{
      tabletop::TokenModel("hero", "Hero", {420, 500}, {.ownerIds = {"u1"}, .vision = hero}),
      tabletop::TokenModel("scout", "Scout", {900, 620}, {.ownerIds = {"u1"}, .vision = scout}),
      tabletop::TokenModel("ghost", "Ghost", {420, 320}, {}),
  };
  std::vector<tabletop::Wall> walls{tabletop::Wall("w1", {250, 400}, {600, 400}),
                                    tabletop::Wall("w2", {600, 400}, {600, 900})};
  std::vector<tabletop::PlacedLight> lights{
      tabletop::PlacedLight("torch", {900, 520}, 10, 10,
                            {.color = 0xFFFF9A3C, .animation = tabletop::LightAnimation::torch}),
      tabletop::PlacedLight("lamp", {1150, 300}, 0, 20, {.color = 0xFF4A7DFF}),
      tabletop::PlacedLight("void", {760, 250}, 8, 0, {.darkness = true}),
  };
  const tabletop::FogModel fog(
      true, {tabletop::FogRegion("fog-0", tabletop::FogOperation::reveal,
                                 tabletop::FogRect(tabletop::WorldRect::fromLTWH(1000, 600, 350, 350))),
             tabletop::FogRegion("fog-1", tabletop::FogOperation::hide, tabletop::FogCircle({1175, 775}, 70))});
  tabletop::ExploredChunk::Bytes half{};
  for (std::size_t i = 0; i < half.size(); ++i) half[i] = (i / 8) % 64 < 40 ? 0xFF : 0x00;
  const tabletop::ExploredMap explored(10, {{{0, 0}, tabletop::ExploredChunk(half)}});
  tabletop::SceneModel scene("crypt", "Crypt", tabletop::WorldRect::fromLTWH(0, 0, 1400, 1000),
                             tabletop::GridConfiguration(),
                             {.fog = fog,
                              .lights = tabletop::LightList(std::move(lights)),
                              .tokens = std::move(tokens),
                              .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic,
                                                               .light = light,
                                                               .exploration = true}),
                              .walls = tabletop::WallList(std::move(walls))});
  return scene.copyWith({.explored = explored});
}

std::unique_ptr<TabletopGame> cryptGame(bool gm, tabletop::SceneLight light) {
  auto game = std::make_unique<TabletopGame>(TabletopGameOptions{
      .gm = gm, .scene = std::make_shared<SceneStore>(darkCrypt(light)), .userId = gm ? "gm" : "u1"});
  game->setReducedMotion(true);  // one still frame of smoke and no flicker, so frames compare
  game->resize({1280, 720});
  game->attach();
  return game;
}

QImage cryptFrame(TabletopGame& game) {
  QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::black);
  // A few frames, so the explored chunk's image made after the first one has arrived.
  for (int i = 0; i < 6; ++i) {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    game.requestRender();
    game.frame(1.0 / 60, [&] { game.render(painter); });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return frame;
}

void saveCryptFrame(const QImage& frame, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (folder.isEmpty() || !QDir().mkpath(folder)) return;
  EXPECT_TRUE(frame.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
}

// The frame pixel over a world point.
QRgb cryptPixel(TabletopGame& game, const QImage& frame, WorldPoint at) {
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  const double x = (at.x() - camera.position().x()) * camera.zoom() + camera.viewportSize().width() / 2;
  const double y = (at.y() - camera.position().y()) * camera.zoom() + camera.viewportSize().height() / 2;
  return frame.pixel(static_cast<int>(x), static_cast<int>(y));
}

int cryptLightness(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p); }

TEST(DarknessFramesTest, FogAndDarknessThroughTheWholeTable) {
  ASSERT_NE(FogSmoke::load().result(), nullptr);

  FogSmoke::forceFlat(true);
  auto dim = cryptGame(false, tabletop::SceneLight::dim);
  const QImage flat = cryptFrame(*dim);
  saveCryptFrame(flat, "fog_flat");
  FogSmoke::forceFlat(false);
  const QImage smoke = cryptFrame(*dim);
  saveCryptFrame(smoke, "fog_smoke");
  EXPECT_NE(flat, smoke);
  // Hidden ground far from the party is fog; the scout's own ground is seen.
  EXPECT_EQ(cryptPixel(*dim, flat, {1300, 100}) & 0xFFFFFF, 0x0E1116u);
  EXPECT_GT(cryptLightness(cryptPixel(*dim, flat, {900, 700})), cryptLightness(cryptPixel(*dim, flat, {1300, 100})) + 60);

  auto dark = cryptGame(false, tabletop::SceneLight::dark);
  const QImage seen = cryptFrame(*dark);
  saveCryptFrame(seen, "fog_dark_darkvision");
  EXPECT_EQ(dark->feltTokens().size(), 1u) << "the ghost behind the wall";
  // The hero's darkvision ground is lighter than the unlit ground beyond it, and grey.
  const QRgb near = cryptPixel(*dark, seen, {300, 560});
  EXPECT_NEAR(qRed(near), qBlue(near), 3);

  auto gm = cryptGame(true, tabletop::SceneLight::dark);
  const QImage half = cryptFrame(*gm);
  saveCryptFrame(half, "fog_gm_half");
  EXPECT_GT(cryptLightness(cryptPixel(*gm, half, {1300, 100})), cryptLightness(cryptPixel(*dark, seen, {1300, 100})))
      << "the GM sees through fog and darkness";

  dark->tabletopCamera().zoomTo(2);
  dark->tabletopCamera().centerOn({700, 300});
  saveCryptFrame(cryptFrame(*dark), "fog_magical_darkness");
  dark->tabletopCamera().centerOn({420, 380});
  saveCryptFrame(cryptFrame(*dark), "fog_felt_rings");
}

// Darkness is left out only where the fog drawn over it will hide it wholly: on a player's table, with the
// fog's layer shown at full opacity.
TEST(DarknessFramesTest, TheFogHidesWhollyOnlyWhereItIsLaidOpaqueOverTheDarkness) {
  FogSmoke::forceFlat(true);
  struct Case {
    const char* name;
    bool gm;
    std::function<void(TabletopWorld&)> change;
    bool hides;
  };
  const std::vector<Case> cases{
      {"a player's table", false, [](TabletopWorld&) {}, true},
      {"the GM sees through the fog", true, [](TabletopWorld&) {}, false},
      {"the fog layer hidden", false,
       [](TabletopWorld& world) { world.setLayerVisible(tabletop::SceneLayer::fog, false); }, false},
      {"the fog layer translucent", false,
       [](TabletopWorld& world) { world.layer(tabletop::SceneLayer::fog).setOpacity(0.5); }, false},
  };
  for (const Case& c : cases) {
    auto game = cryptGame(c.gm, tabletop::SceneLight::dark);
    c.change(game->tabletopWorld());
    const QImage frame = cryptFrame(*game);
    FogLayer* fog = game->tabletopWorld().bridge()->fogLayer();
    ASSERT_NE(fog, nullptr);
    const SoftMask* hides = fog->hidingCover(game->camera().transform(), frame.size());
    ASSERT_EQ(hides != nullptr, c.hides) << c.name;
    if (hides == nullptr) continue;
    const auto coverAt = [&](WorldPoint at) {
      const tabletop::ScreenPoint p = game->tabletopCamera().state().worldToScreen(at);
      return hides->row(int(p.y()))[int(p.x())];
    };
    EXPECT_EQ(coverAt({1300, 100}), 255) << "unexplored and unseen";
    EXPECT_LT(coverAt({900, 620}), 255) << "the scout's own ground";
    EXPECT_LT(coverAt({100, 100}), 255) << "explored ground keeps only part of the fog";
  }
  FogSmoke::forceFlat(false);
}

}  // namespace
}  // namespace app
