#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "platform/game/game_widget.h"
#include "vtt_app/diagnostics/error_capture.h"
#include "vtt_app/tabletop/activity/ping_markers.h"
#include "vtt_app/tabletop/commands/game_commands.h"
#include "vtt_app/tabletop/commands/shortcut_sheet.h"
#include "vtt_app/tabletop/debug/camera_debug_overlay.h"
#include "vtt_app/tabletop/debug/debug_card.h"
#include "vtt_app/tabletop/fog/fog_panel.h"
#include "vtt_app/tabletop/debug/scene_debug_panel.h"
#include "vtt_app/tabletop/drawing/drawing_panel.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/grid/grid_panel.h"
#include "vtt_app/tabletop/lights/light_hint.h"
#include "vtt_app/tabletop/lights/light_panel.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/tabletop/tabletop_screen/camera_toolbar.h"
#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"
#include "vtt_app/tabletop/tabletop_screen/note_field.h"
#include "vtt_app/tabletop/tabletop_screen/ping_button.h"
#include "vtt_app/tabletop/tabletop_screen/table_buttons.h"
#include "vtt_app/tabletop/tabletop_screen/tool_strips.h"
#include "vtt_app/tabletop/tools/draw_tool.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/tabletop/tools/selection_owner.h"
#include "vtt_app/tabletop/tools/tool_bar.h"
#include "vtt_app/tabletop/vision/vision_panel.h"
#include "vtt_app/tabletop/walls/wall_panel.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/tabletop/tokens/hp_mark_hint.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/brindle_toast_clearance.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/kept_picture.h"
#include "vtt_app/ui/tabletop_focus.h"
#include "vtt_app/ui/view_settings.h"

