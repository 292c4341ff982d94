#include "vtt_app/updates/update_installer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace app {

void startDetachedProcess(const QString& program, const QStringList& arguments) {
  if (!QFileInfo(program).isAbsolute()) throw ProcessNotStarted("the program's path is not absolute");
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (!process.startDetached()) throw ProcessNotStarted(process.errorString().toStdString());
}

WindowsInstaller::WindowsInstaller(DetachedProcessStarter startDetached) : _startDetached(std::move(startDetached)) {}

QStringList WindowsInstaller::arguments(bool relaunch) {
  QStringList list{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"), QStringLiteral("/NORESTART")};
  if (relaunch) list << QStringLiteral("/RELAUNCH");
  return list;
}

QCoro::Task<QString> WindowsInstaller::prepare(QString file) { co_return file; }

QCoro::Task<void> WindowsInstaller::launch(QString path, bool relaunch) {
  if (!_startDetached) throw ProcessNotStarted("nothing starts programs here");
  _startDetached(QFileInfo(path).absoluteFilePath(), arguments(relaunch));
  co_return;
}

void exitAppNow() { QCoreApplication::exit(0); }

}  // namespace app
