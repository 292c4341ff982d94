/*
 * Runs scene uploads end to end against a service started by the test and inspects both sides: the
 * requests the service recorded and the folders left in the cache. The fixture signs in, creates a
 * campaign and points each uploader at one cache root, so a leftover work folder shows up there
 * whichever scope made it. The last test replaces that service with scripted replies, to reach an
 * answer that cannot be adopted. The coroutines are driven to their end by `await`, which also
 * brings their exceptions into the test.
 */
#include "vtt_app/assets/scene_uploads.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/file_too_big.h"
#include "vtt_app/assets/remote_asset_source.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/campaigns/campaign_repository.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/tabletop/assets/map_tiler.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;
using testing_support::waitUntil;

// 64 bits wide, so that products such as 50 * 1,048,576 + 1 = 52,428,801 are computed as qint64,
// the type of file sizes.
constexpr qint64 kUploadMb = 1048576;

// An unreadable file gives empty bytes, so a missing file makes a comparison with real picture
// bytes fail instead of ending the test.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Points the system's temporary folder elsewhere for as long as it lives.
class TemporaryFolderMoved {
 public:
  // The old value is read before the new one is set, because members are initialised before the
  // constructor's body runs.
  explicit TemporaryFolderMoved(const QString& path) : _previous(qgetenv("TMPDIR")) { qputenv("TMPDIR", path.toUtf8()); }
  ~TemporaryFolderMoved() {
    // An unset and an empty variable both read as empty here, and both are put back as unset.
    if (_previous.isEmpty()) {
      qunsetenv("TMPDIR");
    } else {
      qputenv("TMPDIR", _previous);
    }
  }

 private:
  QByteArray _previous;
};

// The folders directly in a folder, dot names included.
QStringList foldersIn(const QString& path) {
  // Work folders start with a dot, which counts as hidden on Unix, so without QDir::Hidden a
  // leftover one would go unnoticed. Sorting by name gives the lists a fixed order to compare
  // with.
  return QDir(path).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(TokenNames, ComeFromTheFileNameWithoutItsExtension) {
  const QString longName(150, QLatin1Char('a'));
  struct Case {
    QString path;
    std::optional<QString> name;
  };
  // The first path shows that a backslash separates folders too, and that "_" and "--" each become
  // one space. A leading dot starts no extension, and only the last extension goes, so
  // "wolf.pack.jpg" keeps "wolf.pack". In the last case 99 letters, a space and "c" make 101
  // characters; the cut at 100 leaves the space at the end, and trimming it gives 99.
  const Case cases[] = {
      {QStringLiteral("C:\\Maps\\red_dragon--lair.png"), QStringLiteral("red dragon lair")},
      {QStringLiteral("/home/gail/__ogre-chief__.webp"), QStringLiteral("ogre chief")},
      {QStringLiteral("/pictures/___.png"), std::nullopt},
      {QStringLiteral("/pictures/.hidden"), QStringLiteral(".hidden")},
      {QStringLiteral("/pictures/wolf.pack.jpg"), QStringLiteral("wolf.pack")},
      {QStringLiteral("/pictures/"), std::nullopt},
      {QStringLiteral("/pictures/") + longName + QStringLiteral(".png"), longName.left(100)},
      // Cut at 100, then trimmed at the end.
      {QStringLiteral("/p/") + QString(99, QLatin1Char('b')) + QStringLiteral("_c.png"), QString(99, QLatin1Char('b'))},
  };
  for (const Case& c : cases) EXPECT_EQ(tokenNameOf(c.path), c.name) << c.path.toStdString();
}

// Gail signed in on the local service with one campaign, its uploads over a cache in a temporary folder.
class SceneUploadsOnLocalService : public ::testing::Test {
 protected:
  SceneUploadsOnLocalService() {
    EXPECT_TRUE(local.start());
    // The overrides must be in place before the first read, so that providers are built with the
    // local service's address and a token store that belongs to this test.
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
    // The order matters: the initial sign-in state is awaited first, then Gail signs in, and only
    // then can the campaign be created in her name. The cache needs the id that this gives.
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
    campaignId = await(container->read(campaignRepositoryProvider)->create("Moonfall")).id();
    cache = cacheOf(campaignId);
    QDir().mkpath(root());
  }

  // Every source made here has the same root folder, whatever its scope, so the checks on `root()`
  // also cover uploads to other scopes.
  std::shared_ptr<RemoteAssetSource> cacheOf(const QString& scope) {
    return std::make_shared<RemoteAssetSource>([path = root()]() -> QCoro::Task<QString> { co_return path; }, scope,
                                               container->read(httpClientProvider),
                                               container->read(assetRepositoryProvider));
  }
  SceneUploads uploadsOf(const QString& scope) {
    // The fixture's own campaign shares `cache`, so a test can read through the very source that
    // adopted the upload. Another scope gets a source of its own.
    return SceneUploads(scope, container->read(assetRepositoryProvider), container->read(httpClientProvider),
                        scope == campaignId ? cache : cacheOf(scope));
  }
  QString root() const { return folder.path() + QStringLiteral("/cache"); }
  QString picture(const char* name, int width, int height, const char* format = "PNG") {
    const QString path = folder.path() + QLatin1Char('/') + QLatin1String(name);
    // The picture is one flat colour, so a test can encode the same size and colour again and
    // compare bytes. The file name matters too, since the asset's display name is made from it.
    EXPECT_TRUE(testing_support::writeTestFile(
        path, testing_support::encodedImage(testing_support::filledImage(width, height, Qt::darkGreen), format)));
    return path;
  }
  // A file of that many bytes that is no picture (sparse: nothing is written).
  QString fileOfSize(const char* name, qint64 bytes) {
    const QString path = folder.path() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(bytes));
    return path;
  }
  std::vector<RecordedRequest> assetRequests() {
    std::vector<RecordedRequest> found;
    for (const RecordedRequest& request : local.service().requests()) {
      // Matches both the asset calls of the API and the file transfers under "/asset-files/", so
      // an empty result means that neither was tried.
      if (request.path.contains(QStringLiteral("/assets")) || request.path.contains(QStringLiteral("/asset-files/")))
        found.push_back(request);
    }
    return found;
  }
  // The body of the last declaration.
  base::Json declaration() {
    base::Json body;
    for (const RecordedRequest& request : assetRequests()) {
      // The call that completes an asset is a POST as well, but its path goes on after "/assets",
      // so the ending tells the two apart. Later matches overwrite earlier ones; with no match the
      // result is a null value.
      if (request.method == "POST" && request.path.endsWith(QStringLiteral("/assets"))) body = request.json();
    }
    return body;
  }

  // Members are destroyed in reverse order, so the cache and the container with its HTTP client go
  // before the folder and the service they work with.
  testing_support::LocalService local;
  QTemporaryDir folder;
  std::unique_ptr<platform::ProviderContainer> container;
  QString campaignId;
  std::shared_ptr<RemoteAssetSource> cache;
};

