// Frames of the table game rendered offscreen into a full-HD picture: the benchmark dungeon's walls on an
// 8192 × 8192 map with 250 tokens (initials art and test images, a third with condition badges and
// health bars or marks), seen whole (fitted) and at zoom 1, and with one token moved by the scene
// store every frame. The map is a real tile pyramid read from a folder, drawn with its grid; frames are
// measured once the tiles in view have loaded. Every token asks the game's view rules whether it is hidden
// or dimmed as it draws, and roofs how far they fade: the last two runs move a token of a player's party in
// dynamic vision with roofs on the map, on that player's table and on the GM's seeing as that player, so
// the felt, unseen and roofed tokens are worked out again every frame. Reports the median and 95th
// percentile frame time; the goal is p95 under 16.7 ms. The fog runs cover the map with twelve fog regions,
// flat and with smoke that moves every frame; the dark runs are a player's table of the dungeon in the dark with its
// viewers, their darkvision and torches, its lights and explored ground. The
// others-active run adds eight other users dragging five tokens each with move rulers and sixteen live pings.
// The drag runs select all 250 tokens and drag them, one update of the token controller per frame with its
// previews streamed, once by the GM (free) and once by a player against the dungeon's walls; the release
// runs time the release's commit of such a drag on its own.
// The last run draws the whole table view (tool bar, camera toolbar, layers button, developer panels, status
// line over the game) through its widget tree while the camera pans, as the screen shows it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "bench/bench_application.h"
#include "tabletop_core/fog_model.h"
#include "tabletop_core/vision/benchmark_dungeon.h"
#include "tabletop_core/vision/explored_map.h"
#include "tabletop_core/vision/token_light.h"
#include "vtt_app/tabletop/activity/table_activity.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"
#include "vtt_app/tabletop/assets/map_tiler.h"
#include "vtt_app/tabletop/camera/tabletop_camera.h"
#include "vtt_app/tabletop/fog/fog_smoke.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/tabletop_world.h"
#include "vtt_app/tabletop/maps/tiled_map.h"
#include "vtt_app/tabletop/scene/scene_store.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"

namespace {

constexpr double benchCell = 70;
constexpr int stressTokens = 250;
constexpr int stressMapSide = 8192;
constexpr int stressTokenImages = 4;
const char* const stressMapId = "test-map-8192";
const char* const stressSceneId = "benchmark-stress";

// The asset folder holding the stress map's pyramid, tiled once per run: flat-coloured rooms with grain
// and the dungeon's cells, like a painted map (neither trivially compressible nor pure noise).
const QString& stressAssetRoot() {
  static QTemporaryDir folder;
  static const bool tiled = [] {
    QImage picture(stressMapSide, stressMapSide, QImage::Format_RGB32);
    std::mt19937 random(5);
    for (int y = 0; y < stressMapSide; ++y) {
      auto* line = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
      for (int x = 0; x < stressMapSide; ++x) {
        const auto room = static_cast<std::uint32_t>((x / 280) * 37 + (y / 350) * 91);
        const std::uint32_t grain = random() & 15;
        line[x] = 0xFF000000u | (((room * 53) & 0x70) + 0x30 + grain) << 16 |
                  (((room * 29) & 0x70) + 0x30 + grain) << 8 | (((room * 17) & 0x50) + 0x20 + grain);
      }
    }
    const QString mapFolder = QDir(folder.path()).filePath(stressMapId);
    const auto writeFile = [&](const QString& path, const QByteArray& bytes) {
      const QString file = QDir(mapFolder).filePath(path);
      QDir().mkpath(QFileInfo(file).path());
      QFile out(file);
      if (out.open(QIODevice::WriteOnly)) out.write(bytes);
    };
    // With the players' seen copy of the whole map at revision 1, which a player's table draws.
    const QString seen = QStringLiteral("seen/") + stressSceneId + QStringLiteral("/");
    app::MapTiler::tileImage(picture, [&](const QString& path, const QByteArray& bytes) {
      writeFile(path, bytes);
      if (path == QStringLiteral("manifest.json")) {
        writeFile(seen + path, bytes);
      } else if (path.startsWith(QStringLiteral("tiles/"))) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        writeFile(seen + path.mid(6, dot - 6) + QStringLiteral("@1") + path.mid(dot), bytes);
      }
    });
    // The token pictures: four test images of 256 × 256, a disc on a tinted square.
    for (int k = 0; k < stressTokenImages; ++k) {
      QImage token(256, 256, QImage::Format_ARGB32);
      token.fill(QColor::fromHsv(90 * k, 120, 90));
      QPainter painter(&token);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setBrush(QColor::fromHsv(90 * k + 40, 200, 230));
      painter.drawEllipse(QPointF(128, 128), 100, 100);
      painter.end();
      const QString file = QDir(folder.path()).filePath(QStringLiteral("bench-token-%1/image").arg(k));
      QDir().mkpath(QFileInfo(file).path());
      token.save(file, "PNG");
    }
    return true;
  }();
  (void)tiled;
  static const QString root = folder.path();
  return root;
}

