/*
 * Drives the uploader over real HTTP against a local test service and judges it by the requests
 * that service recorded. A test writes files into a temporary folder, tells the service which
 * transfers to name and how to answer each PUT, and then awaits one upload. The checks look at the
 * declaration, the order and content of the PUTs, the progress reports and the number of
 * "complete" calls, which shows whether an upload got to its end. The service's record grows
 * through a whole test, so tests that upload more than once compare against running totals.
 */
#include "vtt_app/assets/asset_uploader.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "base/errors.h"
#include "testing/await.h"
#include "testing/test_images.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_client.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::await;
using testing_support::RecordedRequest;
using testing_support::Reply;

// The "c1" here has to match the campaign id that upload() passes, and "a1" in declareWith has to
// match the completion path registered in SetUp; otherwise requests go to paths with no reply set.
constexpr char kUploadBase[] = "/api/campaigns/c1/assets";

class AssetUploaderTest : public ::testing::Test {
 protected:
  // The service starts first because the client options take its address. The completion reply is
  // set here for every test, so a test that expects no completion proves it by the count and not
  // by a missing reply.
  void SetUp() override {
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(folder.isValid());
    api = std::make_shared<ApiClient>(*http, ApiClientOptions{.serviceAddress = service.url(), .log = &log});
    repository = std::make_shared<const AssetRepository>(api, false);
    service.on("POST", QString(kUploadBase) + "/a1/complete", Reply::empty());
  }

  // The service's session: one PUT transfer per path, to "/files/<path>", with a signed query and a header.
  void declareWith(const std::vector<QString>& paths) {
    // Starting from an explicit array keeps the answer a list when no paths are given, which the
    // empty folder test needs. For "image" the entry gets the path files/image with the signature
    // as its query, and the header value "c-image".
    base::Json uploads = base::Json::array();
    for (const QString& path : paths) {
      uploads.push_back({{"path", path.toStdString()},
                         {"url", service.url().resolved(QUrl("files/" + path + "?signature=s3cret")).toString().toStdString()},
                         {"headers", {{"x-upload-check", "c-" + path.toStdString()}}}});
    }
    // The service's list is set independently of what the folder holds, so a test can leave out a
    // declared file or name one that was never declared.
    service.on("POST", kUploadBase,
               Reply::json({{"asset", {{"id", "a1"}}}, {"expiresAt", "2030-01-01T00:00:00Z"}, {"uploads", uploads}}, 201));
  }
  // A failed assertion in here only leaves this helper; the test is marked as failed but goes on.
  void writeUploadFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(testing_support::writeTestFile(folder.filePath(path), bytes));
  }
  // Gives the paths in the order the service recorded them, repeats included. Cutting off the
  // "/files/" prefix turns "/files/tiles/0/0_0.png" back into the declared "tiles/0/0_0.png".
  std::vector<QString> putOrder() const {
    std::vector<QString> out;
    for (const RecordedRequest& request : service.requests())
      if (request.method == "PUT") out.push_back(request.path.mid(QStringLiteral("/files/").size()));
    return out;
  }
  // Counts since the service started, not since the last upload.
  std::size_t completions() const { return service.requests("POST", QString(kUploadBase) + "/a1/complete").size(); }
  // The uploader is a temporary that is gone once this returns, while the task may still be
  // waiting on the network, so a running upload has to manage without its uploader object.
  QCoro::Task<QString> upload(AssetUploader::OnProgress onProgress = {}) {
    return uploader().uploadFolder("c1", folder.path(), AssetKind::map, 640, 480, std::nullopt, std::move(onProgress));
  }
  AssetUploader uploader() const { return AssetUploader(repository, http); }

  // Members are destroyed in reverse order, so the log and the network manager, which the client
  // was given by pointer and by reference, have to stay declared before it.
  AppLog log;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  testing_support::TestService service;
  QTemporaryDir folder;
  std::shared_ptr<ApiClient> api;
  std::shared_ptr<const AssetRepository> repository;
};

