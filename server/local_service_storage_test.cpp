// The local service on a data folder: what it was given comes back after a restart, acknowledged commands are
// on disk before their acks, a file it cannot trust is refused untouched, and a full disk refuses the change.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>
#include <set>

#include "server/store.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/raw_service_client.h"

namespace testing_support {
namespace {

// A scene creation request without a map picture. 1400 by 1050 at a cell size of 70 gives 20 by 15
// cells. The full-disk test starts from this body and adds a long note under its grid.
base::Json sceneBody(const std::string& name) {
  return {{"name", name}, {"mapAssetId", nullptr}, {"width", 1400.0}, {"height", 1050.0},
          {"grid", {{"type", "SQUARE"}, {"cellSize", 70.0}}}};
}

// Each test gets a data folder of its own. Services and clients are locals of the tests, so they
// are destroyed before the folder is removed.
class LocalServiceStorage : public ::testing::Test {
 protected:
  QString dbPath() const { return folder.path() + QStringLiteral("/brindle.db"); }
  // Every call starts a new service on the same folder, so calling it again once the earlier
  // service is gone is a restart. The checks are EXPECT because ASSERT needs a function that
  // returns void; a failed open is recorded and the test goes on.
  std::unique_ptr<LocalService> opened() {
    auto service = std::make_unique<LocalService>();
    QString error;
    EXPECT_TRUE(service->openStore(folder.path(), &error)) << error.toStdString();
    EXPECT_TRUE(service->start());
    return service;
  }

