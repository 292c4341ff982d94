#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "runner/vnc_viewer.h"
#include "testing/await.h"
#include "testing/local_service.h"
#include "testing/two_tables.h"
#include "testing/widget_snapshot.h"
#include "vtt_app/realtime/campaign_session.h"

namespace runner {
namespace {

const QString gmId = QStringLiteral("dev-game-master");
const QString playerId = QStringLiteral("dev-player");

// How much of one screen differs from another, from every 4th pixel of every 4th row; all of it when either
// is missing or their sizes differ.
double changedShare(const QImage& one, const QImage& other) {
  if (one.isNull() || one.size() != other.size()) return 1;
  qint64 changed = 0, looked = 0;
  for (int y = 0; y < one.height(); y += 4)
    for (int x = 0; x < one.width(); x += 4, ++looked) changed += one.pixel(x, y) != other.pixel(x, y);
  return double(changed) / double(looked);
}

// The built program as the GM runs it, on Qt's VNC platform so that the test reaches its screen, with a
// support folder that outlives each run (as a user's does).
class GmApp {
 public:
  GmApp(const QString& home, const QUrl& server) {
    const quint16 screenPort = VncViewer::freePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", QStringLiteral("vnc:size=1280x800:port=%1").arg(screenPort));
    environment.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    environment.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    environment.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    // Without a session bus the app keeps its sign-in in memory, so each start signs in afresh whether or not
    // the test run has a Secret Service (CI's has one).
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(BRINDLEMOOR_PROGRAM), {QStringLiteral("--server"), server.toString()});
    _started = _process.waitForStarted(10'000) && viewer.connectTo(screenPort);
  }
  ~GmApp() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.terminate();
    if (!_process.waitForFinished(5'000)) {
      _process.kill();
      _process.waitForFinished(5'000);
    }
  }

  bool started() const { return _started; }
  bool running() const { return _process.state() == QProcess::Running; }

  // As a crash ends it: no chance to close its connections.
  void killHard() {
    ::kill(pid_t(_process.processId()), SIGKILL);
    _process.waitForFinished(10'000);
  }

  // Signs in as the developer under the name offered ("Game Master") and continues the campaign the hall
  // offers: a click in the name field gives the window the keys, Return signs in, and Return again presses
  // the hall's Continue, which holds the focus. Each step goes again until it took.
  // The screen is kept as it was before the first press of Continue, for `keepTableScreen`.
  bool continueAtTable(const std::function<bool()>& signedIn, const std::function<bool()>& atTable) {
    if (!pressUntil(signedIn, QPoint(649, 318))) return false;
    _beforeTable = viewer.screen();
    return pressUntil(atTable, std::nullopt);
  }

  // Waits until the screen has turned over from the hall to the table (the table comes down over the hall
  // after it opened): most of it changed from before Continue was pressed (a loaded machine may have drawn
  // the table by the time its connection counts), and it holds still from one look to the next but for a
  // blinking caret. Keeps it as "<name>.png" when snapshots are on.
  bool keepTableScreen(const QString& name) {
    QImage now, before;
    double fromHall = 0, fromLast = 1;
    const bool turned = !_beforeTable.isNull() && testing_support::waitUntil(
                                                      [&] {
                                                        before = std::exchange(now, viewer.screen());
                                                        fromHall = changedShare(now, _beforeTable);
                                                        fromLast = changedShare(now, before);
                                                        return fromHall > 0.5 && fromLast < 0.01;
                                                      },
                                                      std::chrono::seconds(30));
    EXPECT_TRUE(turned) << "changed from before Continue: " << fromHall << ", from the last look: " << fromLast;
    const QString folder = testing_support::snapshotFolder();
    if (!folder.isEmpty() && QDir().mkpath(folder))
      EXPECT_TRUE(now.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG"));
    return turned;
  }

  VncViewer viewer;

 private:
  bool pressUntil(const std::function<bool()>& done, std::optional<QPoint> click) {
    QDeadlineTimer next;
    return testing_support::waitUntil(
        [&] {
          if (done()) return true;
          if (!running()) return false;
          if (next.hasExpired()) {
            if (click) viewer.click(*click);
            viewer.press(VncViewer::returnKey);
            next.setRemainingTime(1500);
          }
          return false;
        },
        std::chrono::seconds(60));
  }

  QProcess _process;
  bool _started = false;
  QImage _beforeTable;
};

// The tokens of a table snapshot by id, with where each stands.
std::map<std::string, std::pair<double, double>> tokensOf(const base::Json& snapshot) {
  std::map<std::string, std::pair<double, double>> tokens;
  for (const auto& [sceneId, onScene] : snapshot.at("tokens").items())
    for (const base::Json& token : onScene)
      tokens[token.at("id").get<std::string>()] = {token.at("x").get<double>(), token.at("y").get<double>()};
  return tokens;
}

// The GM's app, the real program, killed at the table mid-session: the player's connection stays open and
// their commands keep being acked; the GM's app started again on the same support folder signs in, offers
// the campaign to continue and reaches its table, which holds everything made before and since.
TEST(GmAppKilledTest, ThePlayerPlaysOnAndTheGmsAppStartedAgainIsBackAtTheSameTable) {
  testing_support::LocalService local;
  ASSERT_TRUE(local.start());
  local.addSample();
  QTemporaryDir gmHome;
  ASSERT_TRUE(gmHome.isValid());

  // The player at the sample campaign's table, in this process.
  testing_support::TwoTables tables(local.url());
  platform::ProviderContainer& player = tables.player;
  testing_support::await(player.read(app::authProvider.future()));
  testing_support::await(player.read(app::authProvider.notifier()).signInDev(QStringLiteral("Player"), QStringLiteral("player")));
  const std::vector<app::Campaign> campaigns = testing_support::await(player.read(app::campaignsProvider.future()));
  ASSERT_EQ(campaigns.size(), 1u);
  const app::Campaign campaign = campaigns.front();
  auto* home = new QWidget;
  tables.playerWindow.stack().push(std::make_unique<app::BrindleRoute>(std::unique_ptr<QWidget>(home)));
  const std::optional<app::SceneInfo> scene = testing_support::await(app::playersSceneOf(player, campaign));
  ASSERT_TRUE(scene);
  app::Route* route = player.read(app::openTableProvider)(home, player, campaign, scene);
  ASSERT_TRUE(route);
  tables.playerTable = static_cast<app::SceneTableScreen*>(route->page());
  app::CampaignSession& session = tables.playerTable->session();
  ASSERT_TRUE(testing_support::waitUntil([&] { return session.status()->value() == app::RealtimeStatus::live; }));
  std::string wren;
  for (const tabletop::TokenModel& token : session.state().value().tokensOn(scene->id().toStdString()))
    if (token.name() == "Wren") wren = token.id();
  ASSERT_FALSE(wren.empty());
  const auto ticketsOf = [&] { return local.service().requests("POST", "/api/realtime/ticket").size(); };
  // A condition that holds once the service has seen one more developer sign-in than when it was made.
  const auto signedIn = [&] {
    return [&local, before = local.service().requests("POST", "/api/auth/dev-login").size()] {
      return local.service().requests("POST", "/api/auth/dev-login").size() > before;
    };
  };
  const auto gmAtTable = [&] { return local.openTableConnectionsOf(campaign.id(), gmId) == 1; };
  const auto move = [&](double x) {
    return testing_support::await(session.command(
        QStringLiteral("TOKEN_MOVE"), {{"moves", {{{"id", wren}, {"x", x}, {"y", 1015.0}}}}}, {}, scene->id()));
  };

  // The GM's app signs in and continues the campaign: its table is open.
  {
    GmApp gm(gmHome.path(), local.url());
    ASSERT_TRUE(gm.started());
    ASSERT_TRUE(gm.continueAtTable(signedIn(), gmAtTable));
    ASSERT_TRUE(gm.keepTableScreen(QStringLiteral("window-gm-table-before-kill")));
    ASSERT_TRUE(std::holds_alternative<app::CommandAcked>(move(1435)));
    const std::size_t playerTickets = ticketsOf();

    gm.killHard();
    ASSERT_FALSE(gm.running());
    ASSERT_TRUE(testing_support::waitUntil([&] { return local.openTableConnectionsOf(campaign.id(), gmId) == 0; }));
    // The player never noticed: the same connection, and every command acked.
    for (double x : {1505.0, 1575.0, 1645.0}) EXPECT_TRUE(std::holds_alternative<app::CommandAcked>(move(x)));
    EXPECT_EQ(session.status()->value(), app::RealtimeStatus::live);
    EXPECT_EQ(local.openTableConnectionsOf(campaign.id(), playerId), 1u);
    EXPECT_EQ(ticketsOf(), playerTickets);
  }
  const base::Json table = local.tableSnapshotOf(campaign.id(), gmId);
  EXPECT_EQ(tokensOf(table).at(wren).first, 1645.0);

  // Started again on the same support folder, it is back at that table with it all.
  GmApp again(gmHome.path(), local.url());
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(again.continueAtTable(signedIn(), gmAtTable));
  ASSERT_TRUE(again.keepTableScreen(QStringLiteral("window-gm-table-after-restart")));
  EXPECT_EQ(tokensOf(local.tableSnapshotOf(campaign.id(), gmId)), tokensOf(table));
  EXPECT_TRUE(std::holds_alternative<app::CommandAcked>(move(1715)));
  EXPECT_EQ(local.openTableConnectionsOf(campaign.id(), playerId), 1u);
}

}  // namespace
}  // namespace runner
