/*
 * Runs the downloader against a local HTTP test service, a temporary folder and a fake clock. A
 * fixture test registers replies on `service`, calls `start` to launch the download as a coroutine
 * that stores its outcome in a shared `PendingDownload`, and then `finish` waits for it and
 * rethrows a failure. `progress` collects the byte counts reported by the downloads of one test,
 * and `leftInFolder` shows which files survive. Time moves only through `clock->advance`, so the
 * stall limit is tested without real waiting. The last tests need no service: they check `verify`,
 * the progress text and the failure sentences directly.
 */
#include "vtt_app/updates/update_downloader.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::Reply;

QString sha256Hex(const QByteArray& bytes) {
  // `sodium_init` returns 0 the first time and 1 when the library is already set up, so repeated
  // calls from several tests pass; only -1 is a failure.
  EXPECT_GE(sodium_init(), 0);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long long>(bytes.size()));
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

// A repeatable pattern in which a lost or misplaced chunk shows. `i * 31` alone would repeat every
// 256 bytes; `i / 251` shifts it by one every 251 bytes. Byte 0 is 0, while byte 256 is (7936 + 1)
// & 0xff = 1.
QByteArray installerBytes(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) & 0xff);
  return bytes;
}

// The announced length is independent of the body a test appends, so a reply can promise 200000
// bytes and deliver 100000.
QByteArray rawHead(qint64 length) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(length) +
         "\r\n\r\n";
}

// The outcome of one download, shared by the coroutine and the test. Once `done` is true, exactly
// one of `file` and `error` is set.
struct PendingDownload {
  bool done = false;
  std::optional<QString> file;
  std::exception_ptr error;
};

// Both parameters are taken by value so that they live in the coroutine's own frame; `start` drops
// the returned task and the download runs on without it. Any exception is stored instead of being
// lost with that task.
QCoro::Task<> runDownload(QCoro::Task<QString> task, std::shared_ptr<PendingDownload> pending) {
  try {
    pending->file = co_await task;
  } catch (...) {
    pending->error = std::current_exception();
  }
  // Set last, so a test that sees `done` also finds the file or the error.
  pending->done = true;
}

class UpdateDownloaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(temp.isValid());
    // Not created here: the downloader has to make the missing folders itself, and tests that need
    // something in the folder beforehand call `mkpath`.
    folder = temp.path() + "/updates/0.19.0";
  }

  // The size and digest describe `bytes`, whatever the service really sends for `path`; the
  // mismatch cases rest on that difference. The leading slash is cut so that the path resolves
  // relative to the service's URL.
  UpdateDownload announced(const QByteArray& bytes, const QString& path = "/files/setup.exe") const {
    return UpdateDownload(service.url().resolved(QUrl(path.mid(1))), sha256Hex(bytes), bytes.size());
  }

  // The progress callback appends to the fixture's `progress`, so a second download in the same
  // test adds to the first one's values unless the list is cleared. Without a `cancel` argument
  // the download gets a fresh token of its own.
  std::shared_ptr<PendingDownload> start(const UpdateDownload& download, UpdateCancel cancel = {}) {
    auto pending = std::make_shared<PendingDownload>();
    runDownload(
        downloader.download(download, folder, cancel, [this](qint64 received) { progress.push_back(received); }),
        pending);
    return pending;
  }

  // Runs the download to its end: the final file, or the failure rethrown.
  QString finish(const std::shared_ptr<PendingDownload>& pending) {
    EXPECT_TRUE(testing_support::waitUntil([&] { return pending->done; }));
    if (pending->error) std::rethrow_exception(pending->error);
    return *pending->file;
  }

  // Catches `UpdateFailed` only; any other exception passes through and fails the test. The value
  // returned after `ADD_FAILURE` just satisfies the return type, with a reason that no download
  // case here expects.
  UpdateFailed failure(const UpdateDownload& download) {
    try {
      finish(start(download));
    } catch (const UpdateFailed& failed) {
      return failed;
    }
    ADD_FAILURE() << "the download did not fail";
    return UpdateFailed(UpdateFailure::notInstalled);
  }

  // `QDir::System` also lists device files, so the link to /dev/full would show up if it were left
  // behind. A folder that does not exist gives an empty list.
  QStringList leftInFolder() const { return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System); }

  testing_support::TestService service;
  QTemporaryDir temp;
  QString folder;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::vector<QString> console;
  std::vector<qint64> progress;
  testing_support::EventDrain drain;
  std::shared_ptr<QNetworkAccessManager> http = std::make_shared<QNetworkAccessManager>();
  // Must stay below `http` and `clock`: members are initialised in declaration order, and this
  // initialiser reads both.
  UpdateDownloader downloader{http, clock, [this](const QString& line) { console.push_back(line); }};
};