namespace app {

namespace {

constexpr int screenMoveMs = 200;
constexpr double screenStatusFits = 148;
constexpr double screenStatusFitsWithStrip = 188;

// An empty slot over the whole map that a later part fills; it lets every pointer through.
QWidget* screenSlot(const QString& name, QWidget* parent) {
  auto* slot = new QWidget(parent);
  slot->setObjectName(name);
  slot->setAttribute(Qt::WA_TransparentForMouseEvents);
  slot->setFocusPolicy(Qt::NoFocus);
  return slot;
}

}  // namespace

TableAreaLayout layoutTableArea(double width, double height, const TableAreaInputs& inputs) {
  TableAreaLayout layout;
  layout.mapWidth = std::max(0.0, inputs.sidebar ? width - inputs.sidebarRailWidth : width);
  layout.statusLineFits = height >= (inputs.drawerStrip ? screenStatusFitsWithStrip : screenStatusFits);
  layout.statusLineShows = inputs.statusLineOn && layout.statusLineFits;
  layout.insets = tabletop::ViewInsets(inputs.dock ? std::max(0.0, inputs.dockWidth) : 0,
                                       inputs.drawerStrip ? TabletopScreen::drawerStripHeight : 0,
                                       inputs.sidebar ? std::max(0.0, inputs.sidebarPanelWidth) : 0,
                                       layout.statusLineShows ? TabletopScreen::statusLineHeight : 0);
  return layout;
}

TabletopScreen::TabletopScreen(TabletopScreenOptions options, QWidget* parent)
    : QWidget(parent), _options(std::move(options)) {
  setObjectName(QStringLiteral("tabletop-screen"));
  std::unique_ptr<TabletopGame> game = std::move(_options.game);
  if (!game) game = std::make_unique<TabletopGame>();
  _game = game.get();
  _gameView = new platform::GameWidget(std::move(game));
  _gameView->setFocusPolicy(Qt::NoFocus);

  buildCommands();
  _area = new QWidget(this);
  _area->setObjectName(QStringLiteral("table-area"));
  _map = new QWidget(_area);
  _map->setObjectName(QStringLiteral("table-map"));
  _map->setAcceptDrops(true);
  _map->installEventFilter(this);
  buildMapStack();
  buildToolBar();
  if (_options.dock) _options.dock->setParent(_area);
  if (_options.sidebar) _options.sidebar->setParent(_area);
  if (_options.floating) _options.floating->setParent(_area);
  TabletopFocus::provide(*this, _controls);

  _game->onLayerMissed = [this](LayerRow row) { layerMissed(row); };
  ToolContext& context = _game->toolContext();
  _cursorListening = context.cursor.listen([this](const auto&) { applyCursor(); });
  _refusalListening = context.refusal.listen([this](const auto& refusal) { refused(refusal); });
  _statusLineListening = _game->statusLine.listen([this](bool) { layOut(); });
  if (standAlone()) {
    _toolListening = _game->tools().listen([this] { showToolStrip(); });
    showToolStrip();
  }
  applyCursor();
  if (!onShowShortcuts) {
    onShowShortcuts = [this](const std::vector<TableCommand>& listed) {
      runGuarded(showShortcutSheet(this, listed));
    };
  }
}

void TabletopScreen::dropTokenHud() {
  delete _hud;
  _hud = nullptr;
}

TabletopScreen::~TabletopScreen() {
  _noteListening = {};
  _deleteToolListening = {};
  _deleteOwnerListening = {};
  _deleteSceneListening = {};
  _cursorListening = {};
  _refusalListening = {};
  _statusLineListening = {};
  _toolListening = {};
  // The HUD listens to the game; it goes before the game can.
  dropTokenHud();
  // The game outlives nothing here but its view; the hook must not call into a view being torn down.
  _game->onLayerMissed = nullptr;
  _game->tools().extraCommands.clear();
  TabletopFocus::provide(*this, nullptr);
  for (auto& [widget, move] : _moves)
    if (move) move->stop();
  // The game goes with its view inside the camera controls; everything that reads it goes first.
  delete _toolBar;
  for (QWidget* child : _map->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child != _controls) delete child;
}

void TabletopScreen::buildCommands() {
  TabletopGame* game = _game;
  ToolController& tools = _game->tools();
  std::vector<TableCommand> commands;
  commands.push_back({.id = "shortcuts",
                      .label = QStringLiteral("Shortcuts"),
                      .group = CommandGroup::table,
                      .activators = {CharacterActivator{.character = QStringLiteral("?")}},
                      .shortcut = AppShortcut::row(u"All shortcuts"),
                      .keywords = {QStringLiteral("keys"), QStringLiteral("keyboard"), QStringLiteral("help")},
                      .run =
                          [this, game, &tools] {
                            if (!onShowShortcuts) return;
                            // The table's catalogue (which holds the layer keys), the view's own commands, the
                            // host's key commands, then its sheet commands.
                            std::vector<TableCommand> listed = gameCommands(*game);
                            const auto& extra = tools.extraCommands;
                            listed.insert(listed.end(), extra.begin(), extra.begin() + _ownCommandCount);
                            listed.insert(listed.end(), extra.begin() + _ownCommandCount + _layerCommandCount, extra.end());
                            listed.insert(listed.end(), _options.sheetCommands.begin(), _options.sheetCommands.end());
                            onShowShortcuts(listed);
                          }});
  commands.push_back({.id = "door.release",
                      .label = QStringLiteral("Let go of the door"),
                      .group = CommandGroup::selection,
                      .activators = {SingleKeyActivator{.key = Qt::Key_Escape}},
                      .run = [game] { game->selectedDoorId.set(std::nullopt); },
                      .enabledWhen =
                          [game] {
                            const auto& door = game->selectedDoorId.value();
                            const auto& scene = game->scene().value();
                            if (!door || !scene) return false;
                            const auto& walls = *scene->walls();
                            return std::any_of(walls.begin(), walls.end(),
                                               [&](const auto& wall) { return wall.id() == *door; });
                          }});
  _ownCommandCount = static_cast<std::ptrdiff_t>(commands.size());
  std::vector<TableCommand> layerKeys = layerCommands(*_game);
  _layerCommandCount = static_cast<std::ptrdiff_t>(layerKeys.size());
  for (TableCommand& command : layerKeys) commands.push_back(std::move(command));
  for (TableCommand& command : _options.keyCommands) commands.push_back(std::move(command));
  _options.keyCommands.clear();
  tools.extraCommands = std::move(commands);
}

void TabletopScreen::watchDeleteOwner() {
  SelectionOwner& owner = selectionOwner(*_game);
  if (&owner != _deleteOwner) {
    _deleteOwner = &owner;
    _deleteOwnerListening = owner.selectionChanges([this] { refreshDeleteButton(); });
  }
  refreshDeleteButton();
}

void TabletopScreen::refreshDeleteButton() {
  if (!_deleteButton || !_deleteOwner) return;
  const bool selected = _deleteOwner->hasSelection();
  _deleteButton->setToolTip(selected ? QStringLiteral("Delete ") + QString::fromStdString(_deleteOwner->selectionLabel()) +
                                           QStringLiteral(" (Delete)")
                                     : QStringLiteral("Delete selected (Delete)"));
  _deleteButton->setEnabled(selected);
}

bool TabletopScreen::toolLit(const std::string& toolId, const std::string& activeId, bool noteMode) {
  if (toolId == "draw") return (activeId == "draw" && !noteMode) || activeId == "erase";
  return toolId == activeId;
}

void TabletopScreen::buildToolBar() {
  TabletopGame* game = _game;
  std::vector<QWidget*> trailing;
  if (_game->gm()) {
    trailing = _options.railLeading;
    auto* add = tableIconButton(icons::addToken,
                                _game->onAddToken ? QStringLiteral("Add a token\nOpens the Library: drag one onto the map")
                                                  : QStringLiteral("Add a token"),
                                QStringLiteral("rail-add-token"), nullptr);
    add->setOnPressed([game] { game->addTokenFromRail(); });
    trailing.push_back(add);
    auto* note = tableIconButton(icons::note, QStringLiteral("Note (N)\nA note only GMs see"), QStringLiteral("rail-note"),
                                 nullptr);
    note->setOnPressed([game] { game->startNote(); });
    trailing.push_back(note);
    _deleteButton = tableIconButton(icons::trash, QStringLiteral("Delete selected (Delete)"),
                                    QStringLiteral("rail-delete"), nullptr);
    _deleteButton->setOnPressed([game] {
      SelectionOwner& owner = selectionOwner(*game);
      if (owner.hasSelection()) owner.deleteSelection();
    });
    trailing.push_back(_deleteButton);
    _deleteToolListening = _game->tools().listen([this] { watchDeleteOwner(); });
    _deleteSceneListening = _game->scene().listen([this](const auto&) { refreshDeleteButton(); });
    watchDeleteOwner();
    trailing.insert(trailing.end(), _options.railExtras.begin(), _options.railExtras.end());
    note->setSelected(_game->drawTool().noteMode.value());
    _noteListening = _game->drawTool().noteMode.listen([note](bool on) { note->setSelected(on); });
  } else {
    // A player's table shows none of the GM's rail buttons.
    for (QWidget* view : _options.railLeading) delete view;
    for (QWidget* view : _options.railExtras) delete view;
  }
  _options.railLeading.clear();
  _options.railExtras.clear();
  DrawTool& draw = _game->drawTool();
  ToolController& tools = _game->tools();
  _toolBar = new ToolBar(tools,
                         {.isLit = [&tools, &draw](const TabletopTool& tool) {
                            return toolLit(tool.id(), tools.activeId(), draw.noteMode.value());
                          },
                          .litChanges = [&draw](std::function<void()> changed) {
                            return draw.noteMode.listen([changed = std::move(changed)](bool) { changed(); });
                          },
                          .trailing = std::move(trailing),
                          .beforeGmTools = _options.railShared,
                          .leading = _options.railTop},
                         this);
}

void TabletopScreen::setCoveredKeys(std::function<KeyResult(const platform::KeyEvent&)> coveredKeys) {
  if (!coveredKeys) {
    _controls->setKeyOverride({});
    return;
  }
  _controls->setKeyOverride([this, coveredKeys = std::move(coveredKeys)](const platform::KeyEvent& event) {
    if (coveredKeys(event) == KeyResult::handled) return KeyResult::handled;
    // The view's first command is its Shortcuts command.
    const std::vector<TableCommand>& commands = _game->tools().extraCommands;
    return TableCommand::dispatch(std::span(commands).first(1), event);
  });
}

void TabletopScreen::buildMapStack() {
  TabletopCamera& camera = _game->tabletopCamera();
  _controls = new CameraControls(camera, _game->tools(), _gameView, _map);
  _controls->setObjectName(QStringLiteral("camera-controls"));
  _controls->setOnCursor([this](CameraControls::Cursor cursor) {
    _cursorOverride = cursor;
    applyCursor();
  });
  _wholeBox.push_back(_controls);
  _wholeBox.push_back(screenSlot(QStringLiteral("token-hud"), _map));
  if (standAlone()) {
    auto* scroll = new QScrollArea(_map);
    scroll->setObjectName(QStringLiteral("developer-panels"));
    makeScrollClear(*scroll);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QWidget(scroll);
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new SceneDebugPanel(*_game, {.describeError = _options.describeError}, column));
    layout->addWidget(new AssetDebugPanel(
        *_game, {.describeError = _options.describeError, .openPicture = _options.openPicture}, column));
    layout->addWidget(new GridPanel(*_game, {.alignTools = gridAlignToolsOf(*_game)}, column));
    if (_game->gm()) {
      // The GM's tool panels, each on a card; the vision panel's own place is the scene tab's discovery.
      const auto addCard = [layout, column](QWidget* panel) {
        auto* card = new DebugCard(column);
        card->column()->setContentsMargins(0, 0, 0, 0);
        card->column()->addWidget(panel);
        layout->addWidget(card);
      };
      addCard(new FogPanel(*_game));
      addCard(new VisionPanel(*_game));
      addCard(new WallPanel(*_game));
      addCard(new LightPanel(*_game));
    }
    layout->addWidget(new DrawingPanel(*_game, column));
    layout->addStretch(1);
    setClearScrollWidget(*scroll, column);  // the table shows between the panels
    // The panels float over the map, so each frame of a pan would paint every card, row and control again,
    // and the scroll bar's tall rounded thumb: each keeps its picture until it changes.
    for (QWidget* card : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) keepPicture(*card);
    keepPicture(*scroll->verticalScrollBar());
    _devPanels = scroll;
  }

