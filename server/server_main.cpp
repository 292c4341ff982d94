// `brindle_server`: the embedded server on 127.0.0.1 that the app plays on when no other service is named
// (scripts/run). It keeps a data folder ("--data FOLDER", by default brindlemoor/server under the user's
// data location) and outlives the apps that use it. While it runs it holds "server.lock" there, so a second
// server on the same folder refuses with exit code 3 and names the running one's address; it writes its
// address to "server.url" (one line) and on its first line of output, and its log to "server.log". Started
// again, it listens on the port it used last when that port is free, so the apps reconnect to the same
// address. SIGTERM or SIGINT stops it. With "--sample" it starts with the sample campaign and prints its
// open invitation on the second line; with "--early-access" creating campaigns needs early access; a request
// for it stays pending; with "--many-homebrew" the developer "Game Master" finds 5,000 entries of every kind
// in their homebrew. With "--sample" "Game Master" has also connected the assistant "Claude Code"; with
// "--no-mcp" the server offers no assistant connections at all. Every record is kept in the data folder
// ("brindle.db" and the files of pictures, maps, photos and packs beside it) and read back at the next start;
// "--sample" and "--many-homebrew" seed only an empty store. A data file it cannot trust (not a database,
// damaged, read-only or from a newer version) is refused with its reason and left as it is.
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "server/local_service.h"
#include "server/sample_content.h"

namespace {

constexpr int exitHeld = 3;  // another server holds the data folder

QFile* logFile = nullptr;

// Every message of the process, stamped, into "server.log".
void writeToLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
  static const char* const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
  const QByteArray line = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + ' ' +
                          kinds[type] + ": " + message.toUtf8() + '\n';
  if (logFile) {
    logFile->write(line);
    logFile->flush();
  } else {
    std::fputs(line.constData(), stderr);
  }
}

int stopSignal[2] = {-1, -1};

void signalStop(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(stopSignal[0], &byte, 1);
}

// The first line of "server.url", empty when there is none.
QString recordedAddress(const QString& folder) {
  QFile file(QDir(folder).filePath(QStringLiteral("server.url")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readLine().trimmed());
}

bool recordAddress(const QString& folder, const QString& address) {
  QSaveFile file(QDir(folder).filePath(QStringLiteral("server.url")));
  return file.open(QIODevice::WriteOnly) && file.write(address.toUtf8() + '\n') > 0 && file.commit();
}

int fail(const QString& message, int code = 1) {
  std::fprintf(stderr, "%s\n", message.toUtf8().constData());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList arguments = application.arguments().mid(1);
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                   QStringLiteral("/brindlemoor/server");
  if (const qsizetype at = arguments.indexOf(QStringLiteral("--data")); at >= 0) {
    if (at + 1 >= arguments.size()) return fail(QStringLiteral("--data needs a folder"), 2);
    folder = arguments.at(at + 1);
    arguments.remove(at, 2);
  }
  for (const QString& argument : arguments) {
    if (argument != QStringLiteral("--sample") && argument != QStringLiteral("--early-access") &&
        argument != QStringLiteral("--many-homebrew") && argument != QStringLiteral("--no-mcp")) {
      return fail(QStringLiteral("Unknown argument: %1 (known: --data FOLDER, --sample, --early-access, "
                                 "--many-homebrew, --no-mcp)")
                      .arg(argument),
                  2);
    }
  }
  folder = QDir(folder).absolutePath();
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("The data folder %1 could not be made").arg(folder));

  // The lock names its process; one whose process is gone is taken over, whatever its age.
  QLockFile lock(QDir(folder).filePath(QStringLiteral("server.lock")));
  lock.setStaleLockTime(0);
  if (!lock.tryLock(0)) {
    if (lock.error() != QLockFile::LockFailedError)
      return fail(QStringLiteral("The data folder %1 cannot be locked (is it writable?)").arg(folder));
    qint64 pid = 0;
    QString host, program;
    lock.getLockInfo(&pid, &host, &program);
    const QString address = recordedAddress(folder);
    return fail(QStringLiteral("A server is already running on %1 (process %2)%3")
                    .arg(folder)
                    .arg(pid)
                    .arg(address.isEmpty() ? QString() : QStringLiteral(" at %1").arg(address)),
                exitHeld);
  }

  QFile log(QDir(folder).filePath(QStringLiteral("server.log")));
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    return fail(QStringLiteral("The log %1 cannot be written").arg(log.fileName()));
  logFile = &log;
  qInstallMessageHandler(writeToLog);

  server::LocalService local;
  // A long-running server keeps no copy of what it was sent.
  local.service().keepRequests = false;
  local.setEarlyAccessRequired(arguments.contains(QStringLiteral("--early-access")));
  local.setMcpOffered(!arguments.contains(QStringLiteral("--no-mcp")));
  if (QString error; !local.openStore(folder, &error)) return fail(error);
  // What a store already holds is never seeded twice.
  const bool empty = local.storeIsEmpty();
  const bool sample = arguments.contains(QStringLiteral("--sample")) && empty;
  const QString invite = sample ? local.addSample() : QString();
  if (sample) {
    local.addGrant(QStringLiteral("dev-game-master"), QStringLiteral("Claude Code"), QStringLiteral("127.0.0.1"));
  }
  // The developer's ("Game Master") homebrew at size: 5,000 entries of every kind.
  if (arguments.contains(QStringLiteral("--many-homebrew")) && empty) {
    for (base::Json& entry : server::manyHomebrewEntries("dev-game-master", "Game Master", 5000)) {
      local.addHomebrewEntry(QStringLiteral("dev-game-master"), std::move(entry));
    }
  }
  if (!local.saveNow()) return fail(QStringLiteral("The sample could not be stored in %1").arg(folder));
  // The port of the last run, so the apps find this server where they left it; a new one when it is taken.
  const int lastPort = QUrl(recordedAddress(folder)).port();
  if (!(lastPort > 0 && local.start(quint16(lastPort))) && !local.start())
    return fail(QStringLiteral("The server could not listen on 127.0.0.1"));
  const QString address = local.url().toString();
  if (!recordAddress(folder, address))
    return fail(QStringLiteral("The address file in %1 cannot be written").arg(folder));

  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, stopSignal) != 0) return fail(QStringLiteral("No stop signal"));
  QSocketNotifier stop(stopSignal[1], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
  std::signal(SIGTERM, signalStop);
  std::signal(SIGINT, signalStop);

  qInfo("Started at %s on %s", qUtf8Printable(address), qUtf8Printable(folder));
  std::printf("%s\n", address.toUtf8().constData());
  if (!invite.isEmpty()) std::printf("Sample campaign's invite code: %s\n", invite.toUtf8().constData());
  std::fflush(stdout);
  const int code = application.exec();
  qInfo("Stopped");
  return code;
}
