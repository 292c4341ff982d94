/*
 * Tests the pack client at two depths. The first fixture scripts a bare service route by route, so
 * each test fixes the exact answer and then inspects the recorded requests: paths, headers,
 * bodies. The second signs in to a local service that really checks packs, and follows one file
 * through declare, send, complete and job polling to its verdict. Between them stand helpers that
 * build zip archives by hand, patching directory fields so that an archive can claim what its data
 * does not hold. Both fixtures write their files to a temporary folder of their own.
 */
#include "vtt_app/packs/pack_repository.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <zlib.h>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/assets/asset_uploader.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/refresh_token_store.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/packs/pack_providers.h"

namespace app {
namespace {

using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;

// A file that can't be opened gives the same empty array as an empty file, so compare the result
// with content that isn't empty: then a missing file fails the test too.
QByteArray packFileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest record these tests read as a pack; the worker test leaves out the name and state to
// get a type error, and adds a "preview" to this one for its large answer.
base::Json packRecordJson(const char* id, const char* state = "READY") {
  return {{"id", id}, {"name", "Sunken Keep"}, {"bytes", 4}, {"state", state}};
}

// Scripted service and a signed-out client. Members are destroyed in reverse order, so `api`,
// which holds a pointer to `log` and was built on `*http`, lets go before either of them does.
class PackRepositoryTest : public ::testing::Test {
 protected:
  // The client needs the address of a service that is already listening, so the start comes first.
  // A failed ASSERT here also keeps the test's body from running against a null `api`.
  void SetUp() override {
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(folder.isValid());
    api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
  }
  // The name is fixed, so a second call in one test overwrites the first file.
  QString packFile(const QByteArray& bytes) {
    const QString path = folder.filePath(QStringLiteral("keep.zip"));
    EXPECT_TRUE(testing_support::writeTestFile(path, bytes));
    return path;
  }
  // Builds the upload as the service would answer it, but pointing back at the scripted service:
  // `path` is resolved against its address, and a query in it stays in the signed address.
  // "method" is left out unless given, which leaves the choice to the record's default.
  PackUpload uploadTo(const char* path, std::optional<QByteArray> method = std::nullopt) {
    base::Json answer = {{"pack", packRecordJson("p1", "UPLOADING")},
                         {"url", service.url().resolved(QUrl(path)).toString().toStdString()},
                         {"headers", {{"x-signed", "yes"}}}};
    if (method) answer["method"] = method->toStdString();
    return PackUpload::fromJson(answer);
  }
  // Makes a new repository for each call, which works because it keeps nothing between calls. The
  // temporary lives to the end of the full expression, so `await(repository().send(...))` finishes
  // the task before its repository is gone; a task stored and awaited in a later statement would
  // outlive it.
  PackRepository repository() const { return PackRepository(api, http); }

