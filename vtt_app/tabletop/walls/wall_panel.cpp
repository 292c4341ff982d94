/*
 * Builds the wall drawer's panel and the matching strip row as views over the wall tool. A user
 * action runs from a widget's callback into a setting or operation of the tool or the game; the
 * panel hears of the change through its subscriptions, and `refresh` rewrites the widgets from the
 * current values. Settings for new walls go through `pick`, while edits of selected walls call the
 * tool directly. The constructor has to create the widgets before the first `refresh`, which uses
 * them without null checks. The strip has no `refresh`: its shape and kind controls each follow
 * their own setting.
 */
#include "vtt_app/tabletop/walls/wall_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "base/errors.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/tools/snap_toggles.h"
#include "vtt_app/tabletop/tools/tool_controller.h"
#include "vtt_app/tabletop/tools/tool_panel_parts.h"
#include "vtt_app/tabletop/tools/wall_tool.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_chip.h"
#include "vtt_app/ui/brindle_dialog.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/wrap_layout.h"

namespace app {

namespace {

using tabletop::DoorState;
using tabletop::DoorType;
using tabletop::Wall;
using tabletop::WallDirection;
using tabletop::WallPreset;

constexpr int wallPanelMargin = 12;
constexpr int wallPanelSpacing = 8;
// Shared by the panel and the strip, so that both activate the same tool.
const char* const wallToolId = "wall";

// Turns a missing tool into an exception, so the callers can hold a reference and need no null
// checks later. The panel calls this in its initializer list, which means a table without the tool
// fails before a single child widget is built.
WallTool& wallToolOf(TabletopGame& game) {
  WallTool* walls = game.wallTool();
  if (walls == nullptr) throw base::ArgumentError("game", "must be a GM's table with the wall tool");
  return *walls;
}

// One row per preset, in the order of `wallPresets`. The value is the enum as an int, and the
// select callbacks cast it back, so both sides must keep to the same enum.
std::vector<BrindleMenuItem> wallPresetItems(bool withDetail) {
  std::vector<BrindleMenuItem> items;
  for (WallPreset preset : tabletop::wallPresets) {
    items.push_back({.value = static_cast<int>(preset),
                     .label = wallPresetLabel(preset),
                     .key = QString::fromStdString("wall-preset-" + tabletop::name(preset)),
                     .detail = withDetail ? wallPresetDetail(preset) : QString()});
  }
  return items;
}

// The panel and the strip both build their shape control from this list. The values are
// `WallShape` as ints, which the callbacks cast back.
std::vector<BrindleSegment> wallShapeSegments() {
  return {{.value = static_cast<int>(WallShape::line),
           .label = QStringLiteral("Line"),
           .tooltip = QStringLiteral("Click corner to corner (Enter to finish)")},
          {.value = static_cast<int>(WallShape::room),
           .label = QStringLiteral("Room"),
           .tooltip = QStringLiteral("Drag a box: four walls")}};
}

// The panel's kind select: a form field with its label; none shows "Mixed".
BrindleSelect* wallKindSelect(const QString& label) {
  auto* select = new BrindleSelect(wallPresetItems(true));
  select->setDecoration(BrindleFieldDecoration{label});
  select->setHint(QStringLiteral("Mixed"));
  return select;
}

// Takes an optional enum and gives its int, or an invalid QVariant when it is empty. The controls
// show an invalid value as nothing chosen, so a selection of walls that disagree must end up here
// as an empty optional, not as a default enum value.
QVariant wallChoice(const auto& value) {
  return value ? QVariant(static_cast<int>(*value)) : QVariant();
}

}  // namespace

QString wallPresetLabel(WallPreset preset) { return QString::fromStdString(tabletop::label(preset)); }

// Presets outside the three cases give an empty string, the same value `wallPresetItems` uses when
// no detail is wanted, so their menu rows stay one line high.
QString wallPresetDetail(WallPreset preset) {
  switch (preset) {
    case WallPreset::seeThrough:
      return QStringLiteral("Glass, bars, a map edge: stops tokens, not sight");
    case WallPreset::terrain:
      return QStringLiteral("Brush, rubble: seen into, not through; walked through");
    case WallPreset::ethereal:
      return QStringLiteral("Curtains, fog banks: stops sight, not tokens");
    default:
      return {};
  }
}

// Only 1 takes the singular, so an empty or missing scene reads "0 walls".
QString WallPanel::count(int walls) {
  return walls == 1 ? QStringLiteral("1 wall") : QString::number(walls) + QStringLiteral(" walls");
}

// The widgets are made without a parent and get one when their layout is installed on, or nested
// in, this panel. From then on Qt owns them, and the raw member pointers stay valid as long as the
// panel keeps its children.
WallPanel::WallPanel(TabletopGame& game, QWidget* parent) : QWidget(parent), _game(game), _walls(wallToolOf(game)) {
  setObjectName(QStringLiteral("wall-panel"));
  setFixedWidth(panelWidth);
  const TextTheme& text = appTheme().text;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(wallPanelMargin, wallPanelMargin, wallPanelMargin, wallPanelMargin);
  column->setSpacing(wallPanelSpacing);
  column->addWidget(toolPanelText(QStringLiteral("Walls"), text.titleMedium));
  column->addWidget(new SnapToGridRow(_game.toolContext(), std::nullopt));

  _shape = new BrindleSegmented(wallShapeSegments());
  _shape->setObjectName(QStringLiteral("walls-shape"));
  // The control can report an empty choice, which has to be skipped because `value` is
  // dereferenced. The shape is captured by value and set inside `pick`, so the wall tool becomes
  // active too.
  _shape->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) pick([this, shape = static_cast<WallShape>(value->toInt())] { _walls.shape.set(shape); });
  });
  column->addWidget(_shape);

  // What new walls are, while nothing is selected.
  _newWalls = new QWidget;
  // Kind and one-way chip share one box, so `refresh` can swap them for the selection box with a
  // single visibility call each.
  auto* newRow = new QHBoxLayout(_newWalls);
  newRow->setContentsMargins(0, 0, 0, 0);
  newRow->setSpacing(8);
  _newKind = wallKindSelect(QStringLiteral("New walls"));
  _newKind->setObjectName(QStringLiteral("walls-new-kind"));
  _newKind->setOnChanged([this](const QVariant& value) {
    pick([this, preset = static_cast<WallPreset>(value.toInt())] { _walls.preset.set(preset); });
  });
  newRow->addWidget(_newKind, 1);
  _oneWay = new BrindleChip(QStringLiteral("One-way"));
  _oneWay->setObjectName(QStringLiteral("walls-one-way"));
  _oneWay->setTooltip(QStringLiteral("Blocks sight from the left of how it's drawn"));
  _oneWay->setOnSelected([this](bool on) { pick([this, on] { _walls.oneWay.set(on); }); });
  newRow->addWidget(_oneWay);
  column->addWidget(_newWalls);

  // The selected walls.
  _selection = new QWidget;
  auto* selected = new QVBoxLayout(_selection);
  selected->setContentsMargins(0, 0, 0, 0);
  selected->setSpacing(wallPanelSpacing);
  _selectionLabel = toolPanelText(QString(), text.bodyMedium);
  _selectionLabel->setObjectName(QStringLiteral("walls-selected"));
  selected->addWidget(_selectionLabel);
  _kind = wallKindSelect(QStringLiteral("Kind"));
  _kind->setObjectName(QStringLiteral("walls-kind"));
  // Goes straight to the tool, without `pick`: this edits walls that exist and is not a setting
  // for new ones. The select takes its new value when the scene listener runs `refresh`.
  _kind->setOnChanged([this](const QVariant& value) { _walls.setSelectedPreset(static_cast<WallPreset>(value.toInt())); });
  selected->addWidget(_kind);
  _direction = new BrindleSegmented({{.value = static_cast<int>(WallDirection::both), .label = QStringLiteral("Both ways")},
                                     {.value = static_cast<int>(WallDirection::left),
                                      .label = QStringLiteral("Left"),
                                      .tooltip = QStringLiteral("Blocks sight from its left")},
                                     {.value = static_cast<int>(WallDirection::right),
                                      .label = QStringLiteral("Right"),
                                      .tooltip = QStringLiteral("Blocks sight from its right")}});
  _direction->setObjectName(QStringLiteral("walls-direction"));
  _direction->setDense(true);  // "Both ways" fits a third of the panel only densely
  _direction->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) _walls.setSelectedDirection(static_cast<WallDirection>(value->toInt()));
  });
  selected->addWidget(_direction);
  _doorState = new BrindleSegmented({{.value = static_cast<int>(DoorState::closed), .label = QStringLiteral("Closed")},
                                     {.value = static_cast<int>(DoorState::open), .label = QStringLiteral("Open")},
                                     {.value = static_cast<int>(DoorState::locked), .label = QStringLiteral("Locked")}});
  _doorState->setObjectName(QStringLiteral("door-state"));
  _doorState->setDense(true);
  // Reaches only the doors among the selected walls; plain walls selected along with them keep
  // their state.
  _doorState->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) _walls.setSelectedDoorState(static_cast<DoorState>(value->toInt()));
  });
  selected->addWidget(_doorState);
  auto* deleteRow = new QHBoxLayout;
  // The stretch takes the free width and pushes the button to the row's end.
  deleteRow->addStretch(1);
  _delete = new BrindleButton(QStringLiteral("Delete"), BrindleButtonKind::text);
  _delete->setObjectName(QStringLiteral("walls-delete"));
  _delete->setIcon(icons::trash);
  _delete->setToolTip(QStringLiteral("Delete (Delete)"));
  _delete->setOnPressed([this] { _walls.deleteSelection(); });
  deleteRow->addWidget(_delete);
  selected->addLayout(deleteRow);
  column->addWidget(_selection);

  column->addWidget(toolPanelDivider());
  auto* actions = new QWidget;
  auto* actionRow = new WrapLayout(8, 8, actions);
  _join = new BrindleButton(QStringLiteral("Join close ends"), BrindleButtonKind::outlined);
  _join->setObjectName(QStringLiteral("walls-join-close-ends"));
  _join->setMinimumButtonHeight(32);
  _join->setToolTip(QStringLiteral("Weld wall ends that almost touch (under 2 map pixels) so they move together"));
  _join->setOnPressed([this] { joinEnds(); });
  actionRow->addWidget(_join);
  _blockGm = new BrindleButton(QString(), BrindleButtonKind::text);
  _blockGm->setObjectName(QStringLiteral("walls-block-gm"));
  _blockGm->setToolTip(QStringLiteral("Stop the GM's drags at walls too, as players' are"));
  // Flips the game's current value, not a state kept by the button. The label and icon follow
  // through the `wallsBlockGm` listener.
  _blockGm->setOnPressed([this] { _game.wallsBlockGm.set(!_game.wallsBlockGm.value()); });
  actionRow->addWidget(_blockGm);
  _clear = new BrindleButton(QStringLiteral("Clear walls…"), BrindleButtonKind::text);
  _clear->setObjectName(QStringLiteral("walls-clear"));
  // A press callback can't wait for the dialog, so the coroutine is handed to `runGuarded` and
  // goes on after the answer.
  _clear->setOnPressed([this] { runGuarded(askClear()); });
  actionRow->addWidget(_clear);
  column->addWidget(actions);

  _count = toolPanelText(QString(), text.bodySmall);
  _count->setObjectName(QStringLiteral("walls-count"));
  column->addWidget(_count);
  // Takes the spare height below the count, so the controls stay together at the top of a tall
  // panel.
  column->addStretch(1);

  // Each source that `refresh` reads gets a listener here; a new one read there needs its own, or
  // the panel goes stale. The callbacks capture `this`, and the subscriptions sit in a member,
  // which is destroyed before the QWidget base class deletes the child widgets that the callbacks
  // write to.
  _listening.push_back(_game.scene().listen([this](const auto&) { refresh(); }));
  _listening.push_back(_game.tools().listen([this] { refresh(); }));
  _listening.push_back(_game.wallsBlockGm.listen([this](bool) { refresh(); }));
  _listening.push_back(_walls.shape.listen([this](WallShape) { refresh(); }));
  _listening.push_back(_walls.preset.listen([this](WallPreset) { refresh(); }));
  _listening.push_back(_walls.oneWay.listen([this](bool) { refresh(); }));
  _listening.push_back(_walls.selected.listen([this](const auto&) { refresh(); }));
  // Fills in what the constructor left open, such as the empty count text, the GM button's label
  // and which of the two boxes is visible.
  refresh();
}

