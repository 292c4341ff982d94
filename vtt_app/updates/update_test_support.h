/*
 * Each rig makes its own key pair: publish() signs manifests with the secret half, and the
 * container gets the public half, so the two belong together only within one rig. Data goes in
 * through publish() and the public settings, and what the app did comes back in the recording
 * fields. overrides() copies `runningVersion` at the call but reaches the recorders and
 * `refuseStart` through the rig itself. The version therefore has to be set before container(),
 * and the rig has to outlive each container made from it.
 */
#pragma once
// For tests of the update flow and its pages: a loopback update source that publishes signed (or unsigned)
// releases with their installers, and a container wired to it, to a folder of the test's own, a recording
// console, a recorder in place of the process starter, a browser that only records and an exit that only
// counts.
//
//   UpdateTestRig rig;
//   rig.publish("0.19.0", rig.installer(1000));
//   auto container = rig.container();
//   ASSERT_TRUE(rig.check(*container));   // the flow now offers 0.19.0
#include <gtest/gtest.h>
#include <sodium.h>

#include <QTemporaryDir>
#include <QUrl>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "platform/state/fake_clock.h"
#include "testing/await.h"
#include "testing/test_service.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/updates/latest_update.h"
#include "vtt_app/updates/update_flow.h"
#include "vtt_app/updates/update_installer.h"
#include "vtt_app/updates/update_keys.h"

namespace app {

// One call to the process starter as the app made it; nothing is run.
struct StartedProcess {
  QString program;
  QStringList arguments;
};

class UpdateTestRig {
 public:
  // sodium_init() gives 0 the first time, 1 when already done and -1 on failure, and must precede
  // the key pair. The checks are EXPECT because ASSERT cannot be used in a constructor.
  UpdateTestRig() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(_publicKey.data(), _secretKey.data());
    EXPECT_TRUE(service.start());
    EXPECT_TRUE(temp.isValid());
  }

  // Repeats 23 values counted up from `seed`: with 'a', bytes 0 to 22 are 'a' to 'w' and byte 23
  // is 'a' again. The same size and seed give the same file, and another seed changes the hash but
  // not the size. Every byte is written, so the uninitialised start never shows.
  static QByteArray installer(qsizetype size, char seed = 'a') {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 23);
    return bytes;
  }
  // Gives 64 lowercase hex digits, the form publish() puts in the manifest.
  static QString sha256(const QByteArray& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.constData()),
                       static_cast<unsigned long long>(bytes.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
  }

  QString installerPath(const QString& version) const { return "/files/" + version + "/setup.exe"; }
  QString updatesFolder() const { return temp.path() + "/updates"; }
  QString versionFolder(const QString& version) const { return updatesFolder() + "/" + version; }
  QString installedFile(const QString& version) const { return versionFolder(version) + "/setup.exe"; }

  // "update.json" names `version` with `bytes` as its installer, served at installerPath(version) unless
  // `serve` is false; "latest.json" names the same version. Unsigned: only "latest.json".
  void publish(const std::string& version, const QByteArray& bytes, bool isSigned = true,
               std::vector<std::string> notes = {"Faster fog", "New dice"}, bool serve = true) {
    const QString path = installerPath(QString::fromStdString(version));
    if (isSigned) {
      // The manifest is turned into text once, and that exact text is both signed and sent as a
      // string. Sent as a nested object it could be written out differently, and the signature
      // would no longer match. The leading slash is cut from the path so that it resolves below
      // the service's address. Hash and size describe `bytes` even when the file is not served.
      const std::string manifest =
          base::Json({{"version", version},
                      {"notes", notes},
                      {"downloads",
                       {{"windows",
                         {{"url", service.url().resolved(QUrl(path.mid(1))).toString().toStdString()},
                          {"sha256", sha256(bytes).toStdString()},
                          {"size", bytes.size()}}}}}})
              .dump();
      std::array<unsigned char, crypto_sign_BYTES> signature{};
      // The length output can be null because a detached signature always has crypto_sign_BYTES
      // bytes.
      crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                           manifest.size(), _secretKey.data());
      service.on("GET", "/releases/update.json",
                 testing_support::Reply::json(
                     {{"manifest", manifest}, {"signature", base::base64Encode(signature)}, {"key", keyId}}));
    } else {
      // Answered explicitly, so an earlier signed release on the same rig does not stay on offer.
      service.on("GET", "/releases/update.json", testing_support::Reply::problem(404, "NOT_FOUND"));
    }
    service.on("GET", "/releases/latest.json", testing_support::Reply::json({{"version", version}, {"notes", notes}}));
    if (serve) {
      service.on("GET", path, testing_support::Reply::text(200, bytes, "application/octet-stream"));
    }
  }

  std::vector<platform::Override> overrides() {
    return {
        platform::override(currentVersionProvider, runningVersion),
        platform::override(updatesUrlProvider, service.url().resolved(QUrl("releases/"))),
        platform::override(platform::clockProvider, std::static_pointer_cast<platform::Clock>(clock)),
        platform::override(
            trustedUpdateKeysProvider,
            UpdateKeys{{QString::fromLatin1(keyId), QString::fromStdString(base::base64Encode(_publicKey))}}),
        platform::override(updateConsoleProvider, DebugConsole([this](const QString& line) { console << line; })),
        platform::override(updateLogProvider, &log),
        platform::override(updatesDirectoryProvider, updatesFolder()),
        platform::override(oldUpdateCacheProvider, temp.path() + "/latest_release.json"),
        platform::override(detachedProcessProvider,
                           DetachedProcessStarter([this](const QString& program, const QStringList& arguments) {
                             // Throws before recording, so a refused start leaves `started` as it
                             // was.
                             if (refuseStart) throw ProcessNotStarted("refused");
                             started.push_back({program, arguments});
                           })),
        platform::override(appExitProvider, AppExit([this] { ++exits; })),
        platform::override(openBrowserProvider, BrowserOpener([this](QUrl address) -> QCoro::Task<bool> {
                             opened.push_back(address);
                             // Reports success, so the caller takes the page as opened.
                             co_return true;
                           })),
    };
  }

  std::unique_ptr<platform::ProviderContainer> container(std::vector<platform::Override> more = {}) {
    std::vector<platform::Override> all = overrides();
    for (auto& extra : more) all.push_back(std::move(extra));
    return std::make_unique<platform::ProviderContainer>(std::move(all));
  }

  // Runs one update check to its end; true when a release could be fetched.
  static bool check(platform::ProviderContainer& container) {
    return testing_support::await(container.read(latestUpdateProvider.notifier()).check());
  }

  // Names the key both in the signed answer and in the container's key table; the two must agree
  // for the public key to be found.
  static constexpr const char* keyId = "0123456789abcdef";

  QString runningVersion = QStringLiteral("0.18.0");
  testing_support::TestService service;
  QTemporaryDir temp;
  // Shared, so the test and the container work with the same clock.
  std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>();
  QStringList console;
  AppLog log;
  std::vector<StartedProcess> started;
  bool refuseStart = false;
  int exits = 0;
  std::vector<QUrl> opened;

 private:
  // Made once in the constructor and kept, so later releases from this rig still match the key
  // that an existing container holds.
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> _publicKey{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> _secretKey{};
};

}  // namespace app
