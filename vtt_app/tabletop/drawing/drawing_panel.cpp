/*
 * Builds the card's widgets once and then keeps them in step with the game: a change of scene,
 * active tool or draw tool setting runs refresh, which copies the current state into the controls.
 * In the other direction, a choice goes through pick, which changes the draw tool and activates
 * it, and the listeners bring the result back to the card. The swatch row is the one part rebuilt
 * later, when the colour differs from the one it was made for. Clearing is a coroutine that
 * outlives the press, so it has to check the panel again after its question.
 */
#include "vtt_app/tabletop/drawing/drawing_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "tabletop_core/drawing_edit.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/drawing/drawing_strip.h"
#include "vtt_app/tabletop/drawing/drawing_style_controls.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_row.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::DrawingKind;
using tabletop::DrawingVisibility;

// The counts cut one running list into captions: 4, 5 and 7 take entries 0-3, 4-8 and 9-15. A kind
// inserted into that order without raising its group's count pushes the later kinds under the
// wrong caption.
struct PanelKindGroup {
  const char* caption;
  std::size_t count;  // of `drawingKindOrder`, which lists the groups one after the other
};
constexpr PanelKindGroup panelKindGroups[] = {{"Draw", 4}, {"Spell areas", 5}, {"Shapes", 7}};
constexpr int panelKindColumns = 7;
constexpr double panelAreaWidths[] = {5, 10};

// Zero while no scene is loaded, which also leaves the clear button without a callback.
long long panelDrawingCount(const TabletopGame& game) {
  const std::optional<tabletop::SceneModel>& scene = game.scene().value();
  return scene ? static_cast<long long>(scene->drawings()->size()) : 0;
}

// Both the segments' values and the selection set in refresh are made here, so the two compare
// equal.
QString panelVisibilityValue(DrawingVisibility visibility) { return QString::fromStdString(tabletop::name(visibility)); }

QString panelPenTooltip(const DrawingPenStep& step, bool text) {
  return text ? QStringLiteral("Text: ") + QString::fromLatin1(step.textWord)
              : QStringLiteral("Pen: ") + QString::fromLatin1(step.strokeWord);
}

}  // namespace

// The order matters: refresh writes to widgets that build creates, so build comes first. The
// closing refresh fills in the starting state without waiting for a change. The listeners capture
// this, which is why their subscriptions are held by the panel.
DrawingPanel::DrawingPanel(TabletopGame& game, QWidget* parent) : DebugCard(parent), _game(game) {
  setObjectName(QStringLiteral("drawing-panel"));
  build();
  DrawTool& draw = _game.drawTool();
  // Generic, so one lambda serves listeners of different value types; it ignores the value and
  // refresh reads everything anew. The tool controller passes no argument and needs its own.
  const auto again = [this](const auto&) { refresh(); };
  _watches.push_back(_game.scene().listen(again));
  _watches.push_back(_game.tools().listen([this] { refresh(); }));
  _watches.push_back(draw.kind.listen(again));
  _watches.push_back(draw.color.listen(again));
  _watches.push_back(draw.penWidth.listen(again));
  _watches.push_back(draw.visibility.listen(again));
  _watches.push_back(draw.fill.listen(again));
  _watches.push_back(draw.areaWidth.listen(again));
  refresh();
}

DrawingPanel::~DrawingPanel() = default;

QString DrawingPanel::countText(long long count) {
  return count == 1 ? QStringLiteral("1 drawing") : QString::number(count) + QStringLiteral(" drawings");
}

BrindleIconButton* DrawingPanel::kindButton(DrawingKind kind) const {
  for (const auto& [shown, button] : _kinds)
    if (shown == kind) return button;
  return nullptr;
}

// The setting is changed before the tool is activated, so whoever reacts to the tool change
// already finds the new choice.
template <class F>
void DrawingPanel::pick(F&& set) {
  set(_game.drawTool());
  _game.tools().activate("draw");
}