TEST(AssetContentTypes, ComeFromTheNameElseFromTheFirstBytes) {
  QTemporaryDir dir;
  struct Case {
    const char* path;
    QByteArray bytes;
    const char* type;
  };
  // The upper-case "0_0.PNG" holds no picture, so it shows both that case is ignored and that the
  // name wins over the content. "RIFF1234WEB" is 11 bytes, one short of the 12 that a WebP
  // signature takes, and two bytes are too few for a JPEG.
  const Case cases[] = {
      {"manifest.json", "{}", "application/json"},
      {"tiles/0/0_0.PNG", "not a png", "image/png"},
      {"a.JpEg", "", "image/jpeg"},
      {"b.jpg", "", "image/jpeg"},
      {"c.webp", "", "image/webp"},
      {"image", QByteArray("\x89PNG\r\n\x1a\n", 8), "image/png"},
      {"photo", QByteArray("\xFF\xD8\xFF\xE0", 4), "image/jpeg"},
      {"cover", "RIFF1234WEBP", "image/webp"},
      {"short", "RIFF1234WEB", "application/octet-stream"},
      {"notes.txt", QByteArray("\xFF\xD8", 2), "application/octet-stream"},
      // Only the last segment names the file.
      {"x.png/image", "plain", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    // The file on disk is named by the case's index, such as "5", so it has no ending of its own
    // and the type can come only from the path given or from the bytes.
    const QString file = dir.filePath(QString::number(&c - cases));
    ASSERT_TRUE(testing_support::writeTestFile(file, c.bytes));
    EXPECT_EQ(await(AssetUploader::contentTypeOf(c.path, file)), c.type) << c.path;
  }
  // A name that says what it is is never opened.
  EXPECT_EQ(await(AssetUploader::contentTypeOf("gone.png", dir.filePath("missing"))), "image/png");
  // The first three bytes of a PNG signature are not enough; a short head has to give no type and
  // must not be read past its end.
  EXPECT_EQ(AssetUploader::sniffImageType(QByteArrayView("\x89PN", 3)), std::nullopt);
}

TEST_F(AssetUploaderTest, DeclaresSendsEachFileAsTheServiceSaysAndCompletes) {
  writeUploadFile("manifest.json", QByteArray(10, 'm'));
  writeUploadFile("tiles/0/0_0.png", QByteArray(20, 'p'));
  // Thirty letters under a name without an ending match no picture signature, so this one is
  // declared as application/octet-stream.
  writeUploadFile("image", QByteArray(30, 'i'));
  // The service does not want the manifest: only what it names is sent.
  declareWith({"tiles/0/0_0.png", "image"});
  service.on("PUT", "/files/tiles/0/0_0.png", Reply::empty(200));
  service.on("PUT", "/files/image", Reply::empty(201));
  std::vector<UploadProgress> reports;
  EXPECT_EQ(await(upload([&](const UploadProgress& p) { reports.push_back(p); })), "a1");

  const base::Json declared = service.requests("POST", kUploadBase).at(0).json();
  EXPECT_EQ(declared["kind"], "MAP");
  EXPECT_FALSE(declared.contains("name"));
  std::set<std::string> files;
  // Collected in a set, so the order in which the folder is listed does not matter. Comparing
  // dumped text also fixes the order of the keys within each entry.
  for (const base::Json& file : declared["files"]) files.insert(file.dump());
  EXPECT_EQ(files, (std::set<std::string>{R"({"path":"manifest.json","contentType":"application/json","bytes":10})",
                                          R"({"path":"tiles/0/0_0.png","contentType":"image/png","bytes":20})",
                                          R"({"path":"image","contentType":"application/octet-stream","bytes":30})"}));
  // One report comes before any transfer and one after each of the two files sent. The totals
  // count all declared files, 3 files and 60 bytes, while the done figures count only what was
  // sent, so the last report stops at 2 files and 20 + 30 = 50 bytes.
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports.front(), (UploadProgress{3, 0, 60, 0}));
  EXPECT_EQ(reports.back().filesDone, 2);
  EXPECT_EQ(reports.back().bytesDone, 50);

  for (const QString& path : {QString("tiles/0/0_0.png"), QString("image")}) {
    const auto sent = service.requests("PUT", "/files/" + path);
    ASSERT_EQ(sent.size(), 1u) << path.toStdString();
    EXPECT_EQ(sent[0].query, "signature=s3cret");
    EXPECT_EQ(sent[0].header("x-upload-check"), ("c-" + path).toUtf8());
    // The service's own client headers must not travel to a signed address, which already carries
    // its credential.
    EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(sent[0].header("X-VTT-Client"), std::nullopt);
    EXPECT_EQ(sent[0].body.size(), path == "image" ? 30 : 20);
  }
  EXPECT_EQ(completions(), 1u);
}

TEST_F(AssetUploaderTest, ReportsEveryFileAndAThrowingReportFailsTheUpload) {
  writeUploadFile("a", QByteArray(10, 'a'));
  writeUploadFile("b", QByteArray(20, 'b'));
  writeUploadFile("c", QByteArray(30, 'c'));
  declareWith({"a", "b", "c"});
  for (const char* path : {"a", "b", "c"}) service.on("PUT", QString("/files/") + path, Reply::empty(200));
  std::vector<UploadProgress> reports;
  await(upload([&](const UploadProgress& p) { reports.push_back(p); }));
  // One report before the first transfer plus one for each of the three files.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports.front(), (UploadProgress{3, 0, 60, 0}));
  EXPECT_EQ(reports.back(), (UploadProgress{3, 3, 60, 60}));
  ASSERT_EQ(completions(), 1u);

  // The first call is the report made before any transfer, so the second comes after a finished
  // file: the exception strikes in the middle of the upload. The replies set above serve this
  // upload too.
  int calls = 0;
  EXPECT_THROW(await(upload([&](const UploadProgress&) {
                 if (++calls == 2) throw std::runtime_error("the page is gone");
               })),
               std::runtime_error);
  EXPECT_EQ(completions(), 1u) << "the second upload completes nothing";
}

