/*
 * Runs the update notifier against a local HTTP service and a fake clock, so five seconds, six
 * hours and the ten-second limit pass without real waiting. The fixture overrides the providers
 * for the version, source, keys, clock, console, log and folders, and the tests read back
 * requests, published releases and written lines. A freshly generated key pair signs the
 * manifests. Network replies still need the event loop, so a test first waits for a request to
 * arrive and only then moves the clock past a limit.
 */
#include "vtt_app/updates/latest_update.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/base64.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/updates/update_keys.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using testing_support::Reply;

// Fills the digest field of the signed manifests; no test here downloads the installer it would
// describe.
const std::string kCheckDigest = "3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b";

// Makes a new key pair for each instance under one fixed key id. A second signer's manifest
// therefore names a key the app knows, and fails on the signature itself and not on an unknown id.
struct CheckSigner {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publicKey{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secretKey{};
  CheckSigner() {
    // sodium_init() gives 0 the first time and 1 when already done, so a second signer passes as
    // well; only a negative result is a failure.
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(publicKey.data(), secretKey.data());
  }
  UpdateKeys keys() const { return {{"0123456789abcdef", QString::fromStdString(base::base64Encode(publicKey))}}; }
  // The manifest travels as a string inside the reply, so the bytes that were signed are the bytes
  // that get verified; nested as JSON, it could be written out differently.
  Reply signedRelease(const std::string& version) const {
    const std::string manifest =
        base::Json({{"version", version},
                    {"notes", {"New things"}},
                    {"downloads",
                     {{"windows", {{"url", "https://dl.example/setup.exe"}, {"sha256", kCheckDigest}, {"size", 10}}}}}})
            .dump();
    std::array<unsigned char, crypto_sign_BYTES> signature{};
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                         manifest.size(), secretKey.data());
    return Reply::json(
        {{"manifest", manifest}, {"signature", base::base64Encode(signature)}, {"key", "0123456789abcdef"}});
  }
};

// Shared between the test and the coroutine, so the result has a place to go whichever of them
// ends first.
struct PendingCheck {
  bool done = false;
  bool fetched = false;
};

// A QCoro task starts at once and runs on when its handle is dropped, so callers may ignore what
// this returns. `done` is set last: a test that sees it can read `fetched`.
QCoro::Task<> runCheck(QCoro::Task<bool> task, std::shared_ptr<PendingCheck> pending) {
  pending->fetched = co_await task;
  pending->done = true;
}

class LatestUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start());
    ASSERT_TRUE(temp.isValid());
  }

  // The containers are locals of the tests and so go before the fixture's members, which the
  // overrides refer to by pointer or through `this`.
  std::unique_ptr<platform::ProviderContainer> makeContainer(const QString& version = "0.18.0") {
    return std::make_unique<platform::ProviderContainer>(std::vector<platform::Override>{
        platform::override(currentVersionProvider, version),
        platform::override(updatesUrlProvider, service.url().resolved(QUrl("releases/"))),
        platform::override(platform::clockProvider, std::static_pointer_cast<platform::Clock>(clock)),
        platform::override(trustedUpdateKeysProvider, signer.keys()),
        platform::override(updateConsoleProvider,
                           DebugConsole([this](const QString& line) { console.push_back(line); })),
        platform::override(updateLogProvider, &log),
        platform::override(updatesDirectoryProvider, temp.path() + "/updates"),
        platform::override(oldUpdateCacheProvider, temp.path() + "/latest_release.json"),
    });
  }

  // The first read also builds the notifier, which starts its timer and the tidy-up; some tests
  // call this for that effect.
  std::optional<ReleaseInfo> published(platform::ProviderContainer& container) {
    const auto& value = container.read(latestUpdateProvider);
    EXPECT_TRUE(value.hasValue());
    return value.hasValue() ? *value.value() : std::nullopt;
  }

  std::shared_ptr<PendingCheck> startCheck(platform::ProviderContainer& container) {
    auto pending = std::make_shared<PendingCheck>();
    runCheck(container.read(latestUpdateProvider.notifier()).check(), pending);
    return pending;
  }

  // Runs the event loop until the check ends but leaves the clock alone, so it suits only replies
  // that come without a timeout.
  bool check(platform::ProviderContainer& container) {
    const auto pending = startCheck(container);
    EXPECT_TRUE(testing_support::waitUntil([&] { return pending->done; }));
    return pending->fetched;
  }

  // Compares only the end of each line, so whatever the log puts before the message does not
  // matter.
  bool logged(const QString& text) const {
    const QStringList tail = log.tail();
    return std::any_of(tail.begin(), tail.end(), [&](const QString& line) { return line.endsWith(text); });
  }

  testing_support::TestService service;
  QTemporaryDir temp;
  CheckSigner signer;
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  std::vector<QString> console;
  AppLog log;
  testing_support::EventDrain drain;
};

