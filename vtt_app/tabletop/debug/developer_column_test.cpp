// The developer panels as the stand-alone table view shows them, with screenshots for review.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QBackingStore>

#include "platform/game/game_widget.h"
#include "testing/test_images.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/tabletop/assets/local_asset_library.h"
#include "vtt_app/tabletop/bridge/scene_bridge.h"
#include "vtt_app/tabletop/debug/asset_debug_panel.h"
#include "vtt_app/tabletop/debug/camera_debug_overlay.h"
#include "vtt_app/tabletop/debug/debug_card.h"
#include "vtt_app/tabletop/debug/scene_debug_panel.h"
#include "vtt_app/tabletop/fog/fog_panel.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/grid/grid_panel.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/lights/light_panel.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/vision/vision_panel.h"
#include "vtt_app/tabletop/walls/wall_panel.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/kept_picture.h"
#include "vtt_app/ui/kit_test_window.h"

namespace app {
namespace {

// The stand-alone view over a local asset library in a temporary folder, as `--table-demo` opens it.
struct DeveloperTable {
  explicit DeveloperTable(bool debugCamera = true) : kit({1280, 720}, ReduceMotion::on) {
    auto library = std::make_shared<LocalAssetLibrary>([path = root.path()]() -> QCoro::Task<QString> { co_return path; });
    auto page = std::make_unique<TabletopScreen>(TabletopScreenOptions{
        .game = std::make_unique<TabletopGame>(TabletopGameOptions{.assets = library}),
        .debugCamera = debugCamera,
        .describeError = [](const std::exception_ptr& error) { return describeError(error); }});
    screen = page.get();
    kit.stack().push(std::make_unique<BrindleRoute>(std::move(page), RouteSettings{QStringLiteral("table-demo"), {}}));
    QTest::qWait(50);
  }
  template <class W>
  W* find(const QString& name) const {
    return screen->findChild<W*>(name);
  }
  // Frames until the map's tiles in view have loaded, as the view's own timer would run them.
  bool settle(int limitMs) {
    return QTest::qWaitFor(
        [&] {
          TabletopGame& game = screen->game();
          const SceneBridge* bridge = game.tabletopWorld().bridge();
          const auto* map = bridge ? dynamic_cast<const TiledMap*>(bridge->mapComponent()) : nullptr;
          if (map == nullptr) return true;
          return map->image() && !map->wantedTiles().empty() && game.textureCache.loading() == 0;
        },
        limitMs);
  }

