/*
 * Runs a SeenMapSource against a test HTTP service and a temporary folder, and checks the bytes it
 * returns, the requests the service saw and the files left on disk. The waits between two requests
 * run on a fake clock and pass only when a test advances it, while the HTTP answers arrive through
 * the real event loop. A test of those waits therefore lets the loop run until a timer is armed
 * before it moves the clock; an earlier advance would find no wait to end.
 */
#include "vtt_app/assets/seen_map_source.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include "base/errors.h"
#include "platform/state/fake_clock.h"
#include "tabletop_core/maps/seen_tiles.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/directory_asset_source.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using tabletop::AssetKey;
using tabletop::SeenMapKeys;
using testing_support::await;
using testing_support::Reply;
using testing_support::waitUntil;

// Tile {2, 3, 4} becomes "2/3_4.png" here, while the asset and the revision travel in the query,
// so one route answers for revisions 7, 8 and 9 alike.
constexpr char kSeenTilePath[] = "/api/campaigns/c1/scenes/s1/map/tiles/2/3_4.png";
constexpr char kSeenManifestPath[] = "/api/campaigns/c1/scenes/s1/map/manifest";

const AssetKey seenTileKey(std::int64_t rev) { return SeenMapKeys::tile("m1", "s1", {2, 3, 4}, rev, "png"); }

// A file that cannot be opened gives "<missing>" rather than empty bytes, so a failed comparison
// tells it apart from an empty file.
QByteArray seenFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The client is built on `http` and the address of `log`, so both are declared before it: members
// are destroyed in reverse order, and the client and the source must go first.
class SeenMapSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(root.isValid());
    api = std::make_shared<ApiClient>(http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    seen = std::make_unique<SeenMapSource>(api, "c1", clock);
  }
  // The folder of asset "m1", the asset in the tests' usable keys. SetUp does not create it, so a
  // source that stores the first file has to make the folders itself.
  QString folder() const { return root.filePath("m1"); }
  std::size_t seenRequests() const { return service.requests().size(); }

  AppLog log;
  testing_support::EventDrain drain;
  QNetworkAccessManager http;
  testing_support::TestService service;
  QTemporaryDir root;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<SeenMapSource> seen;
};

TEST_F(SeenMapSourceTest, FetchesATileOnceForAllItsReadersAndThenReadsItFromDisk) {
  // The delay keeps the answer out while both reads start, so the second one finds a fetch in
  // flight and not a stored file.
  service.on("GET", kSeenTilePath, Reply::text(200, "tile-7", "image/png").after(100ms));
  QCoro::Task<QByteArray> first = seen->read(seenTileKey(7), folder());
  QCoro::Task<QByteArray> second = seen->read(seenTileKey(7), folder());
  EXPECT_EQ(await(std::move(first)), "tile-7");
  EXPECT_EQ(await(std::move(second)), "tile-7");
  const auto requests = service.requests("GET", kSeenTilePath);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query, "asset=m1&rev=7");
  EXPECT_EQ(seenFileBytes(folder() + "/seen/s1/2/3_4@7.png"), "tile-7");

  EXPECT_EQ(await(seen->read(seenTileKey(7), folder())), "tile-7");
  EXPECT_EQ(seenRequests(), 1u) << "a stored tile is read without a request";
  EXPECT_TRUE(QDir(folder() + "/seen/s1/2").entryList({"*.partial-*"}, QDir::Files).isEmpty());
}

TEST_F(SeenMapSourceTest, AStoredRevisionReplacesTheTilesOthers) {
  ASSERT_TRUE(testing_support::writeTestFile(folder() + "/seen/s1/2/3_4@7.png", "old"));
  ASSERT_TRUE(testing_support::writeTestFile(folder() + "/seen/s1/2/13_4@7.png", "other tile"));
  ASSERT_TRUE(testing_support::writeTestFile(folder() + "/seen/s1/2/3_4@6.png.partial-42", "half"));
  service.on("GET", kSeenTilePath, Reply::text(200, "tile-8", "image/png"));
  EXPECT_EQ(await(seen->read(seenTileKey(8), folder())), "tile-8");
  EXPECT_EQ(QDir(folder() + "/seen/s1/2").entryList(QDir::Files, QDir::Name),
            (QStringList{"13_4@7.png", "3_4@6.png.partial-42", "3_4@8.png"}));
}

