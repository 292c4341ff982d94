// Frames of the table game rendered offscreen into a full-HD picture (another size with BRINDLE_FRAME_SIZE=WxH,
// `frame_size.h`), on the scene panel's benchmark scenes: the stress scene (250 tokens of 1 to 3 cells with the test
// token pictures, a third with condition badges and health bars, in the middle of the 8192 × 8192 test map), seen whole
// (fitted) and at zoom 1, and with one token moved by the scene store every frame; and the dungeon scene (the benchmark
// dungeon's walls, 30 lights, 8 viewers and 40 goblins on the same map). The map is the real tile pyramid of the
// painted test map read from a folder, drawn with its grid; frames are measured once the tiles in view have loaded.
// Every token asks the game's view rules whether it is hidden or dimmed as it draws, and roofs how far they fade: two
// runs move a token of a player's party in dynamic vision with roofs on the map, on that player's table and on the GM's
// seeing as that player, so the felt, unseen and roofed tokens are worked out again every frame. Reports the median and
// 95th percentile frame time; the goal is p95 under 16.7 ms. The fog runs show the stress scene's own twelve fog
// regions, flat and with smoke that moves every frame (the other stress runs leave its fog out); the dark runs are a
// player's table of the dungeon in the dark with its viewers, their darkvision and torches, its lights and explored
// ground; the walls-and-lights runs show the GM's walls and lights rows over the dungeon. The others-active run adds
// eight other users dragging five tokens each with move rulers and sixteen live pings. The drag runs select all 250
// tokens and drag them, one update of the token controller per frame with its previews streamed, once by the GM (free)
// and once by a player against the benchmark dungeon's walls laid over the stress scene; the release runs time the
// release's commit of such a drag on its own. The drawings runs put 400 drawings of every kind (notes and spell-area
// templates among them, some filled, some for the GM only) over the map, one selected with its handles and size label
// and one hovered. The wall-tool run has the GM's wall tool active over the dungeon's walls laid over the stress scene,
// with a few dozen walls selected and the pointer hovering. The last run draws the whole table view (tool bar, camera
// toolbar, layers button, developer panels, status line over the game) through its widget tree while the camera pans,
// as the screen shows it. The live page run draws the live table's whole page the same way: the top bar with the scene
// picker, undo buttons and connection badge, the sidebar open on its panel beside its six tabs, and the grid alignment
// tool's drawer docked at the map's left edge. The live run is the stress scene on a GM's live table (the table screen
// with its sync adapters and listeners, its tokens from the campaign state) against the local service in its own
// process, while a player's client moves one token 50 times a second; each measured step takes the events that arrived
// and draws a frame. Its quick-bar run selects a monster token of an encounter of ten, so the token HUD shows the
// monster's quick bar, while the GM moves the turn every 100 ms; each step also draws the HUD with its bar.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QStandardPaths>

#include "base/seeded_random.h"
#include "bench/bench_application.h"
#include "bench/frame_size.h"
#include "bench/frame_tail.h"
#include "bench/large_uvtt_import.h"
#include "bench/local_service_process.h"
#include "platform/game/game_widget.h"
#include "platform/game/large_image.h"
#include "platform/state/detached_task.h"
#include "testing/two_tables.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/assets/seen_map_source.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/realtime_providers.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/combat/encounter_commands.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/book/book_image_view.h"
#include "vtt_app/book/table_cover.h"
#include "vtt_app/book/table_picture.h"
#include "vtt_app/handouts/table_images_repository.h"
#include "vtt_app/handouts/table_shower.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/tabletop/tools/tool_context.h"
#include "vtt_rules/sheet/derive/walk_fixtures.h"
#include "vtt_protocol/adapters/token_wire.h"
#include "tabletop_core/drawing.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/vision/explored_map.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/scenes/my_characters_rail.h"
#include "vtt_app/scenes/library_panel.h"
#include "vtt_app/scenes/party_panel.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/closed_eyes.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/book/book_controller.h"
#include "vtt_app/book/book_repository.h"
#include "vtt_app/book_pages/book_tab.h"
#include "vtt_app/book_pages/revealable_block.h"
#include "vtt_app/book_pages/table_book_tabs.h"
#include "vtt_app/book_pages/book_page_marks.h"
#include "vtt_app/book_pages/book_page_view.h"
#include "vtt_app/book_pages/table_full_book.h"
#include "vtt_app/book_pages/book_reader.h"
#include "vtt_app/scenes/table_characters.h"
#include "vtt_app/tabletop/panels/floating_panels.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/table_undo/undo_buttons.h"
#include "vtt_app/scenes/tool_drawer.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/debug/benchmark_scenes.h"
#include "vtt_app/tabletop/debug/test_maps.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/spawn/spawn_layer.h"
#include "vtt_app/tabletop/spawn/spawn_tool.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tokens/token_overlay.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_select.h"

