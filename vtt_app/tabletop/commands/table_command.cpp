/*
 * Decides whether a table command may run, which key events it takes and which caps document it,
 * and dispatches a key event over a list of commands. `dispatch` goes through the list in order
 * and joins `accepts` and `canRun`, so the order of the list settles which of two commands on the
 * same key wins.
 */
#include "vtt_app/tabletop/commands/table_command.h"

#include <algorithm>

namespace app {

QString commandGroupLabel(CommandGroup group) {
  switch (group) {
    case CommandGroup::tools:
      return QStringLiteral("Tools");
    case CommandGroup::selection:
      return QStringLiteral("Selection and tokens");
    case CommandGroup::camera:
      return QStringLiteral("Map and camera");
    case CommandGroup::layers:
      return QStringLiteral("Layers");
    case CommandGroup::table:
      return QStringLiteral("Table");
    case CommandGroup::gm:
      return QStringLiteral("GM");
  }
  return {};
}

bool TableCommand::canRun() const {
  if (!run) return false;
  return !enabledWhen || enabledWhen();
}

bool TableCommand::accepts(const platform::KeyEvent& event) const {
  return std::ranges::any_of(activators, [&](const KeyActivator& a) { return activatorAccepts(a, event); });
}

// A shortcut row wins over the activators: Ctrl+Z without a row would show only "Z".
QStringList TableCommand::caps() const {
  if (shortcut) return shortcut->keys();
  if (activators.empty()) return {};
  if (const auto* single = std::get_if<SingleKeyActivator>(&activators.front())) return {keyLabel(single->key)};
  return {std::get<CharacterActivator>(activators.front()).character};
}

KeyResult TableCommand::dispatch(std::span<const TableCommand> commands, const platform::KeyEvent& event) {
  for (const TableCommand& command : commands) {
    // The keys are tested first, so `enabledWhen` is asked only of commands that take this event.
    if (!command.accepts(event) || !command.canRun()) continue;
    // A copy, since the action may replace the very list it sits in.
    const std::function<void()> run = command.run;
    run();
    return KeyResult::handled;
  }
  return KeyResult::ignored;
}

}  // namespace app