  QTemporaryDir folder;
  EventDrain drain;
};

// Fills a store by direct calls and over the wire, copies its rows, lets the service go at the end
// of the inner scope and opens another on the same folder. What both halves need is declared
// outside that scope.
TEST_F(LocalServiceStorage, EveryKindOfRecordComesBackExactlyAfterARestart) {
  std::map<std::string, std::string> before;
  QString campaignId;
  // The eight-byte PNG signature and 3000 bytes of filler: enough to compare byte for byte, not a
  // picture that could be drawn.
  const QByteArray cover = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x07');
  {
    std::unique_ptr<LocalService> local = opened();
    // The folder must start empty, so that the rows compared later come from this test.
    ASSERT_TRUE(local->storeIsEmpty());
    // What the sample makes: the campaign, members and invite, scenes and tokens, book and reveals,
    // handouts, roll tables, table pictures, the village map's files, chat, characters, packs and grants.
    local->addSample();
    local->addSamplePacks(QStringLiteral("dev-game-master"));
    local->addGrant(QStringLiteral("dev-game-master"), QStringLiteral("Claude Code"), QStringLiteral("127.0.0.1"));
    local->addFeedback(QStringLiteral("BUG"), QStringLiteral("The map flickers."));
    ASSERT_TRUE(local->saveNow());

    // And what users make over the wire, through REST and commands.
    RawServiceClient gm(local->url());
    // The second half signs in with the same name and expects this user's campaign, so the two
    // must stay alike.
    gm.signIn(QStringLiteral("Gail"));
    const RawServiceClient::Answer campaign = gm.call("POST", "api/campaigns", {{"name", "Saltmarsh"}});
    ASSERT_EQ(campaign.status, 201) << campaign.body.dump();
    campaignId = QString::fromStdString(campaign.body["id"].get<std::string>());
    const RawServiceClient::Answer scene = gm.call("POST", "api/campaigns/" + campaignId + "/scenes", sceneBody("Harbour"));
    ASSERT_EQ(scene.status, 201) << scene.body.dump();
    const std::string sceneId = scene.body["id"].get<std::string>();
    local->setCampaignCover(campaignId, cover);
    ASSERT_EQ(gm.call("PATCH", "api/me", {{"tableColor", "teal"}}).status, 200);
    ASSERT_TRUE(gm.sit(campaignId));
    EXPECT_EQ(gm.command("CHAT_SEND", "m1", {{"body", "Welcome aboard."}})["kind"], "ack");
    EXPECT_EQ(gm.command("DICE_ROLL", "r1", {{"expression", "1d20+3"}, {"visibility", "PUBLIC"}})["kind"], "ack");
    const base::Json token = {{"id", "t1"}, {"name", "Skiff"}, {"x", 70.0}, {"y", 140.0}, {"width", 70.0},
                              {"height", 70.0}, {"rotation", 0.0}, {"layer", "TOKENS"}, {"z", 0}, {"visibility", "ALL"}};
    EXPECT_EQ(gm.command("TOKEN_CREATE", "k1", {{"tokens", {token}}}, sceneId)["kind"], "ack");
    // Moves the token from 70, 140 to 210, 280, two cells each way, so that after the restart its
    // place tells the last command from the one that created it.
    EXPECT_EQ(gm.command("TOKEN_MOVE", "k2", {{"moves", {{{"id", "t1"}, {"x", 210.0}, {"y", 280.0}}}}}, sceneId)["kind"], "ack");
    // Status 202 means accepted, not finished, so nothing here relies on the pack being ready.
    const RawServiceClient::Answer exported = gm.call("POST", "api/campaigns/" + campaignId + "/pack-export",
                                                      {{"name", "Harbour pack"}, {"sceneIds", {sceneId}}});
    EXPECT_EQ(exported.status, 202) << exported.body.dump();
    // Copied last, with the service still running. A row that changed while the service shuts down
    // or starts again would make the comparison below fail.
    before = local->storedRows();
  }

  std::unique_ptr<LocalService> again = opened();
  EXPECT_FALSE(again->storeIsEmpty());
  const std::map<std::string, std::string> after = again->storedRows();
  // Compares keys and bodies, so a lost, an added and an altered row each fail.
  EXPECT_EQ(after, before);
  // Every kind of record is among them.
  std::set<std::string> kinds;
  // The kind is the part of the key before its first slash. For a key without one, find gives npos
  // and substr returns the whole key.
  for (const auto& [key, body] : before) kinds.insert(key.substr(0, key.find('/')));
  // Two equal maps could both lack a kind, so the comparison above does not show that each kind
  // was written at all. A new kind of record belongs in this list and in the data made above.
  for (const char* kind : {"access-token", "refresh-token", "campaign", "scenes", "table", "table-scene", "applied",
                           "chat", "roll", "joined", "character", "seeded", "content", "book", "shows", "profile",
                           "grants", "asset", "pack", "pack-job", "pack-imports", "feedback", "counters"}) {
    EXPECT_TRUE(kinds.contains(kind)) << kind;
  }
  // And the users find it where they left it: the same sign-in, the campaign, the token where it went.
  RawServiceClient gm(again->url());
  gm.signIn(QStringLiteral("Gail"));
  const RawServiceClient::Answer list = gm.call("GET", "api/campaigns");
  ASSERT_EQ(list.status, 200);
  EXPECT_NE(list.body.dump().find("Saltmarsh"), std::string::npos);
  ASSERT_TRUE(gm.sit(campaignId));
  // The dump writes a whole floating-point number with its .0, so this text matches the place
  // after the move; the x at creation would read 70.0.
  EXPECT_NE(gm.frameOf("snapshot")->dump().find("\"x\":210.0"), std::string::npos);
  // A picture's bytes come from its file.
  const std::string address = gm.call("GET", "api/campaigns/" + campaignId + "/cover").body.value("url", std::string());
  // A plain HTTP client that adds no sign-in headers: the address in the answer has to be enough
  // to fetch the picture.
  QNetworkAccessManager http;
  QNetworkReply* fetched = http.get(QNetworkRequest(QUrl(QString::fromStdString(address))));
  // get returns before the transfer is done, so the bytes may only be compared once the reply has
  // finished.
  ASSERT_TRUE(waitUntil([&] { return fetched->isFinished(); }));
  EXPECT_EQ(fetched->readAll(), cover);
  fetched->deleteLater();
}

// Saves a store, puts a file no row names beside its assets, and opens the folder again: that file
// must go and the named ones must stay.
TEST_F(LocalServiceStorage, FilesNoRecordNamesAreRemovedAtStart) {
  {
    std::unique_ptr<LocalService> local = opened();
    local->addSample();
    ASSERT_TRUE(local->saveNow());
  }
  // As a write that failed after its files were written leaves them.
  const QString stray = folder.path() + QStringLiteral("/assets/gone/0123abcd");
  ASSERT_TRUE(QDir().mkpath(QFileInfo(stray).absolutePath()));
  QFile file(stray);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("tile");
  file.close();
  // The service is a temporary that is gone at the end of this statement. The checks below work on
  // the copied rows and on what is left in the folder.
  const std::map<std::string, std::string> rows = opened()->storedRows();
  EXPECT_FALSE(QFile::exists(stray));
  // The files rows name stay.
  for (const auto& [key, body] : rows) {
    if (!key.starts_with("asset/")) continue;
    const base::Json asset = base::Json::parse(body);
    // The value is the file's name on disk, relative to the data folder. The key serves only to
    // label a failure.
    for (const auto& [path, name] : asset["files"].items())
      EXPECT_TRUE(QFile::exists(folder.path() + QLatin1Char('/') + QString::fromStdString(name.get<std::string>()))) << path;
  }
}

// The check runs inside the frame callback, when the ack arrives. Looking only after command has
// returned would leave time for a late write to pass.
TEST_F(LocalServiceStorage, ACommandIsOnDiskBeforeItsAck) {
  std::unique_ptr<LocalService> local = opened();
  RawServiceClient gm(local->url());
  gm.signIn(QStringLiteral("Gail"));
  const QString campaignId =
      QString::fromStdString(gm.call("POST", "api/campaigns", {{"name", "Saltmarsh"}}).body["id"].get<std::string>());
  ASSERT_TRUE(gm.sit(campaignId));
  // Whether another reader of the file finds each message at the moment its ack arrives.
  std::vector<bool> found;
  gm.onFrame = [&](const base::Json& frame) {
    if (frame.value("kind", std::string()) != "ack") return;
    // The ack carries the command's id and not its text, so the body is rebuilt from it: id 2
    // stands for "Message 2", as the loop below sends it.
    const std::string body = "Message " + frame["cmdId"].get<std::string>();
    // Reads through a Store of its own, so a message is found only if it has reached the file, not
    // when the service merely holds it in memory.
    const std::map<std::string, std::string> rows = server::Store(dbPath()).readAll();
    found.push_back(std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
      return row.first.starts_with("chat/") && row.second.find(body) != std::string::npos;
    }));
  };
  for (const std::string cmdId : {"1", "2", "3"}) {
    ASSERT_EQ(gm.command("CHAT_SEND", cmdId, {{"body", "Message " + cmdId}})["kind"], "ack");
  }
  // The length counts too: a missing or repeated ack fails as well as a message not found.
  EXPECT_EQ(found, std::vector<bool>(3, true));
}