namespace {

constexpr double benchCell = 70;
constexpr int stressTokens = 250;
constexpr int stressMapSide = 8192;
const char* const stressMapId = "test-map-8192";
const char* const stressSceneId = "benchmark-stress";
const char* const dungeonSceneId = "benchmark-dungeon";

// The asset folder holding the test map's pyramid, tiled once per run, and the test token pictures.
const QString& stressAssetRoot() {
  static QTemporaryDir folder;
  static const bool tiled = [] {
    const QImage picture = app::TestMaps::paint(stressMapSide, stressMapSide);
    const auto writeFile = [&](const QString& path, const QByteArray& bytes) {
      const QString file = QDir(folder.path()).filePath(path);
      QDir().mkpath(QFileInfo(file).path());
      QFile out(file);
      if (out.open(QIODevice::WriteOnly)) out.write(bytes);
    };
    // With the players' seen copies of the whole map at revision 1, which a player's table draws, for the
    // stress and the dungeon scene.
    const QString map = QString::fromLatin1(stressMapId) + QLatin1Char('/');
    const QString seen[] = {map + QStringLiteral("seen/") + stressSceneId + QLatin1Char('/'),
                            map + QStringLiteral("seen/") + dungeonSceneId + QLatin1Char('/')};
    app::MapTiler::tileImage(picture, [&](const QString& path, const QByteArray& bytes) {
      writeFile(map + path, bytes);
      for (const QString& copy : seen) {
        if (path == QStringLiteral("manifest.json")) {
          writeFile(copy + path, bytes);
        } else if (path.startsWith(QStringLiteral("tiles/"))) {
          const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
          writeFile(copy + path.mid(6, dot - 6) + QStringLiteral("@1") + path.mid(dot), bytes);
        }
      }
    });
    for (int n = 0; n < app::TestMaps::tokenImageCount; ++n) {
      writeFile(QStringLiteral("test-token-") + QString::number(n) + QStringLiteral("/image"),
                app::TestMaps::tokenImage(n));
    }
    return true;
  }();
  (void)tiled;
  static const QString root = folder.path();
  return root;
}

std::vector<std::string> benchTokenImages() {
  std::vector<std::string> images;
  for (int n = 0; n < app::TestMaps::tokenImageCount; ++n) images.push_back("test-token-" + std::to_string(n));
  return images;
}

// What a third of the stress tokens carry: one to five conditions (exhaustion with a level) and hit points,
// drawn as a health bar.
tabletop::TokenModel decoratedStressToken(const tabletop::TokenModel& token, std::int64_t n) {
  static const std::vector<std::string> keys{"poisoned", "prone", "exhaustion", "frightened-by-fire", "stunned"};
  std::vector<tabletop::TokenCondition> conditions;
  for (std::size_t i = 0; i < static_cast<std::size_t>(1 + n % 5); ++i) {
    const std::string& key = keys[(static_cast<std::size_t>(n) + i) % keys.size()];
    conditions.emplace_back(key, key == "exhaustion" ? std::optional<std::int64_t>(1 + n % 6) : std::nullopt);
  }
  return token.copyWith({.currentHp = n % 21, .maxHp = std::int64_t{20}, .conditions = std::move(conditions)});
}

// The scene panel's stress scene, its fog left out (the fog runs put it back), with a third of its tokens
// decorated.
tabletop::SceneModel stressScene() {
  const tabletop::SceneModel scene =
      app::BenchmarkScenes::scene(app::BenchmarkScene::stress,
                                  tabletop::MapImage::plan("jpg", stressMapSide, stressMapSide), stressMapId,
                                  benchTokenImages())
          .copyWith({.fog = tabletop::FogModel::none()});
  std::vector<tabletop::TokenModel> tokens;
  std::int64_t n = 0;
  for (const tabletop::TokenModel& token : scene.tokens().values()) {
    tokens.push_back(n % 3 == 0 ? decoratedStressToken(token, n) : token);
    ++n;
  }
  return scene.withTokens(std::move(tokens));
}

// The scene panel's dungeon scene.
tabletop::SceneModel dungeonScene() { return app::BenchmarkScenes::dungeon(stressMapId, benchTokenImages()); }

// CPU time of the whole process, every thread's, in milliseconds: the frame's work on the pool counts too,
// which the benchmark's own CPU column (the measuring thread's) leaves out.
double processCpuMillis() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How often the measuring thread has waited so far (its voluntary context switches): the raster engine's
// waits for its thread pool show here, whatever the machine's load does to the frame times.
double waitsOfThisThread() {
  QFile status(QStringLiteral("/proc/thread-self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(24).trimmed().toDouble();
  }
  return 0;
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

// The stress scene in dynamic vision: the first six tokens are the party of the player "u1" (one feels
// by tremorsense), and every 25th token from the tenth on is a roof on the overhead layer.
tabletop::SceneModel stressParty() {
  tabletop::SceneModel scene = stressScene();
  const tabletop::TokenVision sight(tabletop::TokenVisionSettings{.enabled = true, .range = 60});
  const tabletop::TokenVision feeler(tabletop::TokenVisionSettings{.enabled = true, .range = 60, .tremorsense = 30});
  for (int n = 0; n < 6; ++n) {
    const tabletop::TokenModel& token = *scene.tokens().find("bench-" + std::to_string(n));
    scene = scene.withToken(
        token.copyWith({.ownerIds = std::vector<std::string>{"u1"}, .vision = n == 0 ? feeler : sight}));
  }
  for (int n = 10; n < stressTokens; n += 25) {
    const tabletop::TokenModel& token = *scene.tokens().find("bench-" + std::to_string(n));
    scene = scene.withToken(token.copyWith({.layer = tabletop::SceneLayer::overhead}));
  }
  return scene.copyWith({.mapView = tabletop::SeenMapView(stressMapId, true, 1),
                         .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic})});
}

// The dungeon scene with its 30 lights, for the GM's light handles over the walls and doors.
tabletop::SceneModel stressLit() { return dungeonScene(); }

// The stress scene's own twelve revealed fog regions.
tabletop::FogModel twelveRegions() {
  return app::BenchmarkScenes::scene(app::BenchmarkScene::stress,
                                     tabletop::MapImage::plan("jpg", stressMapSide, stressMapSide), stressMapId, {})
      .fog();
}

// The dungeon scene dark, in dynamic vision with exploration: its eight viewers (four carry torches, four
// have darkvision) as the party of "u1", its thirty lights, and explored ground in a checkerboard of chunks.
tabletop::SceneModel stressDark() {
  const tabletop::SceneModel dungeon = dungeonScene();
  tabletop::SceneModel scene = dungeon;
  for (const tabletop::TokenModel& token : dungeon.tokens().values()) {
    if (!token.ownerIds().empty())
      scene = scene.withToken(token.copyWith({.ownerIds = std::vector<std::string>{"u1"}}));
  }
  tabletop::ExploredMap::Chunks chunks;
  tabletop::ExploredChunk::Bytes all{};
  all.fill(0xFF);
  for (std::int64_t cx = 0; cx < 13; ++cx) {
    for (std::int64_t cy = 0; cy < 13; ++cy) {
      if ((cx + cy) % 2 == 0) chunks.insert_or_assign({cx, cy}, tabletop::ExploredChunk(all));
    }
  }
  return scene.copyWith(
      {.explored = tabletop::ExploredMap(10, std::move(chunks)),
       .mapView = tabletop::SeenMapView(stressMapId, true, 1),
       .vision = tabletop::SceneVision(
           {.mode = tabletop::VisionMode::dynamic, .light = tabletop::SceneLight::dark, .exploration = true})});
}

// The stress scene with 400 drawings spread over the map, 25 of each of the sixteen kinds.
tabletop::SceneModel stressDrawn() {
  base::SeededRandom random(11);
  const auto place = [](base::SeededRandom& r) { return 300 + r.nextDouble() * (stressMapSide - 900); };
  std::vector<tabletop::Drawing> drawings;
  for (int i = 0; i < 400; ++i) {
    const auto kind = static_cast<tabletop::DrawingKind>(i % static_cast<int>(tabletop::drawingKindCount));
    const tabletop::WorldPoint at(place(random), place(random));
    std::vector<tabletop::WorldPoint> points{at};
    if (kind == tabletop::DrawingKind::freehand) {
      for (int k = 1; k < 24; ++k) points.emplace_back(at.x() + k * 12.0, at.y() + 30 * std::sin(k * 0.5));
    } else if (kind == tabletop::DrawingKind::polygon) {
      for (int k = 1; k < 6; ++k) {
        points.emplace_back(at.x() + 120 * std::cos(k * 1.05), at.y() + 90 * std::sin(k * 1.05));
      }
    } else if (kind != tabletop::DrawingKind::text) {
      points.emplace_back(at.x() + 140 + (i % 5) * 70.0, at.y() + (i % 3) * 70.0);
    }
    tabletop::DrawingOptions options;
    options.fill = tabletop::fills(kind) && i % 2 == 0;
    if (kind == tabletop::DrawingKind::text) options.text = "Note " + std::to_string(i) + "\nbeware the stairs";
    if (kind == tabletop::DrawingKind::lineArea) options.areaWidth = benchCell;
    drawings.emplace_back("drawing-" + std::to_string(i), kind, std::move(points), app::DrawTool::palette[i % 8],
                          kind == tabletop::DrawingKind::text ? 3.0 : 6.0, "gm",
                          i % 7 == 0 ? tabletop::DrawingVisibility::gms : tabletop::DrawingVisibility::everyone,
                          std::move(options));
  }
  return stressScene().copyWith({.drawings = tabletop::DrawingList(std::move(drawings))});
}

const app::TiledMap* tiledMapOf(app::TabletopGame& game) {
  const app::SceneBridge* bridge = game.tabletopWorld().bridge();
  return bridge ? dynamic_cast<const app::TiledMap*>(bridge->mapComponent()) : nullptr;
}

// Frames until the manifest and every tile in view have loaded (the reads and decodes finish on the event
// loop), so the measured frames draw the real map; false when that took over a minute.
bool framesUntilLoaded(app::TabletopGame& game, const std::function<void()>& paint) {
  const auto loaded = [&] {
    const app::TiledMap* map = tiledMapOf(game);
    if (map == nullptr || !map->image() || map->wantedTiles().empty()) return false;
    return game.textureCache.loading() == 0;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!loaded() && std::chrono::steady_clock::now() < deadline) {
    game.requestRender();
    game.frame(1.0 / 60, paint);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return loaded();
}

// One frame of the game over black, as the view paints it.
void paintTableInto(QImage& frame, app::TabletopGame& game) {
  // As the table's widget paints.
  if (!game.rendersWholeFrame()) frame.fill(Qt::black);
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  game.render(painter);
}

enum class View { fitted, zoomOne };
// What lies over the map: nothing, flat fog or animated fog over twelve regions, the dark dungeon, or the
// GM's walls and lights rows over the lit dungeon, the GM's wall tool at work on the dungeon's walls, or the
// GM's spawn tool over a dozen spawn areas.
enum class Cover { none, flatFog, smokeFog, dark, guides, drawings, wallTool, spawnTool };
// Whose table: the GM's, the GM's seeing as the player "u1", or that player's own.
enum class Viewer { gm, seeingAs, player };

// Eight other users, each dragging five tokens with a move ruler on the first, their poses new every frame,
// and sixteen live pings among them.
void othersAtWork(app::TableActivity& activity, const tabletop::SceneModel& scene, int step) {
  constexpr int users = 8;
  for (int u = 0; u < users; ++u) {
    app::TableActivity::Poses poses;
    const std::string first = "bench-" + std::to_string(20 + 5 * u);
    for (int j = 0; j < 5; ++j) {
      const std::string id = "bench-" + std::to_string(20 + 5 * u + j);
      const tabletop::TokenModel& token = *scene.tokens().find(id);
      const tabletop::WorldPoint at(token.position().x() + (step % 60) * 4.0, token.position().y() + 140);
      poses.insert_or_assign(id, app::DragPose{at, token.width(), token.height(), token.rotation()});
    }
    const tabletop::WorldPoint firstStart = scene.tokens().find(first)->position();
    const app::MoveRulerPose moveRuler{first,
                                       {tabletop::WorldPoint(firstStart.x() + 70, firstStart.y()),
                                        tabletop::WorldPoint(firstStart.x() + 70, firstStart.y() + 140)},
                                       poses.at(first).position,
                                       true};
    activity.dragging("other-" + std::to_string(u), poses, moveRuler);
  }
  for (int tries = 0; tries < users && activity.pings().size() < 16; ++tries) {
    const int u = (step + tries) % users;
    (void)activity.ping("other-" + std::to_string(u), {500.0 + 900 * u, 900.0 + 500 * (step % 8)}, false);
  }
}

// The GM's wall tool active with every 40th wall of the dungeon selected (a few dozen).
void wallToolAtWork(app::TabletopGame& game) {
  game.tools().activate("wall");
  std::set<std::string> chosen;
  const tabletop::WallList& walls = game.scene().value()->walls();
  for (std::size_t i = 0; i < walls->size(); i += 40) chosen.insert((*walls)[i].id());
  game.wallTool()->selected.set(std::move(chosen));
}

// The pointer hovers across the view, so every frame hit tests, snaps and joins over the whole wall list.
void hoverTheWalls(app::TabletopGame& game, int step) {
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  const QSize size = benchFrameSize();
  const tabletop::ScreenPoint at(40.0 + (step * 37) % (size.width() - 80), 40.0 + (step * 23) % (size.height() - 80));
  game.wallTool()->onHover(app::ToolPointerEvent{.screenPoint = at, .worldPoint = camera.screenToWorld(at)});
}

// The GM's spawn tool active over a dozen areas spread across the map (4 × 3, each 6 × 4 cells), the first
// one named and selected, so every frame fills and dashes them all and draws the outline, handles and chip.
void spawnToolAtWork(app::TabletopGame& game) {
  game.tools().activate("spawn");
  std::vector<tabletop::SpawnArea> areas;
  for (int i = 0; i < 12; ++i) {
    areas.emplace_back("spawn-" + std::to_string(i + 1),
                       tabletop::WorldRect::fromLTWH(420 + 1960.0 * (i % 4), 560 + 2660.0 * (i / 4), 6 * benchCell,
                                                     4 * benchCell),
                       i == 0 ? std::optional<std::string>("North gate") : std::nullopt);
  }
  game.spawns().areas().set(tabletop::SpawnAreaList(std::move(areas)));
  game.spawns().selectedId().set("spawn-1");
}

// The pointer hovers across the view, so every frame looks for the area and corner under it.
void hoverTheSpawns(app::TabletopGame& game, int step) {
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  const QSize size = benchFrameSize();
  const tabletop::ScreenPoint at(40.0 + (step * 37) % (size.width() - 80), 40.0 + (step * 23) % (size.height() - 80));
  game.spawnTool()->onHover(app::ToolPointerEvent{.screenPoint = at, .worldPoint = camera.screenToWorld(at)});
}

// With `Cover::guides` the GM's walls and lights rows are shown over the lit dungeon; with `othersActive`
// eight other users are at work on the table (`othersAtWork`).
void runFrames(benchmark::State& state, View view, bool moveToken, const QString& shot, Viewer viewer = Viewer::gm,
               Cover cover = Cover::none, bool othersActive = false) {
  ensureBenchApplication();
  tabletop::SceneModel scene = cover == Cover::guides ? stressLit()
                               : viewer == Viewer::gm ? stressScene()
                                                      : stressParty();
  if (cover == Cover::flatFog || cover == Cover::smokeFog) scene = scene.copyWith({.fog = twelveRegions()});
  if (cover == Cover::dark) scene = stressDark();
  if (cover == Cover::drawings) scene = stressDrawn();
  if (cover == Cover::wallTool) scene = scene.copyWith({.walls = dungeonScene().walls()});
  const bool fogged = cover == Cover::flatFog || cover == Cover::smokeFog || cover == Cover::dark;
  app::FogSmoke::forceFlat(cover == Cover::flatFog);
  if (fogged && cover != Cover::flatFog && !app::FogSmoke::load().result()) {
    state.SkipWithError("the smoke program did not load");
    return;
  }
  auto store = std::make_shared<app::SceneStore>(std::move(scene));
  const QString root = stressAssetRoot();
  auto assets = std::make_shared<app::DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  app::TabletopGame game({.gm = viewer != Viewer::player,
                          .scene = store,
                          .userId = viewer == Viewer::player ? "u1" : "gm",
                          .assets = assets});
  if (viewer == Viewer::seeingAs) game.vision().viewingAs.set("u1");
  if (cover == Cover::guides) {
    game.layers()->setShown(app::LayerRow::walls, true);
    game.layers()->setShown(app::LayerRow::lights, true);
  }
  if (cover == Cover::drawings) {
    // A rectangle selected (handles and size label) and a note hovered.
    game.toolContext().selection.set(tabletop::Selection::empty.add("drawing-2"));
    game.toolContext().hovered.set("drawing-4");
  }
  const QSize size = benchFrameSize();
  game.resize(QSizeF(size));
  game.attach();
  if (view == View::zoomOne) {
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({4096, 4096});
  }
  if (cover == Cover::wallTool) wallToolAtWork(game);
  if (cover == Cover::spawnTool) spawnToolAtWork(game);
  QImage frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { paintTableInto(frame, game); };
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  std::vector<double> millis;
  int step = 0;
  const double cpuStart = processCpuMillis();
  const double waitsStart = waitsOfThisThread();
  const std::size_t picturesBefore = game.tabletopWorld().lowerPicturesDrawn();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (moveToken) {
      const double x = 35 + benchCell * (step++ % 100);
      store->update([x](const tabletop::SceneModel& s) {
        return s.withToken(s.tokens().find("bench-0")->copyWith({.position = tabletop::WorldPoint(x, 35)}));
      });
    }
    if (othersActive) othersAtWork(game.activity(), *store->value(), step++);
    if (cover == Cover::wallTool) hoverTheWalls(game, step++);
    if (cover == Cover::spawnTool) hoverTheSpawns(game, step++);
    game.requestRender();  // every frame paints, as while the view pans
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  const double cpuPerFrame = (processCpuMillis() - cpuStart) / double(std::max<std::size_t>(millis.size(), 1));
  // With BRINDLE_SNAPSHOT_DIR set the last frame is saved, to see what was measured.
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/" + "table_frame_" + shot + ".png");
  }
  state.counters["all_threads_cpu_ms"] = cpuPerFrame;
  state.counters["ui_waits"] = (waitsOfThisThread() - waitsStart) / double(std::max<std::size_t>(millis.size(), 1));
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["components"] = static_cast<double>(game.tabletopWorld().descendantCount());
  state.counters["lower_pictures"] = static_cast<double>(game.tabletopWorld().lowerPicturesDrawn() - picturesBefore);
  state.counters["map_tiles"] = static_cast<double>(tiledMapOf(game)->heldTiles().size());
  int hidden = 0;
  for (const tabletop::TokenModel& token : store->value()->tokens().values())
    hidden += game.tokenHidden(token.id()) ? 1 : 0;
  state.counters["hidden_tokens"] = hidden;
  app::FogSmoke::forceFlat(false);
}

// Streams nothing: the previews are made and handed on as to a live table's channel.
struct SilentTransients final : app::TableTransients {
  void dragging(const std::string&, const std::vector<tabletop::TokenModel>& tokens,
                const std::optional<app::DragMoveRuler>&) override {
    sent += tokens.size();
  }
  void ruler(const std::string&, const std::optional<tabletop::Ruler>&) override {}
  void ping(const std::string&, tabletop::WorldPoint, bool) override {}
  std::size_t sent = 0;
};

// The stress scene under the benchmark dungeon's walls with every token the player "u1"'s own, so a
// player's drag moves them all against the walls.
tabletop::SceneModel stressOwned() {
  tabletop::SceneModel scene = stressScene().copyWith({.walls = dungeonScene().walls()});
  std::vector<tabletop::TokenModel> owned;
  for (const tabletop::TokenModel& token : scene.tokens().values()) {
    owned.push_back(token.copyWith({.ownerIds = std::vector<std::string>{"u1"}}));
  }
  // A player's table draws the players' seen copy of the map.
  return scene.withTokens(std::move(owned)).copyWith({.mapView = tabletop::SeenMapView(stressMapId, true, 1)});
}

app::ToolPointerEvent dragPointer(tabletop::WorldPoint at, const tabletop::CameraState& camera) {
  return app::ToolPointerEvent{.screenPoint = camera.worldToScreen(at), .worldPoint = at, .buttons = 1};
}

// Where the pointer is at frame `step` of a drag from `from`: a loop of up to three cells each way.
tabletop::WorldPoint dragPointAt(tabletop::WorldPoint from, int step) {
  const double turn = step * 0.05;
  return {from.x() + 3 * benchCell * std::sin(turn), from.y() + 2 * benchCell * std::sin(turn * 0.7)};
}

struct DragTable {
  explicit DragTable(bool player)
      : store(std::make_shared<app::SceneStore>(player ? stressOwned() : stressScene())),
        game({.gm = !player, .scene = store, .userId = player ? "u1" : "gm", .assets = benchAssets()}) {
    game.resize(QSizeF(benchFrameSize()));
    game.attach();
    game.transients = &transients;
    tabletop::Selection all = tabletop::Selection::empty;
    for (const tabletop::TokenModel& token : store->value()->tokens().values()) all = all.add(token.id());
    game.toolContext().selection.set(all);
  }
  ~DragTable() { game.transients = nullptr; }
  static std::shared_ptr<app::DirectoryAssetSource> benchAssets() {
    const QString root = stressAssetRoot();
    return std::make_shared<app::DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  }
  tabletop::WorldPoint anchorStart() const { return store->value()->tokens().find("bench-0")->position(); }
  void press() { game.tokenInteraction().press(dragPointer(anchorStart(), game.tabletopCamera().state()), "bench-0"); }
  void update(int step) {
    game.tokenInteraction().update(dragPointer(dragPointAt(anchorStart(), step), game.tabletopCamera().state()));
  }

