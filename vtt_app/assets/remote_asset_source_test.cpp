/*
 * Checks the asset cache against a test HTTP service and a temporary root folder, looking both at
 * the requests that arrive and at the files left on disk. A test registers replies for the address
 * list and for the signed downloads, reads through the cache, then compares bytes, request counts
 * and folders. Tests that need a certain starting state write files, and often an index, into the
 * root before the cache is first used. Those about the cache's size or users then get the root's
 * index object through AssetCacheIndex::of and await its save() before they judge totals or
 * surviving folders.
 */
#include "vtt_app/assets/remote_asset_source.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "base/errors.h"
#include "base/timestamp.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/assets/asset_cache_index.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using tabletop::AssetKey;
using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;

constexpr char kFilesPath[] = "/api/campaigns/c1/assets/a1/files";

// A file that cannot be opened gives "<missing>" instead of no bytes, so a comparison can tell an
// absent file from an empty one.
QByteArray cachedBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A cached file whose last change was `minutesAgo`.
void writeAgedCacheFile(const QString& path, const QByteArray& bytes, int minutesAgo) {
  ASSERT_TRUE(testing_support::writeTestFile(path, bytes));
  QFile file(path);
  // setFileTime needs an open file. ReadWrite keeps the bytes just written, where WriteOnly alone
  // would truncate them.
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
}

// Gives null when the file cannot be opened and a discarded value when its text is no JSON.
// Neither is an object, so is_object() tells both from a readable index.
base::Json cacheIndexFileOf(const QString& root) {
  QFile file(root + "/" + AssetCacheIndex::fileName);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return base::Json::parse(file.readAll().toStdString(), nullptr, false);
}

class RemoteAssetSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service starts first because its url() goes into the client's options below.
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(root.isValid());
    api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    // No seen map source and no user function are given here, so userNow() is empty for this
    // cache. A test that needs a user builds its own source.
    cache = std::make_unique<RemoteAssetSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; },
                                                "c1", http, std::make_shared<const AssetRepository>(api, false));
  }

  // The address list of asset a1: each path to "/signed/<path>" (or the given address), expiring in `seconds`.
  Reply addresses(const std::vector<std::pair<std::string, QString>>& files, std::int64_t seconds = 900) const {
    base::Json list = base::Json::array();
    for (const auto& [path, url] : files) {
      // An empty url means this service's own address: "0/0_0.png" becomes
      // "signed/0/0_0.png?sig=s3cret" under service.url(). The extra header in each entry lets a
      // test prove that downloads leave it out.
      const QString address = url.isEmpty() ? service.url().resolved(QUrl(QString::fromStdString("signed/" + path + "?sig=s3cret"))).toString() : url;
      list.push_back({{"path", path}, {"url", address.toStdString()}, {"headers", {{"x-upload-check", "for uploads"}}}});
    }
    // The expiry counts from the moment the reply is built, not from when it is sent, so time
    // spent between registering and reading shortens it.
    const base::Timestamp expiry = base::Timestamp::now().plusMicros(seconds * 1000000);
    return Reply::json({{"expiresAt", expiry.toIso8601()}, {"files", list}});
  }
  // An asset's address list, for assets other than a1.
  void listOf(const QString& assetId, const std::string& path) {
    service.on("GET", "/api/campaigns/c1/assets/" + assetId + "/files", addresses({{path, {}}}));
  }
  std::size_t addressRequests() const { return service.requests("GET", kFilesPath).size(); }
  // Counts the attempts that reached the service, so a download answered with 403 counts as well.
  std::size_t downloads(const std::string& path = "image") const {
    return service.requests("GET", QString::fromStdString("/signed/" + path)).size();
  }

  // Members are destroyed in reverse order, so the cache and the client go before the network
  // manager and the log. Keep those two declared ahead of api, which is handed them by reference
  // and by pointer.
  AppLog log;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  testing_support::TestService service;
  QTemporaryDir root;
  std::shared_ptr<ApiClient> api;
  std::unique_ptr<RemoteAssetSource> cache;
};