  if (_options.debugCamera) {
    _cameraOverlay =
        new CameraDebugOverlay(camera, _game->tools().pointerPosition, _game->scene(), _map);
  }

  _rightColumn = new QWidget(_map);
  _rightColumn->setObjectName(QStringLiteral("camera-column"));
  auto* right = new QVBoxLayout(_rightColumn);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(8);
  std::vector<QWidget*> extras{new PingButton(_game->tools(), _game->gm())};
  if (_game->gm() && _game->layers()) {
    _layersButton = new LayersButton(*_game, _options.players);
    extras.push_back(_layersButton);
  }
  _cameraToolbar = new CameraToolbar(camera, {.debugCamera = _options.debugCamera, .extras = extras}, _rightColumn);
  right->addWidget(_cameraToolbar, 0, Qt::AlignRight);
  if (_game->gm() && _game->layers()) {
    _workingPill = new WorkingPill(*_game->layers(), _rightColumn);
    right->addWidget(_workingPill, 0, Qt::AlignRight);
  }

  if (_game->gm()) {
    _wholeBox.push_back(new LightHint(*_game, _map));
  } else {
    _wholeBox.push_back(new HpMarkHint(*_game, _options.tokenLinkChanges, _map));
  }
  _hud = new TokenHud(*_game, _options.hudLink, _options.quickBar, _map);
  keepToastsClearOf(_hud);  // a toast never hides the door bar or the token's controls
  connect(_hud, &TokenHud::shapeChanged, this, [this] { placeHud(false); });
  if (_options.overlay) {
    _options.overlay->setParent(_map);
    _wholeBox.push_back(_options.overlay);
  }
  TabletopGame* game = _game;
  _pingMarkers = new PingMarkers(
      _game->activity(), _game->tabletopCamera(), [game](tabletop::WorldPoint point) { game->tabletopCamera().glideTo(point); },
      _map);
  _pingMarkers->setObjectName(QStringLiteral("ping-markers"));
  _wholeBox.push_back(_pingMarkers);
  CameraControls* controls = _controls;
  _wholeBox.push_back(new NoteField(*_game, [controls] { controls->setFocus(Qt::OtherFocusReason); }, _map));
  if (_options.drawerStrip) {
    _drawerStrip = _options.drawerStrip;
    _drawerStrip->setParent(_map);
  }
  _stripShown = _drawerStrip != nullptr;
  _statusLine = new StatusLine(_game->tools(), _game->toolContext().refusal, [this] { _game->statusLine.set(false); },
                               _map);
  // Over everything on the map, within what the sidebar and the dock leave of it (placed in `layOut`).
  if (_options.cover) _options.cover->setParent(_map);
}

void TabletopScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void TabletopScreen::place(QWidget* widget, QRect box, bool animated) {
  auto& move = _moves[widget];
  const bool placed = widget->property("brindlePlaced").toBool();
  if (!animated || !placed || !isVisible() || BrindleMotion::reduced(this)) {
    if (move) move->stop();
    widget->setGeometry(box);
    widget->setProperty("brindlePlaced", true);
    return;
  }
  if (move && move->endValue().toRect() == box) return;
  if (widget->geometry() == box) return;
  if (!move) {
    move = new QPropertyAnimation(widget, "geometry", widget);
    move->setDuration(screenMoveMs);
    move->setEasingCurve(QEasingCurve::OutCubic);
  }
  move->stop();
  move->setStartValue(widget->geometry());
  move->setEndValue(box);
  move->start();
}

void TabletopScreen::layOut() {
  const int barWidth = std::min(width(), toolBarWidth);
  _toolBar->setGeometry(0, 0, barWidth, height());
  const int areaWidth = width() - barWidth;
  const int areaHeight = height();
  _area->setGeometry(barWidth, 0, areaWidth, areaHeight);
  _layout = layoutTableArea(areaWidth, areaHeight,
                            {.sidebar = _options.sidebar != nullptr,
                             .sidebarRailWidth = _options.sidebarRailWidth,
                             .sidebarPanelWidth = _options.sidebarPanelWidth,
                             .dock = _options.dock != nullptr && _options.dockWidth > 0,
                             .dockWidth = _options.dockWidth,
                             .drawerStrip = _stripShown && _drawerStrip != nullptr,
                             .statusLineOn = _game->statusLine.value()});
  TabletopCamera& camera = _game->tabletopCamera();
  if (camera.insets() != _layout.insets) camera.setInsets(_layout.insets);
  _game->toolContext().statusCover = _layout.statusLineShows ? statusLineHeight : 0;
  _pingMarkers->setInsets(_layout.insets);
  const int mapWidth = static_cast<int>(_layout.mapWidth);
  _map->setGeometry(0, 0, mapWidth, areaHeight);
  const tabletop::ViewInsets& insets = _layout.insets;
  const QRect box(0, 0, mapWidth, areaHeight);
  for (QWidget* widget : _wholeBox) widget->setGeometry(box);
  const int left = static_cast<int>(insets.left());
  const int right = static_cast<int>(insets.right());
  const int top = static_cast<int>(insets.top());
  const int bottom = static_cast<int>(insets.bottom());
  const double uncoveredWidth = std::max(0.0, _layout.mapWidth - insets.left() - insets.right());
  _cameraToolbar->setVertical(uncoveredWidth < CameraToolbar::verticalBelow);
  if (_devPanels) {
    const int panelWidth = std::min(300, std::max(0, mapWidth - 16));
    // Under the camera toolbar, which stands below the drawer strip while one shows.
    _devPanels->setGeometry(mapWidth - 8 - panelWidth, top + 60, panelWidth, std::max(0, areaHeight - top - 68));
  }
  // At the top left, where it grows downward as the pointer's lines come and go.
  if (_cameraOverlay) _cameraOverlay->setGeometry(QRect(QPoint(left + 12, top + 12), _cameraOverlay->sizeHint()));
  _rightColumn->adjustSize();
  const QSize column = _rightColumn->sizeHint();
  place(_rightColumn, QRect(mapWidth - right - 12 - column.width(), top + 12, column.width(), column.height()), true);
  if (_drawerStrip) _drawerStrip->setVisible(_stripShown);
  if (_drawerStrip && _stripShown)
    place(_drawerStrip, QRect(left, 0, std::max(0, mapWidth - left - right), drawerStripHeight), true);
  _statusLine->setVisible(_layout.statusLineShows);
  if (_layout.statusLineShows)
    place(_statusLine,
          QRect(left, areaHeight - statusLineHeight, std::max(0, mapWidth - left - right), statusLineHeight), true);
  (void)bottom;
  placeHud(true);
  if (_options.cover) {
    _options.cover->setGeometry(QRect(left, 0, std::max(0, mapWidth - left - right), areaHeight));
    _options.cover->raise();
  }
  if (_options.dock) {
    _options.dock->setVisible(_options.dockWidth > 0);
    _options.dock->setGeometry(0, 0, static_cast<int>(std::max(0.0, _options.dockWidth)), areaHeight);
  }
  int sidebarWidth = 0;
  if (_options.sidebar) {
    sidebarWidth = std::max(0, _options.sidebar->sizeHint().width());
    _options.sidebar->setGeometry(areaWidth - sidebarWidth, 0, sidebarWidth, areaHeight);
    _options.sidebar->raise();
  }
  if (_options.dock) _options.dock->raise();
  if (_options.floating) {
    _options.floating->setGeometry(0, 0, areaWidth, areaHeight);
    // Floating panels never lie over the dock or the sidebar (its rail, and its panel while open).
    if (auto* layer = dynamic_cast<FloatingLayer*>(_options.floating)) {
      const int dock = _options.dock && _options.dockWidth > 0 ? static_cast<int>(_options.dockWidth) : 0;
      layer->keepWithin(dock, areaWidth - sidebarWidth);
    }
    _options.floating->raise();
  }
}