  std::shared_ptr<app::SceneStore> store;
  SilentTransients transients;
  app::TabletopGame game;
};

const app::TokenOverlay* benchTokenOverlay(app::TabletopGame& game) {
  for (const auto& child : game.tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
    if (const auto* overlay = dynamic_cast<const app::TokenOverlay*>(child.get())) return overlay;
  }
  return nullptr;
}

// Frames of a drag of every token: one controller update and one painted frame each. With `tagged` every
// fourth token is the GM's alone, so that its outline carries the hidden tag.
void runDragFrames(benchmark::State& state, bool player, bool tagged = false) {
  ensureBenchApplication();
  DragTable table(player);
  app::TabletopGame& game = table.game;
  if (tagged) {
    table.store->update([](const tabletop::SceneModel& scene) {
      std::vector<tabletop::TokenModel> tokens;
      for (const tabletop::TokenModel& token : scene.tokens().values()) {
        tokens.push_back(tokens.size() % 4 == 3 ? token.copyWith({.visibility = tabletop::TokenVisibility::gmOnly})
                                                : token);
      }
      return scene.withTokens(std::move(tokens));
    });
  }
  QImage frame = platform::largeImage(benchFrameSize(), QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { paintTableInto(frame, game); };
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  table.press();
  std::vector<double> millis;
  int step = 1;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    table.update(step++);
    game.requestRender();
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["walled"] = game.tokenInteraction().gesture()->walled ? 1 : 0;
  state.counters["previewed_tokens"] = static_cast<double>(table.transients.sent);
  if (const app::TokenOverlay* overlay = benchTokenOverlay(game)) {
    state.counters["outlines"] = static_cast<double>(overlay->drawn().selected.size());
    state.counters["landings"] = static_cast<double>(overlay->drawn().landings);
    state.counters["hidden_tags"] = static_cast<double>(overlay->drawn().hiddenTags.size());
    state.counters["ruler"] = overlay->drawn().ruler ? 1 : 0;
  }
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); tagged && !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/table_frame_drag_all_tagged.png");
  }
  game.tokenInteraction().cancel();
}

