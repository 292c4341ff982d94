// The program `brindlemoor`: the process, its one window and the app inside it.
#include <QApplication>

#include "platform/channel/method_channel.h"
#include "platform/windows/windows_shell.h"
#include "runner/main_window.h"
#include "vtt_app/startup/app_entry.h"

int main(int argc, char** argv) {
  platform::windows::attachConsole();
  platform::windows::markProcess();
  platform::windows::setAppUserModelId();
  platform::windows::ComApartment com;
  // Read before Qt takes its own options out of argv.
  const std::vector<std::string> arguments = platform::windows::commandLineArguments(argc, argv);

  QApplication application(argc, argv);
  runner::MainWindow window(platform::Messenger::shared());
  app::startApp({.arguments = arguments, .showRoot = [&window](QWidget* root) { window.setContent(root); }});
  window.showAfterFirstFrame();
  return application.exec();
}