void TabletopScreen::setDrawerStrip(QWidget* strip) {
  if (strip == _drawerStrip) return;
  if (_drawerStrip) {
    // Its "Done" may be the press that changed the tool.
    _moves.erase(_drawerStrip);
    _drawerStrip->hide();
    _drawerStrip->deleteLater();
  }
  _drawerStrip = strip;
  _stripShown = strip != nullptr;
  if (_drawerStrip) {
    _drawerStrip->setParent(_map);
    // Under the status line and whatever covers the map.
    _drawerStrip->stackUnder(_statusLine);
    _drawerStrip->show();
  }
  layOut();
}

void TabletopScreen::showToolStrip() {
  QPointer<QScrollArea> panels = qobject_cast<QScrollArea*>(_devPanels);
  const ToolStrip* row = toolStripOf(_game->tools().activeId());
  // The stand-alone table's drawer is its column of developer panels: unfolding shows the tool's panel.
  const QString panel = row != nullptr && row->panel != nullptr ? QString::fromLatin1(row->panel) : QString();
  setDrawerStrip(activeToolStrip(*_game, [panels, panel] {
    if (!panels || panel.isEmpty()) return;
    if (QWidget* shown = panels->widget()->findChild<QWidget*>(panel)) panels->ensureWidgetVisible(shown, 0, 8);
  }));
}