TEST_F(LatestUpdateTest, ChecksFiveSecondsAfterItIsBuiltAndThenEverySixHours) {
  service.on("GET", "/releases/update.json", signer.signedRelease("0.19.0"));
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.19.0"}}));
  auto container = makeContainer();
  // Builds the notifier, so the five seconds count from here.
  EXPECT_EQ(published(*container), std::nullopt);

  clock->advance(4999ms);
  // Gives a request sent too early the chance to show itself before the list is checked.
  QCoreApplication::processEvents();
  EXPECT_TRUE(service.requests().empty());
  clock->advance(1ms);
  ASSERT_TRUE(testing_support::waitUntil([&] { return published(*container).has_value(); }));
  ASSERT_EQ(service.requests().size(), 2u);
  EXPECT_EQ(service.requests()[0].path, "/releases/update.json");
  EXPECT_EQ(service.requests()[1].path, "/releases/latest.json");
  const ReleaseInfo release = *published(*container);
  EXPECT_EQ(release.version(), AppVersion(0, 19, 0));
  // Both files announce 0.19.0, but only the signed one lists a download, so having one tells
  // which release was chosen.
  EXPECT_TRUE(release.downloadFor());  // the signed release wins a tie
  EXPECT_TRUE(logged("check: 0.19.0 available"));

  // The six hours run from the first check, not from the build: one millisecond short of them
  // nothing more has been requested.
  clock->advance(6h - 1ms);
  QCoreApplication::processEvents();
  EXPECT_EQ(service.requests().size(), 2u);
  clock->advance(1ms);
  // A check makes two requests, so the count goes from 2 to 4 and then to 6.
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 4; }));
  clock->advance(6h);
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 6; }));
}

// An equal version is not newer, so a successful check publishes none.
TEST_F(LatestUpdateTest, PublishesNoneWhenUpToDate) {
  service.on("GET", "/releases/update.json", signer.signedRelease("0.18.0"));
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.17.3"}}));
  // A version ending in "-test" still takes part in checks and compares here as plain 0.18.0.
  auto container = makeContainer("0.18.0-test");
  EXPECT_TRUE(check(*container));
  EXPECT_EQ(published(*container), std::nullopt);
  EXPECT_TRUE(logged("check: up to date (0.18.0)"));
}

TEST_F(LatestUpdateTest, FallsBackToTheUnsignedReleaseAndPrefersANewerOne) {
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.19.0"}, {"date", "2026-12-01"}}));
  // The service has no update.json yet, so it answers 404 and the unsigned file alone decides.
  auto container = makeContainer();
  EXPECT_TRUE(check(*container));
  EXPECT_EQ(published(*container), ReleaseInfo(AppVersion(0, 19, 0), QString("2026-12-01"), {}, false));
  EXPECT_EQ(console, std::vector<QString>({"Update check failed: update.json HTTP 404"}));

  console.clear();
  service.on("GET", "/releases/update.json", signer.signedRelease("0.19.0"));
  // Now both files are usable and the unsigned one is ahead, 0.20.0 against 0.19.0; it is
  // published without downloads, and the mismatch goes to the console.
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.20.0"}}));
  EXPECT_TRUE(check(*container));
  EXPECT_EQ(published(*container), ReleaseInfo(AppVersion(0, 20, 0), std::nullopt, {}, false));
  EXPECT_EQ(console, std::vector<QString>({"Update check: update.json is older than latest.json"}));
}

TEST_F(LatestUpdateTest, AFileThatCannotBeUsedCountsAsAbsentAndBothAbsentKeepTheValue) {
  service.on("GET", "/releases/update.json", signer.signedRelease("0.19.0"));
  // The byte 0xff cannot occur in UTF-8, so the text is refused with a FormatError although the
  // status is 200.
  service.on("GET", "/releases/latest.json", Reply::text(200, "\xff not json", "application/json"));
  auto container = makeContainer();
  EXPECT_TRUE(check(*container));
  EXPECT_EQ(published(*container)->version(), AppVersion(0, 19, 0));
  EXPECT_EQ(console, std::vector<QString>({"Update check failed: latest.json FormatError"}));

  console.clear();
  // Signs with its own secret key while the container knows only the public key of `signer`.
  CheckSigner stranger;
  service.on("GET", "/releases/update.json", stranger.signedRelease("0.21.0"));
  // Valid JSON this time, but the date is a number, which gives a TypeError instead of a
  // FormatError.
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.20.0"}, {"date", 12}}));
  EXPECT_FALSE(check(*container));
  // A failed check returns before it publishes, so the release from the first check stays.
  EXPECT_EQ(published(*container)->version(), AppVersion(0, 19, 0));
  EXPECT_EQ(console, std::vector<QString>({"Update check failed: update.json signature does not match",
                                           "Update check failed: latest.json TypeError"}));
  EXPECT_TRUE(logged("check: couldn't fetch the release"));
}

