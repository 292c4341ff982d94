#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/game/game_events.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/table_layers.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/ui/brindle_badge.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_popover.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/brindle_toggle.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/raised_shadow.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/scaled_font.h"

namespace app {

namespace {

QString layersText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const RaisedShadow workingPillShadow{.color = QColor(0, 0, 0, 90), .offset = 2, .blur = 8};

bool layersGuideRow(LayerRow row) { return row == LayerRow::walls || row == LayerRow::lights || row == LayerRow::spawns; }

BrindleSelect* layersDenseSelect(std::vector<BrindleMenuItem> items, const QString& name, const QString& tooltip,
                                 QWidget* parent) {
  auto* select = new BrindleSelect(std::move(items), parent);
  select->setObjectName(name);
  select->setToolTip(tooltip);
  select->setLook(BrindleSelectLook::filled);
  select->setFont(scaledFont(select->font(), 0.85));
  return select;
}

QWidget* layersSetting(const QString& label, QWidget* control, QWidget* parent) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(28, 2, 4, 2);
  row->addWidget(tableLabel(label, palette::onSurfaceVariant, line));
  row->addStretch(1);
  control->setParent(line);
  row->addWidget(control);
  return line;
}

}  // namespace

LayersPanel::LayersPanel(TabletopGame& game, std::vector<LayersPlayer> players, QWidget* parent)
    : QFrame(parent), _game(game), _layers(*game.layers()), _players(std::move(players)) {
  setObjectName(QStringLiteral("layers-panel"));
  setFixedWidth(panelWidth);
  setFocusPolicy(Qt::StrongFocus);
  _keys = layerCommands(_game);
  std::erase_if(_keys, [](const TableCommand& command) { return !command.id.starts_with("layers.toggle."); });
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->setSpacing(0);

  auto* title = new QWidget(this);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(4, 0, 0, 4);
  titleRow->addWidget(tableLabel(QStringLiteral("Layers"), palette::onSurface, title));
  titleRow->addStretch(1);
  auto* showAll = new BrindleButton(QStringLiteral("Show all"), BrindleButtonKind::text, title);
  showAll->setObjectName(QStringLiteral("layers-show-all"));
  showAll->setOnPressed([this] {
    _layers.showAll();
    _game.vision().viewingAs.set(std::nullopt);
  });
  titleRow->addWidget(showAll);
  column->addWidget(title);

  addRow(LayerRow::tokens);
  addRow(LayerRow::props);
  std::vector<BrindleMenuItem> overheads;
  for (OverheadView view : {OverheadView::dimmed, OverheadView::solid, OverheadView::hidden})
    overheads.push_back({.value = static_cast<int>(view), .label = layersText(overheadViewLabel(view))});
  _overhead = layersDenseSelect(std::move(overheads), QStringLiteral("layers-overhead"),
                                QStringLiteral("Overhead props for you"), this);
  _overhead->setOnChanged([this](const QVariant& value) { _layers.setOverhead(static_cast<OverheadView>(value.toInt())); });
  column->addWidget(layersSetting(QStringLiteral("Overhead"), _overhead, this));
  addRow(LayerRow::drawings);
  addRow(LayerRow::map);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  column->addWidget(tableLabel(QStringLiteral("Guides · only you see these"), palette::onSurfaceVariant, this, 0.85));
  for (LayerRow row : {LayerRow::grid, LayerRow::walls, LayerRow::lights, LayerRow::spawns}) addRow(row);
  column->addWidget(tableLabel(QStringLiteral("What players see"), palette::onSurfaceVariant, this, 0.85));
  addRow(LayerRow::fog);
  std::vector<BrindleMenuItem> fogs;
  for (FogShow show : {FogShow::dimmed, FogShow::players, FogShow::off})
    fogs.push_back({.value = static_cast<int>(show), .label = layersText(fogShowLabel(show))});
  _fog = layersDenseSelect(std::move(fogs), QStringLiteral("layers-fog-view"), {}, this);
  column->addWidget(layersSetting(QStringLiteral("View"), _fog, this));
  _animated = new BrindleToggle(BrindleToggleLook::switchTrack, _game.animatedFog.value(), [this](bool on) { _game.animatedFog.set(on); }, this);
  _animated->setObjectName(QStringLiteral("layers.fog.animated"));
  _animated->setAccessibleName(QStringLiteral("Animated fog"));
  _animated->setToolTip(QStringLiteral("Fog drifts like smoke, on this computer"));
  column->addWidget(layersSetting(QStringLiteral("Animated"), _animated, this));
  _seeAs = layersDenseSelect({}, QStringLiteral("layers-see-as"), QStringLiteral("Look through a player\u2019s eyes"),
                             this);
  listPlayers();
  _seeAs->setOnChanged([this](const QVariant& value) {
    const QString id = value.toString();
    _game.vision().viewingAs.set(id.isEmpty() ? std::nullopt : std::optional<std::string>(id.toStdString()));
  });
  column->addWidget(layersSetting(QStringLiteral("See as"), _seeAs, this));
  _staticNote = tableLabel(QStringLiteral("Players see the fog as it is: See as shows more once vision is dynamic."),
                            palette::onSurfaceVariant, this, 0.85);
  _staticNote->setWordWrap(true);
  column->addWidget(_staticNote);

  _layersListening = _layers.listen([this] { follow(); });
  _viewerListening = _game.vision().viewingAs.listen([this](const auto&) { follow(); });
  _sceneListening = _game.scene().listen([this](const auto&) { follow(); });
  _animatedListening = _game.animatedFog.listen([this](bool) { follow(); });
  follow();
}