// The release of a drag of every token after 120 frames of it: the commit, its paths and the store's
// update, timed alone.
void runDragRelease(benchmark::State& state, bool player) {
  ensureBenchApplication();
  DragTable table(player);
  app::TabletopGame& game = table.game;
  std::vector<double> millis;
  std::size_t pathPoints = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const tabletop::SceneModel before = *table.store->value();
    table.press();
    for (int step = 1; step <= 120; ++step) table.update(step);
    const app::ToolPointerEvent release =
        dragPointer(dragPointAt(table.anchorStart(), 120), game.tabletopCamera().state());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    game.tokenInteraction().end(release);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    pathPoints = 0;
    if (const std::optional<tabletop::TokenCommit>& commit = game.lastCommit.value()) {
      for (const auto& [id, path] : commit->paths()) pathPoints += path.size();
    }
    table.store->set(before);
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["path_points"] = static_cast<double>(pathPoints);
}

void BM_TableFrameDragAll(benchmark::State& state) { runDragFrames(state, false); }
void BM_TableFrameDragAllWalled(benchmark::State& state) { runDragFrames(state, true); }
void BM_TableFrameDragAllTagged(benchmark::State& state) { runDragFrames(state, false, true); }
void BM_TokenDragReleaseAll(benchmark::State& state) { runDragRelease(state, false); }
void BM_TokenDragReleaseAllWalled(benchmark::State& state) { runDragRelease(state, true); }

// Frames of a shown widget around the game while the camera pans at zoom 0.5, once the map in view at that
// zoom has loaded, run as the map view runs them: the game's frame, then a repaint of the map view through the
// window's backing store, which paints again what lies over the map unless it is opaque (the sidebar and a
// dock are). Between frames, untimed, the events posted meanwhile are delivered, as the event loop does
// between the view's frames: tiles the pan newly shows arrive and are drawn. The last frame is saved as
// <shot>.png with BRINDLE_SNAPSHOT_DIR set.
void panWidgetFrames(benchmark::State& state, app::TabletopGame& game, platform::GameWidget& view, QWidget& widget,
                     const QString& shot) {
  const auto paint = [&] { view.repaint(); };
  app::TabletopCamera& camera = game.tabletopCamera();
  const auto panTo = [&](int step) { camera.centerOn({2048 + 8.0 * (step % 400), 2048 + 4.0 * (step % 400)}); };
  camera.zoomTo(0.5);
  panTo(0);
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  // The page's own animations end first (a docked panel slides in, casting its shadow only meanwhile), as
  // they have long before a table is panned.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(4 * app::DockSlideIn::slideMs);
  while (std::chrono::steady_clock::now() < settled) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  std::vector<double> millis;
  int step = 0;
  const int paintsBefore = view.paintCount();
  double waits = 0;
  const double cpuStart = processCpuMillis();
  for (auto _ : state) {
    QCoreApplication::sendPostedEvents();
    const double waitsBefore = waitsOfThisThread();
    const auto start = std::chrono::steady_clock::now();
    panTo(step);
    ++step;
    game.requestRender();
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    waits += waitsOfThisThread() - waitsBefore;
  }
  const double cpuPerFrame = (processCpuMillis() - cpuStart) / double(std::max<std::size_t>(millis.size(), 1));
  if (view.paintCount() - paintsBefore < step) {
    state.SkipWithError("the map view did not paint every frame");
    return;
  }
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    widget.grab().save(QString::fromUtf8(dir) + "/" + shot + ".png");
  }
  state.counters["all_threads_cpu_ms"] = cpuPerFrame;
  state.counters["ui_waits"] = waits / double(std::max<std::size_t>(millis.size(), 1));
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["widgets"] = static_cast<double>(widget.findChildren<QWidget*>().size());
}

// The table view around the GM's game, its widgets drawn offscreen every frame while the camera pans, in the
// app's theme.
void BM_TableScreenPanning(benchmark::State& state) {
  ensureThemedBenchApplication();
  auto store = std::make_shared<app::SceneStore>(stressScene());
  const QString root = stressAssetRoot();
  auto assets = std::make_shared<app::DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  app::TabletopScreen screen(
      {.game = std::make_unique<app::TabletopGame>(app::TabletopGameOptions{.scene = store, .assets = assets})});
  screen.resize(benchFrameSize());
  screen.setAttribute(Qt::WA_DontShowOnScreen);
  screen.show();
  panWidgetFrames(state, screen.game(), screen.gameView(), screen, "table_screen_panning");
}

// The live table's page around the GM's game, drawn whole every frame while the camera pans, in the app's theme.
void BM_LiveTablePagePanning(benchmark::State& state) {
  ensureThemedBenchApplication();
  auto store = std::make_shared<app::SceneStore>(stressScene());
  const QString root = stressAssetRoot();
  auto assets = std::make_shared<app::DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  auto owned = std::make_unique<app::TabletopGame>(app::TabletopGameOptions{.scene = store, .assets = assets});
  app::TabletopGame& game = *owned;
  app::SidebarController sidebarChoice(std::make_shared<app::MemorySidebarStore>());
  std::vector<app::SidebarTab> tabs;
  for (const auto& [label, icon] : std::vector<std::pair<QString, char32_t>>{{"Chat", app::icons::chat},
                                                                             {"Party", app::icons::players},
                                                                             {"Library", app::icons::library},
                                                                             {"Journal", app::icons::scroll},
                                                                             {"Book", app::icons::book},
                                                                             {"Scene", app::icons::scene}}) {
    tabs.push_back({.label = label, .icon = icon});
  }
  auto* sidebar = new app::TableSidebar({.controller = &sidebarChoice, .tabs = std::move(tabs)});
  auto* dock = new QWidget;
  auto* dockRow = new QHBoxLayout(dock);
  dockRow->setContentsMargins(0, 0, 0, 0);
  auto* view = new app::TabletopScreen({.game = std::move(owned),
                                        .sidebar = sidebar,
                                        .sidebarPanelWidth = app::TableSidebar::panelWidth,
                                        .dock = dock,
                                        .dockWidth = app::ToolDrawer::drawerWidth});
  game.tools().activate("align");
  const app::ToolDrawerInputs inputs{.game = game,
                                     .gridMemory = std::make_shared<app::GridPanelModel::InitialGrids>(),
                                     .tableFocus = &view->cameraControls()};
  auto* drawer = new app::ToolDrawer({.tool = &game.tools().active(),
                                      .backTo = game.tools().tools().front().get(),
                                      .onDone = [] {},
                                      .panels = app::standardToolDrawers().at("align").panels(inputs)});
  dockRow->addWidget(new app::DockSlideIn(app::ToolDrawer::drawerWidth, drawer));
  auto* title = new QWidget;
  auto* titleRow = new QHBoxLayout(title);
  titleRow->addWidget(new app::BrindleTopBarTitle("The Sunken Keep", app::BrindleTopBarStyle::standard().title));
  auto* picker = new app::BrindleSelect({{.value = "s1", .label = "Benchmark stress"}, {.value = "s2", .label = "Cellar"}});
  picker->setLook(app::BrindleSelectLook::bare);
  picker->setValue("s1");
  titleRow->addWidget(picker);
  titleRow->addWidget(new app::TableUndoButtons(*store, game.tools()));
  titleRow->addStretch(1);
  auto status = std::make_shared<platform::ObservableValue<app::RealtimeStatus>>(app::RealtimeStatus::live);
  auto error = std::make_shared<platform::ObservableValue<std::exception_ptr>>(nullptr);
  app::BrindleScreen page(view, {.topBar = new app::BrindleTopBar(title, {new app::BrindleConnectionBadge(status, error)}),
                                 .corner = nullptr,
                                 .background = std::nullopt});
  page.resize(benchFrameSize());
  page.setAttribute(Qt::WA_DontShowOnScreen);
  page.show();
  panWidgetFrames(state, game, view->gameView(), page, "live_table_page_panning");
}

// The GM's live table over the stress scene, its tokens sent through the service, while the player's client
// moves its token 50 times a second; with `quickBarTurns`, a monster's quick bar shown while turns change;
// with `initiativePanel`, the floating initiative panel open over an order of twenty while turns change; with
// `statBlockDock`, the selected monster's stat block docked beside the map, following the table.
// The bytes of every picture put on the table in the covered runs: a 2400 × 1600 picture with some detail.
platform::Override coverBenchPicture() {
  return platform::override(app::handoutImageProvider,
                            [](platform::Ref&, const app::HandoutImageKey&) -> QCoro::Task<QByteArray> {
                              static const QByteArray bytes = [] {
                                QImage image(2400, 1600, QImage::Format_RGB32);
                                QPainter painter(&image);
                                painter.fillRect(image.rect(), QColor(96, 120, 84));
                                for (int x = 0; x < 2400; x += 48) painter.fillRect(x, 0, 6, 1600, QColor(60, 80, 50));
                                painter.end();
                                QByteArray encoded;
                                QBuffer buffer(&encoded);
                                buffer.open(QIODevice::WriteOnly);
                                image.save(&buffer, "PNG");
                                return encoded;
                              }();
                              co_return bytes;
                            });
}

