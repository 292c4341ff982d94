/*
 * Finds the active tool's row in a fixed table and wraps the compact controls it builds in a new
 * DrawerStrip. A tool without a row yields null before any control is made, so that path leaves no
 * widgets behind.
 */
#include "vtt_app/tabletop/tabletop_screen/tool_strips.h"

#include "vtt_app/tabletop/drawing/drawing_strip.h"
#include "vtt_app/tabletop/fog/fog_panel.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/lights/light_panel.h"
#include "vtt_app/tabletop/spawn/spawn_strip.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/walls/wall_panel.h"

namespace app {

namespace {

// One row a tool.
const ToolStrip toolStrips[] = {
    {"draw", drawingStrip, "drawing-panel"},
    {"erase", drawingStrip, "drawing-panel"},
    {"fog", fogStrip, "fog-panel"},
    {"wall", wallStrip, "wall-panel"},
    {"light", lightStrip, "light-panel"},
    {"spawn", spawnStrip, nullptr},
};

}  // namespace

const ToolStrip* toolStripOf(const std::string& toolId) {
  for (const ToolStrip& strip : toolStrips)
    if (toolId == strip.toolId) return &strip;
  return nullptr;
}

// The controller must hold at least one tool, as the first one serves as home, and it must outlive
// the strip, whose "Done" handler keeps a reference to it. The home id is taken now, not when
// "Done" runs.
DrawerStrip* activeToolStrip(TabletopGame& game, std::function<void()> onUnfold) {
  ToolController& tools = game.tools();
  const ToolStrip* strip = toolStripOf(tools.activeId());
  if (strip == nullptr) return nullptr;
  const TabletopTool* home = tools.tools().front().get();
  return new DrawerStrip({.tool = &tools.active(),
                          .home = home,
                          .controls = strip->controls(game),
                          .onUnfold = std::move(onUnfold),
                          .onDone = [&tools, id = home->id()] { tools.activate(id); }});
}

}  // namespace app