void LayersPanel::addRow(LayerRow row) {
  RowTile tile{.row = row};
  tile.line = new QWidget(this);
  tile.line->setObjectName(QStringLiteral("layer-row-") + layersText(layerRowName(row)));
  tile.line->setFixedHeight(36);
  tile.line->setAutoFillBackground(true);
  auto* line = new QHBoxLayout(tile.line);
  line->setContentsMargins(4, 0, 4, 0);
  line->setSpacing(4);
  auto* number = tableLabel(QString::number(static_cast<int>(row) + 1), palette::onSurfaceVariant, tile.line, 0.85);
  number->setFixedWidth(12);
  line->addWidget(number);
  tile.eye = new BrindleIconButton(icons::eye, tile.line);
  tile.eye->setObjectName(QStringLiteral("layer-eye-") + layersText(layerRowName(row)));
  tile.eye->setOnPressed([this, row] { _layers.toggle(row); });
  line->addWidget(tile.eye);
  if (isPlacedRow(row)) {
    tile.lock = new BrindleIconButton(icons::shield, tile.line);
    tile.lock->setObjectName(QStringLiteral("layer-lock-") + layersText(layerRowName(row)));
    tile.lock->setOnPressed([this, row] { _layers.setLocked(row, !_layers.locked(row)); });
    line->addWidget(tile.lock);
    tile.name = new BrindleButton(layersText(layerRowLabel(row)), BrindleButtonKind::text, tile.line);
    tile.name->setObjectName(QStringLiteral("layer-name-") + layersText(layerRowName(row)));
    tile.name->setCursor(Qt::PointingHandCursor);
    tile.name->setOnPressed([this, row] { _layers.toggleFocus(row); });
    line->addWidget(tile.name);
  } else {
    line->addSpacing(tile.eye->sizeHint().width());
    tile.plainName = tableLabel(layersText(layerRowLabel(row)), palette::onSurface, tile.line);
    line->addWidget(tile.plainName);
  }
  tile.working = tableLabel(QStringLiteral("Working"), palette::onPrimaryContainer, tile.line, 0.85);
  tile.working->setObjectName(QStringLiteral("layer-working"));
  tile.working->setAutoFillBackground(true);
  QPalette chip = tile.working->palette();
  chip.setColor(QPalette::Window, palette::primaryContainer);
  tile.working->setPalette(chip);
  tile.working->setContentsMargins(6, 1, 6, 1);
  line->addWidget(tile.working);
  line->addStretch(1);
  if (layersGuideRow(row)) {
    tile.withTool = tableLabel(QStringLiteral("with its tool"), palette::onSurfaceVariant, tile.line, 0.85);
    line->addWidget(tile.withTool);
  }
  layout()->addWidget(tile.line);
  _rows.push_back(tile);
}