void TabletopScreen::placeHud(bool animated) {
  if (!_hud) return;
  // Centred between the insets, 12 px above the bottom one, with 8 px kept at each side.
  const tabletop::ViewInsets& insets = _layout.insets;
  const int room = std::max(0, static_cast<int>(_layout.mapWidth - insets.left() - insets.right()) - 16);
  const QSize size = _hud->sizeHint();
  const int width = std::min(size.width(), room);
  // Narrower than its one line, the HUD's rows go on over further lines.
  const int height = width < size.width() && _hud->hasHeightForWidth() ? _hud->heightForWidth(width) : size.height();
  const int left = static_cast<int>(insets.left()) + 8 + (room - width) / 2;
  const int top = _map->height() - static_cast<int>(insets.bottom()) - 12 - height;
  // A new view takes its place at once; new insets glide it there.
  place(_hud, QRect(left, top, width, height), animated);
  _hud->raise();
}

void TabletopScreen::setHostLayout(double sidebarPanelWidth, double dockWidth, bool drawerStrip) {
  drawerStrip = drawerStrip && _drawerStrip != nullptr;
  if (sidebarPanelWidth == _options.sidebarPanelWidth && dockWidth == _options.dockWidth && drawerStrip == _stripShown)
    return;
  _options.sidebarPanelWidth = sidebarPanelWidth;
  _options.dockWidth = dockWidth;
  _stripShown = drawerStrip;
  layOut();
}

