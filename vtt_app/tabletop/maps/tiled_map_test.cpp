#include "vtt_app/tabletop/maps/tiled_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>

#include "base/errors.h"
#include "platform/game/game_camera.h"
#include "tabletop_core/maps/seen_tiles.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "vtt_app/tabletop/assets/asset_textures.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/assets/texture_cache.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/placeholder_map.h"

namespace app {
namespace {

using tabletop::TileId;
using testing_support::waitUntil;

QByteArray tinyTile(QColor colour) {
  const QImage::Format format = colour.alpha() < 255 ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  return testing_support::encodedImage(testing_support::filledImage(4, 4, colour, format), "PNG");
}

void writeMapFile(const QString& path, const QByteArray& bytes) {
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
}

// What a map component draws into a width × height picture at a tenth of world size.
QImage drawnAtATenth(MapComponent& map, int width, int height) {
  QImage drawn(width, height, QImage::Format_ARGB32);
  drawn.fill(Qt::transparent);
  QPainter painter(&drawn);
  painter.scale(0.1, 0.1);
  map.render(painter);
  painter.end();
  return drawn;
}

QByteArray manifestOf(const tabletop::MapImage& map) { return QByteArray::fromStdString(map.toJson().dump()); }

// Serves the players' seen copies (whose names hold "@") as the asset cache does, the rest as a folder.
class SeenServingSource final : public DirectoryAssetSource {
 public:
  using DirectoryAssetSource::DirectoryAssetSource;
  QCoro::Task<QByteArray> read(tabletop::AssetKey key) override {
    if (!tabletop::SeenMapKeys::owns(key)) co_return co_await DirectoryAssetSource::read(key);
    if (!tabletop::SeenMapKeys::parse(key)) throw base::ArgumentError("asset path", "is not allowed", key.path());
    const QString folder = co_await folderOf(QString::fromStdString(key.source()));
    QFile file(folder + "/" + QString::fromStdString(key.path()));
    if (!file.open(QIODevice::ReadOnly)) throw AssetNotFoundException(key);
    co_return file.readAll();
  }
};

// A map folder whose tiles are tiny pictures (drawn stretched, they stand in for the real ones), and a
// player's seen copies of scene "s1".
struct TiledMapFixture : testing::Test {
  QTemporaryDir root;
  std::shared_ptr<DirectoryAssetSource> source =
      std::make_shared<SeenServingSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
  TextureCache cache;
  AssetTextures textures{source, cache};
  platform::GameCamera gameCamera;
  TabletopCamera camera{gameCamera};
  bool reduced = false;
  const tabletop::MapImage image = tabletop::MapImage::plan("png", 8192, 8192);
  const tabletop::WorldRect bounds = tabletop::WorldRect::fromLTWH(0, 0, 8192, 8192);

  void SetUp() override {
    writeMapFile(root.filePath("map-1/manifest.json"), manifestOf(image));
    for (const TileId& tile : image.allTiles()) {
      writeMapFile(root.filePath("map-1/" + QString::fromStdString(image.pathOf(tile))), tinyTile(Qt::darkGreen));
    }
    look(1, 1000, 1000, {500, 500});
  }

  void look(double zoom, double width, double height, tabletop::WorldPoint at) {
    camera.setViewportSize({width, height});
    camera.zoomTo(zoom);
    camera.centerOn(at);
  }

  TiledMapContext context() {
    return {&camera, &textures, [] { return 1.0; }, [this] { return reduced; }};
  }

  void writeSeen(const std::string& scene, const TileId& tile, std::int64_t rev, QColor colour) {
    const tabletop::AssetKey key = tabletop::SeenMapKeys::tile("map-1", scene, tile, rev, "png");
    writeMapFile(root.filePath("map-1/" + QString::fromStdString(key.path())), tinyTile(colour));
  }

