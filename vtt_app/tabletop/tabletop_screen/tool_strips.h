#pragma once
// Which compact controls stand for each tool's folded drawer in the drawer strip, and the strip of the
// game's active tool. A tool without a row here has no strip.
//
//   DrawerStrip* strip = activeToolStrip(game, [&] { unfoldDrawer(); });   // null: the tool has none
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace app {

class DrawerStrip;
class TabletopGame;

struct ToolStrip {
  const char* toolId;
  // Unparented views; the strip takes them.
  std::vector<QWidget*> (*controls)(TabletopGame& game);
  // The object name of the tool's panel among the stand-alone table's developer panels; null for none.
  const char* panel;
};

// The row of the tool with that id, or null.
const ToolStrip* toolStripOf(const std::string& toolId);

// The strip of the game's active tool, its "Done" going back to the first tool; null when the tool has none.
DrawerStrip* activeToolStrip(TabletopGame& game, std::function<void()> onUnfold);

}  // namespace app