  AppLog log;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  testing_support::TestService service;
  QTemporaryDir folder;
  std::shared_ptr<ApiClient> api;
};

TEST_F(PackRepositoryTest, DeclaresTheFileWithItsDigestAndSize) {
  // 4 + 300,000 bytes, so the declared size must be 300,004.
  const QByteArray bytes = QByteArray("PK\x03\x04", 4) + QByteArray(300'000, 'k');
  const QString file = packFile(bytes);
  service.on("POST", "/api/packs",
             Reply::json({{"pack", packRecordJson("p1", "UPLOADING")}, {"url", "https://storage.example/p1?sig=1"}}, 201));
  const PackUpload upload = await(repository().declare(file, "Sunken Keep"));
  EXPECT_EQ(upload.pack.id, "p1");
  // The answer above names no method, so PUT is the default being checked here.
  EXPECT_EQ(upload.method, "PUT");
  const std::vector<RecordedRequest> sent = service.requests("POST", "/api/packs");
  ASSERT_EQ(sent.size(), 1u);
  const std::string digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
  // Comparing the dumped text checks the values and that no other key was sent.
  EXPECT_EQ(sent[0].json().dump(),
            base::Json({{"name", "Sunken Keep"}, {"bytes", bytes.size()}, {"sha256", digest}}).dump());
  EXPECT_THAT(digest, ::testing::MatchesRegex("[0-9a-f]{64}"));
}

TEST_F(PackRepositoryTest, SendsTheFileStreamedWithItsLengthAndARunningCount) {
  // 3,145,745 bytes: large enough to need several chunks, and the odd 17 leaves a last piece that
  // is not a round size, which the final count must include.
  const QByteArray bytes(3 * 1024 * 1024 + 17, 'z');
  const QString file = packFile(bytes);
  service.on("PUT", "/files/p1", Reply::empty(204));
  std::vector<qint64> counts;
  // The signed address carries a query, while the route and the recorded request are looked up by
  // path alone.
  await(repository().send(uploadTo("files/p1?sig=abc"), file, [&counts](qint64 sent) { counts.push_back(sent); }));
  const std::vector<RecordedRequest> puts = service.requests("PUT", "/files/p1");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].body, bytes);
  EXPECT_EQ(puts[0].header("Content-Length"), QByteArray::number(bytes.size()));
  EXPECT_EQ(puts[0].header("x-signed"), QByteArray("yes"));
  // The signed address must get the service's headers and nothing of the user's session.
  EXPECT_FALSE(puts[0].header("Authorization"));
  ASSERT_GE(counts.size(), 2u);  // chunk by chunk, not once at the end
  // Equal neighbours pass: the count may repeat but must not go back.
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
  EXPECT_EQ(counts.back(), bytes.size());
}

// Any status that isn't a success must surface as a problem of that status, including 300, which
// is neither followed nor taken for success.
TEST_F(PackRepositoryTest, AnUploadRefusedOrRedirectedFailsWithItsStatus) {
  const QString file = packFile("PK\x03\x04 pack");
  struct Case {
    Reply reply;
    int status;
  };
  const Case cases[] = {{Reply::problem(403, "FORBIDDEN"), 403},
                        {Reply::text(300, "moved", "text/plain"), 300},
                        {Reply::text(500, "down", "text/plain"), 500}};
  for (const Case& each : cases) {
    // Sets the same route again on each pass; the newest answer is the one in force.
    service.on("PUT", "/files/p1", each.reply);
    try {
      await(repository().send(uploadTo("files/p1"), file));
      // Without this a send that wrongly succeeds would leave the try block quietly and the case
      // would pass.
      ADD_FAILURE() << each.status;
    } catch (const ApiProblem& problem) {
      // Only the status comes from the answer. The 403 above says FORBIDDEN, yet the code expected
      // is still "ERROR" with the client's own message, since a transfer's answer isn't read as
      // one of the service's problems.
      EXPECT_EQ(problem, ApiProblem(each.status, "ERROR", "Couldn't upload the Pack. Try again."));
    }
  }
  // The answer's own method is used when it gives one: here POST, and a 201 counts as success.
  service.on("POST", "/files/p1", Reply::empty(201));
  await(repository().send(uploadTo("files/p1", QByteArray("POST")), file));
  EXPECT_EQ(service.requests("POST", "/files/p1").size(), 1u);
  EXPECT_EQ(packFileBytes(file), QByteArray("PK\x03\x04 pack"));  // only read
}

TEST_F(PackRepositoryTest, AnUploadThatBreaksOffOrGoesToAPlainAddressFails) {
  const QString file = packFile(QByteArray(200'000, 'b'));
  service.on("PUT", "/files/p1", Reply::drop());
  // A connection dropped midway has no status, so it is the transfer's own error rather than an
  // `ApiProblem`.
  EXPECT_THROW(await(repository().send(uploadTo("files/p1"), file)), TransferUnreachable);
  const PackUpload plain = PackUpload::fromJson(
      {{"pack", packRecordJson("p1", "UPLOADING")}, {"url", "http://storage.example/files/p1"}});
  // Refused for its address: plain http to a host that isn't loopback. The other uploads here also
  // use http, but to the local test service.
  EXPECT_THROW(await(repository().send(plain, file)), base::ArgumentError);
  EXPECT_ANY_THROW(await(repository().send(uploadTo("files/p1"), folder.filePath("missing.zip"))));
}

// Runs three downloads to the same path, which already holds a file: a refused one, one cut short,
// and a whole one. The earlier file must survive the first two and be replaced by the third.
TEST_F(PackRepositoryTest, SavesACopyOnlyWhenItArrivesWhole) {
  const QString path = folder.filePath(QStringLiteral("Sunken Keep.brindlemoor-pack.zip"));
  ASSERT_TRUE(testing_support::writeTestFile(path, "the copy from before"));
  const QByteArray copy(500'000, 'c');
  service.on("GET", "/api/packs/p%2F1/download",
             Reply::json({{"url", service.url().resolved(QUrl("files/p1?sig=g")).toString().toStdString()}}));

  // A refused download and one that breaks off leave what was there, and no partial file beside it.
  service.on("GET", "/files/p1", Reply::text(206, "part", "application/zip"));
  try {
    await(repository().saveTo("p/1", path));
    ADD_FAILURE();
  } catch (const ApiProblem& problem) {
    // 206 is in the 2xx range but means a part of the file, so it must fail like any other
    // refusal.
    EXPECT_EQ(problem, ApiProblem(206, "ERROR", "Couldn't download the Pack. Try again."));
  }
  service.on("GET", "/files/p1",
             Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: 500000\r\n\r\n" +
                        copy.left(1000)));
  // The answer promises 500,000 bytes and delivers 1,000 before it ends, so its 200 status is not
  // enough to make it a whole copy.
  EXPECT_ANY_THROW(await(repository().saveTo("p/1", path)));
  EXPECT_EQ(packFileBytes(path), QByteArray("the copy from before"));
  // Counts hidden files too, so a leftover temporary file is noticed whatever its name; the one
  // file allowed is the earlier copy.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

  service.on("GET", "/files/p1", Reply::text(200, copy, "application/zip"));
  std::vector<std::pair<qint64, qint64>> progress;
  await(repository().saveTo("p/1", path, [&progress](qint64 written, qint64 total) { progress.emplace_back(written, total); }));
  EXPECT_EQ(packFileBytes(path), copy);
  ASSERT_FALSE(progress.empty());
  // The last report must give 500,000 of 500,000: the total comes from the answer's length and the
  // count has reached it.
  EXPECT_EQ(progress.back(), std::make_pair(qint64(copy.size()), qint64(copy.size())));
  // The recorded requests include those of the two failed downloads, so they are checked for the
  // header as well.
  for (const RecordedRequest& request : service.requests("GET", "/files/p1")) EXPECT_FALSE(request.header("Authorization"));
}

// Ids here hold characters that would change the address if sent raw: "?" would start a query and
// "/" would add a path segment, so "a?b" must arrive as a%3Fb and "j/1" as j%2F1.
TEST_F(PackRepositoryTest, ReadsRecordsAtTheirPathsWithIdsEncoded) {
  service.on("GET", "/api/packs", Reply::empty(204));
  // An answer without a body means no packs for the list, but for a single pack or job, below, it
  // is an error, since there is no record to return.
  EXPECT_TRUE(await(repository().list()).empty());
  service.on("GET", "/api/packs", Reply::json(base::Json::array({packRecordJson("a"), packRecordJson("b")})));
  const std::vector<PackSummary> packs = await(repository().list());
  ASSERT_EQ(packs.size(), 2u);
  EXPECT_EQ(packs[1].id, "b");

  service.on("GET", "/api/packs/a%3Fb", Reply::empty(204));
  EXPECT_ANY_THROW(await(repository().pack("a?b")));
  service.on("GET", "/api/packs/a%3Fb", Reply::json(packRecordJson("a?b")));
  EXPECT_EQ(await(repository().packInto("a?b", "c&1")).id, "a?b");
  // The campaign id is encoded in the query as well; a raw "&" would end the value at "c" and
  // start another parameter.
  EXPECT_EQ(service.requests("GET", "/api/packs/a%3Fb").back().query, "campaign=c%261");

  service.on("GET", "/api/pack-jobs/j%2F1", Reply::json({{"id", "j/1"}, {"state", "RUNNING"}}));
  EXPECT_EQ(await(repository().job("j/1")).state, PackJobState::running);
  service.on("GET", "/api/pack-jobs/j2", Reply::empty(204));
  EXPECT_ANY_THROW(await(repository().job("j2")));
  service.on("GET", "/api/pack-jobs/j3", Reply::problem(404, "NOT_FOUND", "No such job"));
  EXPECT_THROW(await(repository().job("j3")), ApiProblem);
}

TEST_F(PackRepositoryTest, ReadsAPacksAnswerInAWorkerWithItsErrorsWhole) {
  // What the worker finds wrong comes back as the error it is, not wrapped.
  service.on("GET", "/api/packs/torn", Reply::json({{"id", "torn"}, {"bytes", 4}}));
  EXPECT_THROW(await(repository().pack("torn")), base::TypeError);
  // A preview of 500 scenes checks that a long answer comes back from the worker complete and in
  // order, down to "Scene 499".
  base::Json large = packRecordJson("large");
  large["preview"] = {{"scenes", base::Json::array()}, {"nonSrd", base::Json::array()}};
  for (int scene = 0; scene < 500; ++scene) large["preview"]["scenes"].push_back("Scene " + std::to_string(scene));
  service.on("GET", "/api/packs/large", Reply::json(large));
  const PackSummary read = await(repository().pack("large"));
  ASSERT_TRUE(read.preview);
  ASSERT_EQ(read.preview->scenes.size(), 500u);
  EXPECT_EQ(read.preview->scenes.back(), "Scene 499");
}

TEST_F(PackRepositoryTest, StartsJobsWithTheirBodies) {
  const base::Json job = {{"id", "j1"}, {"state", "QUEUED"}};
  service.on("POST", "/api/packs/p1/complete", Reply::json(job, 202));
  service.on("POST", "/api/campaigns/c1/pack-export", Reply::json(job, 202));
  service.on("POST", "/api/campaigns/c1/pack-imports", Reply::json(job, 202));
  service.on("POST", "/api/packs/p1/campaigns", Reply::json(job, 202));
  service.on("DELETE", "/api/packs/p1", Reply::empty(204));
  EXPECT_EQ(await(repository().complete("p1")).id, "j1");
  // Completing a pack sends no body at all, not an empty object.
  EXPECT_TRUE(service.requests("POST", "/api/packs/p1/complete")[0].body.isEmpty());
  // The ids are given out of order on purpose: the body must keep the caller's order, s2 before
  // s1, not sort them.
  await(repository().exportPack("c1", "Keep", {"s2", "s1"}));
  EXPECT_EQ(service.requests("POST", "/api/campaigns/c1/pack-export")[0].json().dump(),
            R"({"name":"Keep","sceneIds":["s2","s1"]})");
  await(repository().importInto("c1", "p1"));
  PackImportChoices again;
  again.again = QStringLiteral("i1");
  again.take = {"t1"};
  // `conflicts` is a sorted map, so k1 precedes k2 in the expected body although k2 is written
  // first here.
  again.conflicts = {{"k2", ConflictChoice::skip}, {"k1", ConflictChoice::keepCampaign}};
  await(repository().importInto("c1", "p1", again));
  const std::vector<RecordedRequest> imports = service.requests("POST", "/api/campaigns/c1/pack-imports");
  ASSERT_EQ(imports.size(), 2u);
  // Default choices still send every part as an empty list or object, but leave "again" out
  // altogether; the second import shows it in its place before "take". The raw bodies are
  // compared, so key order counts.
  EXPECT_EQ(imports[0].body, R"({"packId":"p1","scenes":[],"extras":[],"conflicts":{},"take":[]})");
  EXPECT_EQ(imports[1].body,
            R"({"packId":"p1","scenes":[],"extras":[],"conflicts":{"k1":"KEEP_CAMPAIGN","k2":"SKIP"},"again":"i1","take":["t1"]})");
  await(repository().createCampaign("p1", "Moonfall"));
  EXPECT_EQ(service.requests("POST", "/api/packs/p1/campaigns")[0].json().dump(), R"({"name":"Moonfall"})");
  await(repository().remove("p1"));
  EXPECT_EQ(service.requests("DELETE", "/api/packs/p1").size(), 1u);
}

// The repository as the app's providers build it, signed in to a local service that stores and
// checks packs. The container is declared last and so destroyed first, while the service it talks
// to is still there.
class PackRepositoryOnLocalService : public ::testing::Test {
 protected:
  // gtest's ASSERT macros can't be used in a constructor, hence the EXPECT. The service must be
  // started before its address goes into the overrides, and the stored session must have been read
  // before the sign-in.
  PackRepositoryOnLocalService() {
    EXPECT_TRUE(local.start());
    // No delay on the check, so that polling for a job's end stays short.
    local.setPackCheckTime(std::chrono::milliseconds(0));
    container = std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(serverUrlProvider, local.url()),
        platform::override(refreshTokenStoreProvider,
                           std::shared_ptr<RefreshTokenStore>(std::make_shared<MemoryRefreshTokenStore>()))});
    await(container->read(authProvider.future()));
    await(container->read(authProvider.notifier()).signInDev("Gail"));
  }
  std::shared_ptr<const PackRepository> packs() { return container->read(packRepositoryProvider); }
  // Overwrites the same file on each call, which suits tests that finish one upload before the
  // next.
  QString writtenPack(const QByteArray& bytes) {
    const QString path = folder.filePath(QStringLiteral("upload.zip"));
    EXPECT_TRUE(testing_support::writeTestFile(path, bytes));
    return path;
  }
  // Declares, sends and completes the file; the finished check job.
  PackJob uploadedPack(const QByteArray& bytes) {
    const QString file = writtenPack(bytes);
    const PackUpload upload = await(packs()->declare(file, "Sunken Keep"));
    EXPECT_EQ(upload.pack.state, PackState::uploading);
    await(packs()->send(upload, file));
    // The job returned by complete may still be waiting, so it is read again until it has ended.
    // Ended covers failure as well as success, so callers must look at the state.
    PackJob job = await(packs()->complete(upload.pack.id));
    while (!job.ended()) job = await(packs()->job(job.id));
    return job;
  }

  testing_support::LocalService local;
  QTemporaryDir folder;
  std::unique_ptr<platform::ProviderContainer> container;
};

// One pack's whole life: the copy saved at the end must match the uploaded file byte for byte, and
// once deleted the pack must be gone from the list.
TEST_F(PackRepositoryOnLocalService, APackIsUploadedCheckedCopiedAndDeleted) {
  const QByteArray bytes = testing_support::LocalService::samplePackFile(1, {"Gate", "Vault"});
  const PackJob job = uploadedPack(bytes);
  ASSERT_EQ(job.state, PackJobState::succeeded);
  ASSERT_TRUE(job.packId);
  const PackSummary pack = await(packs()->pack(*job.packId));
  EXPECT_EQ(pack.state, PackState::ready);
  EXPECT_EQ(pack.bytes, bytes.size());
  ASSERT_TRUE(pack.preview);
  EXPECT_EQ(pack.preview->scenes, (std::vector<QString>{"Gate", "Vault"}));
  EXPECT_EQ(await(packs()->list()).size(), 1u);

  const QString copy = folder.filePath(QStringLiteral("Sunken Keep.brindlemoor-pack.zip"));
  await(packs()->saveTo(pack.id, copy));
  EXPECT_EQ(packFileBytes(copy), bytes);

  await(packs()->remove(pack.id));
  EXPECT_TRUE(await(packs()->list()).empty());
}

// Raw deflate (no zlib header), as a zip holds a deflated file.
QByteArray rawDeflate(const QByteArray& bytes) {
  // Zeroing the stream leaves its allocator hooks null, which tells zlib to use its own.
  z_stream stream{};
  // The negative window size is what asks for raw deflate; a positive one would add the zlib
  // header and checksum, which a zip entry doesn't have.
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
  // The bound is asked for after the init because it depends on the stream's settings. With that
  // much room a single finishing call below is sure to reach the end of the stream.
  QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(bytes.size()))), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Cuts the buffer from the bound down to the bytes really made; otherwise the zero padding would
  // count as part of the packed file.
  out.resize(static_cast<qsizetype>(stream.total_out));
  deflateEnd(&stream);
  return out;
}