TEST_F(SceneUploadsOnLocalService, AFileOverItsLimitIsRefusedBeforeAnyFolderOrRequest) {
  SceneUploads uploads = uploadsOf(campaignId);
  struct Case {
    const char* what;
    std::function<QCoro::Task<>(QString)> upload;
    int limit;
  };
  // The lambdas are coroutines that reach `uploads` through their closure, so both this array and
  // `uploads` have to outlive each `await` below.
  const Case cases[] = {
      {"map", [&](QString path) -> QCoro::Task<> { co_await uploads.uploadMap(path, {}, [](UploadStage) {}); }, 50},
      {"token", [&](QString path) -> QCoro::Task<> { co_await uploads.uploadTokenImage(path); }, 20},
      {"handout", [&](QString path) -> QCoro::Task<> { co_await uploads.uploadHandoutImage(path); }, 20},
      {"cover", [&](QString path) -> QCoro::Task<> { co_await uploads.uploadCoverImage(path); }, 20},
  };
  for (const Case& c : cases) {
    // One byte past the limit, the smallest size that must be refused: 20,971,521 bytes for 20 MB.
    // The file is no picture, so getting FileTooBig rather than an image error shows that the size
    // is checked first.
    const QString path = fileOfSize(c.what, c.limit * kUploadMb + 1);
    try {
      await(c.upload(path));
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const FileTooBig& tooBig) {
      EXPECT_EQ(tooBig.limitMb(), c.limit) << c.what;
      EXPECT_EQ(std::string(tooBig.what()), "The file is bigger than " + std::to_string(c.limit) + " MB") << c.what;
    }
    EXPECT_EQ(QFileInfo(path).size(), c.limit * kUploadMb + 1);  // the chosen file is left as it was
  }
  // Bytes in memory have no file to measure yet, so this covers the limit on the other way in for
  // maps.
  QByteArray tooLong(static_cast<qsizetype>(50 * kUploadMb + 1), '\0');
  EXPECT_THROW(await(uploads.uploadMapBytes(std::move(tooLong), {}, [](UploadStage) {})), FileTooBig);
  EXPECT_TRUE(assetRequests().empty());
  EXPECT_TRUE(foldersIn(root()).isEmpty());

  // Exactly the limit is accepted: a small PNG padded to 20 MB, sent as it is.
  const QString padded = picture("padded.png", 40, 30);
  // ReadWrite keeps the content, where WriteOnly alone would empty the file; `resize` then adds
  // the padding behind the PNG data. It is closed before the upload opens it by path.
  QFile file(padded);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(20 * kUploadMb));
  file.close();
  // At 40 × 30 the picture is already below 512 pixels, so it is not encoded again and the cached
  // copy keeps the full 20 MB, padding included.
  const QString assetId = await(uploads.uploadTokenImage(padded));
  EXPECT_EQ(QFileInfo(root() + QLatin1Char('/') + assetId + QStringLiteral("/image")).size(), 20 * kUploadMb);
}