TEST_F(LatestUpdateTest, AFileThatTakesLongerThanTenSecondsTimesOut) {
  service.on("GET", "/releases/update.json", Reply::silent());
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.19.0"}}));
  auto container = makeContainer();
  const auto pending = startCheck(*container);
  // The service must hold the request before the clock moves; then the ten seconds surely end a
  // transfer under way.
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));
  // This passes the five-second mark too, so the scheduled check begins, but it hangs on its own
  // silent update.json and publishes nothing. The check under test has turn 1 against 0 published,
  // so its result still counts.
  clock->advance(10s);
  ASSERT_TRUE(testing_support::waitUntil([&] { return pending->done; }));
  // The timeout costs only the one file; latest.json is fetched afterwards with a limit of its
  // own.
  EXPECT_TRUE(pending->fetched);
  EXPECT_EQ(console, std::vector<QString>({"Update check failed: update.json timeout"}));
  EXPECT_EQ(published(*container)->version(), AppVersion(0, 19, 0));
}

TEST_F(LatestUpdateTest, ACheckStillWaitingWhenTheContainerGoesSaysNothingAfterwards) {
  // The console and log are the container's: a check that ends after it is gone must not write to them.
  service.on("GET", "/releases/update.json", Reply::silent());
  auto container = makeContainer();
  const auto pending = startCheck(*container);
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));
  const QStringList before = log.tail();
  // Disposes the notifier in the middle of a download: the ended flag is set, while the suspended
  // check keeps the notifier itself alive.
  container.reset();
  clock->advance(10s);
  // The check must still finish, not hang, and answer false.
  ASSERT_TRUE(testing_support::waitUntil([&] { return pending->done; }));
  EXPECT_FALSE(pending->fetched);
  EXPECT_EQ(service.requests().size(), 1u) << "latest.json is not asked for";
  EXPECT_EQ(console, std::vector<QString>());
  EXPECT_EQ(log.tail(), before);
}

TEST_F(LatestUpdateTest, AStaleCheckNeverPublishesOverANewerOne) {
  // The first check's "update.json" hangs; a second check meanwhile finds 0.20.0.
  service.on("GET", "/releases/update.json", std::vector<Reply>{Reply::silent(), signer.signedRelease("0.20.0")});
  service.on("GET", "/releases/latest.json", Reply::json({{"version", "0.19.0"}}));
  auto container = makeContainer();
  const auto slow = startCheck(*container);
  ASSERT_TRUE(testing_support::waitUntil([&] { return service.requests().size() == 1; }));
  // The second check takes turn 2 and runs to its end while the first, with turn 1, still waits
  // for its file.
  EXPECT_TRUE(check(*container));
  EXPECT_EQ(published(*container)->version(), AppVersion(0, 20, 0));

  clock->advance(10s);  // the first check gives up on update.json and finds only 0.19.0
  ASSERT_TRUE(testing_support::waitUntil([&] { return slow->done; }));
  // Its fetch succeeded, so it answers true; only the publishing is withheld, because turn 1 is
  // not above 2.
  EXPECT_TRUE(slow->fetched);
  EXPECT_EQ(published(*container)->version(), AppVersion(0, 20, 0));
}

TEST_F(LatestUpdateTest, TidiesUpAtStartAndABuildWithoutAVersionDoesNothing) {
  const QString updates = temp.path() + "/updates";
  // One folder older than the running 0.18.0, one newer and one named "previous": the tidy-up must
  // keep only the newer one.
  ASSERT_TRUE(QDir().mkpath(updates + "/0.17.0"));
  ASSERT_TRUE(QDir().mkpath(updates + "/0.19.0"));
  ASSERT_TRUE(QDir().mkpath(updates + "/previous"));
  QFile cache(temp.path() + "/latest_release.json");
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  cache.close();

  // This ending, unlike "-test", gives no version to check with, so the build must neither start a
  // timer nor touch a file.
  auto unversioned = makeContainer("0.18.0-beta");
  EXPECT_EQ(published(*unversioned), std::nullopt);
  EXPECT_FALSE(check(*unversioned));
  EXPECT_EQ(clock->activeTimers(), 0u);
  EXPECT_TRUE(QDir(updates + "/0.17.0").exists());
  EXPECT_TRUE(QFile::exists(temp.path() + "/latest_release.json"));

  // The first container is still alive but has no timers, so the count below belongs to this one
  // alone.
  auto container = makeContainer();
  EXPECT_EQ(published(*container), std::nullopt);
  EXPECT_FALSE(QDir(updates + "/0.17.0").exists());
  EXPECT_TRUE(QDir(updates + "/0.19.0").exists());
  EXPECT_FALSE(QDir(updates + "/previous").exists());
  EXPECT_FALSE(QFile::exists(temp.path() + "/latest_release.json"));
  // Only the five-second timer exists so far; the periodic one is created when it fires.
  EXPECT_EQ(clock->activeTimers(), 1u);
  container.reset();  // disposal cancels the timers
  EXPECT_EQ(clock->activeTimers(), 0u);
}

}  // namespace
}  // namespace app