  // Loads and runs frames until every held tile's picture is there.
  void settleIn(TiledMap& map) {
    map.update(0);
    ASSERT_TRUE(waitUntil([&] {
      map.update(0);
      const auto held = map.heldTiles();
      return !held.empty() && std::all_of(held.begin(), held.end(), [&](const TileId& tile) {
        return textures.imageFor({"map-1", image.pathOf(tile)}).has_value() || cache.loading() == 0;
      }) && cache.loading() == 0;
    }));
    map.update(0);
  }
};

TEST_F(TiledMapFixture, TheGmHoldsThePreviewAndTheTilesInViewAndSeesThemAtOnce) {
  TiledMap map("map-1", bounds, context());
  map.onLoad();
  ASSERT_TRUE(waitUntil([&] { return map.image().has_value(); }));
  EXPECT_EQ(*map.image(), image);
  settleIn(map);
  // Zoom 1 needs level 0; a 1000 × 1000 view at (500, 500) covers tile (0, 0, 0) only.
  EXPECT_EQ(map.level(), 0);
  EXPECT_THAT(map.wantedTiles(), ::testing::UnorderedElementsAre(TileId{0, 0, 0}));
  EXPECT_THAT(map.heldTiles(), ::testing::ElementsAre(image.previewTile(), TileId{0, 0, 0}));
  EXPECT_EQ(map.fadeOf({0, 0, 0}), 1.0);
  EXPECT_EQ(cache.length(), 2);
  map.onRemove();
  EXPECT_THAT(map.heldTiles(), ::testing::IsEmpty());
  for (int i = 0; i < 5; ++i) cache.collect();
  EXPECT_EQ(cache.length(), 0);
}

TEST_F(TiledMapFixture, TheCoarsePreviewShowsOnlyWhereTheLevelInViewLetsItThrough) {
  writeMapFile(root.filePath("map-1/" + QString::fromStdString(image.pathOf(image.previewTile()))), tinyTile(Qt::red));
  for (const bool seeThrough : {false, true}) {
    if (seeThrough) {
      writeMapFile(root.filePath("map-1/" + QString::fromStdString(image.pathOf({0, 0, 0}))),
                   tinyTile(QColor(0, 128, 0, 128)));
    }
    TextureCache ownCache;
    AssetTextures ownTextures{source, ownCache};
    TiledMap map("map-1", bounds, {&camera, &ownTextures, [] { return 1.0; }, [] { return false; }});
    map.onLoad();
    ASSERT_TRUE(waitUntil([&] {
      map.update(0);
      return map.image() && map.heldTiles().size() == 2 && ownCache.loading() == 0;
    }));
    map.update(0);
    const QColor centre = drawnAtATenth(map, 100, 100).pixelColor(50, 50);
    if (seeThrough) {
      EXPECT_GT(centre.red(), 100) << "a tile with transparency shows the preview beneath";
    } else {
      EXPECT_EQ(centre.red(), 0) << "an opaque level hides the preview";
    }
    EXPECT_GT(centre.green(), 40);
    map.onRemove();
  }
}

TEST_F(TiledMapFixture, ZoomingOutKeepsFineTilesWithinTheBudget) {
  TiledMap map("map-1", bounds, context());
  map.onLoad();
  ASSERT_TRUE(waitUntil([&] { return map.image().has_value(); }));
  look(1, 8192, 8192, {4096, 4096});  // all 16 level-0 tiles of 16 MiB each
  settleIn(map);
  EXPECT_EQ(map.wantedTiles().size(), 16u);
  EXPECT_EQ(map.heldTiles().size(), 17u);

  look(0.05, 8192, 8192, {4096, 4096});
  map.update(0);
  EXPECT_EQ(map.level(), image.preview().index());
  // Spare level-0 tiles beyond 64 MiB go, least recently wanted first; the wanted and the preview stay.
  const auto held = map.heldTiles();
  EXPECT_EQ(std::count_if(held.begin(), held.end(), [](const TileId& t) { return t.level == 0; }), 4);
  EXPECT_NE(std::find(held.begin(), held.end(), image.previewTile()), held.end());
  EXPECT_NE(std::find(held.begin(), held.end(), TileId{0, 3, 3}), held.end()) << "the most recently wanted stay";

  // A zero-size viewport keeps the last level and wanted set and holds nothing new.
  look(1, 0, 0, {4096, 4096});
  map.update(0);
  EXPECT_EQ(map.level(), image.preview().index());
  EXPECT_EQ(map.heldTiles(), held);
}

TEST_F(TiledMapFixture, APlayerSeesOnlySeenCopiesFadingInAndTheOldCopyUntilTheNewHasFaded) {
  writeMapFile(root.filePath("map-1/seen/s1/manifest.json"), manifestOf(image));
  writeSeen("s1", {0, 0, 0}, 3, Qt::red);
  writeSeen("s1", image.previewTile(), 3, Qt::red);
  tabletop::SeenMapView view("map-1", false, 3, {{{0, 0}, 3}});
  TiledMap map("map-1", bounds, context(), "s1", view);
  map.onLoad();
  ASSERT_TRUE(waitUntil([&] { return map.image().has_value(); }));
  settleIn(map);
  EXPECT_THAT(map.heldTiles(), ::testing::ElementsAre(image.previewTile(), TileId{0, 0, 0}));
  EXPECT_LT(map.fadeOf({0, 0, 0}), 1.0) << "a player's tile fades in";
  map.update(TiledMap::fadeSeconds / 2);
  EXPECT_NEAR(map.fadeOf({0, 0, 0}), 0.875, 1e-9);  // ease-out cubic at half time
  const std::uint64_t fading = map.drawnChanges();
  map.update(TiledMap::fadeSeconds);
  EXPECT_EQ(map.fadeOf({0, 0, 0}), 1.0);
  EXPECT_GT(map.drawnChanges(), fading) << "the frame the fade ends in draws the tile whole";

  // A later revision: the rev-3 copy stays (still held in the cache) while rev 7 fades in.
  writeSeen("s1", {0, 0, 0}, 7, Qt::blue);
  writeSeen("s1", image.previewTile(), 7, Qt::blue);
  map.setView(tabletop::SeenMapView("map-1", false, 7, {{{0, 0}, 7}}));
  settleIn(map);
  EXPECT_TRUE(
      cache.imageFor(AssetTextures::cacheKeyOf(tabletop::SeenMapKeys::tile("map-1", "s1", {0, 0, 0}, 3, "png"))));
  map.update(TiledMap::fadeSeconds);
  map.update(0);
  EXPECT_EQ(map.fadeOf({0, 0, 0}), 1.0);
  for (int i = 0; i < 5; ++i) cache.collect();
  EXPECT_FALSE(
      cache.imageFor(AssetTextures::cacheKeyOf(tabletop::SeenMapKeys::tile("map-1", "s1", {0, 0, 0}, 3, "png"))))
      << "released once the new copy has faded in";

  // A view of another map has no keys: nothing is held, only the backdrop is drawn.
  map.setView(tabletop::SeenMapView("map-2", true, 1, {}));
  map.update(0);
  EXPECT_THAT(map.heldTiles(), ::testing::IsEmpty());
  EXPECT_EQ(drawnAtATenth(map, 100, 100).pixel(50, 50), 0xFF0E1116);
}

TEST_F(TiledMapFixture, ReducedMotionShowsAPlayersTilesAtOnce) {
  reduced = true;
  writeMapFile(root.filePath("map-1/seen/s1/manifest.json"), manifestOf(image));
  writeSeen("s1", image.previewTile(), 1, Qt::red);
  TiledMap map("map-1", bounds, context(), "s1", tabletop::SeenMapView("map-1", true, 1, {}));
  map.onLoad();
  ASSERT_TRUE(waitUntil([&] { return map.image().has_value(); }));
  look(0.05, 1000, 1000, {4096, 4096});
  settleIn(map);
  EXPECT_EQ(map.fadeOf(image.previewTile()), 1.0);
}

TEST_F(TiledMapFixture, APlayersMissingManifestIsTriedAgainAtALaterViewChange) {
  TiledMap map("map-1", bounds, context(), "s1", tabletop::SeenMapView("map-1", true, 1, {}));
  map.onLoad();
  ASSERT_TRUE(waitUntil([&] { return map.loadError().has_value(); }));
  EXPECT_FALSE(map.image());
  writeMapFile(root.filePath("map-1/seen/s1/manifest.json"), manifestOf(image));
  // Too soon after the failure: not yet.
  map.setView(tabletop::SeenMapView("map-1", true, 2, {}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(map.image());
  map.update(TiledMap::firstRetryWait);
  map.setView(tabletop::SeenMapView("map-1", true, 3, {}));
  ASSERT_TRUE(waitUntil([&] { return map.image().has_value(); }));
  EXPECT_FALSE(map.loadError());
}

// A tile is drawn as the painter's smooth scaling draws it, whether it is copied unscaled (on the pixel grid
// at its own size: zoom 1, or a level drawn at its own zoom) or resampled (off the grid, or at another size),
// at full opacity or fading in, over an opaque frame or a clear one.
TEST(TiledMap, DrawsATileAsThePaintersSmoothScalingDoes) {
  QImage tile(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < tile.height(); ++y) {
    for (int x = 0; x < tile.width(); ++x) tile.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4));
  }
  struct Case {
    double scale;
    QPointF at;  // the tile's top left, in painter units
    double opacity;
  };
  for (const Case& c : {Case{1, {37, 11}, 1}, Case{0.5, {20, 40}, 1}, Case{2, {5, 3.5}, 1}, Case{1, {37, 11}, 0.6},
                        Case{1, {10.25, 4}, 1}, Case{0.75, {8, 8}, 1}, Case{0.5, {21, 40}, 0.3}}) {
    for (const QRgb under : {qRgb(20, 30, 40), qRgba(0, 0, 0, 0)}) {
      const QRectF target(c.at, QSizeF(tile.size()) / c.scale);
      const auto drawn = [&](bool direct) {
        QImage frame(160, 120, QImage::Format_ARGB32_Premultiplied);
        frame.fill(under);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setOpacity(c.opacity);
        painter.scale(c.scale, c.scale);
        if (direct) {
          painter.drawImage(target, tile);
        } else {
          TiledMap::drawTile(painter, tile, target);
        }
        return frame;
      };
      EXPECT_EQ(drawn(false), drawn(true)) << "scale " << c.scale << " at " << c.at.x() << ", " << c.at.y()
                                           << " opacity " << c.opacity << " under " << qAlpha(under);
    }
  }
}

TEST(PlaceholderMap, CoversTheSceneInWholeCellsAndDrawsThem) {
  for (const auto& [width, height, columns, rows] :
       {std::tuple{2800.0, 2100.0, 40, 30}, {10.0, 10.0, 1, 1}, {100000.0, 10.0, 1000, 1}}) {
    const PlaceholderMap map(tabletop::WorldRect::fromLTWH(0, 0, width, height));
    EXPECT_EQ(map.columns(), columns) << width;
    EXPECT_EQ(map.rows(), rows) << height;
  }
  PlaceholderMap map(tabletop::WorldRect::fromLTWH(0, 0, 2800, 2100));
  map.onLoad();
  const QImage drawn = drawnAtATenth(map, 280, 210);
  EXPECT_EQ(QColor(drawn.pixel(10, 10)), QColor::fromRgba(0xFF6B8E4E).toRgb()) << "an even cell";
  EXPECT_EQ(QColor(drawn.pixel(60, 45)).rgb(), QColor::fromRgba(0xFF3F7CAC).rgb()) << "the pond";
  EXPECT_EQ(QColor(drawn.pixel(151, 101)).rgb(), QColor::fromRgba(0xFFB59B6D).rgb()) << "the band";
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) drawn.save(dir + "/placeholder_map.png");
}

// Only what the frame shows is drawn, and it is drawn as it is in a frame that shows more: a view's edges
// keep the cells, lines, shapes and labels that reach into it.
TEST(PlaceholderMap, DrawsWhatTheViewShowsAsAWiderViewDoes) {
  PlaceholderMap map(tabletop::WorldRect::fromLTWH(-35, 20, 2800, 2100));
  struct View {
    double zoom;
    QPointF origin;  // the world point at the view's top left
  };
  for (const View& view :
       {View{1, {2000, 400}}, View{1.37, {-60.3, 2.7}}, View{0.6, {330, 900.5}}, View{2, {2610, 2000}}}) {
    const auto drawn = [&](QSize size) {
      QImage image(size, QImage::Format_ARGB32_Premultiplied);
      image.fill(Qt::transparent);
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(view.zoom, view.zoom);
      painter.translate(-view.origin);
      map.render(painter);
      return image;
    };
    const QImage shown = drawn({400, 300});
    EXPECT_EQ(shown, drawn({1600, 1200}).copy(0, 0, 400, 300)) << "zoom " << view.zoom;
  }
}

// While the view stands still the frame is not cleared under the map and the map lays the picture it kept:
// the same pixels as cells drawn over a cleared frame, within the painter's clip only, at any pixel ratio.
TEST(PlaceholderMap, AStillViewLaysTheKeptPictureAsTheCellsWereDrawn) {
  struct Case {
    double zoom;
    QPointF origin;
    qreal ratio;
    std::optional<QRect> clip;  // logical
  };
  for (const Case& c : {Case{1.37, {-60.3, 2.7}, 1, std::nullopt}, Case{0.457, {330, 900.5}, 1, QRect(30, 20, 200, 150)},
                        Case{0.8, {100.25, 40}, 2, std::nullopt}, Case{0.8, {100.25, 40}, 2, QRect(10, 15, 90, 70)}}) {
    PlaceholderMap map(tabletop::WorldRect::fromLTWH(-35, 20, 2800, 2100));
    const QSize pixels(400, 300);
    // A frame cleared black unless the map says it lays the view, then left as the last frame left it.
    const auto frame = [&](std::optional<QRect>* cover = nullptr) {
      QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
      image.setDevicePixelRatio(c.ratio);
      image.fill(QColor(Qt::magenta));
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.scale(c.zoom, c.zoom);
      painter.translate(-c.origin);
      const std::optional<QRect> covered = map.opaqueCover(painter);
      if (cover != nullptr) *cover = covered;
      const QTransform world = painter.transform();
      painter.resetTransform();
      if (!covered) painter.fillRect(QRectF(QPointF(0, 0), QSizeF(pixels) / c.ratio), Qt::black);
      if (c.clip) painter.setClipRect(*c.clip);
      painter.setTransform(world);
      map.render(painter);
      painter.end();
      return image;
    };
    const QRect compared = c.clip ? QRect(c.clip->topLeft() * c.ratio, c.clip->size() * c.ratio) : QRect({0, 0}, pixels);
    std::optional<QRect> cover;
    const QImage drawn = frame(&cover);
    EXPECT_FALSE(cover) << "a view not drawn before";
    EXPECT_FALSE(map.laidKept());
    for (int again = 0; again < 2; ++again) {
      const QImage kept = frame(&cover);
      EXPECT_EQ(cover, QRect({0, 0}, pixels)) << "zoom " << c.zoom;
      EXPECT_TRUE(map.laidKept()) << "zoom " << c.zoom;
      EXPECT_EQ(kept.copy(compared), drawn.copy(compared)) << "zoom " << c.zoom << " ratio " << c.ratio;
      if (c.clip) EXPECT_EQ(kept.pixelColor(compared.right() + 1, compared.top()), QColor(Qt::magenta)) << "outside the clip";
    }
  }
}

// A real pyramid of a painted 2800 × 2100 map (a flat field with a disc in the middle) in a game of a
// 640 × 400 view, with the default grid of 70.
struct PaintedMapGame {
  static constexpr QColor field{0x2A, 0x4A, 0x5A};
  QTemporaryDir root;
  std::unique_ptr<TabletopGame> game;