// Overwrites `width` bytes in place, lowest first, as zip fields are stored: 0x40000000 at width 4
// becomes 00 00 00 40, and 8 at width 2 becomes 08 00. The range must already exist in the array.
void putLittleEndian(QByteArray& bytes, qsizetype at, quint32 value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A pack archive whose one file is deflated, its directory giving `claimed` as the file's expanded length
// (its true length when none).
QByteArray deflatedPackArchive(const base::Json& document, const QString& name, const QByteArray& bytes,
                               std::optional<quint32> claimed = std::nullopt) {
  // The archive is built with the deflated bytes as the file's content, and then its directory
  // record is patched to describe them: method at offset 10 (8 is deflate), CRC of the expanded
  // bytes at 16, expanded length at 24. The packed length at 20 is left alone.
  QByteArray zip = testing_support::localPackArchive(document, {{name, rawDeflate(bytes)}});
  const qsizetype directory = zip.lastIndexOf(QByteArray("PK\x01\x02", 4));  // the file's, after pack.json's
  putLittleEndian(zip, directory + 10, 8, 2);
  putLittleEndian(zip, directory + 16, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()),
                                                                  static_cast<uInt>(bytes.size()))), 4);
  putLittleEndian(zip, directory + 24, claimed.value_or(static_cast<quint32>(bytes.size())), 4);
  return zip;
}