TEST_F(RemoteAssetSourceTest, DownloadsAMissingFileWithAPlainGetOnceAndThenReadsItFromDisk) {
  service.on("GET", kFilesPath, addresses({{"image", {}}}));
  service.on("GET", "/signed/image", Reply::text(200, "picture", "image/png"));
  EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))), "picture");
  EXPECT_EQ(cachedBytes(root.filePath("a1/image")), "picture");
  // Once read() has returned the bytes, no partly written file may be left beside the finished
  // one.
  EXPECT_TRUE(QDir(root.filePath("a1")).entryList({"*.partial-*"}, QDir::Files).isEmpty());
  const std::vector<RecordedRequest> gets = service.requests("GET", "/signed/image");
  ASSERT_EQ(gets.size(), 1u);
  EXPECT_EQ(gets[0].query, "sig=s3cret");
  EXPECT_FALSE(gets[0].header("x-upload-check")) << "the transfer's headers are for uploads";
  EXPECT_FALSE(gets[0].header("authorization"));

  EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))), "picture");
  // The two requests are the address list and the one download of the first read; the second read
  // adds none.
  EXPECT_EQ(service.requests().size(), 2u) << "a cached file costs no request";
}

TEST_F(RemoteAssetSourceTest, TilesOfOneMapReadAtOnceShareOneAddressRequest) {
  // The delay keeps the address request open while the second read starts, so that read has to
  // join a pending request, not just reuse a finished list.
  service.on("GET", kFilesPath, addresses({{"0/0_0.png", {}}, {"0/1_0.png", {}}, {"manifest.json", {}}}).after(100ms));
  service.on("GET", "/signed/0/0_0.png", Reply::text(200, "left", "image/png"));
  service.on("GET", "/signed/0/1_0.png", Reply::text(200, "right", "image/png"));
  // A QCoro::Task starts running when it is called, so both reads are under way before the first
  // await.
  QCoro::Task<QByteArray> left = cache->read(AssetKey("a1", "0/0_0.png"));
  QCoro::Task<QByteArray> right = cache->read(AssetKey("a1", "0/1_0.png"));
  EXPECT_EQ(await(std::move(left)), "left");
  EXPECT_EQ(await(std::move(right)), "right");
  EXPECT_EQ(addressRequests(), 1u);
  // A path the list lacks is missing without a download.
  EXPECT_THROW(await(cache->read(AssetKey("a1", "0/2_0.png"))), AssetNotFoundException);
  EXPECT_EQ(addressRequests(), 1u);
  // One address list and two tile downloads make three. The tile that is not listed added nothing,
  // since the list is still valid and already says the path is absent.
  EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(RemoteAssetSourceTest, AddressesAreReusedUntilAMinuteBeforeTheyExpire) {
  struct Case {
    std::int64_t expiresIn;
    std::size_t addressRequests;
  };
  // An expiry 59 s away is already inside the 60 s margin, so the second read asks again: 2
  // requests. At 61 s the list stays usable for about one more second, which both reads must fit
  // into: 1 request.
  for (const Case& test : {Case{59, 2}, Case{61, 1}}) {
    // The folder and the cache object are both replaced, so neither a file on disk nor remembered
    // addresses carry over from the previous case.
    QDir(root.filePath("a1")).removeRecursively();
    cache = std::make_unique<RemoteAssetSource>([path = root.path()]() -> QCoro::Task<QString> { co_return path; },
                                                "c1", http, std::make_shared<const AssetRepository>(api, false));
    service.on("GET", kFilesPath, addresses({{"image", {}}, {"thumb", {}}}, test.expiresIn));
    service.on("GET", "/signed/image", Reply::text(200, "picture", "image/png"));
    service.on("GET", "/signed/thumb", Reply::text(200, "small", "image/png"));
    // The service's record grows through both cases, so only the difference belongs to this one.
    const std::size_t before = addressRequests();
    EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))), "picture");
    EXPECT_EQ(await(cache->read(AssetKey("a1", "thumb"))), "small");
    EXPECT_EQ(addressRequests() - before, test.addressRequests) << "expiring in " << test.expiresIn << " s";
  }
}

