/*
 * Builds the GM's fog controls twice: as a full panel and as a compact strip of loose widgets.
 * Both write to the fog tool's observable values, and a pick also makes the fog tool active. The
 * views listen to those same values and set their selection from them, so panel and strip agree
 * whichever was used. The panel sends every change, the scene's included, through one refresh,
 * while the strip's widgets each follow the values they show. Resetting the fog waits for a
 * confirmation and then checks that the panel and the scene are still the ones that asked.
 */
#include "vtt_app/tabletop/fog/fog_panel.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "base/errors.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

using tabletop::FogOperation;

constexpr int fogPanelMargin = 12;
constexpr int fogPanelSpacing = 8;

// Throws where the table has no fog tool, so callers get a reference they need not test. The views
// keep that reference, so the tool has to outlive them.
FogTool& fogToolOf(TabletopGame& game) {
  FogTool* fog = game.fogTool();
  if (fog == nullptr) throw base::ArgumentError("game", "must be a GM's table with the fog tool");
  return *fog;
}

// Sets one of the fog tool's values and makes it the active tool.
template <class T>
void pickFog(TabletopGame& game, platform::ObservableValue<T>& value, T now) {
  // The value is set before the tool is activated, so the tool already has the new choice when it
  // becomes active.
  value.set(now);
  game.tools().activate("fog");
}

// The panel shows icon and label; the strip shows the icon alone and moves the name to the
// tooltip. The name appears in one of the two, not both.
std::vector<BrindleSegment> fogShapeSegments(bool labelled) {
  struct Shape {
    FogBrush brush;
    const char* label;
    char32_t icon;
  };
  constexpr Shape shapes[] = {{FogBrush::rectangle, "Rect", icons::rectangle},
                              {FogBrush::circle, "Circle", icons::ellipse},
                              {FogBrush::brush, "Brush", icons::freehand}};
  std::vector<BrindleSegment> segments;
  for (const Shape& shape : shapes) {
    const QString label = QString::fromLatin1(shape.label);
    // The enum travels as an int and the change handlers cast it back, so both ends must use the
    // same enum.
    segments.push_back({.value = static_cast<int>(shape.brush),
                        .label = labelled ? label : QString(),
                        .icon = shape.icon,
                        .tooltip = labelled ? QString() : label});
  }
  return segments;
}

std::vector<BrindleSegment> fogOperationSegments() {
  return {{.value = static_cast<int>(FogOperation::reveal),
           .label = QStringLiteral("Reveal"),
           .tooltip = QStringLiteral("Reveal (X swaps)")},
          {.value = static_cast<int>(FogOperation::hide),
           .label = QStringLiteral("Hide"),
           .tooltip = QStringLiteral("Hide (X swaps)")}};
}

// Tapping the chosen size again yields no value, which changes nothing.
BrindleSegmented* fogSizeControl(TabletopGame& game, FogTool& fog) {
  std::vector<BrindleSegment> segments;
  // The values come from the same list the tool's size is picked from, as doubles, and go back to
  // the tool unconverted.
  for (double size : fogBrushSizes()) segments.push_back({.value = size, .label = fogBrushSizeLabel(size)});
  auto* control = new BrindleSegmented(std::move(segments));
  control->setAllowDeselect(true);
  // The handler keeps references to the game and the tool, so both have to outlive the control.
  control->setOnChanged([&game, &fog](const std::optional<QVariant>& value) {
    if (value) pickFog(game, fog.size, value->toDouble());
  });
  control->setSelected(fog.size.value());
  return control;
}

// No value means the shape can snap and there is nothing to explain. The panel's row asks for a
// capital, the strip's toggle does not.
std::optional<QString> fogSnapReason(FogBrush brush, bool capital) {
  if (brush != FogBrush::brush) return std::nullopt;
  return capital ? QStringLiteral("The brush never snaps") : QStringLiteral("the brush never snaps");
}

}  // namespace

// One list for the whole run, so the returned reference stays valid.
const std::vector<double>& fogBrushSizes() {
  static const std::vector<double> sizes{0.5, 1, 2, 4};
  return sizes;
}

