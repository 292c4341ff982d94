/*
 * Maps tool ids to the panels and folded-strip controls they use, and builds the drawer widget
 * that shows those panels above a button row. The table holds only factories, so no panel exists
 * until an entry's function is called with the table screen's inputs. The resulting widgets go
 * into the drawer through its options, and the drawer hands them on to its scrolling column. Fold
 * and Done change nothing in the drawer itself; they only call back to its owner.
 */
#include "vtt_app/scenes/tool_drawer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <array>

#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/tabletop/commands/key_activator.h"
#include "vtt_app/tabletop/drawing/drawing_panel.h"
#include "vtt_app/tabletop/drawing/drawing_strip.h"
#include "vtt_app/tabletop/fog/fog_panel.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/grid/grid_panel.h"
#include "vtt_app/tabletop/lights/light_panel.h"
#include "vtt_app/tabletop/spawn/spawn_panel.h"
#include "vtt_app/tabletop/spawn/spawn_strip.h"
#include "vtt_app/tabletop/tools/tabletop_tool.h"
#include "vtt_app/tabletop/walls/wall_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_divider.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/card_style.h"
#include "vtt_app/ui/palette.h"

namespace app {

namespace {

// Keep in step with standardToolDrawers(): these are the ids whose entries there have a strip.
// "align" has panels but no strip, so it is absent here.
constexpr std::array<std::string_view, 6> foldingToolIds{"draw", "erase", "fog", "wall", "light", "spawn"};

}  // namespace

// Exact, case-sensitive match; "align", an empty id or an unknown one gives false.
bool toolDrawerFolds(std::string_view toolId) {
  return std::find(foldingToolIds.begin(), foldingToolIds.end(), toolId) != foldingToolIds.end();
}

ToolDrawerTable standardToolDrawers() {
  // emplace keeps the first entry for a key, so a second one under the same id would be ignored
  // without an error.
  ToolDrawerTable table;
  // Shared by draw and erase, yet each call makes a new DrawingPanel, so the two drawers never
  // hold the same widget.
  const auto drawing = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> { return {new DrawingPanel(in.game)}; };
  table.emplace("draw", ToolDrawerEntry{.panels = drawing, .strip = drawingStrip});
  table.emplace("erase", ToolDrawerEntry{.panels = drawing, .strip = drawingStrip});
  table.emplace("align", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> {
                  auto* grid = new GridPanel(in.game, {.showAlignHint = in.gridHint,
                                                       .initialGrids = in.gridMemory,
                                                       .alignTools = gridAlignToolsOf(in.game)});
                  if (in.tableFocus) grid->setTableFocus(in.tableFocus);
                  return {grid};
                }});
  table.emplace("fog", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> {
                                         return {new FogPanel(in.game)};
                                       },
                                       .strip = fogStrip});
  table.emplace("wall", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> {
                                          return {new WallPanel(in.game)};
                                        },
                                        .strip = wallStrip});
  table.emplace("light", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> {
                                           return {new LightPanel(in.game)};
                                         },
                                         .strip = lightStrip});
  table.emplace("spawn", ToolDrawerEntry{.panels = [](const ToolDrawerInputs& in) -> std::vector<QWidget*> {
                                           return {new SpawnPanel(in.game)};
                                         },
                                         .strip = spawnStrip});
  return table;
}

// The options are moved into _options first, so the body must read that member and not the emptied
// parameter. Without a tool the object names simply end after their prefix.
ToolDrawer::ToolDrawer(ToolDrawerOptions options, QWidget* parent) : QWidget(parent), _options(std::move(options)) {
  const QString toolId = _options.tool ? QString::fromStdString(_options.tool->id()) : QString();
  setObjectName(QStringLiteral("tool-drawer-") + toolId);
  setFocusPolicy(Qt::NoFocus);
  // It paints all of itself: the map under it need not draw there.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFlatCards(this);

  auto* column = new QVBoxLayout(this);
  // The one pixel kept free on the right is where paintEvent draws the border; children reaching
  // the edge would cover it.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);
  if (_options.guideLine) column->addWidget(_options.guideLine);
  // Moves the list out of _options, so _options.panels must not be read after this.
  _panels = new SidebarPanels(std::move(_options.panels), nullptr, this);
  // Keyed by the tool: each tool's column starts afresh, scrolled to the top.
  _panels->setObjectName(QStringLiteral("tool-drawer-panels-") + toolId);
  // The only stretch in the column: the panels take the spare height and the button row stays at
  // the bottom.
  column->addWidget(_panels, 1);
  column->addWidget(brindleDivider(this));

  auto* row = new QHBoxLayout;
  row->setContentsMargins(12, 6, 12, 8);
  row->setSpacing(0);
  row->addStretch(1);
  if (_options.onFold) {
    _fold = new BrindleIconButton(icons::chevronUp, this);
    _fold->setObjectName(QStringLiteral("drawer-fold"));
    _fold->setTooltip(QStringLiteral("Fold to a strip"));
    _fold->setIconSize(18);
    _fold->setBoxSize(32);
    _fold->setOnPressed([this] {
      if (_options.onFold) _options.onFold();
    });
    _fold->setFocusPolicy(Qt::NoFocus);  // after the callback, which makes a press focusable
    row->addWidget(_fold);
    row->addSpacing(4);
  }
  _done = new BrindleButton(QStringLiteral("Done"), BrindleButtonKind::text, this);
  _done->setObjectName(QStringLiteral("tool-drawer-done"));
  // Without a tool to go back to, Done still appears, just without a tooltip.
  if (_options.backTo) {
    _done->setToolTip(QStringLiteral("Back to ") + QString::fromStdString(_options.backTo->label()) +
                      QStringLiteral(" (") + keyLabel(_options.backTo->shortcut()) + QLatin1Char(')'));
  }
  _done->setOnPressed([this] {
    if (_options.onDone) _options.onDone();
  });
  // Set after setOnPressed for the same reason as on the fold button, so that a click leaves the
  // keyboard focus where it was.
  _done->setFocusPolicy(Qt::NoFocus);
  row->addWidget(_done);
  column->addLayout(row);
}

void ToolDrawer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Must cover the whole rectangle, since WA_OpaquePaintEvent means Qt does not clear the
  // background first.
  painter.fillRect(rect(), palette::surfaceContainer);
  // The border is the last pixel column: at a width of 340 it is x = 339, while the layout's
  // children end at 338.
  painter.fillRect(QRect(width() - 1, 0, 1, height()), palette::outlineVariant);
}

}  // namespace app