void DrawingPanel::build() {
  const TextTheme& text = appTheme().text;
  QVBoxLayout* layout = column();
  layout->addWidget(cardText(QStringLiteral("Drawing"), text.titleMedium));

  // Runs on across the groups, while i restarts in each to give the position in that group's grid.
  std::size_t next = 0;
  for (const PanelKindGroup& group : panelKindGroups) {
    layout->addWidget(cardText(QString::fromLatin1(group.caption), text.bodySmall.withColor(palette::onSurfaceVariant)));
    auto* wrap = new QWidget;
    auto* grid = new QGridLayout(wrap);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    for (std::size_t i = 0; i < group.count; ++i) {
      const DrawingKind kind = drawingKindOrder()[next++];
      auto* button = new BrindleIconButton(drawingKindIcon(kind), wrap);
      button->setObjectName(QStringLiteral("drawing-kind-") + QString::fromStdString(tabletop::name(kind)));
      button->setBoxSize(32);
      button->setIconSize(18);
      button->setTooltip(drawingKindHint(kind));
      button->setOnPressed([this, kind] { pick([kind](DrawTool& draw) { draw.kind.set(kind); }); });
      // Keeps a click from moving the keyboard focus to the button, as on the controls further
      // down.
      button->setFocusPolicy(Qt::NoFocus);
      // Index 6 lands in row 0, column 6; an eighth kind in a group would start row 1.
      grid->addWidget(button, static_cast<int>(i) / panelKindColumns, static_cast<int>(i) % panelKindColumns);
      _kinds.emplace_back(kind, button);
    }
    // The empty column after the last one takes the spare width, so the buttons stay packed to the
    // left.
    grid->setColumnStretch(panelKindColumns, 1);
    layout->addWidget(wrap);
  }

  _widthRow = new QWidget;
  auto* widthColumn = new QVBoxLayout(_widthRow);
  widthColumn->setContentsMargins(0, 0, 0, 0);
  widthColumn->setSpacing(4);
  widthColumn->addWidget(cardText(QStringLiteral("Width"), text.bodySmall.withColor(palette::onSurfaceVariant)));
  std::vector<BrindleSegment> widths;
  for (double feet : panelAreaWidths)
    widths.push_back({.value = feet, .label = QString::number(static_cast<int>(feet)) + QStringLiteral(" ft")});
  _width = new BrindleSegmented(std::move(widths));
  _width->setObjectName(QStringLiteral("drawing-area-width"));
  _width->setOnChanged([this](std::optional<QVariant> value) {
    if (value) pick([feet = value->toDouble()](DrawTool& draw) { draw.areaWidth.set(feet); });
  });
  _width->setFocusPolicy(Qt::NoFocus);
  widthColumn->addWidget(_width);
  layout->addWidget(_widthRow);

  _fill = new BrindleToggleRow(BrindleToggleLook::switchTrack, QStringLiteral("Fill"), false,
                               [this](bool on) { pick([on](DrawTool& draw) { draw.fill.set(on); }); });
  _fill->setObjectName(QStringLiteral("drawing-fill"));
  _fill->setPadding(QMargins());
  _fill->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(_fill);

  _swatches = toolPanelBox();
  layout->addWidget(_swatches);

  // On a player's panel both pointers stay null, and refresh tests for that before using the
  // control.
  if (_game.gm()) {
    _visibilityRow = new QWidget;
    auto* visibilityColumn = new QVBoxLayout(_visibilityRow);
    visibilityColumn->setContentsMargins(0, 0, 0, 0);
    visibilityColumn->setSpacing(4);
    visibilityColumn->addWidget(
        cardText(QStringLiteral("Who sees it"), text.bodySmall.withColor(palette::onSurfaceVariant)));
    _visibility = new BrindleSegmented(
        {{.value = panelVisibilityValue(DrawingVisibility::everyone), .label = QStringLiteral("Everyone")},
         {.value = panelVisibilityValue(DrawingVisibility::gms), .label = QStringLiteral("GMs")}});
    _visibility->setObjectName(QStringLiteral("drawing-visibility"));
    _visibility->setOnChanged([this](std::optional<QVariant> value) {
      if (!value) return;
      // The segment hands back text, so it is matched by name; any other value means everyone.
      const DrawingVisibility chosen = value->toString() == panelVisibilityValue(DrawingVisibility::gms)
                                           ? DrawingVisibility::gms
                                           : DrawingVisibility::everyone;
      pick([chosen](DrawTool& draw) { draw.setVisibility(chosen); });
    });
    _visibility->setFocusPolicy(Qt::NoFocus);
    visibilityColumn->addWidget(_visibility);
    layout->addWidget(_visibilityRow);
  }

  std::vector<BrindleSegment> pens;
  for (const DrawingPenStep& step : drawingPenSteps)
    pens.push_back({.value = step.cells, .label = QString::fromLatin1(step.label)});
  _pen = new BrindleSegmented(std::move(pens));
  _pen->setObjectName(QStringLiteral("drawing-pen"));
  _pen->setOnChanged([this](std::optional<QVariant> value) {
    // The chosen step again changes nothing, not even the active tool.
    if (!value || value->toDouble() == _game.drawTool().penWidth.value()) return;
    pick([cells = value->toDouble()](DrawTool& draw) { draw.penWidth.set(cells); });
  });
  _pen->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(_pen);

  _count = cardText(QString(), text.bodySmall.withColor(palette::onSurfaceVariant));
  _count->setObjectName(QStringLiteral("drawing-count"));
  layout->addWidget(_count);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  _erase = new BrindleButton(QStringLiteral("Erase"), BrindleButtonKind::text);
  _erase->setObjectName(QStringLiteral("drawing-erase"));
  _erase->setIcon(icons::erase);
  _erase->setPadding(QMargins(12, 0, 12, 0));  // both fit on the card's one row
  // Not through pick, which would end by making the draw tool active.
  _erase->setOnPressed([this] { _game.tools().activate("erase"); });
  _erase->setFocusPolicy(Qt::NoFocus);
  actions->addWidget(_erase);
  // Gets no callback here: refresh adds or removes it with the number of drawings.
  if (_game.gm()) {
    _clear = new BrindleButton(QStringLiteral("Clear drawings"), BrindleButtonKind::text);
    _clear->setObjectName(QStringLiteral("drawing-clear"));
    _clear->setPadding(QMargins(12, 0, 12, 0));
    actions->addWidget(_clear);
  }
  actions->addStretch(1);
  layout->addLayout(actions);
}