// Each case is a file that uploads normally and must then fail its check with one exact code and
// message, so the wording here is tied to the local service's.
TEST_F(PackRepositoryOnLocalService, ACheckThatFailsCarriesThePackProblem) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* code;
    const char* detail;
  };
  const base::Json document = {{"formatVersion", 1}, {"scenes", {"Gate"}}};
  const auto archive = [&document](const QString& name) {
    return testing_support::localPackArchive(document, {{name, QByteArray("picture")}});
  };
  const auto withScene = [](base::Json scene) {
    return testing_support::localPackArchive({{"formatVersion", 1}, {"scenes", {std::move(scene)}}}, {});
  };
  // An archive whose one picture says it is 1 GiB long: refused from its directory, before it is read.
  QByteArray huge = archive(QStringLiteral("assets/a/image"));
  // The last directory record belongs to the picture, the only file besides the pack document.
  const qsizetype directory = huge.lastIndexOf(QByteArray("PK\x01\x02", 4));
  // Sets both the packed and the expanded length to 0x40000000, 1,073,741,824 bytes. With the two
  // equal the ratio is 1, so the size cap is the rule that refuses it.
  for (const qsizetype at : {directory + 20, directory + 24}) putLittleEndian(huge, at, 0x40000000, 4);
  // Zip bombs made small: zeros that deflate about a thousand times.
  const QByteArray pastTheCap(testing_support::localPackEntryLimit + 1024 * 1024, '\0');
  // Under the cap, so the ratio decides: 4,194,304 bytes may pack to no less than about 41,944,
  // and zeros pack to roughly a tenth of that. `pastTheCap` breaks both rules, and its case
  // expects the cap to be reported.
  const QByteArray fourMegabytes(4 * 1024 * 1024, '\0');
  const QByteArray whole = archive(QStringLiteral("assets/a/image"));
  const base::Json picture = {{"id", "a"}, {"kind", "MAP"}, {"files", {"image"}}};
  // Starts from a valid document and lays `more` over it, so a case states just the part that is
  // wrong; a key in `more` replaces the one of the same name.
  const auto picturesArchive = [](base::Json more, std::map<QString, QByteArray> files) {
    base::Json made = {{"formatVersion", 1}, {"scenes", {"Gate"}}};
    made.update(more);
    return testing_support::localPackArchive(made, files);
  };
  // The directory is read first: a bad name after a damaged file is refused for its name.
  QByteArray damagedThenEvil = testing_support::localPackArchive(
      document, {{QStringLiteral("assets/a/image"), QByteArray("picture")}, {QStringLiteral("../../evil"), QByteArray("x")}});
  damagedThenEvil[damagedThenEvil.indexOf("picture")] = 'P';  // its CRC no longer holds

  // The edited archives keep their byte counts: "Picture" replaces the 7 letters of "picture", and
  // pack.jsoo is as long as pack.json, so the directory's offsets still hold. The bomb that lies
  // claims 1,024 bytes, within both limits, so it is caught only while unpacking. The NUL name
  // gives its length, 5, or the string would stop at "Ga".
  const Case cases[] = {
      {"not a zip", "not a zip at all", "PACK_FORMAT", "The file is not a zip archive."},
      {"a newer format", testing_support::LocalService::samplePackFile(2), "PACK_UNSUPPORTED_VERSION",
       "The Pack's format is newer than this service's."},
      {"../../evil", archive(QStringLiteral("../../evil")), "PACK_UNSAFE", "The archive names a file outside its folder."},
      {"a name climbing out", archive(QStringLiteral("assets/../../outside")), "PACK_UNSAFE",
       "The archive names a file outside its folder."},
      {"/abs", archive(QStringLiteral("/abs")), "PACK_UNSAFE", "The archive names a file outside its folder."},
      {"backslashes", archive(QStringLiteral("assets\\a\\image")), "PACK_UNSAFE", "The archive names a file outside its folder."},
      {"a drive letter", archive(QStringLiteral("C:outside")), "PACK_UNSAFE", "The archive names a file outside its folder."},
      {"an evil name after a damaged file", damagedThenEvil, "PACK_UNSAFE", "The archive names a file outside its folder."},
      {"1 GiB in the directory", huge, "PACK_UNSAFE", "A file in the archive expands past 64 MB."},
      {"a bomb past the cap", deflatedPackArchive(document, QStringLiteral("assets/a/image"), pastTheCap), "PACK_UNSAFE",
       "A file in the archive expands past 64 MB."},
      {"a bomb past the ratio", deflatedPackArchive(document, QStringLiteral("assets/a/image"), fourMegabytes), "PACK_UNSAFE",
       "A file in the archive expands over 100 times its packed size."},
      {"a bomb that lies about its length", deflatedPackArchive(document, QStringLiteral("assets/a/image"), pastTheCap, 1024),
       "PACK_UNSAFE", "A file in the archive expands past the length its directory gives."},
      {"a truncated zip", whole.left(whole.size() / 2), "PACK_FORMAT", "The archive is cut short: its directory is missing."},
      {"a damaged file", whole.left(whole.indexOf("picture")) + "Picture" + whole.mid(whole.indexOf("picture") + 7),
       "PACK_FORMAT", "A file in the archive can't be read."},
      {"no pack document", testing_support::localPackArchive(document, {}).replace("pack.json", "pack.jsoo"), "PACK_FORMAT",
       "The archive holds no pack document."},
      {"an absent picture file", picturesArchive({{"assets", {picture}}}, {}), "PACK_FORMAT",
       "The Pack names a picture file it doesn't hold: assets/a/image."},
      {"an absent picture", picturesArchive({{"sceneData", {{{"scene", {{"mapAssetId", "gone"}}}}}}, {"assets", base::Json::array()}}, {}),
       "PACK_FORMAT", "The Pack names a picture it doesn't hold: gone."},
      {"an absent handout picture", picturesArchive({{"handouts", {{{"title", "Letter"}, {"imageAssetId", "gone"}}}}}, {}),
       "PACK_FORMAT", "The Pack names a picture it doesn't hold: gone."},
      {"a NUL in a scene name", withScene(std::string("Ga\0te", 5)), "PACK_FORMAT", "Scene 1's name holds a control character."},
      {"a million characters", withScene(std::string(1'000'000, 'a')), "PACK_FORMAT", "Scene 1's name is over 200 characters."},
      {"an empty scene name", withScene(" "), "PACK_FORMAT", "Scene 1's name is empty."},
      {"a scene name not a text", withScene(7), "PACK_FORMAT", "Scene 1's name is not a text."},
      {"an entry name not a text", picturesArchive({{"entries", {{{"kind", "MONSTER"}, {"name", 7}}}}}, {}), "PACK_FORMAT",
       "An entry's name is not a text."},
      {"an entry kind not a text", picturesArchive({{"nonSrd", {{{"kind", 7}, {"name", "Hobb"}}}}}, {}), "PACK_FORMAT",
       "A listed entry's kind is not a text."},
      {"a row weight not a number", picturesArchive({{"tables", {{{"name", "Loot"}, {"rows", {{{"weight", "two"}}}}}}}}, {}),
       "PACK_FORMAT", "A table row's weight is not a number."},
  };
  for (const Case& each : cases) {
    // Names the case in any failure below, as the assertions are the same for each.
    SCOPED_TRACE(each.name);
    const PackJob job = uploadedPack(each.bytes);
    EXPECT_EQ(job.state, PackJobState::failed);
    // Stops the test here, because the lines below read through the optional.
    ASSERT_TRUE(job.error);
    EXPECT_EQ(job.error->code(), each.code);
    EXPECT_EQ(job.error->detail(), each.detail);
    EXPECT_EQ(job.error->status(), 400);
    // The upload's record stays readable after a failed check and carries the failure as its own
    // state.
    EXPECT_EQ(await(packs()->pack(*job.packId)).state, PackState::failed);
  }
}