TEST_F(RemoteAssetSourceTest, A403AsksForFreshAddressesOnceAndASecondOneFails) {
  service.on("GET", kFilesPath, addresses({{"image", {}}}));
  // The replies are given in turn. The 403 makes the read ask for addresses again and repeat the
  // download, which gives two address requests and two downloads for one successful read.
  service.on("GET", "/signed/image", {Reply::problem(403, "EXPIRED"), Reply::text(200, "picture", "image/png")});
  EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))), "picture");
  EXPECT_EQ(addressRequests(), 2u);
  EXPECT_EQ(downloads(), 2u);

  service.on("GET", "/signed/image", Reply::problem(403, "EXPIRED"));
  // Without this the next read would find the picture on disk and never reach the 403.
  QDir(root.filePath("a1")).removeRecursively();
  try {
    await(cache->read(AssetKey("a1", "image")));
    ADD_FAILURE() << "a second 403 fails";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Downloading a1/image failed (HTTP 403)");
  }
  EXPECT_EQ(addressRequests(), 3u) << "the addresses of the first read, then one fresh request";
  // Two downloads from the first read and two from this one: the attempt with the remembered
  // addresses and the single retry with fresh ones.
  EXPECT_EQ(downloads(), 4u);
  EXPECT_FALSE(QFile::exists(root.filePath("a1/image")));
}

TEST_F(RemoteAssetSourceTest, RefusesUnsafeAddressesRedirectsAndKeysAndForgetsAFailedAddressRequest) {
  // Only "plain" gets a foreign host. The other two point at the test service, whose plain http
  // address is accepted because it is a loopback host.
  service.on("GET", kFilesPath,
             addresses({{"plain", "http://files.example/a1/plain?sig=1"}, {"gone", {}}, {"moved", {}}}));
  EXPECT_THROW(await(cache->read(AssetKey("a1", "plain"))), base::ArgumentError) << "http only to a loopback host";
  service.on("GET", "/signed/gone", Reply::problem(404, "NOT_FOUND"));
  // A 404 from the signed address is reported like a path the list lacks, so callers have one
  // exception for a missing file.
  EXPECT_THROW(await(cache->read(AssetKey("a1", "gone"))), AssetNotFoundException);
  Reply moved = Reply::empty(302);
  // The target is a real address on the same service, so a followed redirect would show up in its
  // record as a request for "/elsewhere".
  moved.headers.append({"Location", service.url().resolved(QUrl("elsewhere")).toString().toUtf8()});
  service.on("GET", "/signed/moved", moved);
  try {
    await(cache->read(AssetKey("a1", "moved")));
    ADD_FAILURE() << "a redirect is not followed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Downloading a1/moved failed (HTTP 302)");
  }
  EXPECT_TRUE(service.requests("GET", "/elsewhere").empty());

  const std::size_t before = service.requests().size();
  // One key is bad in its path, which climbs out of the asset's folder, the other in its id, since
  // "con" is a reserved device name on Windows. Both must be refused before a request goes out.
  for (const AssetKey& key : {AssetKey("a1", "../secret"), AssetKey("con", "image")}) {
    EXPECT_THROW(await(cache->read(key)), base::ArgumentError) << key;
  }
  EXPECT_EQ(service.requests().size(), before);

  // The first answer fails and the second succeeds. Were the failed request kept for the asset,
  // the second read would get the same error instead of asking again.
  service.on("GET", "/api/campaigns/c1/assets/a2/files", {Reply::problem(500, "BROKEN"), addresses({{"image", {}}})});
  service.on("GET", "/signed/image", Reply::text(200, "picture", "image/png"));
  EXPECT_THROW(await(cache->read(AssetKey("a2", "image"))), ApiProblem);
  EXPECT_EQ(await(cache->read(AssetKey("a2", "image"))), "picture") << "a failed request is not kept";
}