TEST_F(SceneUploadsOnLocalService, AMapIsTiledThenUploadedAndItsWorkFolderBecomesItsCacheFolder) {
  SceneUploads uploads = uploadsOf(campaignId);
  const QString path = picture("Ruined Keep.png", 900, 600);
  std::vector<std::pair<UploadStage, bool>> stages;  // each stage with whether the tiles were written then
  // Looks into the work folder while the upload is still running. It gives false both when there
  // is no work folder yet and when the folder has no manifest, so the preparing stage may come
  // before or after the folder is made.
  const auto tiled = [this] {
    for (const QString& name : foldersIn(root())) {
      if (name.startsWith(QStringLiteral(".partial-upload-")))
        return QFile::exists(root() + QLatin1Char('/') + name + QStringLiteral("/manifest.json"));
    }
    return false;
  };
  std::vector<UploadProgress> reports;
  const MapUpload map = await(uploads.uploadMap(
      path, [&](const UploadProgress& progress) { reports.push_back(progress); },
      [&](UploadStage stage) { stages.emplace_back(stage, tiled()); }));
  // An ASSERT, because the next lines index into `stages` and must not run on a shorter list.
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0], std::make_pair(UploadStage::preparing, false));
  EXPECT_EQ(stages[1], std::make_pair(UploadStage::uploading, true));
  EXPECT_EQ(map.map.width(), 900);
  EXPECT_EQ(map.map.height(), 600);
  ASSERT_FALSE(reports.empty());
  // The last report has to count all files as done, so progress does not stop short of the end.
  EXPECT_EQ(reports.back().filesDone, reports.back().files);

  // A map declares the picture's own size and no name, although the file is called "Ruined
  // Keep.png"; the other kinds do take their name from the file.
  const base::Json declared = declaration();
  EXPECT_EQ(declared["kind"], "MAP");
  EXPECT_EQ(declared["width"], 900);
  EXPECT_EQ(declared["height"], 600);
  EXPECT_FALSE(declared.contains("name"));
  // The cache holds the asset's folder and nothing else, and reads the map without asking the service.
  EXPECT_EQ(foldersIn(root()), QStringList{map.assetId});
  // The request count is taken before the read and compared after it: an unchanged count proves
  // that the manifest came from the adopted folder.
  const std::size_t before = assetRequests().size();
  tabletop::AssetKey manifest(map.assetId.toStdString(), "manifest.json");
  EXPECT_FALSE(await(cache->read(manifest)).isEmpty());
  EXPECT_EQ(assetRequests().size(), before);
  // Encoding the same picture again gives the bytes to expect, so this shows that the chosen file
  // was not altered.
  EXPECT_EQ(fileBytes(path), testing_support::encodedImage(testing_support::filledImage(900, 600, Qt::darkGreen), "PNG"));
}