// What a third of the stress tokens carry: one to five conditions (exhaustion with a level) and hit points,
// as numbers (a bar) or as a status (a mark), and now and then a wild-shape form.
tabletop::TokenFields decoratedStressToken(tabletop::TokenFields fields, std::int64_t n) {
  static const std::vector<std::string> keys{"poisoned", "prone", "exhaustion", "frightened-by-fire", "stunned"};
  const auto count = static_cast<std::size_t>(1 + n % 5);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& key = keys[(static_cast<std::size_t>(n) + i) % keys.size()];
    fields.conditions.emplace_back(key, key == "exhaustion" ? std::optional<std::int64_t>(1 + n % 6) : std::nullopt);
  }
  if (n % 2 == 0) {
    fields.currentHp = n % 21;
    fields.maxHp = 20;
  } else {
    fields.hpStatus = n % 4 == 1 ? tabletop::HpStatus::bloodied : tabletop::HpStatus::wounded;
  }
  if (n % 9 == 0) fields.formMonsterId = "wolf";
  return fields;
}

// 250 tokens of 1 to 3 cells on free cells of the dungeon, turned in quarter turns, on a map picture: a third
// show test images, the others their initials art, and a third carry conditions and hit points.
tabletop::SceneModel stressDungeon() {
  static const tabletop::BenchmarkDungeon dungeon = tabletop::BenchmarkDungeon::generate();
  std::mt19937 random(3);
  const int cells = static_cast<int>(dungeon.bounds().width() / benchCell);
  std::uniform_int_distribution<int> cell(0, cells - 4);
  std::uniform_int_distribution<int> kind(0, 19);
  std::uniform_int_distribution<int> turn(0, 3);
  std::set<std::pair<int, int>> covered;
  std::vector<tabletop::TokenModel> tokens;
  while (tokens.size() < stressTokens) {
    const int k = kind(random);
    const int size = k == 0 ? 3 : (k <= 3 ? 2 : 1);
    const int column = cell(random);
    const int row = cell(random);
    bool free = true;
    for (int x = column; x < column + size && free; ++x) {
      for (int y = row; y < row + size && free; ++y) free = !covered.contains({x, y});
    }
    if (!free) continue;
    for (int x = column; x < column + size; ++x) {
      for (int y = row; y < row + size; ++y) covered.insert({x, y});
    }
    const auto n = static_cast<std::int64_t>(tokens.size());
    tabletop::TokenFields fields{.width = static_cast<double>(size),
                                 .height = static_cast<double>(size),
                                 .rotation = turn(random) * 90.0,
                                 .z = n};
    if (n % 3 == 1) fields.imageAssetId = "bench-token-" + std::to_string(n % stressTokenImages);
    if (n % 3 == 0) fields = decoratedStressToken(std::move(fields), n);
    tokens.emplace_back("bench-" + std::to_string(n), "Goblin " + std::to_string(n + 1),
                        tabletop::WorldPoint((column + size / 2.0) * benchCell, (row + size / 2.0) * benchCell),
                        std::move(fields));
  }
  return tabletop::SceneModel(stressSceneId, "Stress benchmark", dungeon.bounds(), tabletop::GridConfiguration(),
                              {.mapAssetId = stressMapId, .tokens = std::move(tokens), .walls = dungeon.walls()});
}

double percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1) + 0.5);
  return samples[std::min(at, samples.size() - 1)];
}