TEST_F(RemoteAssetSourceTest, PastItsBoundTheCacheDropsTheLeastRecentlyUsedFolderThatNoReadHolds) {
  const std::int64_t now = base::Timestamp::now().millis();
  base::Json assets = base::Json::object();
  // Three folders of 600 bytes make 1,800. Each file's age matches its lastUse in the index, so
  // both sources put "held" first, then "stale", then "recent".
  for (const auto& [id, minutesAgo] : std::vector<std::pair<std::string, int>>{{"held", 240}, {"stale", 180}, {"recent", 5}}) {
    writeAgedCacheFile(root.filePath(QString::fromStdString(id) + "/image"), QByteArray(600, 'x'), minutesAgo);
    assets[id] = {{"bytes", 600}, {"lastUse", now - std::int64_t{minutesAgo} * 60000}};
  }
  ASSERT_TRUE(testing_support::writeTestFile(root.filePath(AssetCacheIndex::fileName),
                                             QByteArray::fromStdString(base::Json{{"assets", assets}}.dump())));
  const std::shared_ptr<AssetCacheIndex> index = AssetCacheIndex::of(root.path());
  // The bound lies above the 1,800 bytes present, so nothing is dropped until the 500-byte
  // download arrives.
  index->setLimit(2000);
  await(index->save());
  EXPECT_EQ(index->total(), 1800);

  // The oldest folder is being read while a download takes the cache past its bound: 2,300 bytes, to be
  // brought down to 1,800.
  listOf("held", "thumb");
  // The slow reply keeps the read of "held" unfinished while a1 is downloaded. By age "held" would
  // be the first folder to go; the running read is what protects it.
  service.on("GET", "/signed/thumb", Reply::text(200, "small", "image/png").after(500ms));
  QCoro::Task<QByteArray> pending = cache->read(AssetKey("held", "thumb"));
  service.on("GET", kFilesPath, addresses({{"image", {}}}));
  service.on("GET", "/signed/image", Reply::text(200, QByteArray(500, 'p'), "image/png"));
  EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))).size(), 500);
  await(index->save());
  // Dropping the 600 bytes of "stale" takes 2,300 down to 1,700, which is enough, so "recent"
  // stays too.
  EXPECT_FALSE(QFile::exists(root.filePath("stale")));
  for (const char* kept : {"held/image", "recent/image", "a1/image"}) EXPECT_TRUE(QFile::exists(root.filePath(kept))) << kept;
  EXPECT_EQ(await(std::move(pending)), "small");
  await(index->save());
  // 600 for "held", 600 for "recent" and 500 for a1, plus the 5 bytes of "small" that the held
  // read has now stored.
  EXPECT_EQ(index->total(), 1700 + 5);
  const base::Json written = cacheIndexFileOf(root.path());
  ASSERT_TRUE(written.is_object());
  EXPECT_FALSE(written["assets"].contains("stale"));
  EXPECT_EQ(written["assets"]["a1"]["bytes"], 500);

  // A dropped file is simply downloaded again.
  listOf("stale", "image");
  // The old file had 600 bytes and the service now sends 500, so this size proves a fresh
  // download.
  EXPECT_EQ(await(cache->read(AssetKey("stale", "image"))).size(), 500);
  EXPECT_EQ(service.requests("GET", "/api/campaigns/c1/assets/stale/files").size(), 1u);
  EXPECT_TRUE(QFile::exists(root.filePath("stale/image")));
}

TEST_F(RemoteAssetSourceTest, AnUnreadableIndexIsRebuiltFromTheFoldersAndOldPartialFilesGo) {
  // The ages decide what happens to partial files: the one two days old is deleted, the one just
  // written is kept as it may still be in use. Neither counts towards its folder's bytes.
  writeAgedCacheFile(root.filePath("old/image"), QByteArray(700, 'o'), 120);
  writeAgedCacheFile(root.filePath("old/image.partial-7"), "cut short", 60 * 48);
  writeAgedCacheFile(root.filePath("new/0/0_0.png"), QByteArray(300, 'n'), 0);
  writeAgedCacheFile(root.filePath("new/0/0_0.png.partial-8"), "being written", 0);
  // An upload work folder sits in the root beside the asset folders but must not become an entry
  // of the rebuilt index, which is why two entries are expected below.
  ASSERT_TRUE(testing_support::writeTestFile(root.filePath(".partial-upload-0123456789abcdef/image"), "upload"));
  ASSERT_TRUE(testing_support::writeTestFile(root.filePath(AssetCacheIndex::fileName), "{not json"));
  const std::shared_ptr<AssetCacheIndex> index = AssetCacheIndex::of(root.path());
  // The rebuilt total is 700 + 300 = 1,000, under this bound, so the rebuild by itself drops
  // nothing.
  index->setLimit(1200);
  await(index->save());
  const base::Json rebuilt = cacheIndexFileOf(root.path());
  ASSERT_TRUE(rebuilt.is_object());
  EXPECT_EQ(rebuilt["assets"].size(), 2u) << rebuilt.dump();
  EXPECT_EQ(rebuilt["assets"]["old"]["bytes"], 700);
  EXPECT_EQ(rebuilt["assets"]["new"]["bytes"], 300);
  EXPECT_FALSE(QFile::exists(root.filePath("old/image.partial-7")));
  EXPECT_TRUE(QFile::exists(root.filePath("new/0/0_0.png.partial-8"))) << "a write in progress";

  // Reading from disk sends nothing and writes nothing at once; a download past the bound drops "old".
  EXPECT_EQ(await(cache->read(AssetKey("new", "0/0_0.png"))).size(), 300);
  EXPECT_TRUE(service.requests().empty());
  service.on("GET", kFilesPath, addresses({{"image", {}}}));
  service.on("GET", "/signed/image", Reply::text(200, QByteArray(500, 'p'), "image/png"));
  // 1,000 + 500 = 1,500 passes the bound of 1,200. "old", last changed two hours ago, goes with
  // its 700 bytes, which leaves the 800 checked below.
  EXPECT_EQ(await(cache->read(AssetKey("a1", "image"))).size(), 500);
  await(index->save());
  EXPECT_FALSE(QFile::exists(root.filePath("old")));
  EXPECT_TRUE(QFile::exists(root.filePath("new/0/0_0.png")));
  EXPECT_EQ(index->total(), 800);
}

