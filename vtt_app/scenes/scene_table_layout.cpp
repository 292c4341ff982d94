// The live table's page (SceneTableScreen): the top bar, the table view around the game with the sidebar,
// the floating layer, the dock with the active tool's drawer, the folded strip and the waiting view.
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/campaigns/presence_bar.h"
#include "vtt_app/dice/dice_panel_state.h"
#include "vtt_app/realtime/brindle_connection_badge.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/scenes/prep_guide/prep_guide_controller.h"
#include "vtt_app/scenes/prep_guide/prep_guide_views.h"
#include "vtt_app/scenes/scene_table_screen.h"
#include "vtt_app/scenes/scenes_controller.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/sync/scene_sync.h"
#include "vtt_app/scenes/table/campaign_token_link.h"
#include "vtt_app/scenes/table/table_quick_bar.h"
#include "vtt_app/scenes/table_book.h"
#include "vtt_app/scenes/table_character_views.h"
#include "vtt_app/scenes/table_characters_button.h"
#include "vtt_app/scenes/table_commands.h"
#include "vtt_app/scenes/table_initiative.h"
#include "vtt_app/scenes/table_picture_host.h"
#include "vtt_app/scenes/table_sidebar.h"
#include "vtt_app/scenes/table_undo/table_undo.h"
#include "vtt_app/scenes/table_undo/undo_buttons.h"
#include "vtt_app/scenes/tool_drawer.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/panels/floating_layer.h"
#include "vtt_app/tabletop/status/status_line.h"
#include "vtt_app/tabletop/tabletop_screen/tabletop_screen.h"
#include "vtt_app/tabletop/tools/drawer_strip.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/brindle_screen.h"
#include "vtt_app/ui/brindle_select.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/scaled_font.h"

namespace app {

namespace {

// A player's table while the campaign has no active scene.
QWidget* waitingForTheGm() {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("waiting-for-the-gm"));
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(0x14, 0x12, 0x10));
  palette.setColor(QPalette::WindowText, QColor(0x9a, 0x93, 0x88));
  view->setPalette(palette);
  auto* layout = new QVBoxLayout(view);
  auto* text = new QLabel(QStringLiteral("Waiting for the GM…"));
  text->setObjectName(QStringLiteral("waiting-for-the-gm.text"));
  QFont font = scaledFont(text->font(), 1.6);
  font.setWeight(QFont::DemiBold);
  text->setFont(font);
  text->setAlignment(Qt::AlignCenter);
  layout->addWidget(text);
  return view;
}

// An empty holder into which the page swaps one part in and out.
QWidget* tablePartHolder(const QString& name, Qt::Orientation orientation) {
  auto* holder = new QWidget;
  holder->setObjectName(name);
  holder->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return holder;
}

// Takes a part out at once; it goes at the next turn of the event loop, since the press that took it out
// may still be running inside it.
void dropTablePart(QWidget*& part) {
  if (!part) return;
  part->hide();
  part->setParent(nullptr);
  part->deleteLater();
  part = nullptr;
}

}  // namespace

