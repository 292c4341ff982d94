#pragma once
// Where the program hands over to the app: the command-line arguments (UTF-8, without the program's name)
// and the slot of the main window that the app's root view fills.
//
//   app::startApp({.arguments = arguments, .showRoot = [&window](QWidget* root) { window.setContent(root); }});
//
// The start-up sequence (vtt_app/startup/start_sequence.h) fills it once the settings are read; when the
// start stops early the user is told why and the app ends with exit code 1.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace app {

struct AppEntry {
  std::vector<std::string> arguments;
  std::function<void(QWidget* root)> showRoot;  // takes ownership of the root view
};

// Runs the app's start inside the window the program made. Called once, on the UI thread.
void startApp(AppEntry entry);

// The arguments the program handed over (empty before `startApp`).
const std::vector<std::string>& entryArguments();

}  // namespace app