TEST(AssetCacheIndexTest, AnIndexThatCountsMoreBytesThanAnyCacheHoldsIsRebuiltFromTheFolders) {
  // Sums of such counts overflowed; a pebibyte (2^50 bytes) is the most an index may count.
  for (const char* counts : {R"({"old":{"bytes":9223372036854775807,"lastUse":1},"new":{"bytes":9223372036854775807,"lastUse":1}})",
                             R"({"old":{"bytes":1125899906842624,"lastUse":1},"new":{"bytes":1,"lastUse":1}})"}) {
    // Each case gets its own root, so the folders and index rebuilt for one cannot influence the
    // next.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeAgedCacheFile(root.filePath("old/image"), QByteArray(700, 'o'), 120);
    writeAgedCacheFile(root.filePath("new/image"), QByteArray(300, 'n'), 0);
    // The first case has two counts that are each too large. In the second, 2^50 alone would be
    // allowed and the 1 beside it takes the sum over, so the limit has to hold for the total.
    ASSERT_TRUE(testing_support::writeTestFile(root.filePath(AssetCacheIndex::fileName),
                                               QByteArray(R"({"assets":)") + counts + "}"));
    // Built directly instead of through AssetCacheIndex::of, so this object belongs to the one
    // iteration.
    AssetCacheIndex index(root.path());
    await(index.save());
    EXPECT_EQ(index.total(), 1000) << counts;
    EXPECT_EQ(cacheIndexFileOf(root.path())["assets"]["old"]["bytes"], 700) << counts;
  }
}

