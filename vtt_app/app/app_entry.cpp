#include "vtt_app/app/app_entry.h"

namespace app {

namespace {

std::vector<std::string>& entryArgumentStore() {
  static std::vector<std::string> arguments;
  return arguments;
}

}  // namespace

void startApp(AppEntry entry) { entryArgumentStore() = std::move(entry.arguments); }

const std::vector<std::string>& entryArguments() { return entryArgumentStore(); }

}  // namespace app