// The stress dungeon in dynamic vision: the first six tokens are the party of the player "u1" (one feels
// by tremorsense), and every 25th token from the tenth on is a roof on the overhead layer.
tabletop::SceneModel stressParty() {
  tabletop::SceneModel scene = stressDungeon();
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

// The stress dungeon with its 30 lights placed on the map (radii turned from world units into feet), for the
// GM's light handles over the walls and doors.
tabletop::SceneModel stressLit() {
  static const tabletop::BenchmarkDungeon dungeon = tabletop::BenchmarkDungeon::generate();
  std::vector<tabletop::PlacedLight> lights;
  const double feetPerUnit = 5 / benchCell;
  for (const tabletop::BenchmarkLight& light : dungeon.lights()) {
    lights.emplace_back("bench-light-" + std::to_string(lights.size()), light.position, light.bright * feetPerUnit,
                        light.dim * feetPerUnit,
                        tabletop::PlacedLightOptions{.color = 0xFFFF9329, .animation = tabletop::LightAnimation::torch});
  }
  return stressDungeon().copyWith({.lights = tabletop::LightList(std::move(lights))});
}

// Twelve fog regions over the stress map: revealed rooms, hidden corners, brush strokes and circles.
tabletop::FogModel twelveRegions() {
  std::vector<tabletop::FogRegion> regions;
  for (int i = 0; i < 12; ++i) {
    const double x = 400 + (i % 4) * 1900.0;
    const double y = 600 + (i / 4) * 2500.0;
    const auto op = i % 3 == 2 ? tabletop::FogOperation::hide : tabletop::FogOperation::reveal;
    const std::string id = "fog-" + std::to_string(i);
    if (i % 4 == 0) {
      regions.emplace_back(id, op, tabletop::FogRect(tabletop::WorldRect::fromLTWH(x, y, 1500, 1100)));
    } else if (i % 4 == 1) {
      regions.emplace_back(id, op, tabletop::FogCircle({x + 600, y + 500}, 650));
    } else {
      std::vector<tabletop::WorldPoint> points;
      for (int k = 0; k < 40; ++k) points.emplace_back(x + k * 35.0, y + 400 + 300 * std::sin(k * 0.3));
      regions.emplace_back(id, op, tabletop::FogStroke(std::move(points), 120));
    }
  }
  return tabletop::FogModel(true, std::move(regions));
}

// The stress dungeon dark, in dynamic vision with exploration: the benchmark dungeon's eight viewers
// (four carry torches, four have darkvision) as the party of "u1", its thirty lights, and explored
// ground in a checkerboard of chunks.
tabletop::SceneModel stressDark() {
  static const tabletop::BenchmarkDungeon dungeon = tabletop::BenchmarkDungeon::generate();
  constexpr double feet = 5.0 / benchCell;
  tabletop::SceneModel scene = stressDungeon();
  for (std::size_t i = 0; i < dungeon.viewers().size(); ++i) {
    const tabletop::BenchmarkViewer& viewer = dungeon.viewers()[i];
    tabletop::TokenLightSettings light;
    if (viewer.light) {
      light.bright = viewer.light->bright * feet;
      light.dim = viewer.light->dim * feet;
    }
    scene = scene.withToken(tabletop::TokenModel(
        "viewer-" + std::to_string(i), "Viewer", viewer.position,
        {.ownerIds = {"u1"},
         .vision = tabletop::TokenVision({.enabled = true, .darkvision = viewer.darkvision * feet}),
         .light = tabletop::TokenLight(light)}));
  }
  std::vector<tabletop::PlacedLight> lights;
  for (std::size_t i = 0; i < dungeon.lights().size(); ++i) {
    const tabletop::BenchmarkLight& light = dungeon.lights()[i];
    lights.emplace_back("light-" + std::to_string(i), light.position, light.bright * feet, light.dim * feet,
                        tabletop::PlacedLightOptions{.animation = i % 3 == 0 ? tabletop::LightAnimation::torch
                                                                             : tabletop::LightAnimation::none});
  }
  tabletop::ExploredMap::Chunks chunks;
  tabletop::ExploredChunk::Bytes all{};
  all.fill(0xFF);
  for (std::int64_t cx = 0; cx < 13; ++cx) {
    for (std::int64_t cy = 0; cy < 13; ++cy) {
      if ((cx + cy) % 2 == 0) chunks.insert_or_assign({cx, cy}, tabletop::ExploredChunk(all));
    }
  }
  return scene.copyWith({.explored = tabletop::ExploredMap(10, std::move(chunks)),
                         .lights = tabletop::LightList(std::move(lights)),
                         .mapView = tabletop::SeenMapView(stressMapId, true, 1),
                         .vision = tabletop::SceneVision({.mode = tabletop::VisionMode::dynamic,
                                                          .light = tabletop::SceneLight::dark,
                                                          .exploration = true})});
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
  QPainter painter(&frame);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(frame.rect(), Qt::black);
  game.render(painter);
}

enum class View { fitted, zoomOne };
// What lies over the map: nothing, flat fog or animated fog over twelve regions, the dark dungeon, or the
// GM's walls and lights rows over the lit dungeon.
enum class Cover { none, flatFog, smokeFog, dark, guides };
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

// With `Cover::guides` the GM's walls and lights rows are shown over the lit dungeon; with `othersActive`
// eight other users are at work on the table (`othersAtWork`).
void runFrames(benchmark::State& state, View view, bool moveToken, const QString& shot, Viewer viewer = Viewer::gm,
               Cover cover = Cover::none, bool othersActive = false) {
  ensureBenchApplication();
  tabletop::SceneModel scene = cover == Cover::guides   ? stressLit()
                               : viewer == Viewer::gm ? stressDungeon()
                                                      : stressParty();
  if (cover == Cover::flatFog || cover == Cover::smokeFog) scene = scene.copyWith({.fog = twelveRegions()});
  if (cover == Cover::dark) scene = stressDark();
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
  const QSize size(1920, 1080);
  game.resize(QSizeF(size));
  game.attach();
  if (view == View::zoomOne) {
    game.tabletopCamera().zoomTo(1);
    game.tabletopCamera().centerOn({4096, 4096});
  }
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { paintTableInto(frame, game); };
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (moveToken) {
      const double x = 35 + benchCell * (step++ % 100);
      store->update([x](const tabletop::SceneModel& s) {
        return s.withToken(s.tokens().find("bench-0")->copyWith({.position = tabletop::WorldPoint(x, 35)}));
      });
    }
    if (othersActive) othersAtWork(game.activity(), *store->value(), step++);
    game.requestRender();  // every frame paints, as while the view pans
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  // With BRINDLE_SNAPSHOT_DIR set the last frame is saved, to see what was measured.
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/" + "table_frame_" + shot + ".png");
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["components"] = static_cast<double>(game.tabletopWorld().descendantCount());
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

// The stress dungeon with every token the player "u1"'s own, so a player's drag moves them all.
tabletop::SceneModel stressOwned() {
  tabletop::SceneModel scene = stressDungeon();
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
      : store(std::make_shared<app::SceneStore>(player ? stressOwned() : stressDungeon())),
        game({.gm = !player, .scene = store, .userId = player ? "u1" : "gm", .assets = benchAssets()}) {
    game.resize(QSizeF(1920, 1080));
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
  void press() {
    game.tokenInteraction().press(dragPointer(anchorStart(), game.tabletopCamera().state()), "bench-0");
  }
  void update(int step) {
    game.tokenInteraction().update(dragPointer(dragPointAt(anchorStart(), step), game.tabletopCamera().state()));
  }

  std::shared_ptr<app::SceneStore> store;
  SilentTransients transients;
  app::TabletopGame game;
};

// Frames of a drag of every token: one controller update and one painted frame each.
void runDragFrames(benchmark::State& state, bool player) {
  ensureBenchApplication();
  DragTable table(player);
  app::TabletopGame& game = table.game;
  QImage frame(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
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
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["walled"] = game.tokenInteraction().gesture()->walled ? 1 : 0;
  state.counters["previewed_tokens"] = static_cast<double>(table.transients.sent);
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
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["path_points"] = static_cast<double>(pathPoints);
}

void BM_TableFrameDragAll(benchmark::State& state) { runDragFrames(state, false); }
void BM_TableFrameDragAllWalled(benchmark::State& state) { runDragFrames(state, true); }
void BM_TokenDragReleaseAll(benchmark::State& state) { runDragRelease(state, false); }
void BM_TokenDragReleaseAllWalled(benchmark::State& state) { runDragRelease(state, true); }

// The table view around the GM's game, its widgets drawn offscreen every frame while the camera pans.
void BM_TableScreenPanning(benchmark::State& state) {
  ensureBenchApplication();
  auto store = std::make_shared<app::SceneStore>(stressDungeon());
  const QString root = stressAssetRoot();
  auto assets = std::make_shared<app::DirectoryAssetSource>([root]() -> QCoro::Task<QString> { co_return root; });
  app::TabletopScreen screen(
      {.game = std::make_unique<app::TabletopGame>(app::TabletopGameOptions{.scene = store, .assets = assets})});
  screen.resize(1920, 1080);
  screen.setAttribute(Qt::WA_DontShowOnScreen);
  screen.show();
  app::TabletopGame& game = screen.game();
  QImage frame(screen.size(), QImage::Format_ARGB32_Premultiplied);
  const auto paint = [&] { screen.render(&frame); };
  if (!framesUntilLoaded(game, paint)) {
    state.SkipWithError("the stress map did not load");
    return;
  }
  app::TabletopCamera& camera = game.tabletopCamera();
  camera.zoomTo(0.5);
  std::vector<double> millis;
  int step = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    camera.centerOn({2048 + 8.0 * (step % 400), 2048 + 4.0 * (step % 400)});
    ++step;
    game.requestRender();
    game.frame(1.0 / 60, paint);
    millis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    benchmark::DoNotOptimize(frame.constBits());
  }
  if (const QByteArray dir = qgetenv("BRINDLE_SNAPSHOT_DIR"); !dir.isEmpty()) {
    frame.save(QString::fromUtf8(dir) + "/table_screen_panning.png");
  }
  state.counters["p50_ms"] = percentile(millis, 0.5);
  state.counters["p95_ms"] = percentile(millis, 0.95);
  state.counters["widgets"] = static_cast<double>(screen.findChildren<QWidget*>().size());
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
BENCHMARK(BM_TableFrameOthersActive)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDragAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TableFrameDragAllWalled)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TokenDragReleaseAll)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TokenDragReleaseAllWalled)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableScreenPanning)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