// The GM's table reads the asset cache in the support folder: point that at the stress map.
void pointTheAssetCacheAtTheStressMap() {
  static QTemporaryDir support;
  qputenv("XDG_DATA_HOME", support.path().toUtf8());
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(folder);
  QFile::link(stressAssetRoot(), folder + "/asset-cache");
}

// The stress scene on both live tables: opened, the GM's live, the stress tokens made (bench-0 the player's, each
// given `tweak` first), then `more`; the tokens on the GM's table at the end. False once the run is skipped with
// `failed` (or why the tokens were refused or did not arrive).
bool stressOnLiveTables(benchmark::State& state, testing_support::TwoTables& tables, const tabletop::SceneModel& stress,
                        const std::function<tabletop::TokenModel(tabletop::TokenModel)>& tweak,
                        const std::function<void()>& more, const char* failed) {
  try {
    benchAwait(tables.prepare(QStringLiteral("Stress")));
    tables.scene = benchAwait(
        tables.gm.read(app::scenesProvider(tables.campaign->id()).notifier()).save(tables.scene->withModel(stress)));
    benchAwait(tables.openTables());
    if (!benchSpinUntil([&] { return tables.gmTable->session().status()->value() == app::RealtimeStatus::live; }))
      throw std::runtime_error("the GM's table did not go live");
    base::Json records = base::Json::array();
    for (const tabletop::TokenModel& token : stress.tokens().values()) {
      tabletop::TokenModel sent = token.id() == "bench-0" ? token.copyWith({.ownerIds = std::vector<std::string>{"dev-player"}}) : token;
      if (tweak) sent = tweak(sent);
      records.push_back(protocol::TokenWire::toDto(sent).toJson());
    }
    const app::CommandOutcome created =
        benchAwait(tables.gmTable->session().command("TOKEN_CREATE", {{"tokens", records}}, {}, tables.scene->id()));
    if (!std::holds_alternative<app::CommandAcked>(created)) {
      state.SkipWithError(("the stress tokens were refused: " + app::toString(created).toStdString()).c_str());
      return false;
    }
    if (more) more();
  } catch (...) {
    state.SkipWithError(failed);
    return false;
  }
  app::TabletopGame& game = tables.gmTable->game();
  if (!benchSpinUntil([&] { return game.scene().value()->tokens().size() == stress.tokens().size(); }, 20000)) {
    state.SkipWithError("the stress tokens did not reach the table");
    return false;
  }
  return true;
}

// The windows' own frames stop (the player's client only sends); each step draws one frame of the GM's table into
// `frame`, full HD and fitted, as the other runs do. False once the run is skipped because the map did not load.
bool gmStressFramesReady(benchmark::State& state, testing_support::TwoTables& tables, QImage& frame) {
  tables.gmWindow.window().hide();
  tables.playerWindow.window().hide();
  app::TabletopGame& game = tables.gmTable->game();
  const QSize size = benchFrameSize();
  game.resize(QSizeF(size));
  game.tabletopCamera().setInsets({});
  game.tabletopCamera().fitScene();  // the whole scene, as the fitted runs see it
  frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  if (!framesUntilLoaded(game, [&] { paintTableInto(frame, game); })) {
    state.SkipWithError("the stress map did not load");
    return false;
  }
  return true;
}

// The player moves their token one cell along every 20 ms, counted in `moves`.
void moveThePlayersTokenEvery20Ms(QTimer& mover, testing_support::TwoTables& tables, int& moves) {
  app::CampaignSession& other = tables.playerTable->session();
  const QString sceneId = tables.scene->id();
  QObject::connect(&mover, &QTimer::timeout, [&other, &moves, sceneId] {
    const double x = 35 + benchCell * (moves++ % 100);
    platform::detach(other.command("TOKEN_MOVE", {{"moves", {{{"id", "bench-0"}, {"x", x}, {"y", 35.0}}}}}, {}, sceneId),
                     "Moving", [](std::string_view, std::exception_ptr) {});
  });
  mover.start(20);
}