void SceneTableScreen::buildPage(std::unique_ptr<TabletopGame> game) {
  TabletopGame& table = *game;
  _sidebar = new TableSidebar({.controller = &sidebarController(),
                               .tabs = tabs(),
                               .onTabPressed = [this](const QString& label) { return tabPressed(label); },
                               .onPressedOverBook = [this](const std::optional<QString>& label) { _book->pressedOverBook(label); },
                               .onShown = [this](const std::optional<QString>& label) { tabShown(label); }});
  // Its panels (sheets, stat block, initiative, dice) follow `tableFloatingSpecs` at every body refresh.
  _floatingLayer = new FloatingLayer(floating());
  _floatingLayer->setSpecs({});
  _dock = tablePartHolder(QStringLiteral("table-dock"), Qt::Horizontal);
  _dockPanel = new TableDockPanel(*this);
  _dock->layout()->addWidget(_dockPanel);
  _stripHost = tablePartHolder(QStringLiteral("table-strip"), Qt::Vertical);
  _waiting = waitingForTheGm();
  _overlay = tablePartHolder(QStringLiteral("table-overlay"), Qt::Vertical);
  _overlay->layout()->addWidget(_waiting);

  std::function<platform::Subscription(std::function<void()>)> linkChanges;
  if (!isGm()) {
    linkChanges = [this](std::function<void()> changed) { return link().listen(std::move(changed)); };
  }
  _hudLink = link().hudLink();
  _picture = std::make_unique<TablePictureHost>(*this);
  _view = new TabletopScreen(TabletopScreenOptions{.game = std::move(game),
                                                   .sidebar = _sidebar,
                                                   .sidebarRailWidth = TableSidebar::stripWidth,
                                                   .sidebarPanelWidth = 0,
                                                   .floating = _floatingLayer,
                                                   .overlay = _overlay,
                                                   .cover = _picture->cover(),
                                                   .dock = _dock,
                                                   .dockWidth = 0,
                                                   .drawerStrip = _stripHost,
                                                   .keyCommands = tableKeyCommands(*this),
                                                   .railTop = tableCharactersRail(*this),
                                                   .players = players(),
                                                   .tokenLinkChanges = linkChanges,
                                                   .hudLink = &_hudLink,
                                                   .quickBar = tableQuickBars(link(), table, tableQuickBarInputs(*this))});
  _floatingLayer->setTableFocus(&_view->cameraControls());
  _picture->start();
  _book->mountPinOverlay(*_view);
  installTableKeys(*this);
  _page = new BrindleScreen(_view, {.topBar = buildTopBar(), .corner = nullptr, .background = std::nullopt});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new GameMenuHere(menuPlace(), _page));

  // The body follows its notifiers; each rebuild updates the views in place.
  const auto body = [this] { refreshBody(); };
  _subscriptions.push_back(table.tools().listen(body));
  _subscriptions.push_back(table.settings().listen(body));
  _subscriptions.push_back(table.drawTool().noteMode.listen([this](bool) { refreshBody(); }));
  _subscriptions.push_back(sidebarController().listen(body));
  _subscriptions.push_back(floating().revision.listen([this](int) { refreshBody(); }));
  _subscriptions.push_back(initiative().open().listen([this](bool) { refreshBody(); }));
  _subscriptions.push_back(link().listen(body));
  _subscriptions.push_back(characters().listenChanges(body));
  // The dice panel's modifier, line and last roll last while the table is open, not only while it floats.
  _subscriptions.push_back(_container.listen(dicePanelProvider(_campaign.id()), [](const DicePanelState&) {}));
  // The top bar follows the scene list, the players' scene and the members.
  _subscriptions.push_back(_container.listen(
      scenesProvider(_campaign.id()), [this](const auto&) { refreshTopBar(); },
      platform::ListenOptions{.fireImmediately = false}));
  _subscriptions.push_back(_container.listen(
      membersProvider(_campaign.id()), [this](const auto&) { _view->setPlayers(players()); },
      platform::ListenOptions{.fireImmediately = false}));
}

