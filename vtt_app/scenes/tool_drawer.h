#pragma once
// The drawer the live table docks at the map's left edge while a tool with settings is active: the tool's
// panels in a scrolling column that starts at the top for every tool, a divider, and a row with "Fold to a
// strip" (for the tools that fold) and "Done", which goes back to the first tool. Drawn on the sidebar's
// background; the table slides it in by its width.
//
// Which tools have a drawer, what their panels are and the compact controls of their folded strip are one
// entry per tool id in a `ToolDrawerTable`, each made from what the table screen has:
//
//   table.emplace("align", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) { ... }});
//   auto* drawer = new ToolDrawer({.onFold = fold, .tool = &tools.active(), .backTo = tools.tools().front().get(),
//                                  .onDone = done, .panels = entry.panels(inputs)});
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/tabletop/grid/grid_panel_model.h"

namespace app {

class BrindleButton;
class BrindleIconButton;
class SidebarPanels;
class TabletopGame;
class TabletopTool;

// What the table screen hands a tool's panels.
struct ToolDrawerInputs {
  TabletopGame& game;
  // The grids of the scenes before they were aligned, kept by the screen across drawers.
  std::shared_ptr<GridPanelModel::InitialGrids> gridMemory;
  // Off while the preparation guide shows its own alignment line.
  bool gridHint = true;
  // Where a panel's fields send the keyboard back.
  QWidget* tableFocus = nullptr;
};

struct ToolDrawerEntry {
  // The tool's panels, unparented (the drawer takes them); none: the tool has no drawer.
  std::function<std::vector<QWidget*>(const ToolDrawerInputs&)> panels = nullptr;
  // The controls of the tool's folded strip, unparented; none: no strip.
  std::function<std::vector<QWidget*>(TabletopGame&)> strip = nullptr;
};

using ToolDrawerTable = std::map<std::string, ToolDrawerEntry, std::less<>>;

// The table's drawers as the tools on the table have them.
ToolDrawerTable standardToolDrawers();
inline const platform::Provider<std::shared_ptr<const ToolDrawerTable>> toolDrawerTableProvider{
    [](platform::Ref&) { return std::make_shared<const ToolDrawerTable>(standardToolDrawers()); }};

// The tools whose drawer folds to a strip: draw, erase, fog, wall, light and spawn.
bool toolDrawerFolds(std::string_view toolId);

struct ToolDrawerOptions {
  // None: the drawer cannot be folded and shows no fold button.
  std::function<void()> onFold = nullptr;
  const TabletopTool* tool = nullptr;
  const TabletopTool* backTo = nullptr;
  std::function<void()> onDone = nullptr;
  // The drawer takes them as its children.
  std::vector<QWidget*> panels = {};
  // The preparation guide's reminder of the step under way, over the panels.
  QWidget* guideLine = nullptr;
};

class ToolDrawer final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int drawerWidth = 340;

  explicit ToolDrawer(ToolDrawerOptions options, QWidget* parent = nullptr);

  SidebarPanels& panels() const { return *_panels; }
  // None when the drawer does not fold.
  BrindleIconButton* foldButton() const { return _fold; }
  BrindleButton& doneButton() const { return *_done; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ToolDrawerOptions _options;
  SidebarPanels* _panels = nullptr;
  BrindleIconButton* _fold = nullptr;
  BrindleButton* _done = nullptr;
};

}  // namespace app