  PaintedMapGame() {
    QImage picture(2800, 2100, QImage::Format_RGB32);
    picture.fill(field);
    {
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(QColor(0xC0, 0x80, 0x30));
      painter.drawEllipse(QPointF(1400, 1050), 500, 500);
    }
    MapTiler::tileImage(picture, [&](const QString& path, const QByteArray& bytes) {
      writeMapFile(root.filePath("painted/" + path), bytes);
    });
    auto source =
        std::make_shared<DirectoryAssetSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
    auto store = std::make_shared<SceneStore>(
        tabletop::SceneModel("s1", "Painted", tabletop::WorldRect::fromLTWH(0, 0, 2800, 2100),
                             tabletop::GridConfiguration(), {.mapAssetId = "painted"}));
    game = std::make_unique<TabletopGame>(TabletopGameOptions{.scene = store, .assets = source});
    game->resize(QSizeF(640, 400));
    game->attach();
  }

  const TiledMap* map() const {
    const SceneBridge* bridge = game->tabletopWorld().bridge();
    return bridge ? dynamic_cast<const TiledMap*>(bridge->mapComponent()) : nullptr;
  }

  // The frame at `zoom` and `centre` once the tiles in view are there, drawn over a frame of `under`.
  QImage frameAt(double zoom, tabletop::WorldPoint centre, QColor under = Qt::black) {
    game->tabletopCamera().zoomTo(zoom);
    game->tabletopCamera().centerOn(centre);
    QImage drawn(640, 400, QImage::Format_ARGB32_Premultiplied);
    const auto paint = [&] {
      drawn.fill(under);
      QPainter painter(&drawn);
      game->render(painter);
    };
    const auto loaded = [&] {
      return map() && map()->image() && !map()->wantedTiles().empty() && game->textureCache.loading() == 0;
    };
    EXPECT_TRUE(waitUntil([&] {
      game->requestRender();
      game->frame(1.0 / 60, paint);
      return loaded();
    }));
    game->requestRender();
    game->frame(1.0 / 60, paint);
    return drawn;
  }
};

// Drawn at three zooms: faint lines at 7 screen pixels a cell, stronger at 10.5, full ones at 70. With
// BRINDLE_SNAPSHOT_DIR set the three frames are saved.
TEST(TiledMapInTheGame, DrawsTheMapPyramidUnderItsGridAtEveryZoom) {
  PaintedMapGame painted;
  const QColor field = PaintedMapGame::field;
  const auto frameAt = [&](double zoom, tabletop::WorldPoint centre) { return painted.frameAt(zoom, centre); };
  using testing_support::nearColour;

  // How much a one-pixel line at screen column x (on either side of its pixel edge) lifts the red of the
  // map beside it.
  const auto lineLift = [](const QImage& drawn, int x, int y) {
    return std::max(drawn.pixelColor(x - 1, y).red(), drawn.pixelColor(x, y).red()) - drawn.pixelColor(x + 3, y).red();
  };

  // Zoom 0.1, the least there is: the whole map from its coarse tile, a cell 7 pixels wide, lines at 1/6
  // of full strength. World x 700 is screen x 250.
  const QImage whole = frameAt(0.1, {1400, 1050});
  EXPECT_TRUE(nearColour(whole.pixelColor(324, 204), QColor(0xC0, 0x80, 0x30), 12)) << "the disc";
  EXPECT_TRUE(nearColour(whole.pixelColor(253, 125), field, 12)) << "the field";
  EXPECT_THAT(lineLift(whole, 250, 125), ::testing::AllOf(::testing::Ge(10), ::testing::Le(45)));
  // Zoom 0.15: stronger lines; zoom 1 centred on (840, 1050), by the disc's edge: full strength, world x 560
  // at screen x 40.
  const QImage middle = frameAt(0.15, {1400, 1050});
  const QImage close = frameAt(1, {840, 1050});
  EXPECT_TRUE(nearColour(close.pixelColor(43, 100), field, 12));
  EXPECT_TRUE(nearColour(close.pixelColor(605, 205), QColor(0xC0, 0x80, 0x30), 12)) << "the disc";
  EXPECT_GT(lineLift(close, 40, 100), 100) << "white at 70 % over the field";
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    whole.save(dir + "/map_and_grid_zoom_0.1.png");
    middle.save(dir + "/map_and_grid_zoom_0.15.png");
    close.save(dir + "/map_and_grid_zoom_1.png");
  }
}