WallPanel::~WallPanel() = default;

// The change comes first, so the tool already has the new setting when it becomes active.
void WallPanel::pick(const std::function<void()>& change) {
  change();
  _game.tools().activate(wallToolId);
}

// Recomputes the whole panel from the scene, the tool and the game, whichever listener called it.
// Nothing is carried over from the previous run, so the order in which changes arrive doesn't
// matter.
void WallPanel::refresh() {
  const auto& scene = _game.scene().value();
  std::vector<Wall> walls;
  // Without a scene the list stays empty: the new-walls box shows, join and clear are disabled,
  // and the count is "0 walls".
  if (scene) walls.assign(scene->walls()->begin(), scene->walls()->end());
  const std::set<std::string>& ids = _walls.selected.value();
  std::vector<Wall> chosen;
  // Walks the scene's walls and not the ids, so a selected id whose wall is gone from the scene is
  // left out of the count and of the common values.
  for (const Wall& wall : walls)
    if (ids.count(wall.id())) chosen.push_back(wall);

  _shape->setSelected(static_cast<int>(_walls.shape.value()));
  _newWalls->setVisible(chosen.empty());
  _selection->setVisible(!chosen.empty());
  _newKind->setValue(static_cast<int>(_walls.preset.value()));
  _oneWay->setSelected(_walls.oneWay.value());

  // With nothing chosen the selection box is hidden, and its controls keep their last values until
  // the next selection overwrites them.
  if (!chosen.empty()) {
    _selectionLabel->setText(chosen.size() == 1 ? QStringLiteral("1 wall selected")
                                                : QString::number(chosen.size()) + QStringLiteral(" walls selected"));
    std::vector<std::optional<WallPreset>> presets;
    std::vector<WallDirection> directions;
    std::vector<DoorState> doorStates;
    for (const Wall& wall : chosen) {
      presets.push_back(tabletop::presetOf(wall));
      directions.push_back(wall.direction());
      // Only doors contribute a state. With two plain walls and a closed door selected the list
      // holds just `closed`, so the control shows Closed instead of an empty choice.
      if (wall.door() != DoorType::none) doorStates.push_back(wall.doorState());
    }
    // A wall that matches no preset makes the kind mixed.
    const std::optional<std::optional<WallPreset>> kind = commonValue(presets);
    // There are two levels of optional. The outer one is empty when the chosen walls have
    // different presets, the inner one when they agree on matching none. Both end as an invalid
    // QVariant, for which the select shows its "Mixed" hint; the outer check must come first
    // because `*kind` is read after it.
    _kind->setValue(kind ? wallChoice(*kind) : QVariant());
    _direction->setSelected(wallChoice(commonValue(directions)));
    _doorState->setVisible(!doorStates.empty());
    // Also runs when no door is chosen; the control was hidden just before.
    _doorState->setSelected(wallChoice(commonValue(doorStates)));
  }

  const bool blocks = _game.wallsBlockGm.value();
  _blockGm->setLabel(blocks ? QStringLiteral("Walls block GM") : QStringLiteral("GM walks through"));
  _blockGm->setIcon(blocks ? icons::wall : icons::person);
  // Join and clear work on the whole scene, so they depend on all its walls and not on the
  // selection.
  _join->setEnabled(!walls.empty());
  _clear->setEnabled(!walls.empty());
  _count->setText(count(static_cast<int>(walls.size())));
}

