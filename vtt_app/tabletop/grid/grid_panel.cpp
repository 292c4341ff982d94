/*
 * Builds the panel's widgets once, in the constructor, and afterwards only refills them. A control
 * hands the user's change to the model and does not update its neighbours; the scene watch then
 * calls refresh(), which reads the grid back and sets every control from it. The align controls
 * have a path of their own: the table's tools are watched separately and lead to refreshAlign().
 * Handlers that depend on the current state are attached or removed during these refreshes, and a
 * control without a handler is disabled. As enabling changes the focus policy, both refreshes end
 * by calling keepTableFocus().
 */
#include "vtt_app/tabletop/grid/grid_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_segmented.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/setting_fields.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

constexpr int gridPanelSpacing = 8;
// refreshAlign() compares the active tool's id with the first of these and passes one or the other
// to `activate`, so both have to be ids the table's tools know.
const char* const gridAlignToolId = "align";
const char* const gridSelectToolId = "select";

// Plain text keeps markup characters in a label from being interpreted. A style without a valid
// colour falls back to the palette's onSurface.
QLabel* gridPanelText(const QString& text, const TextStyle& style, QWidget* parent = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(style.font());
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, style.color.isValid() ? style.color : palette::onSurface);
  label->setPalette(colours);
  return label;
}

// A row: its label at a fixed width, then the controls.
QHBoxLayout* gridPanelRow(QVBoxLayout* column, const QString& label) {
  // The row and its label start without a parent; adding the row to `column` gives them their
  // owner, so the row has to end up there.
  auto* row = new QHBoxLayout;
  row->setSpacing(gridPanelSpacing);
  auto* name = gridPanelText(label, appTheme().text.bodyMedium);
  // A minimum rather than an exact width: the controls line up while the labels fit in it, and a
  // longer label pushes out only its own row.
  name->setMinimumWidth(72);
  row->addWidget(name);
  column->addLayout(row);
  return row;
}

}  // namespace

// The callbacks hold `game` by reference, so they must not be called after it is gone. The block
// size is clamped on its way in: 0 becomes 1 and 25 becomes 10.
std::shared_ptr<GridAlignTools> gridAlignToolsOf(TabletopGame& game) {
  GridAlignTool* align = game.gridAlignTool();
  if (!align) return nullptr;
  return std::make_shared<GridAlignTools>(GridAlignTools{
      .activeTool = game.activeToolId(),
      .blockSize = align->count,
      .activate = [&game](const std::string& toolId) { game.tools().activate(toolId); },
      .setBlockSize =
          [count = align->count](int n) { count->set(std::clamp(n, GridPanel::minBlockSize, GridPanel::maxBlockSize)); },
  });
}

GridPanel::GridPanel(TabletopGame& game, GridPanelOptions options, QWidget* parent)
    : QWidget(parent), _game(game), _options(std::move(options)), _model(game.scene(), _options.initialGrids) {
  // The widgets have to exist before anything is watched, because both refresh methods write to
  // them.
  build();
  _sceneWatch = _game.scene().listen([this](const auto&) { refresh(); });
  // A player's panel has no align controls, so it does not watch the tools even when the options
  // carry them. Either value may also be missing on its own.
  if (_options.alignTools && _align != nullptr) {
    if (_options.alignTools->activeTool) {
      _toolWatch = _options.alignTools->activeTool->listen([this](const std::string&) { refreshAlign(); });
    }
    if (_options.alignTools->blockSize) {
      _blockWatch = _options.alignTools->blockSize->listen([this](int) { refreshAlign(); });
    }
  }
  refresh();
}

GridPanel::~GridPanel() = default;

void GridPanel::setTableFocus(QWidget* table) { TabletopFocus::provide(*this, table); }

// Looks for the object name that build() gave the button, so `label` has to be spelled exactly as
// there, capital and number included; an unknown label gives null.
BrindleIconButton* GridPanel::nudgeButton(const QString& label) const {
  for (BrindleIconButton* button : _nudges) {
    if (button->objectName() == "grid-nudge-" + label) return button;
  }
  return nullptr;
}

