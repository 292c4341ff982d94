/*
 * Checks the refresh-token store against an in-memory credential store that works, is missing or
 * refuses, and then against the system's own. The fixture shares one credential store among the
 * token stores it makes and collects their console lines, so a test can compare what was stored,
 * how often the store was called and what was printed.
 */
#include "vtt_app/auth/refresh_token_store.h"

#include <gtest/gtest.h>

#include <QProcessEnvironment>

#include "base/uuid.h"
#include "testing/await.h"
#include "vtt_app/auth/memory_secure_storage.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {
namespace {

using testing_support::await;
using Mode = MemorySecureStorage::Mode;

const QUrl address("https://vtt.example/base/");

class RefreshTokenStoreTest : public ::testing::Test {
 protected:
  // Sets the mode on the shared storage, so a later call also changes it for stores made earlier.
  // The returned store starts with no token in memory and must not print after the fixture is
  // gone, as its console captures the fixture.
  SecureRefreshTokenStore store(Mode mode, const QUrl& at = address) {
    storage->setMode(mode);
    return SecureRefreshTokenStore(at, storage, [this](const QString& line) { console.push_back(line); });
  }

  std::shared_ptr<MemorySecureStorage> storage = std::make_shared<MemorySecureStorage>();
  QStringList console;
};

TEST_F(RefreshTokenStoreTest, KeysTheTokenByTheServiceAddress) {
  EXPECT_EQ(SecureRefreshTokenStore::keyFor(QUrl("https://vtt.example/base")),
            "vtt.refresh-token.https://vtt.example/base/");
  // The write and the read use separate store objects, so the token can travel only through the
  // shared storage.
  await(store(Mode::working).write("t1"));
  EXPECT_EQ(await(store(Mode::working).read()), "t1");
  EXPECT_EQ(await(store(Mode::working, QUrl("https://other.example/")).read()), std::nullopt);
  EXPECT_EQ(storage->entries().at("vtt.refresh-token.https://vtt.example/base/"), "t1");

  auto forgetting = store(Mode::working);
  await(forgetting.remove());
  EXPECT_EQ(await(forgetting.read()), std::nullopt);
  EXPECT_TRUE(storage->entries().empty());
}

TEST_F(RefreshTokenStoreTest, AMissingStoreKeepsTheTokenInMemorySilentlyAndIsLeftAlone) {
  auto missing = store(Mode::missing);
  await(missing.write("t1"));
  EXPECT_TRUE(missing.unavailable());
  EXPECT_EQ(await(missing.read()), "t1");
  await(missing.write("t2"));
  EXPECT_EQ(await(missing.read()), "t2");
  // The first write is the one call that got through; the reads and the second write were served
  // from memory.
  EXPECT_EQ(storage->calls(), 1);
  EXPECT_TRUE(console.isEmpty());

  // Removing must clear the token in memory even though the credential store is no longer asked.
  await(missing.remove());
  EXPECT_EQ(await(missing.read()), std::nullopt);
}

TEST_F(RefreshTokenStoreTest, ARefusingStoreIsToldOnceToTheDebugConsoleByItsCodeAndNeverWithTheToken) {
  auto refusing = store(Mode::refusing);
  await(refusing.write("secret-token"));
  EXPECT_EQ(await(refusing.read()), "secret-token");
  await(refusing.write("secret-token-2"));
  EXPECT_EQ(console, QStringList{"Keychain unavailable, not remembering sign-in: 7"});
  EXPECT_EQ(storage->calls(), 1);
  EXPECT_TRUE(AppLog::shared().tail().filter("Keychain unavailable").isEmpty());  // not the app log
  EXPECT_TRUE(storage->entries().empty());
}

// The operating system's store itself: runs where a D-Bus session offers a Secret Service (see the
// README's test command), skipped elsewhere.
TEST(KeychainStorageTest, WritesReadsAndRemovesThroughTheSystemStore) {
  if (QProcessEnvironment::systemEnvironment().value("DBUS_SESSION_BUS_ADDRESS").isEmpty()) {
    GTEST_SKIP() << "no D-Bus session";
  }
  auto keychain = std::make_shared<KeychainStorage>();
  // A fresh key per run keeps runs apart and leaves real entries alone.
  const QString key = QStringLiteral("vtt.refresh-token.test-") + QString::fromStdString(base::newUuid());
  try {
    // The first write doubles as a probe: a refusal skips the test, while other exceptions fail
    // it.
    await(keychain->write(key, "t1"));
  } catch (const SecureStorageFailure& failure) {
    GTEST_SKIP() << "no usable Secret Service: " << failure.what();
  }
  EXPECT_EQ(await(keychain->read(key)), "t1");

  const QUrl at("https://keychain-test.example/");
  await(SecureRefreshTokenStore(at, keychain).write("t2"));
  SecureRefreshTokenStore later(at, keychain);
  EXPECT_EQ(await(later.read()), "t2");
  EXPECT_FALSE(later.unavailable());

  // Both entries live in the user's real store, so both are removed again.
  await(later.remove());
  await(keychain->remove(key));
  EXPECT_EQ(await(keychain->read(key)), std::nullopt);
  EXPECT_EQ(await(SecureRefreshTokenStore(at, keychain).read()), std::nullopt);
}

}  // namespace
}  // namespace app