TEST_F(PackRepositoryOnLocalService, APackWithItsPicturesAndPlainNamesIsReady) {
  // A scene name that reads like a path is only a name; a file that deflates well but stays under the
  // ratio, and a picture whose files are all there, pass.
  const base::Json document = {{"formatVersion", 1},
                               {"scenes", {"../../evil", "Gate"}},
                               {"sceneData", {{{"scene", {{"mapAssetId", "a"}}}}}},
                               {"assets", {{{"id", "a"}, {"kind", "MAP"}, {"files", {"image"}}}}}};
  QByteArray text;
  for (int i = 0; text.size() < 2 * 1024 * 1024; ++i) text += QByteArray::number(i * 7919 % 100003) + ' ';
  const PackJob job = uploadedPack(deflatedPackArchive(document, QStringLiteral("assets/a/image"), text));
  // Prints the service's reason when the check fails, since the state alone wouldn't say which
  // rule refused the archive.
  ASSERT_EQ(job.state, PackJobState::succeeded) << (job.error ? job.error->detail().toStdString() : std::string());
  const PackSummary pack = await(packs()->pack(*job.packId));
  ASSERT_TRUE(pack.preview);
  EXPECT_EQ(pack.preview->scenes, (std::vector<QString>{"../../evil", "Gate"}));
}

// The file is replaced between declare and send, so what arrives no longer matches the declared
// digest. The send itself must fail, with no call to complete, and the pack must be left failed
// with a format problem.
TEST_F(PackRepositoryOnLocalService, AFileChangedAfterItsDeclarationIsRefused) {
  const QString file = writtenPack(testing_support::LocalService::samplePackFile());
  const PackUpload upload = await(packs()->declare(file, "Sunken Keep"));
  ASSERT_TRUE(testing_support::writeTestFile(file, testing_support::LocalService::samplePackFile(1, {"Other"})));
  EXPECT_THROW(await(packs()->send(upload, file)), ApiProblem);
  const PackSummary pack = await(packs()->pack(upload.pack.id));
  EXPECT_EQ(pack.state, PackState::failed);
  EXPECT_EQ(pack.error->code(), "PACK_FORMAT");
}

}  // namespace
}  // namespace app
