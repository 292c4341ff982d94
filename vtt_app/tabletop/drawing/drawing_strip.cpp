/*
 * Builds the draw tool's strip of controls: the kind list, the colour dot and, for a GM, the
 * visibility switch. A pick writes the draw tool's value and then activates the tool, while a
 * change of that value made elsewhere is followed back into the control. Labels, icons, tooltips
 * and the order of kinds come from one table. The handlers keep references to the game's tools, so
 * the game must outlive the widgets.
 */
#include "vtt_app/tabletop/drawing/drawing_strip.h"

#include <QHBoxLayout>
#include <QPointer>

#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"

namespace app {

namespace {

using tabletop::DrawingKind;

// One row of the kind table. The texts are read as Latin-1, so they must stay within it.
struct StripKindInfo {
  DrawingKind kind;
  const char* label;
  char32_t icon;
  // The panel's tooltip in place of the label; null: the label.
  const char* hint = nullptr;
};

// Row order is menu order. A kind without a row would be missing from the menu and take the first
// row's label, icon and hint.
constexpr StripKindInfo stripKinds[] = {
    {DrawingKind::freehand, "Freehand", 0xE037},
    {DrawingKind::line, "Line", 0xE038},
    {DrawingKind::arrow, "Arrow", 0xE09C},
    {DrawingKind::text, "Text", 0xE03B, "Text: click where the note goes"},
    {DrawingKind::cone, "Cone", 0xE0A2, "Cone: drag from its origin"},
    {DrawingKind::sphere, "Sphere", 0xE0A3, "Sphere: drag from its centre"},
    {DrawingKind::cube, "Cube", 0xE0A4, "Cube: drag from its origin face"},
    {DrawingKind::lineArea, "Line area", 0xE0A5, "Line: drag from its origin"},
    {DrawingKind::cylinder, "Cylinder", 0xE0A6, "Cylinder: drag from its centre"},
    {DrawingKind::rect, "Rectangle", 0xE039},
    {DrawingKind::ellipse, "Ellipse", 0xE03A},
    {DrawingKind::polygon, "Polygon", 0xE09D, "Polygon: click corner to corner"},
    {DrawingKind::triangle, "Triangle", 0xE09E},
    {DrawingKind::star, "Star", 0xE09F},
    {DrawingKind::cross, "X", 0xE0A0},
    {DrawingKind::hexagon, "Hexagon", 0xE0A1},
};

const StripKindInfo& stripKindInfo(DrawingKind kind) {
  for (const StripKindInfo& info : stripKinds)
    if (info.kind == kind) return info;
  // Falls back to the Freehand row, so callers need no null check.
  return stripKinds[0];
}

}  // namespace

const std::vector<DrawingKind>& drawingKindOrder() {
  // Built from the table on the first call and kept, so the returned reference stays valid.
  static const std::vector<DrawingKind> order = [] {
    std::vector<DrawingKind> kinds;
    for (const StripKindInfo& info : stripKinds) kinds.push_back(info.kind);
    return kinds;
  }();
  return order;
}

QString drawingKindLabel(DrawingKind kind) { return QString::fromLatin1(stripKindInfo(kind).label); }

char32_t drawingKindIcon(DrawingKind kind) { return stripKindInfo(kind).icon; }

// A line has no hint and gives "Line"; a cone gives "Cone: drag from its origin".
QString drawingKindHint(DrawingKind kind) {
  const StripKindInfo& info = stripKindInfo(kind);
  return QString::fromLatin1(info.hint != nullptr ? info.hint : info.label);
}

// The widgets are returned in display order with no parent set here; the caller has to place them
// in one or delete them.
std::vector<QWidget*> drawingStrip(TabletopGame& game) {
  DrawTool& draw = game.drawTool();
  ToolController& tools = game.tools();
  std::vector<QWidget*> views;

  std::vector<BrindleMenuItem> items;
  for (DrawingKind kind : drawingKindOrder()) {
    // The value is the kind's index, which the change handler casts straight back to a
    // `DrawingKind`, so index and enumerator value must agree.
    items.push_back({.value = tabletop::indexOf(kind), .label = drawingKindLabel(kind), .icon = drawingKindIcon(kind)});
  }
  auto* kinds = new BrindleSelect(std::move(items));
  kinds->setObjectName(QStringLiteral("strip-draw-kind"));
  kinds->setLook(BrindleSelectLook::bare);
  kinds->setToolTip(QStringLiteral("What to draw"));
  // Set before the handler is attached, so showing the starting kind cannot activate the tool.
  kinds->setValue(tabletop::indexOf(draw.kind.value()));
  kinds->setOnChanged([&draw, &tools](const QVariant& value) {
    draw.kind.set(static_cast<DrawingKind>(value.toInt()));
    tools.activate("draw");
  });
  // A click then leaves the keyboard focus where it was.
  kinds->setFocusPolicy(Qt::NoFocus);
  followWhileAlive(kinds, draw.kind, [kinds](DrawingKind kind) { kinds->setValue(tabletop::indexOf(kind)); });
  views.push_back(kinds);

  // The dot shows one colour; a new colour makes a new dot in its place.
  auto* colourBox = new QWidget;
  auto* colourLayout = new QHBoxLayout(colourBox);
  colourLayout->setContentsMargins(0, 0, 0, 0);
  // The box and layout pointers are captured by value because the follower below runs this after
  // the function has returned.
  const auto makeDot = [&draw, &tools, colourBox, colourLayout](std::uint32_t colour) {
    // The old dot may be running its own pick: it goes once that has returned.
    while (QLayoutItem* item = colourLayout->takeAt(0)) {
      if (QWidget* old = item->widget()) {
        // Hidden at once, because `deleteLater` waits for the event loop and the old dot would
        // show beside the new one until then.
        old->hide();
        old->deleteLater();
      }
      // `takeAt` hands over the layout item, and deleting the item does not delete its widget, so
      // each is disposed of separately.
      delete item;
    }
    colourLayout->addWidget(new DrawingColourDot(
        {colour},
        [&draw, &tools](std::uint32_t picked) {
          // Setting the colour can lead through the follower to `makeDot`, which replaces the very
          // dot whose handler is running here.
          draw.color.set(picked);
          tools.activate("draw");
        },
        QStringLiteral("strip-draw-colour"), colourBox));
  };
  makeDot(draw.color.value());
  followWhileAlive(colourBox, draw.color, [makeDot](std::uint32_t colour) { makeDot(colour); });
  views.push_back(colourBox);

  // Players get no switch, so their strip has two widgets instead of three.
  if (game.gm()) {
    auto* visibility = new BrindleSegmented(
        {{.value = tabletop::name(tabletop::DrawingVisibility::everyone).c_str(), .label = QStringLiteral("Everyone")},
         {.value = tabletop::name(tabletop::DrawingVisibility::gms).c_str(), .label = QStringLiteral("GMs")}});
    visibility->setObjectName(QStringLiteral("strip-draw-visibility"));
    visibility->setDense(true);
    const auto show = [visibility](tabletop::DrawingVisibility now) {
      visibility->setSelected(QString::fromStdString(tabletop::name(now)));
    };
    show(draw.visibility.value());
    visibility->setOnChanged([&draw, &tools](std::optional<QVariant> value) {
      // An empty value means that no segment is chosen; the tool then keeps its visibility.
      if (!value) return;
      // Segments carry the visibility's name as their value, so the choice is compared by name,
      // and any name other than that of `gms` counts as everyone.
      draw.setVisibility(value->toString() == QString::fromStdString(tabletop::name(tabletop::DrawingVisibility::gms))
                             ? tabletop::DrawingVisibility::gms
                             : tabletop::DrawingVisibility::everyone);
      tools.activate("draw");
    });
    visibility->setFocusPolicy(Qt::NoFocus);
    followWhileAlive(visibility, draw.visibility, show);
    views.push_back(visibility);
  }
  return views;
}

}  // namespace app