TEST_F(SeenMapSourceTest, AsksAgainEveryTwoSecondsWhileTheMapIsPrepared) {
  service.on("GET", kSeenManifestPath,
             {Reply::problem(409, "map.preparing"), Reply::problem(409, "map.preparing"), Reply::text(200, "{}", "application/json")});
  QCoro::Task<QByteArray> manifest = seen->read(SeenMapKeys::manifest("m1", "s1"), folder());
  // Each wait starts when the answer is back.
  ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() == 1; }));
  // The wait is 2000 ms: after 1900 ms it still runs, and the next 100 ms ends it exactly.
  clock->advance(1900ms);
  EXPECT_EQ(seenRequests(), 1u);
  clock->advance(100ms);
  // The second request alone is not enough to go on: until its 409 has been handled no new timer
  // runs, and the advance below would pass without effect.
  ASSERT_TRUE(waitUntil([&] { return seenRequests() == 2 && clock->activeTimers() == 1; }));
  clock->advance(2s);
  EXPECT_EQ(await(std::move(manifest)), "{}");
  EXPECT_EQ(service.requests("GET", kSeenManifestPath).at(2).query, "asset=m1");
  EXPECT_EQ(seenFileBytes(folder() + "/seen/s1/manifest.json"), "{}");
  // Two answers said "map.preparing", yet only one line may reach the log.
  EXPECT_EQ(log.tail().filter("map.preparing").size(), 1) << "logged once per key";
}

TEST_F(SeenMapSourceTest, DisposingEndsTheWaitAndAsksNoMore) {
  service.on("GET", kSeenManifestPath, Reply::problem(409, "map.preparing"));
  QCoro::Task<QByteArray> manifest = seen->read(SeenMapKeys::manifest("m1", "s1"), folder());
  ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() == 1; }));
  seen->dispose();
  EXPECT_THROW(await(std::move(manifest)), SeenMapSourceClosed);
  // Ten seconds are five retry delays, and the event loop then runs once, which gives a wait that
  // survived the disposal its chance to send another request.
  clock->advance(10s);
  QCoreApplication::processEvents();
  EXPECT_EQ(seenRequests(), 1u);
  EXPECT_THROW(await(seen->read(seenTileKey(7), folder())), SeenMapSourceClosed);
}

TEST_F(SeenMapSourceTest, RefusesBadKeysBeforeAnyRequestOrFileAndMapsA404) {
  // What a key that climbs out of the seen folder would reach.
  ASSERT_TRUE(testing_support::writeTestFile(folder() + "/secret", "SECRET"));
  // In turn these keys climb out of the seen folder, end in ".webp", lack a revision, and have "x"
  // where the number 2 stood.
  const std::vector<AssetKey> malformed{AssetKey("m1", "seen/s1/../../secret"), AssetKey("m1", "seen/s1/2/3_4@7.webp"),
                                        AssetKey("m1", "seen/s1/2/3_4.png"), AssetKey("m1", "seen/s1/x/3_4@7.png")};
  for (const AssetKey& key : malformed) EXPECT_THROW(await(seen->read(key, folder())), AssetNotFoundException) << key;
  // These keys come from the key builder, so their form is right and only the scene id breaks the
  // segment rule; that is why ArgumentError is expected here and not AssetNotFoundException.
  for (const char* scene : {"a\\b", ".hidden", ".."}) {
    EXPECT_THROW(await(seen->read(SeenMapKeys::manifest("m1", scene), folder())), base::ArgumentError) << scene;
  }
  EXPECT_EQ(seenRequests(), 0u);

  service.on("GET", kSeenTilePath, Reply::problem(404, "NOT_FOUND"));
  EXPECT_THROW(await(seen->read(seenTileKey(9), folder())), AssetNotFoundException);
  // The same tile now answers 500. Only a 404 means that the asset does not exist; another failure
  // must reach the caller as the ApiProblem it is.
  service.on("GET", kSeenTilePath, Reply::problem(500, "BROKEN"));
  EXPECT_THROW(await(seen->read(seenTileKey(9), folder())), ApiProblem);
  EXPECT_EQ(seenRequests(), 2u) << "a failure is not kept: the next read asks again";
}

TEST_F(SeenMapSourceTest, ARemoteSourceHandsSeenKeysToIt) {
  auto shared = std::make_shared<SeenMapSource>(api, "c1", clock);
  // The cache is given the root, not folder(), so the file found below under "m1/seen/s1" shows
  // that it adds the asset folder before it hands the key on.
  RemoteAssetSource cache([path = root.path()]() -> QCoro::Task<QString> { co_return path; }, "c1",
                          std::make_shared<QNetworkAccessManager>(), nullptr, shared);
  service.on("GET", kSeenTilePath, Reply::text(200, "tile-7", "image/png"));
  EXPECT_EQ(await(cache.read(seenTileKey(7))), "tile-7");
  EXPECT_EQ(seenFileBytes(folder() + "/seen/s1/2/3_4@7.png"), "tile-7");
  // The asset id itself is bad here, and the request count stays at the 1 of the read above.
  EXPECT_THROW(await(cache.read(AssetKey("..", "seen/s1/manifest.json"))), base::ArgumentError);
  EXPECT_EQ(seenRequests(), 1u);
}

}  // namespace
}  // namespace app