// Makes two alternatives, the empty notice and the content, of which refresh() shows one. The
// values set here are placeholders until that first refresh.
void GridPanel::build() {
  const TextTheme& text = appTheme().text;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(12, 12, 12, 12);
  outer->setSpacing(0);
  _empty = gridPanelText(QStringLiteral("No scene loaded"), text.bodyMedium.withColor(palette::secondary));
  outer->addWidget(_empty);
  _content = new QWidget;
  outer->addWidget(_content);
  outer->addStretch(1);

  auto* column = new QVBoxLayout(_content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(gridPanelSpacing);
  column->addWidget(gridPanelText(QStringLiteral("Grid"), text.titleMedium));

  auto* snapRow = new QHBoxLayout;
  snapRow->addWidget(gridPanelText(QStringLiteral("Tokens snap to cells"), text.bodyMedium), 1);
  _snap = new BrindleToggle(BrindleToggleLook::switchTrack, false, [this](bool on) { _model.setSnap(on); });
  _snap->setObjectName(QStringLiteral("grid-snap"));
  snapRow->addWidget(_snap);
  column->addLayout(snapRow);

  _type = new BrindleSegmented({{.value = static_cast<int>(tabletop::GridType::square), .label = "Square"},
                                {.value = static_cast<int>(tabletop::GridType::none), .label = "Gridless"}});
  _type->setObjectName(QStringLiteral("grid-type"));
  // The segments carry the enum as an int, which is cast back here. An empty value means no
  // segment is chosen and changes nothing.
  _type->setOnChanged([this](const std::optional<QVariant>& value) {
    if (value) _model.setType(static_cast<tabletop::GridType>(value->toInt()));
  });
  column->addWidget(_type);

  _diagonal = new BrindleSegmented({{.value = static_cast<int>(tabletop::DiagonalRule::equal),
                                     .label = "5/5/5",
                                     .tooltip = "Every diagonal is one cell"},
                                    {.value = static_cast<int>(tabletop::DiagonalRule::alternating),
                                     .label = "5/10/5",
                                     .tooltip = "Diagonals alternate one and two cells"}});
  // No handler is attached here: refresh() does that, and only for a square grid.
  _diagonal->setObjectName(QStringLiteral("grid-diagonal"));
  column->addWidget(_diagonal);

  QHBoxLayout* sizeRow = gridPanelRow(column, QStringLiteral("Cell size"));
  _cellSize = SettingField::number(
      QStringLiteral("grid-cell-size"), [this](const double& size) { _model.setCellSize(size); },
      GridPanelModel::maxCellSize, GridPanelModel::minCellSize, 0);
  sizeRow->addWidget(_cellSize);
  sizeRow->addWidget(gridPanelText(QStringLiteral(" units"), text.bodyMedium));
  sizeRow->addStretch(1);

  auto* sliderRow = new QHBoxLayout;
  sliderRow->setSpacing(gridPanelSpacing);
  _slider = new QSlider(Qt::Horizontal);
  _slider->setObjectName(QStringLiteral("grid-cell-slider"));
  // The slider counts steps, not world units. setCellSizeFromSlider() and sliderValueOf() convert
  // between the two, so its raw value must not be used as a cell size.
  _slider->setRange(GridPanelModel::sliderMin, GridPanelModel::sliderMax);
  _slider->setSingleStep(1);
  _slider->setPageStep(1);
  connect(_slider, &QSlider::valueChanged, this, [this](int value) { _model.setCellSizeFromSlider(value); });
  sliderRow->addWidget(_slider, 1);
  _sliderLabel = gridPanelText(QString(), text.bodySmall);
  _sliderLabel->setMinimumWidth(40);
  _sliderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  sliderRow->addWidget(_sliderLabel);
  column->addLayout(sliderRow);

  // The buttons move the grid by one unit along one axis. Y grows downwards, so "Up 1" passes (0,
  // -1) and "Down 1" passes (0, 1).
  const auto addNudge = [this](QHBoxLayout* row, char32_t icon, const QString& label, double dx, double dy) {
    auto* button = new BrindleIconButton(icon);
    button->setObjectName("grid-nudge-" + label);
    button->setTooltip("Move the grid " + label);
    button->setIconSize(18);
    button->setBoxSize(32);
    button->setOnPressed([this, dx, dy] { _model.nudge(dx, dy); });
    row->addWidget(button);
    _nudges.push_back(button);
  };
  QHBoxLayout* xRow = gridPanelRow(column, QStringLiteral("Offset X"));
  // The upper bound comes before the lower one in these calls; offsets may lie equally far on
  // either side of zero.
  _offsetX = SettingField::number(
      QStringLiteral("grid-offset-x"), [this](const double& x) { _model.setOffsetX(x); }, GridPanelModel::maxOffset,
      -GridPanelModel::maxOffset, 0);
  xRow->addWidget(_offsetX);
  addNudge(xRow, icons::backArrow, QStringLiteral("Left 1"), -1, 0);
  addNudge(xRow, icons::arrowRight, QStringLiteral("Right 1"), 1, 0);
  xRow->addStretch(1);
  QHBoxLayout* yRow = gridPanelRow(column, QStringLiteral("Offset Y"));
  _offsetY = SettingField::number(
      QStringLiteral("grid-offset-y"), [this](const double& y) { _model.setOffsetY(y); }, GridPanelModel::maxOffset,
      -GridPanelModel::maxOffset, 0);
  yRow->addWidget(_offsetY);
  addNudge(yRow, icons::arrowUp, QStringLiteral("Up 1"), 0, -1);
  addNudge(yRow, icons::arrowDown, QStringLiteral("Down 1"), 0, 1);
  yRow->addStretch(1);

  QHBoxLayout* cellRow = gridPanelRow(column, QStringLiteral("Each cell"));
  _distance = SettingField::number(
      QStringLiteral("grid-distance"), [this](const double& distance) { _model.setDistance(distance); },
      GridPanelModel::maxDistance, GridPanelModel::minDistance, 0);
  cellRow->addWidget(_distance);
  _unit = SettingField::text(
      QStringLiteral("grid-unit"), GridPanelModel::maxUnitLength, [this](const QString& unit) { _model.setUnit(unit); },
      QString());
  cellRow->addWidget(_unit);
  cellRow->addStretch(1);

  // Decided once, when the panel is built. For a player `_align` stays null, which the constructor
  // and refreshAlign() test before they touch any align widget.
  if (_game.gm()) column->addWidget(buildAlignControls());

  _reset = new BrindleButton(QStringLiteral("Reset to how it was"), BrindleButtonKind::text);
  _reset->setObjectName(QStringLiteral("grid-reset"));
  auto* resetRow = new QHBoxLayout;
  resetRow->addWidget(_reset);
  resetRow->addStretch(1);
  column->addLayout(resetRow);
}

// A non-null `_align` tells the other methods that the button, the block size list and the hint
// exist too, so all of them are made here. Their state and handlers come from refreshAlign().
QWidget* GridPanel::buildAlignControls() {
  _align = new QWidget;
  _align->setObjectName(QStringLiteral("grid-align"));
  auto* column = new QVBoxLayout(_align);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(gridPanelSpacing);
  auto* row = new QHBoxLayout;
  row->setSpacing(gridPanelSpacing);
  _alignButton = new BrindleButton(QStringLiteral("Align to map"), BrindleButtonKind::tonal);
  _alignButton->setObjectName(QStringLiteral("grid-align-button"));
  _alignButton->setIcon(icons::grid);
  row->addWidget(_alignButton);
  row->addWidget(gridPanelText(QStringLiteral("over "), appTheme().text.bodyMedium));
  std::vector<BrindleMenuItem> sizes;
  for (int n = minBlockSize; n <= maxBlockSize; ++n) {
    // The value is the side of the block in cells and 0x00D7 is the multiplication sign, so 3 is
    // listed as "3×3".
    sizes.push_back({.value = n, .label = QString::number(n) + QChar(0x00D7) + QString::number(n)});
  }
  _blockSize = new BrindleSelect(std::move(sizes));
  _blockSize->setObjectName(QStringLiteral("grid-align-block"));
  _blockSize->setLook(BrindleSelectLook::filled);
  row->addWidget(_blockSize);
  row->addStretch(1);
  column->addLayout(row);
  _alignHint = gridPanelText(QString(), appTheme().text.bodySmall);
  _alignHint->setWordWrap(true);
  column->addWidget(_alignHint);
  return _align;
}

void GridPanel::refresh() {
  const std::optional<tabletop::GridConfiguration> grid = _model.grid();
  // The scene's id is compared along with its grid, so a switch to another scene with an equal
  // grid still refreshes the panel. A grid is only present when a scene is, which makes reading
  // the id sound.
  std::optional<std::pair<std::string, tabletop::GridConfiguration>> shown;
  if (grid) shown.emplace(_game.scene().value()->id(), *grid);
  // On the first call without a scene both sides are empty and equal; `_shownOnce` lets that call
  // through so that the empty notice replaces the content.
  if (_shownOnce && shown == _shown) return;
  _shownOnce = true;
  // Stored before the controls are filled, so a refresh arriving meanwhile with the same grid
  // returns at once.
  _shown = shown;
  _empty->setVisible(!grid);
  _content->setVisible(grid.has_value());
  if (!grid) return;
  // Has to come before canReset() is asked below, as a reset needs a remembered grid to go back
  // to.
  _model.rememberInitial();
  const bool square = grid->type() == tabletop::GridType::square;
  _snap->setValue(grid->snap());
  _type->setSelected(static_cast<int>(grid->type()));
  _diagonal->setSelected(static_cast<int>(grid->diagonalRule()));
  // The diagonal rule applies to square cells only; taking the handler away disables the control
  // on a gridless scene, though it still shows the stored rule.
  if (square) {
    _diagonal->setOnChanged([this](const std::optional<QVariant>& value) {
      if (value) _model.setDiagonalRule(static_cast<tabletop::DiagonalRule>(value->toInt()));
    });
  } else {
    _diagonal->setOnChanged(nullptr);
  }
  _cellSize->setValue(grid->cellSize());
  {
    // Without the blocker, moving the slider would emit valueChanged and write the size converted
    // back from a slider step over the scene's own size. The braces end the block right after the
    // move.
    const QSignalBlocker quiet(_slider);
    _slider->setValue(GridPanelModel::sliderValueOf(grid->cellSize()));
  }
  const QString size = GridPanelModel::shownNumber(grid->cellSize());
  _sliderLabel->setText(size);
  _slider->setAccessibleName("Cell size " + size);
  _offsetX->setValue(grid->origin().x());
  _offsetY->setValue(grid->origin().y());
  _distance->setValue(grid->distancePerCell());
  _unit->setValue(QString::fromStdString(grid->unit()));
  if (_model.canReset()) {
    _reset->setOnPressed([this] { _model.reset(); });
  } else {
    _reset->setOnPressed(nullptr);
  }
  // Without tools there is nothing else that calls refreshAlign(), so this call is what gives the
  // align controls their state.
  refreshAlign();
  // Needed although refreshAlign() does the same, because on a player's panel that method returns
  // before reaching it.
  keepTableFocus();
}

void GridPanel::refreshAlign() {
  if (_align == nullptr) return;
  const std::shared_ptr<GridAlignTools>& tools = _options.alignTools;
  // The tools or any one of their members may be missing. The panel then counts as not aligning,
  // and the block size falls back to the smallest.
  const bool aligning = tools && tools->activeTool && tools->activeTool->value() == gridAlignToolId;
  const int block =
      tools && tools->blockSize ? std::clamp(tools->blockSize->value(), minBlockSize, maxBlockSize) : minBlockSize;
  _alignButton->setLabel(aligning ? QStringLiteral("Done") : QStringLiteral("Align to map"));
  if (tools && tools->activate) {
    // The capture copies the shared pointer, so the handler keeps the tools alive. `aligning` is
    // fixed at this moment too, which is why a new handler is set whenever the active tool
    // changes.
    _alignButton->setOnPressed([tools, aligning] { tools->activate(aligning ? gridSelectToolId : gridAlignToolId); });
  } else {
    _alignButton->setOnPressed(nullptr);
  }
  _blockSize->setValue(block);
  if (tools && tools->setBlockSize) {
    _blockSize->setOnChanged([tools](const QVariant& value) { tools->setBlockSize(value.toInt()); });
  } else {
    _blockSize->setOnChanged(nullptr);
  }
  // The hint takes no room unless the align tool is active and the host has left the hint to the
  // panel.
  const bool hinted = aligning && _options.showAlignHint;
  _alignHint->setText(hinted ? GridPanelModel::alignHint(block) : QString());
  _alignHint->setVisible(hinted);
  keepTableFocus();
}

// Enabling a kit control makes it a tab stop again; only the fields may take the keyboard here.
void GridPanel::keepTableFocus() {
  // The search covers nested children as well, so it has to run after the last control has been
  // enabled.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (qobject_cast<SettingField*>(child) == nullptr) child->setFocusPolicy(Qt::NoFocus);
  }
}

}  // namespace app