void WallPanel::joinEnds() {
  // Counts ends, not pairs: two walls whose ends lie 1 pixel apart and meet give 2, hence "Joined
  // 2 ends".
  const int joined = _walls.joinCloseEnds();
  const QString text = joined == 0   ? QStringLiteral("No ends to join")
                       : joined == 1 ? QStringLiteral("Joined 1 end")
                                     : QStringLiteral("Joined ") + QString::number(joined) + QStringLiteral(" ends");
  BrindleToast::show(this, text);
}

// Waits for the GM's answer while the table stays alive around it, so what was true at the press
// has to be checked again afterwards: the panel may be deleted and the scene may be another one.
QCoro::Task<void> WallPanel::askClear() {
  QPointer<WallPanel> self(this);
  // Read before the wait, because this is the scene the question is about.
  const std::optional<std::string> asked = loadedSceneId(_game.scene());
  const bool clear = co_await confirmBrindleDialog(this, QStringLiteral("Every wall and door on this scene is removed."),
                                                   QStringLiteral("Clear walls?"), QStringLiteral("Clear"));
  // `self` must be tested first: once the panel is gone, reading `_game` would go through a dead
  // `this`. Next come a refusal and a changed scene. If the GM was asked on one scene and "s2" is
  // loaded at the answer, the ids differ and the walls of "s2" stay.
  if (!self || !clear || loadedSceneId(_game.scene()) != asked) co_return;
  _walls.clearWalls();
}

