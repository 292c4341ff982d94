#pragma once
// The spawn tool's compact controls for the drawer strip: how many areas the scene has ("No areas",
// "1 area", "3 areas") and the snap toggle.
//
//   auto* strip = new DrawerStrip({.tool = game.spawnTool(), .home = select, .controls = spawnStrip(game)});
#include <QWidget>
#include <vector>

namespace app {

class TabletopGame;

// The views are unparented; the strip takes them.
std::vector<QWidget*> spawnStrip(TabletopGame& game);

}  // namespace app