// The bytes of a file, or empty when it cannot be read.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case saves a good store, spoils its file and tries to open it. The refusal must name the
// file and the reason, leave the bytes alone and leave the service empty.
TEST_F(LocalServiceStorage, AFileItCannotTrustIsRefusedWithItsReasonAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const QString& path)> spoil;
    const char* reason;
  };
  // sqlite3_open makes a missing file, which the last case needs after removing the store's own.
  const auto sqlite = [](const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
  };
  // The first two cases break the file itself. The last two leave sound SQLite databases, which
  // only their user_version or their tables give away.
  const std::vector<Case> cases{
      {"not a database",
       [](const QString& path) {
         QFile file(path);
         // WriteOnly empties the file first, so nothing of the database header is left.
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("campaigns: none\n");
       },
       "is not a database"},
      {"damaged",
       [](const QString& path) {
         // Each page's head after the first, where SQLite keeps what kind of page it is.
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         // Starts at the second page to keep the database header whole, so the file still looks
         // like SQLite and the damage lies deeper. In a file of 12288 bytes it writes at 4096 and
         // 8192.
         for (qint64 page = 4096; page < file.size(); page += 4096) {
           file.seek(page);
           file.write(QByteArray(8, '\x5a'));
         }
       },
       "is damaged"},
      {"newer", [&](const QString& path) { sqlite(path, "PRAGMA user_version = 99"); }, "newer version"},
      {"another program's", [&](const QString& path) { QFile::remove(path); sqlite(path, "CREATE TABLE notes (text)"); },
       "holds no data of this server"},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    QTemporaryDir dir;
    {
      // A store with something in it, then spoiled.
      LocalService local;
      ASSERT_TRUE(local.openStore(dir.path(), nullptr));
      local.addSample();
      ASSERT_TRUE(local.saveNow());
    }
    const QString path = dir.path() + QStringLiteral("/brindle.db");
    each.spoil(path);
    // Taken after the spoiling: the refused open must leave the spoiled file as it found it, not
    // bring the good one back.
    const QByteArray bytes = fileBytes(path);
    LocalService local;
    QString error;
    EXPECT_FALSE(local.openStore(dir.path(), &error));
    EXPECT_NE(error.indexOf(path), -1) << error.toStdString();
    EXPECT_NE(error.indexOf(QLatin1String(each.reason)), -1) << error.toStdString();
    EXPECT_EQ(fileBytes(path), bytes);
    // A refused file must not leave part of its data loaded.
    EXPECT_TRUE(local.storeIsEmpty());
  }
}