QWidget* SceneTableScreen::buildTopBar() {
  const bool gm = isGm();
  auto* title = new QWidget;
  title->setObjectName(QStringLiteral("table-title"));
  auto* row = new QHBoxLayout(title);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* name = new BrindleTopBarTitle(_campaign.name(), BrindleTopBarStyle::standard().title, title);
  name->setObjectName(QStringLiteral("table-campaign-name"));
  row->addWidget(name, 0);
  if (gm) {
    _picker = new BrindleSelect({}, title);
    _picker->setObjectName(QStringLiteral("table-scene-picker"));
    _picker->setLook(BrindleSelectLook::bare);
    _picker->setOnChanged([this](const QVariant& value) {
      const QString id = value.toString();
      for (const SceneInfo& scene : sceneList()) {
        if (scene.id() == id) {
          platform::detach(switchTo(scene), "Switching the scene", {});
          return;
        }
      }
    });
    // After the callback, which makes a press focusable: the keyboard stays on the table.
    _picker->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_picker, 0);
  }
  _undoButtons = new TableUndoButtons(*_store, _game->tools(), title);
  if (_undo) attachUndoButtons();
  row->addWidget(_undoButtons, 0);
  if (gm) {
    _movePlayers = new BrindleButton(QStringLiteral("Move players here"), BrindleButtonKind::tonal, title);
    _movePlayers->setObjectName(QStringLiteral("table-move-players"));
    _movePlayers->setOnPressed([this] {
      if (const std::optional<SceneInfo>& shown = _sync->baseline()) {
        platform::detach(movePlayersTo(*shown), "Moving the players", {});
      }
    });
    _movePlayers->setFocusPolicy(Qt::NoFocus);
    row->addWidget(_movePlayers, 0);
  } else {
    _sceneName = new BrindleTopBarTitle(QString(), appTheme().text.bodyMedium, title);
    _sceneName->setObjectName(QStringLiteral("table-scene-name"));
    row->addWidget(_sceneName, 1);
  }
  row->addStretch(gm ? 1 : 0);
  if (gm) row->addWidget(_picture->chipSlot(), 0);

  auto* presence = new PresenceBar(_container, _campaign.id(), _session->online());
  auto* connection = new BrindleConnectionBadge(_session->status(), _session->lastError());
  connection->setObjectName(QStringLiteral("table-connection"));
  std::vector<QWidget*> actions{initiative().chip(), presence, connection, tableSearchButton(*this)};
  if (QWidget* contentButton = tableContentButton(*this)) actions.push_back(contentButton);
  if (QWidget* charactersButton = tableCharactersButton(*this)) actions.push_back(charactersButton);
  auto* bar = new BrindleTopBar(title, std::move(actions));
  bar->setObjectName(QStringLiteral("table-top-bar"));
  return bar;
}

void SceneTableScreen::attachUndoButtons() {
  _undoButtons->attach(
      _undo->history(), [this] { platform::detach(undo().undo(), "Undoing", {}); },
      [this] { platform::detach(undo().redo(), "Redoing", {}); });
}

std::vector<SceneInfo> SceneTableScreen::sceneList() const {
  const auto& scenes = _container.read(scenesProvider(_campaign.id()));
  if (scenes.value()) return *scenes.value();
  // Until the list has loaded: the scene the table opened on.
  return _startScene ? std::vector<SceneInfo>{*_startScene} : std::vector<SceneInfo>{};
}

std::vector<LayersPlayer> SceneTableScreen::players() const {
  std::vector<LayersPlayer> players;
  if (!isGm()) return players;
  const auto& members = _container.read(membersProvider(_campaign.id()));
  if (!members.value()) return players;
  for (const CampaignMember& member : *members.value()) {
    if (member.role() == CampaignRole::gm) continue;
    players.push_back({.id = member.userId().toStdString(), .name = member.displayName()});
  }
  return players;
}

void SceneTableScreen::refreshTopBar() {
  if (!*_alive || _view == nullptr) return;
  const std::optional<SceneInfo>& shown = _sync->baseline();
  if (_sceneName) _sceneName->setText(shown ? shown->name() : QStringLiteral("No scene"));
  if (!_picker) return;
  const std::optional<QString> players = activeSceneId();
  const std::vector<SceneInfo> scenes = sceneList();
  std::vector<BrindleMenuItem> items;
  bool listed = false;
  for (const SceneInfo& scene : scenes) {
    BrindleMenuItem item{.value = scene.id(), .label = scene.name()};
    if (players == scene.id()) {
      item.icon = icons::players;
      item.tooltip = QStringLiteral("The players are here");
    }
    if (shown && shown->id() == scene.id()) listed = true;
    items.push_back(std::move(item));
  }
  _picker->setItems(std::move(items));
  _picker->setValue(listed ? QVariant(shown->id()) : QVariant());
  const bool elsewhere = shown && players != shown->id();
  _movePlayers->setVisible(elsewhere);
  if (elsewhere) _movePlayers->setToolTip(QStringLiteral("Put the players on ") + shown->name());
}