void LayersPanel::followRow(RowTile& tile) {
  const LayerRow row = tile.row;
  const bool shown = _layers.shows(row);
  const bool working = _layers.focus() == row;
  const QString label = layersText(layerRowLabel(row));
  tile.eye->setIcon(shown ? icons::eye : icons::eyeOff);
  if (layersGuideRow(row)) {
    tile.eye->setTooltip(shown ? QStringLiteral("Show only with its tool") : QStringLiteral("Show with every tool"));
  } else {
    tile.eye->setTooltip(shown ? QStringLiteral("Hide for you") : QStringLiteral("Show for you"));
  }
  const bool dim = !shown || _layers.dimmed(row);
  if (tile.lock) {
    const bool locked = _layers.locked(row);
    tile.lock->setSelected(locked);
    tile.lock->setTooltip(locked ? QStringLiteral("Unlock") : QStringLiteral("Lock: draw it, but don\u2019t click it"));
    tile.name->setToolTip(working ? QStringLiteral("Stop working on ") + label
                                  : QStringLiteral("Work on ") + label + QStringLiteral(" alone"));
    tile.name->setColor(dim ? palette::onSurfaceVariant : palette::onSurface);
  } else {
    setTableLabelColour(tile.plainName, dim ? palette::onSurfaceVariant : palette::onSurface);
  }
  tile.working->setVisible(working);
  if (tile.withTool) tile.withTool->setVisible(!shown);
  QPalette colours = tile.line->palette();
  colours.setColor(QPalette::Window, working ? palette::secondaryContainer : QColor(Qt::transparent));
  tile.line->setPalette(colours);
  QStringList spoken{label, shown ? QStringLiteral("shown") : QStringLiteral("hidden")};
  if (isPlacedRow(row)) spoken << (_layers.locked(row) ? QStringLiteral("locked") : QStringLiteral("unlocked"));
  spoken << QStringLiteral("layer ") + QString::number(static_cast<int>(row) + 1);
  tile.line->setAccessibleName(spoken.join(QStringLiteral(", ")));
}

void LayersPanel::setPlayers(std::vector<LayersPlayer> players) {
  _players = std::move(players);
  listPlayers();
  follow();
}

void LayersPanel::listPlayers() {
  std::vector<BrindleMenuItem> viewers{{.value = QString(), .label = QStringLiteral("GM")}};
  for (const LayersPlayer& player : _players)
    viewers.push_back({.value = QString::fromStdString(player.id), .label = player.name});
  _seeAs->setItems(std::move(viewers));
}

void LayersPanel::follow() {
  for (RowTile& tile : _rows) followRow(tile);
  _overhead->setValue(static_cast<int>(_layers.overhead()));
  const auto& viewer = _game.vision().viewingAs.value();
  if (viewer) {
    QString name;
    for (const LayersPlayer& player : _players)
      if (player.id == *viewer) name = player.name;
    _fog->setValue(static_cast<int>(FogShow::players));
    _fog->setOnChanged(nullptr);
    _fog->setToolTip(QStringLiteral("Seeing as ") + name);
    _seeAs->setValue(QString::fromStdString(*viewer));
  } else {
    _fog->setValue(static_cast<int>(_layers.fog()));
    _fog->setOnChanged([this](const QVariant& value) { _layers.setFog(static_cast<FogShow>(value.toInt())); });
    _fog->setToolTip(QStringLiteral("How you see fog and darkness"));
    _seeAs->setValue(QString());
  }
  _animated->setValue(_game.animatedFog.value());
  const auto& scene = _game.scene().value();
  const bool dynamic = scene && scene->vision().mode() == tabletop::VisionMode::dynamic;
  _staticNote->setVisible(viewer.has_value() && !dynamic);
}