// No files is a valid upload: the declaration holds an empty list, the opening report is the only
// one, and the asset is still completed.
TEST_F(AssetUploaderTest, AnEmptyFolderDeclaresNothingAndCompletes) {
  declareWith({});
  std::vector<UploadProgress> reports;
  EXPECT_EQ(await(upload([&](const UploadProgress& p) { reports.push_back(p); })), "a1");
  EXPECT_EQ(service.requests("POST", kUploadBase).at(0).json()["files"], base::Json::array());
  EXPECT_EQ(reports, (std::vector<UploadProgress>{{0, 0, 0, 0}}));
  EXPECT_EQ(completions(), 1u);
}

TEST_F(AssetUploaderTest, FourWorkersTakeTransfersFromTheEnd) {
  const std::vector<QString> paths{"f0", "f1", "f2", "f3", "f4", "f5"};
  for (const QString& path : paths) writeUploadFile(path, path.toUtf8());
  declareWith(paths);
  // The last transfer's worker finishes first and goes on with the second, then the first. It finishes only
  // after a while, so that the other three workers' transfers have reached the service before its next one.
  for (const QString& path : paths) {
    // The four workers start with f5, f4, f3 and f2. At 150 ms the worker of f5 is free and takes
    // f1, then f0, both answered at once, while the others stay busy until 800 ms.
    const Reply reply = path == "f5"                   ? Reply::empty(200).after(150ms)
                        : path == "f1" || path == "f0" ? Reply::empty(200)
                                                       : Reply::empty(200).after(800ms);
    service.on("PUT", "/files/" + path, reply);
  }
  await(upload());
  const std::vector<QString> order = putOrder();
  ASSERT_EQ(order.size(), 6u);
  // The first four are compared as a set because they travel in parallel and may arrive in any
  // order. The last two come from one worker, one after the other, so their places are fixed.
  EXPECT_EQ(std::set<QString>(order.begin(), order.begin() + 4), (std::set<QString>{"f2", "f3", "f4", "f5"}));
  EXPECT_EQ(order[4], "f1");
  EXPECT_EQ(order[5], "f0");
}

// With two transfers for four workers, two workers find the queue empty at the start. They have to
// end without holding up the upload or sending anything twice.
TEST_F(AssetUploaderTest, TwoFilesKeepTwoWorkersBusyAndTheOthersEnd) {
  writeUploadFile("x", "1");
  writeUploadFile("y", "2");
  declareWith({"x", "y"});
  service.on("PUT", "/files/x", Reply::empty(200).after(200ms));
  service.on("PUT", "/files/y", Reply::empty(200).after(200ms));
  await(upload());
  EXPECT_EQ(putOrder().size(), 2u);
  EXPECT_EQ(completions(), 1u);
}

TEST_F(AssetUploaderTest, AFailedWorkerLetsTheOthersEmptyTheQueueAndNothingCompletes) {
  const std::vector<QString> paths{"f0", "f1", "f2", "f3", "f4", "f5"};
  for (const QString& path : paths) writeUploadFile(path, path.toUtf8());
  declareWith(paths);
  for (const QString& path : paths) service.on("PUT", "/files/" + path, Reply::empty(200).after(100ms));
  // Replaces the reply the loop set for f5. As the last transfer it is taken first, and it is
  // refused at once while the other workers wait 100 ms, so most of the queue is still untouched
  // when the failure happens.
  service.on("PUT", "/files/f5", Reply::problem(403, "FORBIDDEN"));
  try {
    await(upload());
    ADD_FAILURE() << "the upload succeeded";
  } catch (const UploadFailed& failed) {
    EXPECT_EQ(failed.path(), "f5");
    EXPECT_EQ(failed.status(), 403);
    EXPECT_STREQ(failed.what(), "Upload of f5 failed (HTTP 403)");
  }
  // The three remaining workers still send f4 down to f0, and a 403 is not tried again, so there
  // are exactly six requests.
  EXPECT_EQ(putOrder().size(), 6u);
  EXPECT_EQ(completions(), 0u);
}