  QTemporaryDir root;
  KitTestWindow kit;
  TabletopScreen* screen = nullptr;
};

TEST(DeveloperColumnTest, HoldsTheSceneAssetAndGridPanelsAndTheCameraReadoutWhenAsked) {
  DeveloperTable table;
  auto* scene = table.find<SceneDebugPanel>(QStringLiteral("scene-debug-panel"));
  auto* assets = table.find<AssetDebugPanel>(QStringLiteral("asset-debug-panel"));
  ASSERT_TRUE(scene);
  ASSERT_TRUE(assets);
  EXPECT_TRUE(scene->isVisible());
  EXPECT_TRUE(assets->isVisible());
  EXPECT_TRUE(scene->benchmarkRow()) << "the view's game reads the local asset library";
  EXPECT_EQ(scene->width(), DebugCard::cardWidth);
  auto* readout = table.find<CameraDebugOverlay>(QStringLiteral("camera-debug-overlay"));
  ASSERT_TRUE(readout);
  EXPECT_TRUE(readout->isVisible());
  EXPECT_TRUE(readout->text().startsWith(QStringLiteral("zoom ")));
  EXPECT_TRUE(table.find<QWidget>(QStringLiteral("camera-well")));
  // The counters and the map line once the game has published its statistics.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !assets->mapLine()->text().isEmpty(); }, 5000));
  EXPECT_EQ(assets->mapLine()->text(), QStringLiteral("Placeholder map"));
  testing_support::saveSnapshot(table.kit.window(), QStringLiteral("table-developer-column"));

  DeveloperTable plain(false);
  EXPECT_FALSE(plain.find<CameraDebugOverlay>(QStringLiteral("camera-debug-overlay")));
  EXPECT_FALSE(plain.find<QWidget>(QStringLiteral("camera-well")));
}

TEST(DeveloperColumnTest, TheGmsFogVisionWallAndLightPanelsFollowTheGridPanel) {
  DeveloperTable table(false);
  auto* scroll = table.find<QScrollArea>(QStringLiteral("developer-panels"));
  ASSERT_TRUE(scroll);
  auto* grid = table.find<GridPanel>(QString());
  auto* fog = table.find<FogPanel>(QStringLiteral("fog-panel"));
  auto* vision = table.find<VisionPanel>(QStringLiteral("vision-panel"));
  auto* walls = table.find<WallPanel>(QStringLiteral("wall-panel"));
  auto* lights = table.find<LightPanel>(QStringLiteral("light-panel"));
  ASSERT_TRUE(fog && vision && walls && lights);
  const auto top = [&](QWidget* panel) { return panel->mapTo(scroll->widget(), QPoint(0, 0)).y(); };
  ASSERT_TRUE(grid);
  EXPECT_LT(top(grid), top(fog));
  EXPECT_LT(top(fog), top(vision)) << "the vision panel below the fog panel";
  EXPECT_LT(top(vision), top(walls));
  EXPECT_LT(top(walls), top(lights));
  scroll->ensureWidgetVisible(walls, 0, 0);
  QTest::qWait(20);
  testing_support::saveSnapshot(table.kit.window(), QStringLiteral("table-developer-column-walls"));
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  QTest::qWait(20);
  testing_support::saveSnapshot(table.kit.window(), QStringLiteral("table-developer-column-lights"));
}

// The card's surface is copied from a picture drawn once per size: over a busy ground it shows what the
// surface drawn straight onto it shows, but for rounding where the antialiased outline meets the ground (at
// most 2 of 255 on a channel), and after a resize it is the new size's.
TEST(DeveloperColumnTest, ACardsKeptSurfaceDrawsAsTheSurfaceDrawnStraight) {
  const auto ground = [](QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    }
    return image;
  };
  DebugCard card;
  for (const int height : {300, 180}) {
    SCOPED_TRACE(height);
    card.resize(DebugCard::cardWidth, height);
    QImage kept = ground(card.size());
    card.render(&kept, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage straight = ground(card.size());
    {
      QPainter painter(&straight);
      DebugCard::paintSurface(painter, card.size());
    }
    EXPECT_LE(testing_support::largestDifference(kept, straight), 2);
    EXPECT_NE(kept, ground(card.size())) << "the surface shows";
  }
}

// Counts the paint events of the widgets that keep a picture in the developer panels, and of their children.
// (The scroll area, its viewport and the column under the cards paint nothing of their own.)
class DeveloperPanelPaints final : public QObject {
 public:
  explicit DeveloperPanelPaints(QWidget& panels) {
    for (KeptPictureEffect* effect : panels.findChildren<KeptPictureEffect*>()) {
      auto* kept = qobject_cast<QWidget*>(effect->parent());
      kept->installEventFilter(this);
      for (QWidget* child : kept->findChildren<QWidget*>()) child->installEventFilter(this);
    }
  }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

// The window's own pixels over `area` of the window, as the last paint left them.
QImage developerWindowPixels(QWidget& window, const QRect& area) {
  QPaintDevice* device = window.backingStore()->paintDevice();
  return static_cast<QImage*>(device)->copy(area).convertToFormat(QImage::Format_RGB32);
}

// While the map pans under them, no card of the developer panels nor their scroll bar is painted again: each
// lays its kept picture over the new frame, and shows what the panels painted straight over that frame show
// (within 2 of 255 on a channel: a half-transparent picture laid over the map rounds apart from its parts laid
// in turn).
TEST(DeveloperColumnTest, WhileTheMapPansThePanelsAreNotPaintedAgainAndLookAsPaintedStraight) {
  DeveloperTable table(false);
  ASSERT_TRUE(table.settle(10000));
  auto* scroll = table.find<QScrollArea>(QStringLiteral("developer-panels"));
  ASSERT_TRUE(scroll);
  ASSERT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the window is too short for every panel";
  const auto kept = scroll->findChildren<KeptPictureEffect*>();
  EXPECT_GE(kept.size(), 8U) << "every card and the scroll bar keep their picture";
  TabletopGame& game = table.screen->game();
  platform::GameWidget& view = table.screen->gameView();
  const QRect area(scroll->mapTo(&table.kit.window(), QPoint(0, 0)), scroll->size());
  const tabletop::WorldPoint centre = game.tabletopCamera().viewCentre();
  const auto pan = [&](int step) {
    game.tabletopCamera().centerOn({centre.x() + 13.0 * step, centre.y() + 7.0 * step});
    view.runFrame(1.0 / 60);
  };
  pan(1);
  DeveloperPanelPaints paints(*scroll);
  const int mapPaints = view.paintCount();
  for (int step = 2; step < 6; ++step) pan(step);
  EXPECT_EQ(view.paintCount(), mapPaints + 4) << "the map paints every frame";
  EXPECT_EQ(paints.count, 0);
  const QImage laid = developerWindowPixels(table.kit.window(), area);

  for (KeptPictureEffect* effect : kept) qobject_cast<QWidget*>(effect->parent())->setGraphicsEffect(nullptr);
  table.kit.window().repaint();
  EXPECT_GT(paints.count, 0) << "without their pictures the panels paint";
  const QImage straight = developerWindowPixels(table.kit.window(), area);
  EXPECT_LE(testing_support::largestDifference(laid, straight), 2);
  EXPECT_NE(laid, QImage(laid.size(), laid.format())) << "the panels' area was read";
}

// Saves each demo and benchmark scene as loaded, for review; only with snapshots on, since the benchmark
// scenes paint and tile their 4096- and 8192-pixel test maps first (most of a minute).
TEST(DeveloperColumnTest, EveryDemoAndBenchmarkSceneLoadedIsSavedForReview) {
  if (testing_support::snapshotFolder().isEmpty()) GTEST_SKIP() << "snapshots are off";
  DeveloperTable table;
  auto* panel = table.find<SceneDebugPanel>(QStringLiteral("scene-debug-panel"));
  ASSERT_TRUE(panel);
  const char* const demos[] = {"village", "field"};
  for (int i = 0; i < 2; ++i) {
    panel->sceneControl()->segmentWidgets()[static_cast<std::size_t>(i)]->press();
    QTest::qWait(100);
    testing_support::saveSnapshot(table.kit.window(), QStringLiteral("table-demo-") + QString::fromLatin1(demos[i]));
  }
  for (BenchmarkScene kind : allBenchmarkScenes) {
    SCOPED_TRACE(BenchmarkScenes::name(kind));
    panel->loadBenchmark(kind);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->status(); }, 240000)) << panel->status()->toStdString();
    EXPECT_EQ(table.screen->game().scene().value()->id(), BenchmarkScenes::sceneId(kind));
    EXPECT_TRUE(table.settle(30000));
    QTest::qWait(200);
    testing_support::saveSnapshot(table.kit.window(),
                                  QStringLiteral("table-benchmark-") + QString::fromStdString(BenchmarkScenes::name(kind)));
  }
}

}  // namespace
}  // namespace app
