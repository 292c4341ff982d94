#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>

namespace server {
namespace {

// The program `brindle_server` on a data folder, as scripts/run starts it.
class ServerProgram {
 public:
  explicit ServerProgram(const QString& folder) {
    _process.start(QStringLiteral(BRINDLE_SERVER_PROGRAM), {QStringLiteral("--data"), folder});
  }
  ~ServerProgram() {
    if (_process.state() == QProcess::NotRunning) return;
    _process.kill();
    _process.waitForFinished(5'000);
  }

  // The first line it prints: its address; empty when it ended first.
  QString address() {
    while (!_process.canReadLine() && _process.waitForReadyRead(10'000)) {
    }
    return QString::fromUtf8(_process.readLine().trimmed());
  }
  // Waits for it to end; its exit code, or -1 when it was killed or is still running.
  int exitCode() {
    if (!_process.waitForFinished(10'000) || _process.exitStatus() != QProcess::NormalExit) return -1;
    return _process.exitCode();
  }
  QString errors() { return QString::fromUtf8(_process.readAllStandardError()); }
  void signal(int number) { ::kill(pid_t(_process.processId()), number); }

 private:
  QProcess _process;
};

QString firstLineOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readLine().trimmed()) : QString();
}

// While a server runs on a folder it holds the folder: another start there refuses with exit code 3 and
// names the running one's address. The address is also in "server.url" and the log in "server.log"; SIGTERM
// stops it, after which a new server may take the folder.
TEST(ServerProgramTest, HoldsItsFolderWhileItRunsAndASecondStartThereRefuses) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ServerProgram first(folder.path());
  const QString address = first.address();
  ASSERT_TRUE(address.startsWith(QStringLiteral("http://127.0.0.1:"))) << address.toStdString();
  EXPECT_EQ(firstLineOf(folder.filePath(QStringLiteral("server.url"))), address);

  ServerProgram second(folder.path());
  EXPECT_EQ(second.exitCode(), 3);
  const QString refusal = second.errors();
  EXPECT_TRUE(refusal.contains(QStringLiteral("already running"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(address)) << refusal.toStdString();

  first.signal(SIGTERM);
  EXPECT_EQ(first.exitCode(), 0);
  QFile log(folder.filePath(QStringLiteral("server.log")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(written.contains(QStringLiteral("Started at ") + address)) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("Stopped"))) << written.toStdString();
  ServerProgram after(folder.path());
  EXPECT_EQ(after.address(), address);
}

// A server killed outright leaves its lock behind; the next start takes the folder over and listens on
// the port of the last run, or on a new one (written to "server.url") when something else holds it.
TEST(ServerProgramTest, StartedAgainAfterACrashListensOnItsLastPortWhenThatIsFree) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QString address;
  {
    ServerProgram crashed(folder.path());
    address = crashed.address();
    ASSERT_FALSE(address.isEmpty());
    crashed.signal(SIGKILL);
    EXPECT_EQ(crashed.exitCode(), -1);
  }
  {
    ServerProgram again(folder.path());
    EXPECT_EQ(again.address(), address);
    again.signal(SIGKILL);
    again.exitCode();
  }
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, quint16(QUrl(address).port())));
  ServerProgram elsewhere(folder.path());
  const QString moved = elsewhere.address();
  ASSERT_TRUE(moved.startsWith(QStringLiteral("http://127.0.0.1:"))) << moved.toStdString();
  EXPECT_NE(moved, address);
  EXPECT_EQ(firstLineOf(folder.filePath(QStringLiteral("server.url"))), moved);
}

}  // namespace
}  // namespace server