void DrawingPanel::refresh() {
  const DrawTool& draw = _game.drawTool();
  const DrawingKind kind = draw.kind.value();
  // Compared one by one, so the previous kind's button is switched off in the same pass.
  for (const auto& [shown, button] : _kinds) button->setSelected(shown == kind);
  _widthRow->setVisible(kind == DrawingKind::lineArea);
  _width->setSelected(draw.areaWidth.value());
  _fill->setVisible(tabletop::fills(kind));
  _fill->setValue(draw.fill.value());
  // The remembered colour starts empty and so differs from any value, which makes the first
  // refresh build the row. After that, unrelated changes leave the swatches alone.
  if (_swatchColour != draw.color.value()) showSwatches();
  if (_visibility != nullptr) _visibility->setSelected(panelVisibilityValue(draw.visibility.value()));
  const bool text = kind == DrawingKind::text;
  // Segment i belongs to pen step i because build made the segments from the same list in the same
  // order.
  for (std::size_t i = 0; i < drawingPenSteps.size(); ++i)
    _pen->segmentWidgets()[i]->setToolTip(panelPenTooltip(drawingPenSteps[i], text));
  _pen->setSelected(draw.penWidth.value());

  const long long count = panelDrawingCount(_game);
  _count->setText(countText(count) + QStringLiteral(" \u00B7 D to draw, E to erase"));
  _erase->setKind(_game.tools().activeId() == "erase" ? BrindleButtonKind::tonal : BrindleButtonKind::text);
  if (_clear != nullptr) {
    // Without a callback the button can't be pressed, so an empty scene offers nothing to clear.
    if (count > 0) {
      _clear->setOnPressed([this] { clearDrawings(); });
    } else {
      _clear->setOnPressed(nullptr);
    }
    _clear->setFocusPolicy(Qt::NoFocus);  // after the callback, which makes a press focusable
  }
  _erase->setFocusPolicy(Qt::NoFocus);
}

// Notes the colour first, so that refresh doesn't build again until it changes. Each swatch is
// told at construction whether it is the chosen one, so a new colour means a new row.
void DrawingPanel::showSwatches() {
  _swatchColour = _game.drawTool().color.value();
  auto* row = new QWidget;
  auto* swatches = new QHBoxLayout(row);
  swatches->setContentsMargins(0, 0, 0, 0);
  swatches->setSpacing(8);
  for (const DrawingColour& colour : drawingColours) {
    const std::uint32_t argb = colour.argb;
    auto* swatch = new DrawingSwatch(QString::fromLatin1(colour.name), argb, argb == *_swatchColour,
                                     [this, argb] { pick([argb](DrawTool& draw) { draw.color.set(argb); }); }, row);
    swatch->setFocusPolicy(Qt::NoFocus);
    swatches->addWidget(swatch);
  }
  swatches->addStretch(1);
  // A swatch may be running its own tap: the old row goes once that has returned.
  replaceBoxContent(_swatches, row);
}

// The lambda captures nothing and takes the pointer as a parameter: a coroutine copies its
// parameters into its own frame, while captures would vanish with the lambda object at the first
// suspension. QPointer turns null when the panel is destroyed.
void DrawingPanel::clearDrawings() {
  QPointer<DrawingPanel> self(this);
  runGuarded([](QPointer<DrawingPanel> panel) -> QCoro::Task<void> {
    // Remembered before asking: if the question came up on scene A and the table is on B when the
    // yes arrives, the ids differ and nothing is erased.
    const std::optional<std::string> asked = loadedSceneId(panel->_game.scene());
    // From here on the panel may be null, so nothing of it may be touched until it has been tested
    // again.
    const bool yes = co_await confirmBrindleDialog(panel, QStringLiteral("Every drawing on this scene is erased, everyone's."),
                                                   QStringLiteral("Clear drawings?"), QStringLiteral("Clear"));
    // The panel (and with it the game) may have gone, or the table moved to another scene, while it asked.
    if (!yes || !panel || loadedSceneId(panel->_game.scene()) != asked) co_return;
    panel->_game.commitDrawing(tabletop::DrawingClear());
  }(self));
}

}  // namespace app