TEST_F(LocalServiceStorage, AReadOnlyFileIsRefusedAndLeftAsItWas) {
  {
    LocalService local;
    ASSERT_TRUE(local.openStore(folder.path(), nullptr));
    local.addSample();
    ASSERT_TRUE(local.saveNow());
  }
  QFile::setPermissions(dbPath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
  // Root writes a read-only file all the same; an immutable one it may not.
  const bool root = QFileInfo(dbPath()).isWritable();
  // execute also returns a nonzero value when chattr cannot be started, so a system without it
  // skips the test too. The skip comes before the guard exists, as there is nothing to undo yet.
  if (root && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dbPath()}) != 0)
    GTEST_SKIP() << "This process runs as root and cannot make the file immutable.";
  // Runs on every way out of the test, a failed ASSERT included. The temporary folder could not be
  // removed while the file in it is immutable.
  const auto restore = qScopeGuard([&] {
    if (root) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dbPath()});
  });
  const QByteArray bytes = fileBytes(dbPath());
  LocalService local;
  QString error;
  EXPECT_FALSE(local.openStore(folder.path(), &error));
  EXPECT_NE(error.indexOf(QStringLiteral("read-only")), -1) << error.toStdString();
  EXPECT_EQ(fileBytes(dbPath()), bytes);
}

// Stores a little, stops the file from growing, and checks that REST and a command both refuse,
// then that a restart finds just the rows from before.
TEST_F(LocalServiceStorage, AFullDiskRefusesTheChangeAndLosesNothingStored) {
  std::map<std::string, std::string> stored;
  QString campaignId;
  std::string sceneId;
  {
    std::unique_ptr<LocalService> local = opened();
    RawServiceClient gm(local->url());
    gm.signIn(QStringLiteral("Gail"));
    campaignId =
        QString::fromStdString(gm.call("POST", "api/campaigns", {{"name", "Saltmarsh"}}).body["id"].get<std::string>());
    sceneId = gm.call("POST", "api/campaigns/" + campaignId + "/scenes", sceneBody("Harbour")).body["id"].get<std::string>();
    ASSERT_TRUE(gm.sit(campaignId));
    stored = local->storedRows();

    // With the limit at the present page count the file cannot grow, which acts as a full disk. A
    // small change might still fit into room on existing pages, so the ones below are large.
    local->limitStorePages(local->storePageCount());
    // A scene and a message that need pages the disk no longer has.
    base::Json big = sceneBody("Lighthouse");
    // 64 KiB is 65536 bytes, 16 pages of 4096 for the note alone.
    big["grid"]["note"] = std::string(64 * 1024, 'x');
    const RawServiceClient::Answer refused = gm.call("POST", "api/campaigns/" + campaignId + "/scenes", big);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body.value("code", std::string()), "UNAVAILABLE");
    const base::Json rejected = gm.command("CHAT_SEND", "m1", {{"body", std::string(1900, 'y')}});
    EXPECT_EQ(rejected.value("kind", std::string()), "reject");
    EXPECT_EQ(rejected["payload"].value("code", std::string()), "UNAVAILABLE");
    // What the service answers is what it holds: neither the scene nor the message.
    EXPECT_EQ(gm.call("GET", "api/campaigns/" + campaignId + "/scenes").body.size(), 1u);
    EXPECT_EQ(local->storedRows(), stored);
  }
  // This service has no page limit set, so it shows what the file itself holds after the refusals.
  std::unique_ptr<LocalService> again = opened();
  EXPECT_EQ(again->storedRows(), stored);
}

}  // namespace
}  // namespace testing_support
