// The server program killed in the middle of a burst of commands from four clients and started again on its
// data folder: every acknowledged command is there, none is half done, and every client's copy agrees.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <set>

#include "testing/await.h"
#include "testing/raw_service_client.h"

namespace testing_support {
namespace {

// The server program on a data folder, as the run script starts it.
class ServerProcess {
 public:
  explicit ServerProcess(const QString& folder) {
    _process.start(QStringLiteral(BRINDLE_SERVER_PROGRAM), {QStringLiteral("--data"), folder});
    if (_process.waitForStarted(10000) && waitUntil([&] { return _process.canReadLine(); }, std::chrono::seconds(20)))
      url = QUrl(QString::fromUtf8(_process.readLine()).trimmed());
  }
  ~ServerProcess() {
    _process.kill();
    _process.waitForFinished(5000);
  }
  void killNow() {
    _process.kill();  // SIGKILL: nothing of it runs on
    _process.waitForFinished(5000);
  }

  QUrl url;

 private:
  QProcess _process;
};

std::string seatToken(int client, char which) { return std::string(1, which) + std::to_string(client); }

TEST(ServerKill, EveryAcknowledgedCommandIsThereAfterAKillMidBurstAndEveryCopyAgrees) {
  // A loaded machine can starve this process while the server answers a whole burst, so that the kill lands
  // after it: such an attempt shows nothing and is made again on a fresh folder and server.
  constexpr int kClients = 4;
  constexpr int kMoves = 150;  // each client's, sent at once
  for (int attempt = 0; attempt < 3; ++attempt) {
    QTemporaryDir folder;
    auto server = std::make_unique<ServerProcess>(folder.path());
    ASSERT_FALSE(server->url.isEmpty());
    std::vector<std::unique_ptr<RawServiceClient>> clients;
    for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<RawServiceClient>(server->url));
    RawServiceClient& gm = *clients[0];
    gm.signIn(QStringLiteral("Gail"));
    const QString campaignId =
        QString::fromStdString(gm.call("POST", "api/campaigns", {{"name", "Saltmarsh"}}).body["id"].get<std::string>());
    const std::string sceneId = gm.call("POST", "api/campaigns/" + campaignId + "/scenes",
                                        {{"name", "Harbour"}, {"mapAssetId", nullptr}, {"width", 1400.0},
                                         {"height", 1050.0}, {"grid", {{"type", "SQUARE"}, {"cellSize", 70.0}}}})
                                    .body["id"]
                                    .get<std::string>();
    const std::string code = gm.call("POST", "api/campaigns/" + campaignId + "/invites", base::Json::object()).body["code"].get<std::string>();
    std::vector<std::string> userIds{"dev-gail"};
    for (int i = 1; i < kClients; ++i) {
      clients[i]->signIn(QStringLiteral("Player %1").arg(i));
      ASSERT_EQ(clients[i]->call("POST", "api/invites/" + QString::fromStdString(code) + "/accept", base::Json::object()).status, 200);
      userIds.push_back("dev-player-" + std::to_string(i));
    }
    ASSERT_TRUE(gm.sit(campaignId));
    // Two tokens for each client, which its moves always take to the same place together.
    base::Json tokens = base::Json::array();
    for (int i = 0; i < kClients; ++i) {
      for (const char which : {'a', 'b'}) {
        tokens.push_back({{"id", seatToken(i, which)}, {"name", seatToken(i, which)}, {"x", 0.0}, {"y", 0.0}, {"width", 70.0},
                          {"height", 70.0}, {"rotation", 0.0}, {"layer", "TOKENS"}, {"z", 0}, {"visibility", "ALL"},
                          {"ownerIds", {userIds[i]}}});
      }
    }
    ASSERT_EQ(gm.command("TOKEN_CREATE", "made", {{"tokens", tokens}}, sceneId)["kind"], "ack");
    for (int i = 1; i < kClients; ++i) ASSERT_TRUE(clients[i]->sit(campaignId));

    // The burst: every client's moves go at once; the server is killed once a fair share is acknowledged.
    for (int i = 0; i < kClients; ++i) {
      for (int k = 1; k <= kMoves; ++k) {
        const double at = 10.0 * k;
        clients[i]->send("TOKEN_MOVE", "move-" + std::to_string(i) + "-" + std::to_string(k),
                         {{"moves", {{{"id", seatToken(i, 'a')}, {"x", at}, {"y", at}}, {{"id", seatToken(i, 'b')}, {"x", at}, {"y", at}}}}},
                         sceneId);
      }
    }
    const auto acksOf = [&](const RawServiceClient& client) {
      std::vector<int> acked;
      for (const base::Json& frame : client.frames) {
        const std::string id = frame.is_object() ? frame.value("cmdId", std::string()) : std::string();
        if (frame.value("kind", std::string()) == "ack" && id.starts_with("move-")) acked.push_back(std::stoi(id.substr(id.rfind('-') + 1)));
      }
      return acked;
    };
    ASSERT_TRUE(waitUntil([&] {
      std::size_t acked = 0;
      for (const auto& client : clients) acked += acksOf(*client).size();
      return acked >= kClients * kMoves / 4;
    }, std::chrono::seconds(60)));
    server->killNow();
    std::vector<int> lastAcked;
    for (const auto& client : clients) {
      const std::vector<int> acked = acksOf(*client);
      lastAcked.push_back(acked.empty() ? 0 : *std::max_element(acked.begin(), acked.end()));
    }
    if (*std::min_element(lastAcked.begin(), lastAcked.end()) >= kMoves) continue;

    server = std::make_unique<ServerProcess>(folder.path());
    ASSERT_FALSE(server->url.isEmpty());
    std::vector<base::Json> copies;
    for (int i = 0; i < kClients; ++i) {
      RawServiceClient again(server->url);
      again.token = clients[i]->token;  // the sign-in outlives the server
      ASSERT_TRUE(again.sit(campaignId)) << "client " << i;
      copies.push_back((*again.frameOf("snapshot"))["payload"]);
    }
    for (int i = 1; i < kClients; ++i) EXPECT_EQ(copies[i], copies[0]) << "client " << i;
    std::map<std::string, base::Json> placed;
    for (const base::Json& token : copies[0]["tokens"][sceneId]) placed[token["id"].get<std::string>()] = token;
    ASSERT_EQ(placed.size(), 2u * kClients);
    for (int i = 0; i < kClients; ++i) {
      const base::Json& a = placed[seatToken(i, 'a')];
      const base::Json& b = placed[seatToken(i, 'b')];
      // Both tokens of a move went together, and no acknowledged move is missing.
      EXPECT_EQ(a["x"], b["x"]) << "client " << i;
      EXPECT_EQ(a["x"], a["y"]) << "client " << i;
      EXPECT_GE(a["x"].get<double>(), 10.0 * lastAcked[i]) << "client " << i;
    }
    return;
  }
  FAIL() << "the burst ended before the kill in every attempt";
}

}  // namespace
}  // namespace testing_support