void liveStressFrames(benchmark::State& state, bool quickBarTurns, bool initiativePanel = false,
                      bool statBlockDock = false, bool imported = false, bool prepGuide = false,
                      bool libraryTab = false, bool covered = false, bool bookTab = false) {
  ensureBenchApplication();
  pointTheAssetCacheAtTheStressMap();
  LocalServiceProcess service;
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  std::vector<platform::Override> gmOverrides;
  if (covered) gmOverrides.push_back(coverBenchPicture());
  // The Book tab's run fills the table's book views as start-up does.
  if (bookTab) {
    gmOverrides.push_back(
        platform::override(app::tableBookViewsProvider, [](platform::Ref&) { return app::withBookTabs(app::tableBookViews()); }));
  }
  testing_support::TwoTables tables(service.url(), benchFrameSize(), {}, std::move(gmOverrides));
  const tabletop::SceneModel stress = stressScene();
  const bool ogre = quickBarTurns || statBlockDock;
  const auto asOgre = [ogre](tabletop::TokenModel token) {
    return ogre && token.id() == "bench-1" ? token.copyWith({.monsterId = "bench-ogre"}) : token;
  };
  if (!stressOnLiveTables(state, tables, stress, asOgre, {}, "the live tables did not open")) return;
  app::TabletopGame& game = tables.gmTable->game();
  if (imported) {
    // The largest Universal VTT import on the stress map, through the table's undo and sync like the GM's own.
    const app::UvttImportChoice choice{.replace = false, .scene = largeUvttImport(stressMapSide), .setVision = true};
    app::applyUvttImport(game, choice, QString::fromLatin1(stressMapId), stressMapSide, stressMapSide);
    if (!benchSpinUntil([&] { return game.scene().value()->lights()->size() >= app::maxSceneLights &&
                                     game.scene().value()->walls()->size() >= app::maxSceneWalls; },
                        20000)) {
      state.SkipWithError("the imported walls and lights did not reach the table");
      return;
    }
  }
  QImage frame;
  if (!gmStressFramesReady(state, tables, frame)) return;
  const QSize size = benchFrameSize();
  const auto paint = [&] { paintTableInto(frame, game); };
  int moves = 0;
  QTimer mover;
  moveThePlayersTokenEvery20Ms(mover, tables, moves);
  // The monster's bar over the selected token while the GM moves the turn through an encounter of ten.
  app::SceneTableScreen& table = *tables.gmTable;
  QTimer turner;
  int turns = 0;
  QImage hudFrame;
  if (quickBarTurns) {
    table.link().useLibrary(rules::ContentLibrary({rules::walk_fixtures::entryOf(
        rules::ContentKind::monster, "bench-ogre", "Ogre", R"({"type":"Giant","actions":[
          {"name":"Club","attack":{"kind":"MELEE","bonus":6,"damage":[{"parts":[{"expression":"2d8+4"}]}]}},
          {"name":"Javelin","attack":{"kind":"RANGED","bonus":6,"damage":[{"parts":[{"expression":"2d6+4"}]}]}},
          {"name":"Roar"}],"bonusActions":[{"name":"Stomp"}]})")}));
    std::vector<tabletop::TokenModel> fighters;
    for (int n = 1; n <= 10; ++n) fighters.push_back(*game.scene().value()->tokens().find("bench-" + std::to_string(n)));
    app::EncounterCommands commands(table.container().read(app::campaignSessionProvider(table.campaign().id())),
                                    tables.scene->id().toStdString());
    benchAwait(commands.addTokens(fighters, app::tableCombatLinks(table.link())));
    if (!benchSpinUntil([&] { return commands.encounter().has_value(); })) {
      state.SkipWithError("the encounter did not start");
      return;
    }
    game.toolContext().selection.set(tabletop::Selection::only("bench-1"));
    QCoreApplication::processEvents();
    app::TokenHud* hud = table.tableView().tokenHud();
    if (!hud || !hud->findChild<QWidget*>(QStringLiteral("quick-bar-bench-1"))) {
      state.SkipWithError("the quick bar did not show");
      return;
    }
    QObject::connect(&turner, &QTimer::timeout, [&, commands] {
      if (const std::optional<app::Encounter> encounter = commands.encounter()) {
        ++turns;
        platform::detach(app::EncounterCommands(commands).next(*encounter), "Next turn", [](std::string_view, std::exception_ptr) {});
      }
    });
    turner.start(100);
  }
  QWidget* panel = nullptr;
  QImage panelFrame;
  if (statBlockDock) {
    table.link().useLibrary(rules::ContentLibrary({rules::walk_fixtures::entryOf(
        rules::ContentKind::monster, "bench-ogre", "Ogre", R"({"sizes":["LARGE"],"type":"Giant","hitPoints":59,
          "abilities":{"STR":19,"DEX":8,"CON":16,"INT":5,"WIS":7,"CHA":7},"skills":{"ATHLETICS":6},
          "actions":[{"name":"Club","description":"**Melee** attack.","attack":{"kind":"MELEE","bonus":6,
            "damage":[{"parts":[{"expression":"2d8+4"}]}]}}]})")}));
    game.toolContext().selection.set(tabletop::Selection::only("bench-1"));
    if (!benchSpinUntil([&] { return (panel = table.findChild<QWidget*>(QStringLiteral("stat-block-dock"))) != nullptr; })) {
      state.SkipWithError("the stat block dock did not show");
      return;
    }
  }
  QWidget* dockView = statBlockDock ? table.findChild<QWidget*>(QStringLiteral("stat-block-view")) : nullptr;
  int dockRebuilds = 0;
  if (initiativePanel) {
    std::vector<tabletop::TokenModel> fighters;
    for (int n = 1; n <= 20; ++n) fighters.push_back(*game.scene().value()->tokens().find("bench-" + std::to_string(n)));
    app::EncounterCommands commands(table.container().read(app::campaignSessionProvider(table.campaign().id())),
                                    tables.scene->id().toStdString());
    benchAwait(commands.addTokens(fighters, app::tableCombatLinks(table.link())));
    if (!benchSpinUntil([&] {
          const std::optional<app::Encounter> encounter = commands.encounter();
          return encounter && encounter->entries().size() == 20;
        })) {
      state.SkipWithError("the encounter of twenty did not start");
      return;
    }
    table.initiative().showInitiative();
    if (!benchSpinUntil([&] { return (panel = table.findChild<QWidget*>(QStringLiteral("floating-initiative-body"))) != nullptr; })) {
      state.SkipWithError("the initiative panel did not open");
      return;
    }
    panel->resize(320, 480);
    QObject::connect(&turner, &QTimer::timeout, [&, commands] {
      if (const std::optional<app::Encounter> encounter = commands.encounter()) {
        ++turns;
        platform::detach(app::EncounterCommands(commands).next(*encounter), "Next turn", [](std::string_view, std::exception_ptr) {});
      }
    });
    turner.start(100);
  }
  // The guide's run keeps the Scene tab open on the scene's preparation guide, which re-evaluates on every
  // move and is built again only when what it shows changes.
  app::PrepGuideSection* guide = nullptr;
  if (prepGuide) {
    const std::shared_ptr<app::PrepGuideController>& controller = table.prepGuide();
    if (!controller || !benchSpinUntil([&] { return controller->recordsLoaded(); })) {
      state.SkipWithError("the prep guide did not load");
      return;
    }
    controller->reopen();
    table.showTab(QStringLiteral("Scene"), false);
    if (!benchSpinUntil([&] {
          return (guide = dynamic_cast<app::PrepGuideSection*>(table.findChild<QWidget*>(QStringLiteral("prep-guide")))) !=
                 nullptr;
        })) {
      state.SkipWithError("the Scene tab did not show the guide");
      return;
    }
  }
  const int guideBefore = guide ? guide->builds() : 0;
  // The plain run keeps the GM's Party tab open: it follows the scene store through every move.
  app::PartyPanel* party = nullptr;
  app::BookTab* book = nullptr;
  if (bookTab) {
    // The Book tab on a section of 20 blocks, which follows the scene on show and the reveals.
    const QString campaign = tables.campaign->id();
    auto books = tables.gm.read(app::bookRepositoryProvider);
    try {
      const app::BookNode chapter = benchAwait(books->addChapter(campaign, QStringLiteral("Chapter 1")));
      const app::BookNode section = benchAwait(books->addSection(campaign, app::SectionKind::area, chapter.id()));
      for (int b = 0; b < 20; ++b) {
        benchAwait(books->addBlock(campaign, section.id(), b % 4 == 0 ? app::BlockType::readAloud : app::BlockType::text,
                                   base::Json{{"markdown", "The hall is long and cold; a draught comes from the stairs."}}));
      }
      benchAwait(tables.gm.read(app::bookProvider(campaign).notifier()).reload());
    } catch (...) {
      state.SkipWithError("the book was not written");
      return;
    }
    table.showTab(QStringLiteral("Book"), false);
    if (!benchSpinUntil([&] {
          book = table.findChild<app::BookTab*>();
          return book && book->findChildren<app::RevealableBlock*>().size() == 20;
        })) {
      state.SkipWithError("the Book tab did not show the section");
      return;
    }
  } else if (libraryTab) {
    // The Library follows the selection and the scene through every move, for its conditions' mark buttons.
    table.showTab(QStringLiteral("Library"), false);
    QCoreApplication::processEvents();
    if (!table.findChild<app::LibraryPanel*>(QStringLiteral("library-panel"))) {
      state.SkipWithError("the Library tab did not open");
      return;
    }
  } else if (!quickBarTurns && !initiativePanel && !statBlockDock && !prepGuide && !bookTab) {
    table.showTab(QStringLiteral("Party"), false);
    QCoreApplication::processEvents();
    party = table.findChild<app::PartyPanel*>(QStringLiteral("party-panel"));
    if (!party) {
      state.SkipWithError("the Party tab did not open");
      return;
    }
  }
  const int partyBefore = party ? party->builds() : 0;
  // A picture on the table that the GM previews: the cover over the map, drawn every frame, fading out and
  // in again every half second.
  app::TableCover* cover = nullptr;
  int coverFades = 0;
  if (covered) {
    try {
      const app::TableImage picture = benchAwait(table.container().read(app::tableImagesRepositoryProvider)
                                                     ->add(table.campaign().id(), QStringLiteral("bench-picture"),
                                                           QStringLiteral("The stress map from above")));
      benchAwait(table.book().tableShower().show(
          &table, protocol::TableSourceDto(protocol::TableSourceKind::image, picture.id.toStdString()), picture.name));
    } catch (...) {
      state.SkipWithError("the picture did not go on the table");
      return;
    }
    table.picture().setPreviewing(true);
    cover = table.picture().cover();
    cover->setGeometry(QRect(QPoint(), size));
    if (!benchSpinUntil([&] {
          if (cover->picture()) cover->render(&frame);
          return cover->value() == 1 && cover->picture() && cover->picture()->decodedWidth() > 0;
        })) {
      state.SkipWithError("the cover did not show the picture");
      return;
    }
  }
  std::vector<double> millis;
  int frameCount = 0;
  int mapFrames = 0;
  // As the window draws: nothing of the map under a cover that hides it, and the cover over the map's frame
  // (its own background left out), so a fade blends over the table.
  const auto paintUncovered = [&] {
    if (cover->hidesMap()) return;
    ++mapFrames;
    paint();
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (cover && ++frameCount % 30 == 0) {
      table.picture().setPreviewing(!table.picture().previewing());
      ++coverFades;
    }
    game.requestRender();
    if (cover) {
      game.frame(1.0 / 60, paintUncovered);
      if (cover->covering()) cover->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    } else {
      game.frame(1.0 / 60, paint);
    }
    if (quickBarTurns) {
      app::TokenHud* hud = table.tableView().tokenHud();
      const QSize hudSize = hud->sizeHint().expandedTo(QSize(1, 1));
      if (hudFrame.size() != hudSize) hudFrame = QImage(hudSize, QImage::Format_ARGB32_Premultiplied);
      hud->resize(hudSize);
      hud->render(&hudFrame);
      benchmark::DoNotOptimize(hudFrame.constBits());
    }
    if (statBlockDock) {
      // The dock listens as the table does and is drawn by the page only when it changes: count its rebuilds.
      QWidget* now = table.findChild<QWidget*>(QStringLiteral("stat-block-view"));
      if (now != dockView) {
        ++dockRebuilds;
        dockView = now;
      }
    } else if (panel) {
      // The whole panel drawn every frame: pessimistic, the app repaints it only when it changes.
      if (panelFrame.size() != panel->size()) panelFrame = QImage(panel->size(), QImage::Format_ARGB32_Premultiplied);
      panel->render(&panelFrame);
      benchmark::DoNotOptimize(panelFrame.constBits());
    }
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  mover.stop();
  turner.stop();
  if (quickBarTurns || initiativePanel) state.counters["turns_sent"] = turns;
  if (statBlockDock) state.counters["dock_rebuilds"] = dockRebuilds;
  if (party) state.counters["party_builds"] = party->builds() - partyBefore;
  if (guide) state.counters["guide_builds"] = guide->builds() - guideBefore;
  if (book) state.counters["book_rows_made"] = book->rowsMade();
  if (cover) {
    state.counters["cover_fades"] = coverFades;
    state.counters["map_frames_drawn"] = mapFrames;
  }
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/table_frame_live_stress.png");
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["moves_sent"] = moves;
  state.counters["components"] = static_cast<double>(game.tabletopWorld().descendantCount());
  state.counters["map_tiles"] = static_cast<double>(tiledMapOf(game)->heldTiles().size());
}

// A player's table over the stress scene in dynamic vision with the characters' listeners on: a docked sheet
// and a floating one following their characters' marks, the given creatures and the eyes feeding a rail
// that is made again whenever they change, while all 250 tokens move one step every frame.
void playerCharactersStressFrames(benchmark::State& state, bool covered) {
  ensureBenchApplication();
  tabletop::SceneModel scene = stressParty();
  const tabletop::TokenCondition prone("prone");
  for (int n = 0; n < 6; ++n) {
    const tabletop::TokenModel& token = *scene.tokens().find("bench-" + std::to_string(n));
    scene = scene.withToken(n < 3 ? token.copyWith({.characterId = std::string(n == 0 ? "c-hero" : "c-bram"),
                                                    .conditions = std::vector<tabletop::TokenCondition>{prone}})
                                  : token.copyWith({.monsterId = std::string("wolf")}));
  }
  auto store = std::make_shared<app::SceneStore>(scene);
  const QString root = stressAssetRoot();
  // As at the live table: the map comes from the players' seen copies through the seen map source, the cache
  // warm, so nothing is fetched.
  auto assets = std::make_shared<app::RemoteAssetSource>(
      [root]() -> QCoro::Task<QString> { co_return root; }, QStringLiteral("bench"), nullptr, nullptr,
      std::make_shared<app::SeenMapSource>(nullptr, QStringLiteral("bench")));
  app::TabletopGame game({.gm = false, .scene = store, .userId = "u1", .assets = assets});
  app::CampaignTokenLink link({.isGm = false, .ownUserId = "u1"});
  link.showCharacters({app::Character{.id = "c-hero", .ownerId = "u1", .name = "Hero"},
                       app::Character{.id = "c-bram", .ownerId = "u1", .name = "Bram"}});
  game.vision().characterOwner = [&link](const std::string& id) { return link.ownerOf(id); };
  app::FloatingPanels floating(game.settings());
  app::ClosedEyes eyes(QStringLiteral("bench"), game.settings(), "u1");
  game.setClosedEyes(&eyes.value());
  app::TableCharacters characters({.game = game, .link = link, .floating = floating, .closedEyes = eyes, .userId = "u1"});
  characters.listen();
  characters.openSheet("c-hero");
  auto [bramMarks, bramDead] = characters.marksFor("c-bram");
  int marksTold = 0;
  int railMade = 0;
  // The table keeps one rail and hands it its inputs again after every change.
  auto rail = std::make_unique<app::MyCharactersRail>(nullptr);
  const auto makeRail = [&] {
    ++railMade;
    rail->setInputs({.campaignId = QStringLiteral("bench"),
                                         .characters = characters.mine(),
                                         .shown = characters.myShown(),
                                         .sheetOpen = [&](const std::string& id) { return characters.sheetOpen(id); },
                                         .toggleSheet = [](const std::string&) {},
                                         .openCharacters = {},
                                         .loaded = true,
                                         .eyes = characters.railEyes(),
                                         .companions = {},
                                         .given = {.given = characters.given()->value(),
                                                   .isOpen = [](const std::string&) { return false; },
                                                   .toggle = [](const std::string&) {}}});
  };
  makeRail();
  // The Party tab beside it, following the same store; nothing is placed from it here.
  auto party = std::make_unique<app::PartyPanel>(app::PartyPanelHost{
      .game = game, .link = link, .placement = []() -> app::TokenPlacement& { std::abort(); }, .campaignId = QStringLiteral("bench"),
      .userId = std::string("u1")});
  const int partyBefore = party->builds();
  std::vector<platform::Subscription> listening;
  listening.push_back(characters.dockedMarks()->listen([&](const auto&) { ++marksTold; }));
  listening.push_back(bramMarks->listen([&](const auto&) { ++marksTold; }));
  listening.push_back(characters.given()->listen([&](const auto&) { makeRail(); }));
  listening.push_back(characters.eyes()->listen([&](const auto&) { makeRail(); }));
  listening.push_back(eyes.value().listen([&](const auto&) { makeRail(); }));
  const QSize size = benchFrameSize();
  game.resize(QSizeF(size));
  game.attach();
  QImage frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { paintTableInto(frame, game); };
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  const int railBefore = railMade;
  // A picture on the table: the player's cover over the map, drawn every frame; every 30 frames it is taken
  // down or put up again, so the cover fades out and in over the moving tokens.
  platform::ProviderContainer pictures({coverBenchPicture()});
  app::TablePictureController pictureKeys;
  const protocol::OnTableDto onTable(protocol::TableSourceDto(protocol::TableSourceKind::image, "bench-picture"),
                                     "bench-picture", "The stress map from above");
  std::unique_ptr<app::TableCover> cover;
  int coverFades = 0;
  std::vector<double> coverMillis;
  std::vector<double> stillMillis;
  std::vector<double> settledMillis;
  if (covered) {
    cover = std::make_unique<app::TableCover>(&pictures, QStringLiteral("bench"), pictureKeys, onTable);
    cover->setGeometry(QRect(QPoint(), size));
    if (!benchSpinUntil([&] {
          cover->render(&frame);
          return cover->picture() && cover->picture()->decodedWidth() > 0;
        })) {
      state.SkipWithError("the cover did not show the picture");
      return;
    }
  }
  std::vector<double> millis;
  int step = 0;
  int mapFrames = 0;
  const double cpuStart = processCpuMillis();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (cover) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (step % 30 == 29) {
        cover->setRecord(cover->record() ? std::nullopt : std::optional<protocol::OnTableDto>(onTable));
        ++coverFades;
      }
    }
    const double dx = (step++ % 2 == 0) ? benchCell : -benchCell;
    store->update([dx](const tabletop::SceneModel& s) {
      std::vector<tabletop::TokenModel> moved;
      moved.reserve(s.tokens().size());
      for (const tabletop::TokenModel& token : s.tokens()) {
        moved.push_back(token.copyWith({.position = tabletop::WorldPoint(token.position().x() + dx, token.position().y())}));
      }
      return s.withTokens(std::move(moved));
    });
    game.requestRender();
    // As the window draws: the map only where no cover hides it, the cover over the map's frame.
    game.frame(1.0 / 60, [&] {
      if (cover && cover->hidesMap()) return;
      ++mapFrames;
      paint();
    });
    if (cover && cover->covering()) {
      const auto coverStart = std::chrono::steady_clock::now();
      const bool still = cover->drawsStill();
      cover->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
      const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - coverStart).count();
      coverMillis.push_back(took);
      (still ? stillMillis : settledMillis).push_back(took);
    }
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  if (cover) {
    state.counters["cover_fades"] = coverFades;
    state.counters["cover_p50_ms"] = percentile(coverMillis, 0.5);
    benchReportTail(state, "cover_p95_ms", coverMillis, percentile(coverMillis, 0.95));
    state.counters["map_frames_drawn"] = mapFrames;
    state.counters["still_p50_ms"] = percentile(stillMillis, 0.5);
    state.counters["settled_p50_ms"] = percentile(settledMillis, 0.5);
  }
  cover.reset();
  const double cpuPerFrame = (processCpuMillis() - cpuStart) / double(std::max<std::size_t>(millis.size(), 1));
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/table_frame_player_characters.png");
  }
  state.counters["all_threads_cpu_ms"] = cpuPerFrame;
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["marks_told"] = marksTold;
  state.counters["rails_made"] = railMade - railBefore;
  state.counters["party_builds"] = party->builds() - partyBefore;
  state.counters["eyes"] = static_cast<double>(characters.eyes()->value().size());
  state.counters["given"] = static_cast<double>(characters.given()->value().size());
  characters.dispose();
  game.setClosedEyes(nullptr);
  eyes.dispose();
  floating.dispose();
}
void BM_LiveTableStressFrames(benchmark::State& state) { liveStressFrames(state, false); }
void BM_PlayerTableCharactersStressFrames(benchmark::State& state) { playerCharactersStressFrames(state, false); }
// The same player's frames under a picture on the table, its cover fading out and in every 30 frames.
void BM_PlayerTableCharactersStressFramesCovered(benchmark::State& state) { playerCharactersStressFrames(state, true); }
// The stress frames with a picture on the table that the GM previews, its cover drawn over the map every frame
// and fading out and in again every 30 frames.
void BM_LiveTableStressFramesCovered(benchmark::State& state) {
  liveStressFrames(state, false, false, false, false, false, false, true);
}
void BM_LiveTableStressQuickBarTurns(benchmark::State& state) { liveStressFrames(state, true); }
void BM_LiveTableStressInitiativePanel(benchmark::State& state) { liveStressFrames(state, false, true); }
void BM_LiveTableStressStatBlockDock(benchmark::State& state) { liveStressFrames(state, false, false, true); }
// The stress frames with the largest Universal VTT import on the scene: 5,000 walls and 500 lights.
void BM_LiveTableStressFramesImported(benchmark::State& state) { liveStressFrames(state, false, false, false, true); }
// The stress frames with the Scene tab open on the scene's preparation guide.
void BM_LiveTableStressPrepGuide(benchmark::State& state) { liveStressFrames(state, false, false, false, false, true); }
// The stress frames with the GM's Library tab open in place of the Party tab.
void BM_LiveTableStressLibraryTab(benchmark::State& state) {
  liveStressFrames(state, false, false, false, false, false, true);
}
// The stress frames with the GM's Book tab open on a section of 20 blocks.
void BM_LiveTableStressBookTab(benchmark::State& state) {
  liveStressFrames(state, false, false, false, false, false, false, false, true);
}

void BM_TableFrameFitted(benchmark::State& state) { runFrames(state, View::fitted, false, "fitted"); }
void BM_TableFrameZoomOne(benchmark::State& state) { runFrames(state, View::zoomOne, false, "zoom_one"); }
void BM_TableFrameTokenMoving(benchmark::State& state) { runFrames(state, View::fitted, true, "token_moving"); }
void BM_TableFrameSeenAsPlayer(benchmark::State& state) {
  runFrames(state, View::fitted, true, "seen_as_player", Viewer::seeingAs);
}
void BM_TableFramePlayer(benchmark::State& state) { runFrames(state, View::fitted, true, "player", Viewer::player); }
// The GM's walls, doors and light handles over the whole dungeon and at zoom 1.
void BM_TableFrameWallsAndLights(benchmark::State& state) {
  runFrames(state, View::fitted, false, "walls_and_lights", Viewer::gm, Cover::guides);
}
void BM_TableFrameWallsAndLightsZoomOne(benchmark::State& state) {
  runFrames(state, View::zoomOne, false, "walls_and_lights_zoom_one", Viewer::gm, Cover::guides);
}

void BM_TableFrameFlatFog(benchmark::State& state) {
  runFrames(state, View::fitted, false, "flat_fog", Viewer::gm, Cover::flatFog);
}
void BM_TableFrameSmokeFog(benchmark::State& state) {
  runFrames(state, View::fitted, false, "smoke_fog", Viewer::gm, Cover::smokeFog);
}
void BM_TableFrameDarkPlayer(benchmark::State& state) {
  runFrames(state, View::fitted, false, "dark_player", Viewer::player, Cover::dark);
}
void BM_TableFrameDarkPlayerZoomOne(benchmark::State& state) {
  runFrames(state, View::zoomOne, false, "dark_player_zoom_one", Viewer::player, Cover::dark);
}
void BM_TableFrameDrawings(benchmark::State& state) {
  runFrames(state, View::fitted, false, "drawings", Viewer::gm, Cover::drawings);
}
void BM_TableFrameDrawingsZoomOne(benchmark::State& state) {
  runFrames(state, View::zoomOne, false, "drawings_zoom_one", Viewer::gm, Cover::drawings);
}
// The wall tool over the whole dungeon with a few dozen walls selected and the pointer hovering.
void BM_TableFrameWallTool(benchmark::State& state) {
  runFrames(state, View::fitted, false, "wall_tool", Viewer::gm, Cover::wallTool);
}
// The spawn tool over the stress scene with a dozen areas shown and one selected.
void BM_TableFrameSpawnTool(benchmark::State& state) {
  runFrames(state, View::fitted, false, "spawn_tool", Viewer::gm, Cover::spawnTool);
}
// The spawn layer alone, as the spawn tool frame draws it: a dozen areas, with one selected (1) or none (0),
// in world coordinates.
void BM_SpawnLayerAlone(benchmark::State& state) {
  ensureBenchApplication();
  app::TabletopGame game({.gm = true, .scene = std::make_shared<app::SceneStore>(stressScene()), .userId = "gm"});
  const QSize size = benchFrameSize();
  game.resize(QSizeF(size));
  game.attach();
  // The whole map in view, as the fitted frame shows it.
  game.tabletopCamera().zoomTo(size.height() / 8192.0);
  game.tabletopCamera().centerOn({4096, 4096});
  spawnToolAtWork(game);
  if (state.range(0) == 0) game.spawns().selectedId().set(std::nullopt);
  app::SpawnLayer* layer = nullptr;
  for (const auto& child : game.tabletopWorld().layer(tabletop::SceneLayer::overlay).children()) {
    if (auto* found = dynamic_cast<app::SpawnLayer*>(child.get())) layer = found;
  }
  QImage frame = platform::largeImage(size, QImage::Format_ARGB32_Premultiplied);
  const tabletop::CameraState& camera = game.tabletopCamera().state();
  for (auto _ : state) {
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.scale(camera.zoom(), camera.zoom());
    painter.translate(-camera.position().x(), -camera.position().y());
    layer->render(painter);
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  state.counters["zoom"] = camera.zoom();
}
void BM_TableFrameOthersActive(benchmark::State& state) {
  runFrames(state, View::fitted, false, "others_active", Viewer::gm, Cover::none, true);
}

BENCHMARK(BM_TableFrameFitted)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameZoomOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameTokenMoving)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameSeenAsPlayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFramePlayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameWallsAndLights)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameWallsAndLightsZoomOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameFlatFog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameSmokeFog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDarkPlayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDarkPlayerZoomOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDrawings)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDrawingsZoomOne)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameWallTool)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameSpawnTool)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SpawnLayerAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_TableFrameOthersActive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDragAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDragAllWalled)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDragAllTagged)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TokenDragReleaseAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TokenDragReleaseAllWalled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableScreenPanning)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LiveTableStressFrames)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressFramesCovered)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressFramesImported)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressPrepGuide)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressLibraryTab)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressBookTab)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressQuickBarTurns)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressInitiativePanel)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTableStressStatBlockDock)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_LiveTablePagePanning)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlayerTableCharactersStressFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlayerTableCharactersStressFramesCovered)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The live stress frames with the GM's full book open over the table, on a section of 20 blocks, and the
// pointer moving to the next block every frame: the marks of the block left fade out, the next one's fade in.
// Each frame is the map's frame plus the page under the pointer drawn whole (its layer is all the marks
// repaint).
void BM_LiveTableStressFullBook(benchmark::State& state) {
  ensureBenchApplication();
  pointTheAssetCacheAtTheStressMap();
  LocalServiceProcess service;
  if (service.url().isEmpty()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  std::vector<platform::Override> gmOverrides;
  gmOverrides.push_back(platform::override(app::tableBookViewsProvider, [](platform::Ref&) {
    app::TableBookViews views = app::withBookTabs(app::tableBookViews());
    views.fullBook = [](app::SceneTableScreen& table) { return app::makeTableFullBook(table); };
    return views;
  }));
  testing_support::TwoTables tables(service.url(), benchFrameSize(), {}, std::move(gmOverrides));
  const tabletop::SceneModel stress = stressScene();
  QString sectionId;
  // A chapter with one area section of 20 blocks, every fourth a read-aloud box.
  const auto writeTheBook = [&] {
    const QString campaign = tables.campaign->id();
    auto books = tables.gm.read(app::bookRepositoryProvider);
    const app::BookNode chapter = benchAwait(books->addChapter(campaign, QStringLiteral("Chapter 1")));
    const app::BookNode section = benchAwait(books->addSection(campaign, app::SectionKind::area, chapter.id()));
    sectionId = section.id();
    for (int b = 0; b < 20; ++b) {
      benchAwait(books->addBlock(campaign, section.id(), b % 4 == 0 ? app::BlockType::readAloud : app::BlockType::text,
                                 base::Json{{"markdown", "The hall is long and cold; a draught comes from the stairs."}}));
    }
    benchAwait(tables.gm.read(app::bookProvider(campaign).notifier()).reload());
  };
  if (!stressOnLiveTables(state, tables, stress, {}, writeTheBook, "the live tables or the book did not open")) return;
  app::TabletopGame& game = tables.gmTable->game();
  app::SceneTableScreen& table = *tables.gmTable;
  table.book().bookTab().show(sectionId);
  table.book().openBookFull();
  // The book laid out to its end and turned to the section, so that its pages stand while the frames run.
  app::BookReader* reader = nullptr;
  if (!benchSpinUntil([&] {
        QWidget* book = table.book().fullBook();
        reader = book ? book->findChild<app::BookReader*>() : nullptr;
        return reader && reader->layout().pages() && reader->layout().pages()->complete() && reader->pageTurn();
      }, 20000)) {
    state.SkipWithError("the full book was not laid out");
    return;
  }
  reader->turnToNode(sectionId);
  // The regions of the blocks and headings on the pages shown, in reading order.
  std::vector<QPointer<QWidget>> regions;
  std::vector<QPointer<app::BookPageView>> pageOf;
  if (!benchSpinUntil([&] {
        regions.clear();
        pageOf.clear();
        for (app::BookPageView* page : reader->findChildren<app::BookPageView*>()) {
          if (!page->isVisible() || page->marks().empty()) continue;
          for (QWidget* view : page->unitViews()) {
            regions.emplace_back(view->parentWidget() == page ? view : view->parentWidget());
            pageOf.emplace_back(page);
          }
        }
        return regions.size() >= 10;
      }, 20000)) {
    state.SkipWithError("the full book did not show the section's pages");
    return;
  }
  QImage frame;
  if (!gmStressFramesReady(state, tables, frame)) return;
  const auto paint = [&] { paintTableInto(frame, game); };
  int moves = 0;
  QTimer mover;
  moveThePlayersTokenEvery20Ms(mover, tables, moves);
  QImage pageFrame;
  std::vector<double> millis;
  std::size_t at = 0;
  int hoverChanges = 0;
  for (auto _ : state) {
    const std::size_t next = (at + 1) % regions.size();
    if (!regions[at] || !regions[next] || !pageOf[next]) {
      state.SkipWithError("the book's pages were made again while the pointer moved");
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    // The pointer leaves one block for the next, as the widgets hear it.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(regions[at], &leave);
    at = next;
    QEvent enter(QEvent::Enter);
    const std::optional<QString> before = pageOf[at]->hovered();
    QCoreApplication::sendEvent(regions[at], &enter);
    if (pageOf[at]->hovered() != before) ++hoverChanges;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    game.requestRender();
    game.frame(1.0 / 60, paint);
    app::BookPageView* page = pageOf[at];
    if (pageFrame.size() != page->size()) pageFrame = QImage(page->size(), QImage::Format_ARGB32_Premultiplied);
    page->render(&pageFrame);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
    benchmark::DoNotOptimize(pageFrame.constBits());
  }
  mover.stop();
  state.counters["p50_ms"] = percentile(millis, 0.5);
  benchReportTail(state, "p95_ms", millis, percentile(millis, 0.95));
  state.counters["moves_sent"] = moves;
  state.counters["hover_changes"] = hoverChanges;
  state.counters["block_regions"] = static_cast<double>(regions.size());
}
BENCHMARK(BM_LiveTableStressFullBook)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
