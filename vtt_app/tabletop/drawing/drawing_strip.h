#pragma once
// The draw and erase tools' compact controls for the drawer strip: what to draw, the colour and, for the
// GM, who sees it. Each choice also makes the draw tool the active tool.
//
//   auto* strip = new DrawerStrip({.tool = &draw, .home = select, .controls = drawingStrip(game)});
#include <QString>
#include <QWidget>
#include <vector>

#include "tabletop_core/drawing_kind.h"

namespace app {

class TabletopGame;

// The kinds in the panel's group order: Draw, Spell areas, Shapes.
const std::vector<tabletop::DrawingKind>& drawingKindOrder();
QString drawingKindLabel(tabletop::DrawingKind kind);
char32_t drawingKindIcon(tabletop::DrawingKind kind);
// The panel's tooltip of a kind: its hint ("Cone: drag from its origin"), else its label.
QString drawingKindHint(tabletop::DrawingKind kind);

// The views are unparented; the strip takes them.
std::vector<QWidget*> drawingStrip(TabletopGame& game);

}  // namespace app