// Comparing with 0.5 is exact, as binary floating point holds it without rounding. The other sizes
// print as whole numbers, such as "2".
QString fogBrushSizeLabel(double size) { return size == 0.5 ? QStringLiteral("½") : QString::number(size); }

// The tool is looked up in the initialiser list, so a table without one throws before any control
// is built.
FogPanel::FogPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game), _fog(fogToolOf(game)) {
  setObjectName(QStringLiteral("fog-panel"));
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(fogPanelMargin, fogPanelMargin, fogPanelMargin, fogPanelMargin);
  column->setSpacing(fogPanelSpacing);
  column->addWidget(toolPanelText(QStringLiteral("Fog of war"), text.titleMedium));

  _fogOff = toolPanelText(QStringLiteral("Players don't see this fog: it's off in the Scene tab's Discovery."),
                          text.bodySmall.withColor(palette::secondary));
  _fogOff->setObjectName(QStringLiteral("fog-off"));
  column->addWidget(_fogOff);

  // Left empty here; `refreshSnap` fills it, since its content depends on the chosen shape.
  _snapBox = toolPanelBox();
  column->addWidget(_snapBox);

  _shape = new BrindleSegmented(fogShapeSegments(true));
  _shape->setObjectName(QStringLiteral("fog-shape"));
  _shape->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) pickFog(_game, _fog.brush, static_cast<FogBrush>(value->toInt()));
  });
  column->addWidget(_shape);

  _size = fogSizeControl(_game, _fog);
  _size->setObjectName(QStringLiteral("fog-brush-size"));
  column->addWidget(_size);

  auto* operationRow = new QHBoxLayout;
  operationRow->setSpacing(fogPanelSpacing);
  _operation = new BrindleSegmented(fogOperationSegments());
  _operation->setObjectName(QStringLiteral("fog-operation"));
  _operation->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) pickFog(_game, _fog.operation, static_cast<FogOperation>(value->toInt()));
  });
  operationRow->addWidget(_operation);
  operationRow->addStretch(1);
  _reset = new BrindleButton(QStringLiteral("Reset…"), BrindleButtonKind::text);
  _reset->setObjectName(QStringLiteral("fog-reset"));
  _reset->setOnPressed([this] { runGuarded(askReset()); });
  operationRow->addWidget(_reset);
  column->addLayout(operationRow);
  column->addStretch(1);

  // Every listener calls the same refresh, which reads all values anew instead of using the one
  // passed, so the order in which changes arrive does not matter.
  _sceneListening = _game.scene().listen([this](const auto&) { refresh(); });
  _brushListening = _fog.brush.listen([this](FogBrush) { refresh(); });
  _sizeListening = _fog.size.listen([this](double) { refresh(); });
  _operationListening = _fog.operation.listen([this](FogOperation) { refresh(); });
  // Gives the controls their first state. It must come last, because it touches widgets made
  // throughout the constructor.
  refresh();
}

FogPanel::~FogPanel() = default;

void FogPanel::refresh() {
  const auto& scene = _game.scene().value();
  const bool brush = _fog.brush.value() == FogBrush::brush;
  // Without a scene the note stays hidden and, below, the reset button is disabled. A scene whose
  // fog has no regions disables it too, as there is nothing to clear.
  _fogOff->setVisible(scene && !scene->fog().enabled());
  refreshSnap();
  _shape->setSelected(static_cast<int>(_fog.brush.value()));
  _size->setVisible(brush);
  _size->setSelected(_fog.size.value());
  _operation->setSelected(static_cast<int>(_fog.operation.value()));
  _reset->setEnabled(scene && !scene->fog().regions().empty());
}

void FogPanel::refreshSnap() {
  const FogBrush brush = _fog.brush.value();
  // Refresh also runs on changes of scene, size and operation. Without this check each of them
  // would replace the row, though only the shape affects what it says.
  if (_snapShownFor == brush) return;
  _snapShownFor = brush;
  replaceBoxContent(_snapBox, new SnapToGridRow(_game.toolContext(), fogSnapReason(brush, true)));
}