TEST_F(SceneUploadsOnLocalService, AFailedUploadLeavesNeitherAWorkFolderNorAnAssetFolder) {
  // Not a picture: the tiler refuses it after the work folder was made.
  const QString notAPicture = folder.path() + QStringLiteral("/notes.png");
  ASSERT_TRUE(testing_support::writeTestFile(notAPicture, "just some words"));
  SceneUploads uploads = uploadsOf(campaignId);
  // Both ways of preparing are covered, the tiler for a map and the picture check for a handout,
  // since each fails inside the work folder at its own point.
  EXPECT_THROW(await(uploads.uploadMap(notAPicture, {}, [](UploadStage) {})), UnsupportedImageException);
  EXPECT_THROW(await(uploads.uploadHandoutImage(notAPicture)), UnsupportedImageException);
  // A campaign that does not exist: the declaration is refused once the tiles are written.
  SceneUploads elsewhere = uploadsOf(QStringLiteral("no-such-campaign"));
  // Here preparation succeeds and the service refuses, so the work folder already has content when
  // it must be deleted. The other scope uses the same root, so the check below sees its leftovers
  // too.
  EXPECT_THROW(await(elsewhere.uploadMap(picture("keep.png", 300, 200), {}, [](UploadStage) {})), ApiProblem);
  EXPECT_THROW(await(elsewhere.uploadTokenImage(picture("wolf.png", 64, 64))), ApiProblem);
  EXPECT_TRUE(foldersIn(root()).isEmpty());
  EXPECT_TRUE(QFile::exists(notAPicture));
}

TEST_F(SceneUploadsOnLocalService, MapBytesGoThroughATemporaryFolderThatNeverStays) {
  // A temporary folder of the test's own, so that nobody else's "vtt-import" folders count.
  QTemporaryDir temporary;
  // Declared after `temporary` and so destroyed before it: the variable is put back while the
  // folder it points to still exists.
  const TemporaryFolderMoved moved(temporary.path());
  SceneUploads uploads = uploadsOf(campaignId);
  std::vector<QStringList> seen;
  const QByteArray map = testing_support::encodedImage(testing_support::filledImage(320, 200, Qt::blue), "PNG");
  // The callback runs while the upload is in progress and notes which temporary folders exist at
  // each stage, the only moments when the import folder can be seen.
  const MapUpload done = await(uploads.uploadMapBytes(map, {}, [&](UploadStage) { seen.push_back(foldersIn(temporary.path())); }));
  EXPECT_EQ(done.map.width(), 320);
  ASSERT_EQ(seen.size(), 2u);
  ASSERT_EQ(seen[0].size(), 1);
  EXPECT_TRUE(seen[0][0].startsWith(QStringLiteral("vtt-import")));
  EXPECT_TRUE(foldersIn(temporary.path()).isEmpty());
  EXPECT_EQ(foldersIn(root()), QStringList{done.assetId});

  SceneUploads elsewhere = uploadsOf(QStringLiteral("no-such-campaign"));
  // Two failures on either side of the tiling: the service refuses a finished map, then the tiler
  // refuses bytes that are no picture. Afterwards the cache must still hold the earlier asset, and
  // nothing more.
  EXPECT_THROW(await(elsewhere.uploadMapBytes(map, {}, [](UploadStage) {})), ApiProblem);
  EXPECT_THROW(await(uploads.uploadMapBytes("not a picture", {}, [](UploadStage) {})), UnsupportedImageException);
  EXPECT_TRUE(foldersIn(temporary.path()).isEmpty());
  EXPECT_EQ(foldersIn(root()), QStringList{done.assetId});
}

TEST_F(SceneUploadsOnLocalService, PicturesAreDeclaredAsTheirKindAndNamedAfterTheirFile) {
  SceneUploads uploads = uploadsOf(campaignId);
  // A token picture is declared at the chosen file's size and sent at most 512 pixels wide.
  const QString token = await(uploads.uploadTokenImage(picture("red_dragon--lair.png", 2000, 1000)));
  base::Json declared = declaration();
  EXPECT_EQ(declared["kind"], "TOKEN");
  EXPECT_EQ(declared["width"], 2000);
  EXPECT_EQ(declared["height"], 1000);
  EXPECT_EQ(declared["name"], "red dragon lair");
  EXPECT_EQ(MapTiler::sizeOf(fileBytes(root() + QLatin1Char('/') + token + QStringLiteral("/image"))), QSize(512, 256));

  // A handout picture is sent unchanged, with progress.
  const QString handoutPath = picture("Old Letter.jpg", 300, 500, "JPG");
  std::vector<UploadProgress> reports;
  const QString handout =
      await(uploads.uploadHandoutImage(handoutPath, [&](const UploadProgress& p) { reports.push_back(p); }));
  declared = declaration();
  EXPECT_EQ(declared["kind"], "HANDOUT");
  EXPECT_EQ(declared["width"], 300);
  EXPECT_EQ(declared["height"], 500);
  EXPECT_EQ(declared["name"], "Old Letter");
  // Comparing whole files rules out a new encoding, which could keep the size in pixels and still
  // change the picture.
  EXPECT_EQ(fileBytes(root() + QLatin1Char('/') + handout + QStringLiteral("/image")), fileBytes(handoutPath));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytesDone, QFileInfo(handoutPath).size());

  // A cover is the 16:9 JPEG, declared at its own size.
  reports.clear();
  // From 1600 × 1200 the centred 16:9 part is 1600 × 900, which scaled by 0.8 gives 1280 × 720.
  // Unlike a token, a cover declares the size it has after this.
  const QString cover = await(uploads.uploadCoverImage(picture("harbour.png", 1600, 1200),
                                                       [&](const UploadProgress& p) { reports.push_back(p); }));
  declared = declaration();
  EXPECT_EQ(declared["kind"], "COVER");
  EXPECT_EQ(declared["width"], 1280);
  EXPECT_EQ(declared["height"], 720);
  const QByteArray coverBytes = fileBytes(root() + QLatin1Char('/') + cover + QStringLiteral("/image"));
  // These three bytes open a JPEG file, so the PNG was really converted.
  EXPECT_TRUE(coverBytes.startsWith("\xFF\xD8\xFF"));
  EXPECT_EQ(MapTiler::sizeOf(coverBytes), QSize(1280, 720));
  EXPECT_FALSE(reports.empty());

  QStringList expected{token, handout, cover};
  // The folders are listed by name, while the ids were collected in the order of the uploads.
  expected.sort();
  EXPECT_EQ(foldersIn(root()), expected);
}