// A tile at its own size on screen but between pixels (a view centred on a half pixel) is copied on the
// nearest whole pixels, not resampled: the map is drawn as where the view's centre is rounded so.
TEST(TiledMapInTheGame, ATileAtItsOwnSizeBetweenPixelsIsCopiedOnTheNearestWholePixels) {
  struct Pair {
    double zoom;
    tabletop::WorldPoint between, whole;
  };
  // At zoom 0.5 world x 1401 puts the map's left edge at screen x -380.5, drawn at -380; 1401.5 at -380.75,
  // drawn at -381. At zoom 1 the painter itself places a moved picture so.
  const Pair pairs[] = {
      {0.5, {1401, 1051}, {1400, 1050}},
      {0.5, {1401.5, 1050.5}, {1402, 1050}},
      {1, {840.5, 1050.25}, {840, 1050}},
  };
  PaintedMapGame painted;
  painted.game->tabletopWorld().setLayerVisible(tabletop::SceneLayer::grid, false);
  for (const Pair& pair : pairs) {
    EXPECT_EQ(painted.frameAt(pair.zoom, pair.between), painted.frameAt(pair.zoom, pair.whole))
        << pair.zoom << " at " << pair.between.x() << ", " << pair.between.y();
  }
}

// Where the map's opaque tiles are copied whole, the frame is not cleared under them first, and a frame
// drawn over a red one is still the frame drawn over black: with the map over the whole view and over part
// of it (the rest cleared), and, cleared as before, where the tiles are scaled.
TEST(TiledMapInTheGame, AFrameIsTheSameWhateverLayUnderTheMap) {
  struct View {
    double zoom;
    tabletop::WorldPoint centre;
    bool copiedWhole;
  };
  const View views[] = {
      {1, {840, 1050}, true},
      {0.5, {1400, 1050}, true},
      {1, {100, 2000}, true},  // the map's left and bottom edges in view
      {0.5, {1401, 1050}, true},  // tiles on half pixels, copied on whole ones
      {0.37, {1400, 1050}, false},
      {0.37, {300.5, 1900}, false},  // scaled, the map's edges in view
  };
  PaintedMapGame painted;
  for (const View& view : views) {
    const QImage overBlack = painted.frameAt(view.zoom, view.centre);
    EXPECT_EQ(painted.frameAt(view.zoom, view.centre, Qt::red), overBlack) << view.zoom << " at " << view.centre.x();
    QImage probe(640, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&probe);
    painter.setTransform(painted.game->camera().transform());
    EXPECT_EQ(painted.map()->opaqueCover(painter).has_value(), view.copiedWhole) << view.zoom << " at " << view.centre.x();
  }
  // Beyond the map's edges the frame is cleared: at zoom 1 around (100, 2000) world (0, 2100) is screen
  // (220, 300).
  const QImage edge = painted.frameAt(1, {100, 2000}, Qt::red);
  EXPECT_EQ(edge.pixelColor(210, 100), QColor(Qt::black));
  EXPECT_EQ(edge.pixelColor(400, 310), QColor(Qt::black));
  EXPECT_TRUE(testing_support::nearColour(edge.pixelColor(405, 290), PaintedMapGame::field, 12));
}

}  // namespace
}  // namespace app