// Returns shape, kind and snap toggle, in this order. The callbacks hold references to the wall
// tool and the tool controller, so the game has to outlive the views.
std::vector<QWidget*> wallStrip(TabletopGame& game) {
  WallTool& walls = wallToolOf(game);
  ToolController& tools = game.tools();
  std::vector<QWidget*> views;

  auto* shape = new BrindleSegmented(wallShapeSegments());
  shape->setObjectName(QStringLiteral("strip-walls-shape"));
  shape->setDense(true);
  shape->setSelected(static_cast<int>(walls.shape.value()));
  // There is no panel whose `pick` could be used, so the callback itself sets the value and then
  // activates the tool, in the same order.
  shape->setOnChanged([&walls, &tools](const std::optional<QVariant>& value) {
    if (!value) return;
    walls.shape.set(static_cast<WallShape>(value->toInt()));
    tools.activate(wallToolId);
  });
  // The starting value was set above; this brings in later changes, including those made in the
  // panel. The callback holds the raw widget pointer, so following must not outlast the widget,
  // which is why the widget is passed as well.
  followWhileAlive(shape, walls.shape, [shape](WallShape now) { shape->setSelected(static_cast<int>(now)); });
  views.push_back(shape);

  auto* preset = new BrindleSelect(wallPresetItems(false));
  preset->setObjectName(QStringLiteral("strip-walls-preset"));
  preset->setLook(BrindleSelectLook::bare);
  preset->setToolTip(QStringLiteral("New walls"));
  preset->setValue(static_cast<int>(walls.preset.value()));
  preset->setOnChanged([&walls, &tools](const QVariant& value) {
    walls.preset.set(static_cast<WallPreset>(value.toInt()));
    tools.activate(wallToolId);
  });
  followWhileAlive(preset, walls.preset, [preset](WallPreset now) { preset->setValue(static_cast<int>(now)); });
  views.push_back(preset);

  views.push_back(new StripSnapToggle(game.toolContext(), std::nullopt));
  for (QWidget* view : views) keepOutOfFocus(view);
  return views;
}

}  // namespace app