void TabletopScreen::setPlayers(std::vector<LayersPlayer> players) {
  if (_layersButton) _layersButton->setPlayers(std::move(players));
}

void TabletopScreen::applyCursor() {
  const Qt::CursorShape shape =
      _cursorOverride.value_or(_game->toolContext().cursor.value().value_or(Qt::ArrowCursor));
  if (_controls->cursor().shape() != shape) _controls->setCursor(shape);
}

void TabletopScreen::refused(const std::optional<std::string>& refusal) {
  if (!refusal || !isVisible()) return;
  if (_game->statusLine.value() && _layout.statusLineFits) return;
  BrindleToast::show(this, QString::fromStdString(*refusal), std::nullopt, 3000);
}

void TabletopScreen::layerMissed(LayerRow row) {
  TableLayers* layers = _game->layers();
  if (!layers) return;
  const bool hidden = !layers->shows(row);
  const QString label = QString::fromUtf8(layerRowLabel(row).data(), static_cast<qsizetype>(layerRowLabel(row).size()));
  const QString text = label + QStringLiteral(" are ") + (hidden ? QStringLiteral("hidden") : QStringLiteral("locked")) +
                       QStringLiteral(" in Layers");
  QPointer<TabletopScreen> self(this);
  BrindleToastAction action{hidden ? QStringLiteral("Show") : QStringLiteral("Unlock"), [self, row] {
                              if (!self) return;
                              TableLayers* layers = self->_game->layers();
                              if (!layers) return;
                              if (layers->focus() && *layers->focus() != row) layers->setFocus(std::nullopt);
                              layers->setShown(row, true);
                              layers->setLocked(row, false);
                            }};
  BrindleToast::show(this, text, std::move(action), 3000, QStringLiteral("layers-toast"));
}

std::optional<tabletop::WorldPoint> TabletopScreen::dropPoint(QPoint globalPosition) const {
  if (_map->width() <= 0 || _map->height() <= 0 || !_map->testAttribute(Qt::WA_WState_Created)) return std::nullopt;
  const QPoint local = _map->mapFromGlobal(globalPosition);
  return _game->tabletopCamera().state().screenToWorld(tabletop::ScreenPoint(local.x(), local.y()));
}

void TabletopScreen::tokenDragMoved(const TokenDrop& drop, QPoint globalPosition) {
  const auto point = dropPoint(globalPosition);
  _game->spawns().dropAllowed().set(drop.allowedAt && point ? std::optional<bool>(drop.allowedAt(*point))
                                                            : std::nullopt);
}

void TabletopScreen::tokenDragLeft() { _game->spawns().dropAllowed().set(std::nullopt); }

void TabletopScreen::tokenDropped(const TokenDrop& drop, QPoint globalPosition) {
  _game->spawns().dropAllowed().set(std::nullopt);
  const auto point = dropPoint(globalPosition);
  if (point && drop.place) drop.place(*point);
}

bool TabletopScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _map) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const TokenDrop* payload = TokenDropSource::of(drag->mimeData());
      if (!payload) return false;
      drag->acceptProposedAction();
      tokenDragMoved(*payload, _map->mapToGlobal(drag->position().toPoint()));
      return true;
    }
    case QEvent::DragLeave:
      tokenDragLeft();
      return true;
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const TokenDrop* payload = TokenDropSource::of(drop->mimeData());
      if (!payload) return false;
      drop->acceptProposedAction();
      tokenDropped(*payload, _map->mapToGlobal(drop->position().toPoint()));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace app