TEST_F(AssetUploaderTest, RetriesOnceOnAServerErrorOrABrokenConnection) {
  writeUploadFile("image", "bytes");
  declareWith({"image"});
  // The target is a path that would answer 200, so following the redirect would show up as a
  // successful upload and as a request to "/elsewhere".
  const QByteArray redirect = "HTTP/1.1 302 Found\r\nLocation: " + service.url().toString().toUtf8() +
                              "elsewhere\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  service.on("PUT", "/elsewhere", Reply::empty(200));
  struct Case {
    const char* what;
    std::vector<Reply> replies;
    std::size_t requests;  // 0: at least 2
    int failedStatus;  // 0: success; -1: no answer
  };
  // The last reply of a list is repeated, so a single 503 answers both attempts. Statuses below
  // 500, the redirect's 302 among them, end the upload after one request; a 503 or a lost
  // connection earns one more.
  const std::vector<Case> cases{
      {"403", {Reply::problem(403, "FORBIDDEN")}, 1, 403},
      {"a redirect is not followed", {Reply::raw(redirect)}, 1, 302},
      {"503 then 200", {Reply::problem(503, "BUSY"), Reply::empty(200)}, 2, 0},
      {"503 twice", {Reply::problem(503, "BUSY")}, 2, 503},
      // Qt itself sends again on a connection that broke early, so these count at least two requests.
      {"a dropped connection then 200", {Reply::drop(), Reply::empty(200)}, 0, 0},
      {"dropped connections only", {Reply::drop()}, 0, -1},
  };
  // Both totals run across the cases because the service never forgets a request. Two of the six
  // cases succeed, so the completions end at 2.
  std::size_t sent = 0;
  std::size_t completed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service.on("PUT", "/files/image", c.replies);
    try {
      await(upload());
      EXPECT_EQ(c.failedStatus, 0);
      ++completed;
    } catch (const UploadFailed& failed) {
      EXPECT_EQ(failed.status(), c.failedStatus);
    } catch (const TransferUnreachable& unreachable) {
      EXPECT_EQ(c.failedStatus, -1);
      // The transport error's text must not give away the signature in the address's query.
      EXPECT_FALSE(QString(unreachable.what()).contains("s3cret")) << unreachable.what();
    }
    // Takes away the requests of the earlier cases, leaving those of this one.
    const std::size_t made = service.requests("PUT", "/files/image").size() - sent;
    if (c.requests > 0) EXPECT_EQ(made, c.requests);
    else EXPECT_GE(made, 2u);
    sent = service.requests("PUT", "/files/image").size();
    EXPECT_EQ(completions(), completed);
  }
  EXPECT_TRUE(service.requests("PUT", "/elsewhere").empty());
}

TEST_F(AssetUploaderTest, SendsOnlyToHttpsOrToALoopbackHost) {
  EXPECT_TRUE(AssetUploader::isTransferAddress(QUrl("https://files.example/a?sig=1")));
  EXPECT_TRUE(AssetUploader::isTransferAddress(QUrl("http://127.0.0.1:9/a")));
  EXPECT_TRUE(AssetUploader::isTransferAddress(QUrl("http://[::1]:9/a")));
  EXPECT_TRUE(AssetUploader::isTransferAddress(QUrl("http://localhost/a")));
  // Plain http is refused for a host that is not loopback, and the ftp case shows that a loopback
  // host does not excuse another scheme.
  for (const char* url : {"http://files.example/a", "file:///etc/passwd", "data:text/plain,x", "ftp://127.0.0.1/a"}) {
    EXPECT_FALSE(AssetUploader::isTransferAddress(QUrl(url))) << url;
  }
  // QNetworkAccessManager can write to file: addresses itself, so the address has to be refused
  // before a request is made; the missing target file shows that it was.
  writeUploadFile("image", "bytes");
  service.on("POST", kUploadBase,
             Reply::json({{"asset", {{"id", "a1"}}},
                          {"expiresAt", "2030-01-01T00:00:00Z"},
                          {"uploads", {{{"path", "image"}, {"url", "file:///tmp/brindle-upload-target"}}}}}));
  EXPECT_THROW(await(upload()), base::ArgumentError);
  EXPECT_FALSE(QFileInfo::exists("/tmp/brindle-upload-target"));
  EXPECT_EQ(completions(), 0u);
}

// The folder holds only "image", so there are no bytes for the "other" the service names. The
// upload has to fail before any PUT and must not complete.
TEST_F(AssetUploaderTest, ATransferOfAnUndeclaredPathFailsTheUpload) {
  writeUploadFile("image", "bytes");
  declareWith({"other"});
  EXPECT_THROW(await(upload()), std::runtime_error);
  EXPECT_TRUE(putOrder().empty());
  EXPECT_EQ(completions(), 0u);
}

}  // namespace
}  // namespace app