// A service that completes an asset whose id is no folder name: the upload fails, and the asset, which no
// caller could learn of, is deleted.
TEST(SceneUploadsAdoption, AnAssetThatCannotBeAdoptedIsDeletedOnTheService) {
  AppLog log;
  testing_support::EventDrain drain;
  testing_support::TestService service;
  ASSERT_TRUE(service.start());
  QTemporaryDir folder;
  const auto http = std::make_shared<QNetworkAccessManager>();
  const auto api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
  const auto repository = std::make_shared<const AssetRepository>(api, false);
  const QString root = folder.path() + QStringLiteral("/cache");
  ASSERT_TRUE(QDir().mkpath(root));
  auto cache = std::make_shared<RemoteAssetSource>([root]() -> QCoro::Task<QString> { co_return root; }, "c1", http,
                                                   repository);
  // The reply to the declaration lists one file to send, "image", with a PUT address on this same
  // test service, so the transfer succeeds and only the adoption can fail.
  base::Json uploads = base::Json::array();
  uploads.push_back({{"path", "image"},
                     {"method", "PUT"},
                     {"url", service.url().resolved(QUrl("files/image?signature=s")).toString().toStdString()},
                     {"headers", base::Json::object()}});
  service.on("POST", "/api/campaigns/c1/assets",
             Reply::json({{"asset", {{"id", "con"}}}, {"expiresAt", "2030-01-01T00:00:00Z"}, {"uploads", uploads}}, 201));
  service.on("PUT", "/files/image", Reply::empty(200));
  service.on("POST", "/api/campaigns/c1/assets/con/complete", Reply::empty());
  service.on("DELETE", "/api/campaigns/c1/assets/con", Reply::empty());
  const QString path = folder.path() + QStringLiteral("/wolf.png");
  ASSERT_TRUE(testing_support::writeTestFile(
      path, testing_support::encodedImage(testing_support::filledImage(40, 40, Qt::gray), "PNG")));

  SceneUploads sceneUploads("c1", repository, http, cache);
  EXPECT_THROW(await(sceneUploads.uploadTokenImage(path)), base::ArgumentError);
  // The caller's exception may arrive before the service has seen the deletion, so the request is
  // waited for rather than checked at once.
  EXPECT_TRUE(waitUntil([&] { return service.requests("DELETE", "/api/campaigns/c1/assets/con").size() == 1; }));
  EXPECT_TRUE(foldersIn(root).isEmpty());

  // A refused deletion changes nothing for the caller.
  service.on("DELETE", "/api/campaigns/c1/assets/con", Reply::problem(500, "BROKEN"));
  EXPECT_THROW(await(sceneUploads.uploadTokenImage(path)), base::ArgumentError);
  // The service's record still holds the first run's deletion, so the second one brings the count
  // to 2. The caller gets the same ArgumentError as before, not the problem from the deletion.
  EXPECT_TRUE(waitUntil([&] { return service.requests("DELETE", "/api/campaigns/c1/assets/con").size() == 2; }));
  EXPECT_TRUE(foldersIn(root).isEmpty());
}

}  // namespace
}  // namespace app
