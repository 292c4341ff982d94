/*
 * Exercises the token component in two settings: mounted by hand on a bench with its own texture
 * cache, and inside a whole game fed by a scene store. The bench tests drive time themselves
 * through update, wait on the event loop for image loads, and then read accessors or sample pixels
 * from a painted canvas. Expected pixels and offsets follow from a cell size of 70. Pictures are
 * also saved when a snapshot folder is configured.
 */
#include "vtt_app/tabletop/tokens/token_component.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <set>

#include "testing/widget_snapshot.h"
#include "vtt_app/tabletop/assets/asset_textures.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_canvas_testing.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/tokens/token_art.h"
#include "vtt_app/tabletop/tokens/token_health.h"
#include "vtt_app/tabletop/tokens/token_images.h"

namespace app {
namespace {

using tabletop::SceneLayer;
using testing_layers::LayerCanvas;

// A picture of `width` × `height` in one colour, written as "<root>/<id>/image".
void writeTokenPicture(const QTemporaryDir& root, const QString& id, int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  QDir().mkpath(root.filePath(id));
  // The file name has no extension from which Qt could infer a format, so it is given explicitly.
  ASSERT_TRUE(picture.save(root.filePath(id + QStringLiteral("/image")), "PNG"));
}

void saveTokenPicture(const QImage& image, const QString& name) {
  const QString folder = testing_support::snapshotFolder();
  if (!folder.isEmpty() && QDir().mkpath(folder)) image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Components made and mounted by hand over one texture cache, drawn on a canvas where a world unit is a
// pixel (or `zoom` pixels).
struct TokenBench {
  QTemporaryDir root;
  std::shared_ptr<DirectoryAssetSource> source =
      std::make_shared<DirectoryAssetSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
  TextureCache cache;
  AssetTextures textures{source, cache};
  TokenImages images;
  TokenHealth health;
  // Declared last and so destroyed first, while the textures and images that the components refer
  // to still exist.
  std::vector<std::unique_ptr<TokenComponent>> made;

  TokenComponent& mounted(tabletop::TokenModel token, TokenLook look = {}) {
    // A ghost gets no health source here, as its constructor would drop it; other tokens get the
    // bench's unless the test supplies one.
    if (!look.ghost && look.health == nullptr) look.health = &health;
    made.push_back(std::make_unique<TokenComponent>(textures, images, std::move(token), 70, std::move(look)));
    made.back()->onMount();
    // The reference stays valid as more pieces are added, because the vector moves only the owning
    // pointers.
    return *made.back();
  }
  // Frames until `done` holds, letting loads finish on the event loop.
  bool settle(TokenComponent& piece, const std::function<bool()>& done) {
    // Waits at least two seconds in all before giving up. The zero time step lets the piece notice
    // a finished load without advancing its shake or fade.
    for (int i = 0; i < 400 && !done(); ++i) {
      QTest::qWait(5);
      piece.update(0);
    }
    return done();
  }
};

QImage tokenCanvas(platform::Component& piece, double zoom = 1) {
  // Tokens placed at (200, 150) appear at the middle of the canvas at either zoom, which is where
  // the tests sample.
  const LayerCanvas canvas({400, 300}, {200, 150}, zoom);
  return canvas.paint(piece);
}

TEST(TokenComponentTest, SameInitialsAndColourShareOneArtTextureInTheGame) {
  // The goblins differ in id and position only; with a non-empty name the id plays no part in the
  // art key.
  std::vector<tabletop::TokenModel> tokens{tabletop::TokenModel("g1", "Goblin", {35, 35}),
                                           tabletop::TokenModel("g2", "Goblin", {105, 35}),
                                           tabletop::TokenModel("ada", "ada lovelace", {175, 35})};
  auto store = std::make_shared<SceneStore>(tabletop::SceneModel(
      "s", "Hall", tabletop::WorldRect::fromLTRB(0, 0, 700, 700), tabletop::GridConfiguration(),
      {.tokens = std::move(tokens)}));
  TabletopGame game({.scene = store});
  game.resize({640, 360});
  game.attach();
  const auto& components = game.tabletopWorld().bridge()->tokenComponents();
  EXPECT_EQ(components.at("g1")->artKey(), components.at("g2")->artKey());
  EXPECT_EQ(components.at("ada")->artKey(), TokenArt::keyFor("ada", "ada lovelace"));
  EXPECT_EQ(game.textureCache.length(), 2) << "one goblin art and one for Ada";
  // Equal cache keys show that both pieces hold the same pixel data, not merely pictures that look
  // alike.
  EXPECT_EQ(components.at("g1")->image()->cacheKey(), components.at("g2")->image()->cacheKey());

  store->update([](const tabletop::SceneModel& scene) { return scene.withoutToken("g1"); });
  game.frame(0, [] {});
  // The count stays at 2 because removing g1 gives back one of two references to the goblin art.
  EXPECT_EQ(game.textureCache.length(), 2) << "the other goblin still holds the art";
  EXPECT_EQ(game.textureCache.imageFor(*components.at("g2")->artKey())->size(), QSize(256, 256));
}

TEST(TokenComponentTest, TheDemoVillagesGoblinsShareOneTexture) {
  TabletopGame game;
  game.resize({1280, 720});
  game.attach();
  const auto& components = game.tabletopWorld().bridge()->tokenComponents();
  EXPECT_EQ(components.at("goblin-1")->artKey(), components.at("goblin-2")->artKey());
  EXPECT_NE(components.at("goblin-1")->artKey(), components.at("ogre")->artKey());
  std::set<QString> arts;
  // Dereferencing the key relies on each demo token still showing art, which holds while none has
  // a loaded image.
  for (const auto& [id, piece] : components) arts.insert(*piece->artKey());
  EXPECT_EQ(game.textureCache.length(), static_cast<int>(arts.size()));
  // Fewer distinct arts than components means that at least two tokens share one.
  EXPECT_LT(arts.size(), components.size());
  QImage frame(1280, 720, QImage::Format_ARGB32_Premultiplied);
  frame.fill(Qt::black);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  game.requestRender();
  game.frame(0, [&] { game.render(painter); });
  // Ended before saving, so that the painter no longer holds the image.
  painter.end();
  saveTokenPicture(frame, QStringLiteral("token_demo_village"));
}

TEST(TokenComponentTest, AnImageReplacesTheArtOnceLoadedAndAFailedOneLeavesTheArt) {
  TokenBench bench;
  writeTokenPicture(bench.root, QStringLiteral("wide"), 200, 100, 0xFF3366CC);
  // One cell wide and two high: the 2:1 picture is letterboxed.
  TokenComponent& tall =
      bench.mounted(tabletop::TokenModel("t", "Tall", {200, 150}, {.width = 1, .height = 2, .imageAssetId = "wide"}));
  // The image loads off the UI thread and may be in before the component first looks.
  EXPECT_TRUE(tall.artKey() || bench.textures.imageFor({"wide", "image"})) << "art while the image loads";
  EXPECT_EQ(tall.imageKey(), tabletop::AssetKey("wide", "image"));
  // The art key empties only once the image is loaded, so this waits for the swap itself.
  ASSERT_TRUE(bench.settle(tall, [&] { return !tall.artKey().has_value(); }));
  EXPECT_EQ(tall.image()->size(), QSize(200, 100));
  EXPECT_EQ(bench.cache.length(), 1) << "the art was released";
  // The scale is min(70 / 200, 140 / 100) = 0.35, giving 70 × 35, and (140 - 35) / 2 = 52.5 is
  // left above and below.
  EXPECT_EQ(TokenComponent::fitted({200, 100}, {70, 140}), QRectF(0, 52.5, 70, 35));
  const QImage drawn = tokenCanvas(tall, 2);
  saveTokenPicture(drawn, QStringLiteral("token_letterboxed_image"));
  EXPECT_EQ(drawn.pixel(200, 150), 0xFF3366CC) << "the picture in the middle of its box";
  // At zoom 2 the box covers rows 10 to 290 and the picture rows 115 to 185, so row 100 is in the
  // box but above the picture.
  EXPECT_EQ(qAlpha(drawn.pixel(200, 150 - 50)), 0) << "empty above the letterboxed picture";

  TokenComponent& broken = bench.mounted(tabletop::TokenModel("b", "Broken", {35, 35}, {.imageAssetId = "missing"}));
  const auto artOfBroken = broken.artKey();
  bench.settle(broken, [&] { return bench.textures.failed({"missing", "image"}); });
  // One more frame after the failure, so that the piece has had the chance to react to it before
  // its art is checked.
  broken.update(0);
  EXPECT_TRUE(bench.textures.failed({"missing", "image"}));
  EXPECT_EQ(broken.artKey(), artOfBroken);
  EXPECT_EQ(broken.image()->size(), QSize(256, 256));

  // A character's image through the lookup, picked up on the next frame once the lookup answers.
  writeTokenPicture(bench.root, QStringLiteral("hero-pic"), 64, 64, 0xFF22AA44);
  TokenComponent& hero = bench.mounted(tabletop::TokenModel("h", "Hero", {35, 35}, {.characterId = "c-hero"}));
  EXPECT_FALSE(hero.imageKey());
  // Set only after mounting, so the piece must find the new answer through its own per-frame
  // check; nothing is applied to it.
  bench.images.characterImage = [](const std::string& id) -> std::optional<std::string> {
    return id == "c-hero" ? std::optional<std::string>("hero-pic") : std::nullopt;
  };
  // The size tells the two apart: the art is 256 × 256 and the character's picture 64 × 64.
  ASSERT_TRUE(bench.settle(hero, [&] { return hero.image() && hero.image()->size() == QSize(64, 64); }));

  hero.onRemove();
  tall.onRemove();
  broken.onRemove();
  // The lookup token, the letterboxed one and the failed one each held something different, so
  // zero covers loaded images, a failed load and art.
  EXPECT_EQ(bench.cache.length(), 0) << "removal lets go of images and art";
}

TEST(TokenComponentTest, HiddenOnlyForGmsDimmedAndGhostOpacities) {
  TokenBench bench;
  const tabletop::TokenModel plain("p", "Pip", {200, 150});
  // Ten pixels above the centre lies well inside the art's opaque disc, whose radius is about 34
  // here, so the alpha read equals the opacity drawn.
  const auto centreAlpha = [&](TokenComponent& piece) { return qAlpha(tokenCanvas(piece).pixel(200, 140)); };
  EXPECT_EQ(centreAlpha(bench.mounted(plain)), 255);
  TokenComponent& gmOnly =
      bench.mounted(tabletop::TokenModel("p", "Pip", {200, 150}, {.visibility = tabletop::TokenVisibility::gmOnly}));
  EXPECT_DOUBLE_EQ(gmOnly.baseOpacity(), 0.55);
  // 0.55 * 255 is 140.25; the tolerance of 2 absorbs rounding in the blending.
  EXPECT_NEAR(centreAlpha(gmOnly), 0.55 * 255, 2);
  EXPECT_NEAR(centreAlpha(bench.mounted(plain, {.dimmed = [](const auto&) { return true; }})), 0.55 * 255, 2);
  EXPECT_TRUE(testing_layers::blank(tokenCanvas(bench.mounted(plain, {.hidden = [](const auto&) { return true; }}))));
  // The same callback that blanked the previous token is passed here, and the constructor discards
  // it for a ghost.
  TokenComponent& ghost = bench.mounted(plain, {.hidden = [](const auto&) { return true; }, .ghost = true});
  EXPECT_NEAR(centreAlpha(ghost), 0.55 * 255, 2) << "a ghost is never hidden";
}

TEST(TokenComponentTest, OverheadTokensEaseToTheirRoofOpacityAndJumpUnderReducedMotion) {
  TokenBench bench;
  bool reduced = false;
  const tabletop::TokenModel roof("r", "Roof", {200, 150}, {.layer = SceneLayer::overhead});
  TokenComponent& piece = bench.mounted(
      roof, {.fade = [](const auto&) { return 0.2; }, .fadeInstantly = [&reduced] { return reduced; }});
  // The step is 0.08 / 0.2 = 0.4, so the fade goes from 1 to 0.6, then to 0.2, and the third frame
  // is held there.
  piece.update(0.08);
  EXPECT_NEAR(piece.roofFade(), 0.6, 1e-9);
  piece.update(0.08);
  EXPECT_NEAR(piece.roofFade(), 0.2, 1e-9) << "1 to 0.2 in 0.16 s";
  piece.update(0.08);
  EXPECT_NEAR(piece.roofFade(), 0.2, 1e-9) << "never past the target";
  EXPECT_NEAR(qAlpha(tokenCanvas(piece).pixel(200, 140)), 0.2 * 255, 2);

  TokenComponent& instant = bench.mounted(
      roof, {.fade = [](const auto&) { return 0.2; }, .fadeInstantly = [&reduced] { return reduced; }});
  // The callback captured the flag by reference, so the change counts from the next update on.
  reduced = true;
  // An eased millisecond would move the fade by only 0.005, so reaching 0.2 proves the jump.
  instant.update(0.001);
  EXPECT_DOUBLE_EQ(instant.roofFade(), 0.2);
  // The fade callback is present but the token keeps its default layer, so the target stays 1.
  TokenComponent& ground =
      bench.mounted(tabletop::TokenModel("g", "Ground", {200, 150}), {.fade = [](const auto&) { return 0.2; }});
  ground.update(1);
  EXPECT_DOUBLE_EQ(ground.roofFade(), 1) << "only overhead tokens fade";
}

TEST(TokenComponentTest, ARefusedStepShakesForEightHundredthsWithinEightPercentOfACell) {
  TokenBench bench;
  TokenComponent& piece = bench.mounted(tabletop::TokenModel("s", "Shy", {200, 150}));
  EXPECT_DOUBLE_EQ(piece.shakeOffset(), 0);
  piece.startShake();
  double widest = 0;
  // Sixteen steps of 0.005 s add up to the whole 0.08 s shake. The second step meets the first
  // peak, 0.875 * 0.08 * 70 = 4.9, which lies between the bounds of 1.4 and 5.6.
  for (int i = 0; i < 16; ++i) {
    piece.update(0.005);
    widest = std::max(widest, std::abs(piece.shakeOffset()));
  }
  EXPECT_GT(widest, 0.02 * 70);
  EXPECT_LE(widest, 0.08 * 70);
  EXPECT_DOUBLE_EQ(piece.shake(), 0);
  EXPECT_DOUBLE_EQ(piece.shakeOffset(), 0);
  piece.startShake();
  // Leaves 0.03 s, so the full duration seen afterwards can only come from the restart.
  piece.update(0.05);
  piece.startShake();
  EXPECT_DOUBLE_EQ(piece.shake(), TokenComponent::shakeSeconds) << "a second refusal starts again";
}

TEST(TokenComponentTest, PoseFollowsThePreviewAndTheLayerDecidesTheDecorations) {
  TokenBench bench;
  TokenComponent& piece = bench.mounted(tabletop::TokenModel("m", "Mover", {200, 150}, {.z = 7}));
  EXPECT_EQ(piece.priority(), 7);
  piece.previewPose = [](const tabletop::TokenModel& token) {
    // Two cells make the previewed box 140 wide, from x = 230 to 370. So 360 hits only if the new
    // width is used, and 200, the stored position, misses.
    return token.copyWith({.position = tabletop::WorldPoint(300, 150), .width = 2, .z = 9});
  };
  piece.showPose();
  EXPECT_EQ(piece.shown().position(), tabletop::WorldPoint(300, 150));
  EXPECT_EQ(piece.priority(), 9);
  EXPECT_TRUE(piece.containsPoint({.screen = {}, .world = QPointF(360, 150)}));
  EXPECT_FALSE(piece.containsPoint({.screen = {}, .world = QPointF(200, 150)}));
  piece.previewPose = nullptr;
  // Clearing the callback alone leaves the last preview in place; posing again is what drops it.
  piece.showPose();
  EXPECT_FALSE(piece.preview());
  EXPECT_TRUE(piece.containsPoint({.screen = {}, .world = QPointF(200, 150)}));

  // On the map layer conditions, hit points and a form draw nothing over the art.
  const tabletop::TokenFields decorated{.layer = SceneLayer::map,
                                        .currentHp = 2,
                                        .maxHp = 9,
                                        .conditions = {tabletop::TokenCondition("prone"), tabletop::TokenCondition("stunned")},
                                        .formMonsterId = "wolf"};
  // The id, name and layer match the decorated token's, so both have the same art and any
  // difference in pixels would come from decorations.
  const QImage bare = tokenCanvas(bench.mounted(tabletop::TokenModel("c", "Cart", {200, 150}, {.layer = SceneLayer::map})));
  EXPECT_EQ(tokenCanvas(bench.mounted(tabletop::TokenModel("c", "Cart", {200, 150}, decorated))), bare);
  tabletop::TokenFields onTokens = decorated;
  onTokens.layer = SceneLayer::token;
  // The same fields on the token layer must change the picture, which shows that the equality
  // above was not due to fields that draw nothing anywhere.
  EXPECT_NE(tokenCanvas(bench.mounted(tabletop::TokenModel("c", "Cart", {200, 150}, onTokens))), bare);
}

// One picture of the looks a token can take, for review.
TEST(TokenComponentTest, AGalleryOfTokenLooks) {
  TokenBench bench;
  writeTokenPicture(bench.root, QStringLiteral("wide"), 200, 100, 0xFF3366CC);
  std::vector<tabletop::TokenCondition> nine;
  for (const char* key : {"blinded", "charmed", "deafened", "grappled", "prone", "stunned", "invisible", "petrified",
                          "bleeding"})
    nine.emplace_back(key);
  // The count must not exceed the nine conditions above, since the range is not checked.
  const auto firstOf = [&](std::size_t n) { return std::vector<tabletop::TokenCondition>(nine.begin(), nine.begin() + n); };
  struct Look {
    const char* name;
    tabletop::TokenFields fields;
  };
  // The order matters: the badge checks at the end address "Wolf form" and "Wolf hurt" by their
  // indices, 13 and 14, so a look inserted before them shifts both.
  const std::vector<Look> looks{
      {"Ada Lovelace", {}},
      {"Four", {.conditions = firstOf(4)}},
      {"Five", {.conditions = firstOf(5)}},
      {"Nine", {.conditions = nine}},
      {"Worn", {.conditions = {tabletop::TokenCondition("exhaustion", 3)}}},
      {"Unhurt", {.currentHp = 9, .maxHp = 9}},
      {"Wounded", {.currentHp = 6, .maxHp = 9}},
      {"Bloodied", {.currentHp = 1, .maxHp = 100}},
      {"Down", {.currentHp = 0, .maxHp = 9}},
      {"Nicked", {.hpStatus = tabletop::HpStatus::wounded}},
      {"Marked", {.hpStatus = tabletop::HpStatus::bloodied}},
      {"Fallen", {.hpStatus = tabletop::HpStatus::down}},
      {"Dead", {.dead = true}},
      {"Wolf form", {.formMonsterId = "wolf"}},
      {"Wolf hurt", {.currentHp = 3, .maxHp = 9, .formMonsterId = "wolf"}},
      {"Wide", {.width = 1, .height = 2, .imageAssetId = "wide"}},
  };
  // Eight columns of 90 by two rows of 160 hold the sixteen looks; the row height leaves room for
  // the token that is two cells high.
  QImage gallery(8 * 90, 2 * 160, QImage::Format_ARGB32);
  gallery.fill(QColor(0x2A, 0x2F, 0x26));
  QPainter painter(&gallery);
  painter.setRenderHint(QPainter::Antialiasing);
  for (std::size_t i = 0; i < looks.size(); ++i) {
    // Index 13 falls in column 5 of the second row, so its centre is (495, 240).
    const double x = 45 + 90.0 * static_cast<double>(i % 8);
    const double y = 80 + 160.0 * static_cast<double>(i / 8);
    TokenComponent& piece = bench.mounted(tabletop::TokenModel("t" + std::to_string(i), looks[i].name, {x, y}, looks[i].fields));
    // Only the look with an image needs to wait; without this the gallery could show its art
    // instead.
    if (looks[i].fields.imageAssetId) bench.settle(piece, [&] { return !piece.artKey().has_value(); });
    piece.render(painter);
  }
  painter.end();
  saveTokenPicture(gallery, QStringLiteral("token_gallery"));
  // The form badge at the bottom-left corner of the box, lifted over the bar: a point inside each disc,
  // below its glyph.
  const double r = 0.12 * 70;
  const auto insideBadge = [&](std::size_t index, double lift) {
    // A 70-wide box centred in a 90-wide column leaves 10 on each side, and its top is 80 - 35 =
    // 45 below the row's start. For index 13 with no lift the point comes out at (468, 273).
    const double left = 90.0 * static_cast<double>(index % 8);
    const double top = 45 + 160.0 * static_cast<double>(index / 8);
    return QPointF(left + 10 + r, top + 70 - r - lift + 6).toPoint();
  };
  EXPECT_EQ(QColor(gallery.pixel(insideBadge(13, 0))).rgb(), 0xFF2E2724u);
  // "Wolf hurt" has hit points and so a health bar, which raises its badge by 0.18 * 70 = 12.6;
  // "Wolf form" has none and its badge stays in the corner.
  EXPECT_EQ(QColor(gallery.pixel(insideBadge(14, 0.18 * 70))).rgb(), 0xFF2E2724u);
}

}  // namespace
}  // namespace app