TEST_F(UpdateDownloaderTest, StreamsTheInstallerToItsPartFileAndNamesItOnlyOnceVerified) {
  const QByteArray bytes = installerBytes(3 * 1024 * 1024 + 17);
  service.on("GET", "/files/setup.exe", Reply::text(200, bytes, "application/octet-stream"));
  const UpdateDownload download = announced(bytes);

  const QString file = finish(start(download));
  EXPECT_EQ(file, folder + "/setup.exe");
  QFile written(file);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), bytes);
  EXPECT_EQ(leftInFolder(), QStringList({"setup.exe"}));
  ASSERT_FALSE(progress.empty());
  EXPECT_GT(progress.size(), 1u);  // chunk by chunk
  EXPECT_EQ(progress.back(), bytes.size());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_NO_THROW(testing_support::await(UpdateDownloader::verify(file, download)));
}

TEST_F(UpdateDownloaderTest, FailsWithTheReasonOfEachBrokenTransferAndLeavesNoFile) {
  const QByteArray bytes = installerBytes(200'000);
  QByteArray changed = bytes;
  // One flipped bit keeps the size equal, so only the digest can tell this body from the announced
  // one.
  changed[1000] = static_cast<char>(changed[1000] ^ 1);
  service.on("GET", "/long", Reply::text(200, bytes + "x", "application/octet-stream"));
  service.on("GET", "/changed", Reply::text(200, changed, "application/octet-stream"));
  // The head promises all 200000 bytes but the body stops halfway, whereas "/short" is a reply of
  // 150000 bytes that falls below the announced size. Both must count as interrupted, not as a
  // mismatch.
  service.on("GET", "/half", Reply::raw(rawHead(bytes.size()) + bytes.left(100'000)));
  service.on("GET", "/short", Reply::text(200, bytes.left(150'000), "application/octet-stream"));
  service.on("GET", "/refused", Reply::drop());

  struct Case {
    QString path;
    UpdateFailure reason;
    QString detail;
  };
  // "/missing" has no registered reply, so the service answers it with 404.
  const std::vector<Case> cases = {
      {"/missing", UpdateFailure::interrupted, "HTTP 404"},
      {"/long", UpdateFailure::mismatch, "too long"},
      {"/changed", UpdateFailure::mismatch, "sha256"},
      {"/half", UpdateFailure::interrupted, "100000 of 200000 bytes"},
      {"/short", UpdateFailure::interrupted, "150000 of 200000 bytes"},
      {"/refused", UpdateFailure::interrupted, "TransferBroken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // Without this, the size check at the end of the loop could read the last value of the
    // previous case.
    progress.clear();
    const UpdateFailed failed = failure(announced(bytes, c.path));
    EXPECT_EQ(failed.reason(), c.reason);
    EXPECT_EQ(failed.detail(), c.detail);
    EXPECT_EQ(leftInFolder(), QStringList());
    // Nothing past the announced size is ever written.
    if (!progress.empty()) {
      EXPECT_LE(progress.back(), bytes.size());
    }
  }
}

TEST_F(UpdateDownloaderTest, DeletesAnEarlierFinalFileBeforeItStarts) {
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile earlier(folder + "/setup.exe");
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write("abandoned");
  earlier.close();
  // No reply is registered, so the request ends in 404. The old file must be gone even though
  // nothing replaced it.
  const UpdateFailed failed = failure(announced(installerBytes(10)));
  EXPECT_EQ(failed.detail(), "HTTP 404");
  EXPECT_FALSE(QFile::exists(folder + "/setup.exe"));
}

TEST_F(UpdateDownloaderTest, GivesUpAfterThirtySecondsWithoutAChunk) {
  const QByteArray bytes = installerBytes(100'000);
  service.on("GET", "/files/setup.exe", Reply::raw(rawHead(bytes.size()) + bytes.left(40'000), false));
  const auto pending = start(announced(bytes));
  // The limit starts anew with each chunk, so the clock may move only after the last of the 40000
  // bytes has been reported.
  ASSERT_TRUE(testing_support::waitUntil([&] { return !progress.empty() && progress.back() == 40'000; }));
  clock->advance(29s);
  // Gives a timeout that fired too early the chance to reach `pending`; otherwise the next check
  // would pass without proving anything. 29 s is within the 30 s limit, and the following 2 s
  // bring the total to 31 s.
  QCoreApplication::processEvents();
  EXPECT_FALSE(pending->done);
  clock->advance(2s);
  try {
    finish(pending);
    ADD_FAILURE() << "the stalled download finished";
  } catch (const UpdateFailed& failed) {
    EXPECT_EQ(failed.reason(), UpdateFailure::interrupted);
    EXPECT_EQ(failed.detail(), "TransferTimeout");
  }
  EXPECT_EQ(leftInFolder(), QStringList());
}

TEST_F(UpdateDownloaderTest, CancelledBeforeTheAnswerOrDuringTheBodyLeavesOnlyTheFolder) {
  const QByteArray bytes = installerBytes(100'000);
  service.on("GET", "/files/setup.exe", Reply::silent());
  UpdateCancel cancel;
  auto pending = start(announced(bytes), cancel);
  // Waiting until the service has the request makes sure that the cancel arrives while the
  // response head is awaited, not before the request was sent.
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));
  cancel.cancel();
  cancel.cancel();
  EXPECT_THROW(finish(pending), UpdateCancelled);
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(leftInFolder(), QStringList());

  service.on("GET", "/slow", Reply::raw(rawHead(bytes.size()) + bytes.left(30'000), false));
  // A cancelled token stays cancelled, so the second download needs a new one.
  UpdateCancel during;
  pending = start(announced(bytes, "/slow"), during);
  ASSERT_TRUE(testing_support::waitUntil([&] { return !progress.empty(); }));
  during.cancel();
  EXPECT_THROW(finish(pending), UpdateCancelled);
  EXPECT_EQ(leftInFolder(), QStringList());

  // Already cancelled: nothing is asked for.
  const std::size_t asked = service.requests().size();
  EXPECT_THROW(finish(start(announced(bytes), during)), UpdateCancelled);
  EXPECT_EQ(service.requests().size(), asked);
}

TEST_F(UpdateDownloaderTest, AFullDiskIsToldApart) {
  if (!QFile::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  const QByteArray bytes = installerBytes(50'000);
  service.on("GET", "/files/setup.exe", Reply::text(200, bytes, "application/octet-stream"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // The part file leads to a device that is always full.
  std::filesystem::create_symlink("/dev/full", (folder + "/setup.exe.part").toStdString());
  const UpdateFailed failed = failure(announced(bytes));
  EXPECT_EQ(failed.reason(), UpdateFailure::diskFull);
  // A full disk carries no detail, unlike the other failures tested here.
  EXPECT_EQ(failed.detail(), std::nullopt);
  EXPECT_EQ(updateFailureSentence(failed.reason()),
            QString::fromUtf8("Couldn\u2019t download the update: there\u2019s no room on the disk."));
  EXPECT_EQ(leftInFolder(), QStringList());
  // The clean-up must remove the link and leave its target alone.
  EXPECT_TRUE(QFile::exists("/dev/full"));
}

TEST(UpdateVerifyTest, ChecksTheSizeBeforeTheDigest) {
  QTemporaryDir temp;
  const QString path = temp.path() + "/setup.exe";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("0123456789");
  // Closing flushes the buffered bytes; `verify` opens the file by path and would otherwise find
  // it shorter.
  file.close();
  const QString digest = sha256Hex("0123456789");
  // Gives the failure's detail, or nullopt when `verify` succeeds.
  const auto reasonOf = [&path](const UpdateDownload& download) -> std::optional<QString> {
    try {
      testing_support::await(UpdateDownloader::verify(path, download));
    } catch (const UpdateFailed& failed) {
      return failed.detail();
    }
    return std::nullopt;
  };
  EXPECT_EQ(reasonOf(UpdateDownload(QUrl("https://dl.example/setup.exe"), digest, 10)), std::nullopt);
  // The digest is right and only the size is off by one, so "size" shows which check rejected the
  // file.
  EXPECT_EQ(reasonOf(UpdateDownload(QUrl("https://dl.example/setup.exe"), digest, 11)), "size");
  EXPECT_EQ(reasonOf(UpdateDownload(QUrl("https://dl.example/setup.exe"), sha256Hex("0123456788"), 10)), "sha256");
}

TEST(UpdateProgressTest, WritesMegabytesWithOneDecimalBelowTenMebibytes) {
  // 5000000 / 1048576 is 4.77 and 20000000 / 1048576 is 19.07, rounded to 5 and 19.
  EXPECT_EQ(downloadProgressText(5'000'000, 20'000'000), "5 of 19 MB");
  EXPECT_EQ(downloadProgressText(1'572'864, 3'145'728), "1.5 of 3.0 MB");
  // One byte below 10 MiB still gets a decimal, although it rounds to 10.0; the next case, at
  // exactly 10 MiB, gets none.
  EXPECT_EQ(downloadProgressText(0, 10'485'759), "0.0 of 10.0 MB");
  EXPECT_EQ(downloadProgressText(10'485'760, 10'485'760), "10 of 10 MB");
}

TEST(UpdateFailureTest, EveryReasonHasItsSentence) {
  EXPECT_EQ(updateFailureSentence(UpdateFailure::interrupted),
            QString::fromUtf8("Couldn\u2019t download the update: the download was interrupted."));
  EXPECT_EQ(updateFailureSentence(UpdateFailure::notInstalled),
            QString::fromUtf8("Couldn\u2019t install the update: the installer didn\u2019t start."));
  EXPECT_EQ(updateFailureSentence(UpdateFailure::mismatch),
            QString::fromUtf8("Couldn\u2019t download the update: it didn\u2019t match what we published."));
  // `what()` has the detail in brackets when there is one and no brackets otherwise.
  EXPECT_EQ(std::string(UpdateFailed(UpdateFailure::mismatch, QString("sha256")).what()),
            "UpdateFailed: mismatch (sha256)");
  EXPECT_EQ(std::string(UpdateFailed(UpdateFailure::diskFull).what()), "UpdateFailed: diskFull");
}

}  // namespace
}  // namespace app