void LayersPanel::keyPressEvent(QKeyEvent* event) {
  const platform::KeyEvent key{.key = event->key(),
                               .modifiers = event->modifiers(),
                               .text = event->text(),
                               .down = true,
                               .autoRepeat = event->isAutoRepeat()};
  if (TableCommand::dispatch(_keys, key) == KeyResult::handled) {
    event->accept();
    return;
  }
  QFrame::keyPressEvent(event);
}

LayersButton::LayersButton(TabletopGame& game, std::vector<LayersPlayer> players, QWidget* parent)
    : QWidget(parent), _game(game) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  _button = new BrindleIconButton(icons::features);
  _button->setObjectName(QStringLiteral("camera-layers"));
  _button->setTooltip(QStringLiteral("Layers (") + QStringList{QStringLiteral("Alt"), QStringLiteral("1–9")}.join(
                                                        QLatin1Char('+')) + QLatin1Char(')'));
  _button->setFocusPolicy(Qt::NoFocus);
  _badge = new BrindleBadge(_button, this);
  _badge->setObjectName(QStringLiteral("layers-badge"));
  row->addWidget(_badge);
  auto* panel = new LayersPanel(game, std::move(players));
  _panel = panel;
  _popover = new BrindlePopover(_button, panel);
  _popover->setScrollable(true);
  _popover->setObjectName(QStringLiteral("layers-popover"));
  connect(_popover, &BrindleAnchoredSurface::openChanged, this, [this, panel](bool open) {
    if (open) {
      panel->setFocus(Qt::PopupFocusReason);
    } else if (QWidget* table = TabletopFocus::maybeOf(this)) {
      table->setFocus(Qt::OtherFocusReason);
    }
  });
  _button->setOnPressed([this] { _popover->toggle(); });
  _layersListening = _game.layers()->listen([this] { follow(); });
  _viewerListening = _game.vision().viewingAs.listen([this](const auto&) { follow(); });
  follow();
}

void LayersButton::setPlayers(std::vector<LayersPlayer> players) { _panel->setPlayers(std::move(players)); }

void LayersButton::follow() {
  _dot = _game.layers()->changed() || _game.vision().viewingAs.value().has_value();
  _badge->setShow(_dot);
  _button->setAccessibleDescription(_dot ? QStringLiteral("Some layers are off") : QString());
}

WorkingPill::WorkingPill(TableLayers& layers, QWidget* parent) : QFrame(parent), _layers(layers) {
  setObjectName(QStringLiteral("working-pill"));
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // Room for the shadow around the rounded box.
  const QMargins shadow = workingPillShadow.margins();
  row->setContentsMargins(shadow.left() + 12, shadow.top() + 5, shadow.right() + 12, shadow.bottom() + 5);
  _label = new QLabel(this);
  _label->setTextFormat(Qt::RichText);
  row->addWidget(_label);
  _listening = _layers.listen([this] { follow(); });
  follow();
}

void WorkingPill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).marginsRemoved(workingPillShadow.margins());
  const double radius = box.height() / 2;
  workingPillShadow.paint(painter, box, radius);
  painter.setPen(QPen(palette::outline, 1));
  painter.setBrush(palette::surfaceContainerHighest);
  painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

QString WorkingPill::text() const {
  const auto focus = _layers.focus();
  if (!focus) return {};
  return QStringLiteral("Working on ") + layersText(layerRowLabel(*focus)) + QStringLiteral(" · Esc");
}

void WorkingPill::follow() {
  const auto focus = _layers.focus();
  setVisible(focus.has_value());
  if (!focus) return;
  const QString label = layersText(layerRowLabel(*focus));
  _label->setText(QStringLiteral("<span style=\"color:%1\">Working on %2</span><span style=\"color:%3\"> · Esc</span>")
                      .arg(palette::onSurface.name(), label.toHtmlEscaped(), palette::onSurfaceVariant.name()));
  setToolTip(QStringLiteral("Stop working on ") + label);
  adjustSize();
  if (parentWidget()) parentWidget()->adjustSize();
}

void WorkingPill::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    _layers.setFocus(std::nullopt);
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

}  // namespace app