void SceneTableScreen::refreshBody() {
  if (!*_alive || _view == nullptr) return;
  const double dockWidth = refreshDock();
  const bool strip = refreshStrip();
  _floatingLayer->setSpecs(tableFloatingSpecs(*this));
  const double panel = sidebarController().open() && !_book->bookFull() ? TableSidebar::panelWidth : 0;
  _view->setHostLayout(panel, dockWidth, strip);
}

bool SceneTableScreen::drawerOpen() const { return _drawer != nullptr; }

double SceneTableScreen::refreshDock() {
  const bool drawer = refreshDrawer();
  _dockPanel->refresh(drawer);
  return drawer ? ToolDrawer::drawerWidth : _dockPanel->room();
}

bool SceneTableScreen::refreshDrawer() {
  ToolController& tools = _game->tools();
  const std::string active = tools.activeId();
  const bool folded = toolDrawerFolds(active) && _game->drawerFolded(QString::fromStdString(active));
  const auto entry = _drawers->find(active);
  const bool wanted = !folded && entry != _drawers->end() && entry->second.panels;
  if (wanted && _drawerTool == active) return true;
  dropTablePart(_drawerSlide);
  _drawer = nullptr;
  _drawerTool.reset();
  if (!wanted) return false;
  const QString toolId = QString::fromStdString(active);
  // While the guide shows its own alignment line, the grid panel's hint would say it twice.
  const bool guideLine = _prepGuide && _prepGuide->showsLine(toolId);
  const ToolDrawerInputs inputs{.game = *_game,
                                .gridMemory = _gridMemory,
                                .gridHint = !(guideLine && active == "align"),
                                .tableFocus = &_view->cameraControls()};
  const std::string first = tools.tools().front()->id();
  std::function<void()> fold;
  if (toolDrawerFolds(active)) {
    fold = [game = _game, id = QString::fromStdString(active)] { game->setDrawerFolded(id, true); };
  }
  _drawer = new ToolDrawer({.onFold = std::move(fold),
                            .tool = &tools.active(),
                            .backTo = tools.tools().front().get(),
                            .onDone = [&tools, first] { tools.activate(first); },
                            .panels = entry->second.panels(inputs),
                            .guideLine = _prepGuide ? new PrepGuideLine(_prepGuide, toolId) : nullptr});
  _drawerSlide = new DockSlideIn(ToolDrawer::drawerWidth, _drawer);
  _drawerSlide->setFixedWidth(ToolDrawer::drawerWidth);
  static_cast<QBoxLayout*>(_dock->layout())->insertWidget(0, _drawerSlide);
  _drawerTool = active;
  return true;
}

bool SceneTableScreen::refreshStrip() {
  ToolController& tools = _game->tools();
  const std::string active = tools.activeId();
  const bool folded = toolDrawerFolds(active) && _game->drawerFolded(QString::fromStdString(active));
  const auto entry = _drawers->find(active);
  const bool wanted = folded && entry != _drawers->end() && entry->second.strip;
  if (wanted && _stripTool == active) return true;
  QWidget* old = _strip;
  dropTablePart(old);
  _strip = nullptr;
  _stripTool.reset();
  if (!wanted) return false;
  const std::string first = tools.tools().front()->id();
  _strip = new DrawerStrip(
      {.tool = &tools.active(),
       .home = tools.tools().front().get(),
       .controls = entry->second.strip(*_game),
       .onUnfold = [game = _game, id = QString::fromStdString(active)] { game->setDrawerFolded(id, false); },
       .onDone = [&tools, first] { tools.activate(first); }});
  _stripHost->layout()->addWidget(_strip);
  _stripTool = active;
  return true;
}

}  // namespace app