TEST_F(RemoteAssetSourceTest, ADeletedAccountsFoldersGoAndThoseAnotherUserReadStay) {
  // Folders from an earlier run, the index listing who used them; "unknown" lists nobody.
  base::Json assets = base::Json::object();
  for (const auto& [id, users] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"mine", {"u-pat"}}, {"shared", {"u-gail"}}, {"gails", {"u-gail"}}, {"unknown", {}}}) {
    ASSERT_TRUE(testing_support::writeTestFile(root.filePath(QString::fromStdString(id) + "/image"), QByteArray(100, 'x')));
    assets[id] = {{"bytes", 100}, {"lastUse", 1}};
    // "unknown" gets no "users" member at all, as opposed to an empty list.
    if (!users.empty()) assets[id]["users"] = users;
  }
  ASSERT_TRUE(testing_support::writeTestFile(root.filePath(AssetCacheIndex::fileName),
                                             QByteArray::fromStdString(base::Json{{"assets", assets}}.dump())));
  // Pat downloads a1 and reads the shared folder from disk.
  RemoteAssetSource pats([path = root.path()]() -> QCoro::Task<QString> { co_return path; }, "c1", http,
                         std::make_shared<const AssetRepository>(api, false), nullptr, [] { return QStringLiteral("u-pat"); });
  service.on("GET", kFilesPath, addresses({{"image", {}}}));
  service.on("GET", "/signed/image", Reply::text(200, "picture", "image/png"));
  EXPECT_EQ(await(pats.read(AssetKey("a1", "image"))), "picture");
  // This read is served from disk, yet it must still add Pat to the folder's users.
  EXPECT_EQ(await(pats.read(AssetKey("shared", "image"))).size(), 100);
  const std::shared_ptr<AssetCacheIndex> index = AssetCacheIndex::of(root.path());
  await(index->save());
  // Gail's entry from the earlier run is kept and Pat's is added after it.
  EXPECT_EQ(cacheIndexFileOf(root.path())["assets"]["shared"]["users"], base::Json({"u-gail", "u-pat"}));

  // A folder goes when no other user remains listed: a1 and "mine" had only Pat, and "unknown" had
  // nobody. "shared" loses Pat's name but stays for Gail.
  await(index->forgetUser(QStringLiteral("u-pat")));
  for (const char* gone : {"a1", "mine", "unknown"}) EXPECT_FALSE(QFile::exists(root.filePath(gone))) << gone;
  for (const char* kept : {"shared/image", "gails/image"}) EXPECT_TRUE(QFile::exists(root.filePath(kept))) << kept;
  // The two folders left hold 100 bytes each.
  EXPECT_EQ(index->total(), 200);
  const base::Json written = cacheIndexFileOf(root.path());
  EXPECT_EQ(written["assets"].size(), 2u) << written.dump();
  EXPECT_EQ(written["assets"]["shared"]["users"], base::Json({"u-gail"}));
}

TEST_F(RemoteAssetSourceTest, AnAdoptedWorkFolderBecomesTheAssetsFolderUnlessThatExists) {
  const QString work = await(cache->newWorkFolder());
  const QString other = await(cache->newWorkFolder());
  EXPECT_NE(work, other);
  EXPECT_TRUE(QRegularExpression(R"(^\.partial-upload-[0-9a-f]{16}$)").match(QFileInfo(work).fileName()).hasMatch()) << work.toStdString();
  EXPECT_EQ(QFileInfo(work).absolutePath(), QDir(root.path()).absolutePath());
  EXPECT_TRUE(QDir(work).isEmpty());

  ASSERT_TRUE(testing_support::writeTestFile(work + "/0/0_0.png", "tile"));
  await(cache->adopt(work, "a1"));
  EXPECT_FALSE(QFileInfo::exists(work));
  EXPECT_EQ(await(cache->read(AssetKey("a1", "0/0_0.png"))), "tile");
  EXPECT_TRUE(service.requests().empty()) << "the uploading device never downloads its own upload";

  ASSERT_TRUE(testing_support::writeTestFile(other + "/0/0_0.png", "second"));
  // Adopting onto an existing folder is no error: the call returns normally, the second work
  // folder disappears and the first tile stays.
  await(cache->adopt(other, "a1"));
  EXPECT_FALSE(QFileInfo::exists(other));
  EXPECT_EQ(cachedBytes(root.filePath("a1/0/0_0.png")), "tile");

  // Neither a bad id nor a folder that is no work folder is touched.
  const QString kept = await(cache->newWorkFolder());
  ASSERT_TRUE(testing_support::writeTestFile(root.filePath("a2/image"), "picture"));
  // A reserved device name, the parent folder and an id of two segments each break the segment
  // rule in a different way.
  for (const QString& id : {QString("con"), QString(".."), QString("a/b")}) {
    EXPECT_THROW(await(cache->adopt(kept, id)), base::ArgumentError) << id.toStdString();
  }
  // The first folder is directly in the root but lacks the work folder name; the second has a
  // fitting name but lies one level too deep. The id "a3" is valid, so the folder is what gets
  // refused.
  for (const QString& folder : {root.filePath("a2"), root.filePath("a2/.partial-upload-0000000000000000")}) {
    EXPECT_THROW(await(cache->adopt(folder, "a3")), base::ArgumentError) << folder.toStdString();
  }
  // The refused calls must leave their folders in place, so the same work folder could still be
  // adopted under a good id.
  EXPECT_TRUE(QFileInfo(kept).isDir());
  EXPECT_EQ(cachedBytes(root.filePath("a2/image")), "picture");
  EXPECT_FALSE(QFileInfo::exists(root.filePath("a3")));
}

}  // namespace
}  // namespace app