QCoro::Task<void> FogPanel::askReset() {
  // The panel can be destroyed while the dialog is open, and the coroutine would then resume
  // without it. The guard pointer turns null in that case.
  QPointer<FogPanel> self(this);
  // Noted before the wait, so a scene loaded in the meantime is not cleared by an answer given for
  // another.
  const std::optional<std::string> asked = loadedSceneId(_game.scene());
  const bool reset = co_await confirmBrindleDialog(this, QStringLiteral("Every revealed area is hidden again."),
                                                   QStringLiteral("Reset fog?"), QStringLiteral("Reset"));
  // `self` is tested first, because reading the scene goes through a member of the panel; the
  // short circuit keeps that from happening once the panel is gone.
  if (!self || !reset || loadedSceneId(_game.scene()) != asked) co_return;
  _game.commitFog(tabletop::FogClear());
}

// The widgets are made without a parent and handed over in display order: operation, shape, size,
// snapping. The caller has to place them, which also settles who deletes them.
std::vector<QWidget*> fogStrip(TabletopGame& game) {
  FogTool& fog = fogToolOf(game);
  std::vector<QWidget*> views;

  auto* operation = new BrindleSegmented(fogOperationSegments());
  operation->setObjectName(QStringLiteral("strip-fog-operation"));
  operation->setDense(true);
  operation->setSelected(static_cast<int>(fog.operation.value()));
  operation->setOnChanged([&game, &fog](const std::optional<QVariant>& value) {
    if (value) pickFog(game, fog.operation, static_cast<FogOperation>(value->toInt()));
  });
  // The callback holds a bare pointer to the control, so the following is tied to that same
  // control's life.
  followWhileAlive(operation, fog.operation,
                   [operation](FogOperation now) { operation->setSelected(static_cast<int>(now)); });
  views.push_back(operation);

  auto* shape = new BrindleSegmented(fogShapeSegments(false));
  shape->setObjectName(QStringLiteral("strip-fog-shape"));
  shape->setDense(true);
  shape->setSelected(static_cast<int>(fog.brush.value()));
  shape->setOnChanged([&game, &fog](const std::optional<QVariant>& value) {
    if (value) pickFog(game, fog.brush, static_cast<FogBrush>(value->toInt()));
  });
  followWhileAlive(shape, fog.brush, [shape](FogBrush now) { shape->setSelected(static_cast<int>(now)); });
  views.push_back(shape);

  // An empty view while another shape than the brush is chosen.
  QWidget* sizeBox = toolPanelBox();
  BrindleSegmented* size = fogSizeControl(game, fog);
  size->setObjectName(QStringLiteral("strip-fog-brush-size"));
  size->setDense(true);
  sizeBox->layout()->addWidget(size);
  // Used for the first state and for changes of both shape and size. It hides the control inside
  // the box, so the box keeps its place in the returned list.
  const auto showSize = [size, &fog] {
    size->setVisible(fog.brush.value() == FogBrush::brush);
    size->setSelected(fog.size.value());
  };
  showSize();
  followWhileAlive(size, fog.brush, [showSize](FogBrush) { showSize(); });
  followWhileAlive(size, fog.size, [showSize](double) { showSize(); });
  views.push_back(sizeBox);

  QWidget* snapBox = toolPanelBox();
  ToolContext& context = game.toolContext();
  replaceBoxContent(snapBox, new StripSnapToggle(context, fogSnapReason(fog.brush.value(), false)));
  // The toggle is rebuilt for each shape, but the box around it stays. The following is tied to
  // the box for that reason: tied to the toggle, it would be bound to a widget that the first
  // change replaces.
  followWhileAlive(snapBox, fog.brush, [snapBox, &context](FogBrush now) {
    replaceBoxContent(snapBox, new StripSnapToggle(context, fogSnapReason(now, false)));
  });
  views.push_back(snapBox);

  for (QWidget* view : views) keepOutOfFocus(view);
  return views;
}

}  // namespace app
