#pragma once
// The live table of one campaign, for the GM and the players. The page builds the table engine over the
// scene it starts on, the campaign session's sync adapters (tokens, fog, drawings, walls, spawn areas,
// vision, the seen map view, lights and the transients), the scene-settings autosave and, on first use,
// undo, the token link, token placement, the closed eyes, the condition marks and the floating panels; it
// installs the engine's edit hooks on them and keeps a player's table on the campaign's active scene.
// Everything is released in the reverse of how it was wired when the page goes; pending scene settings are
// still saved once.
//
//   const app::OpenTable& open = container.read(app::openTableProvider);
//   Route* table = open(this, container, campaign, co_await app::playersSceneOf(container, campaign));
//
// The page is a kit page: the top bar holds the campaign name, for the GM the scene picker, the undo and
// redo buttons and "Move players here", for a player the scene's name, and the presence bar and connection
// badge; the body is the table view with the sidebar and its tabs, the floating layer, the dock with the
// active tool's drawer, the folded tool strip and the waiting view. The body follows its notifiers (tools,
// table settings, note mode, sidebar, floating panels, token link) and updates its views in place: the
// game's view and the sidebar's panels are never made again.
//
// Everything runs on the UI thread. Work that waits (follow runs, moving players, saves) checks afterwards
// that the page is still there.
#include <qcoro/qcorotask.h>
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include "platform/state/completion.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "table_state/revealed_book.h"
#include "table_state/shown_handouts.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/membership.h"
#include "platform/state/observable_value.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/scenes/sidebar_controller.h"
#include "vtt_app/scenes/tool_drawer.h"
#include "vtt_app/tabletop/debug/debug_card.h"
#include "vtt_app/tabletop/grid/grid_panel_model.h"
#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"
#include "vtt_app/tabletop/tokens/token_hud.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

class BrindleButton;
class BrindleScreen;
class BrindleSelect;
class BrindleTopBarTitle;
class CampaignSession;
class CampaignTokenLink;
class SeenMapSource;
class MapLoader;
class PrepGuideController;
class DrawerStrip;
class FloatingLayer;
class ClosedEyes;
class DrawingSync;
class FloatingPanels;
class FogSync;
struct LibraryDrops;
class LibraryRequest;
class RemoteAssetSource;
class LightSync;
class MapViewSync;
class Route;
class SceneStore;
class SceneSync;
class SidebarPanels;
class SpawnSync;
struct SidebarTab;
class TableSidebar;
class TableUndoButtons;
class TableCharacters;
class TableConditionMarks;
class TableBook;
class TableDockPanel;
class TableInitiative;
class TableKeyBindings;
class TablePictureHost;
class TableNotices;
class TableUndo;
class TabletopGame;
class TestPlayerTables;
class TabletopScreen;
class TokenPlacement;
class TokenSync;
class TransientSync;
class VisionSync;
class WallSync;

// Whether the table keeps its own files ("table_settings.json") in the support folder; false keeps them in
// memory, for a second table in one process that must not share the first one's files.
inline const platform::Provider<bool> tableFilesRememberedProvider{[](platform::Ref&) { return true; }};

// Where the sidebar's choice is kept: "table_sidebar" in the support folder, or in memory for a table that
// keeps no files.
inline const platform::Provider<std::shared_ptr<SidebarStore>> tableSidebarStoreProvider{
    [](platform::Ref& ref) -> std::shared_ptr<SidebarStore> {
      if (!ref.read(tableFilesRememberedProvider)) return std::make_shared<MemorySidebarStore>();
      return std::make_shared<FileSidebarStore>(tableSidebarFolder());
    }};

// How the table words a failure for its error toasts; none: the failure's own message.
inline const platform::Provider<ErrorWording> tableErrorWordingProvider{
    [](platform::Ref&) { return ErrorWording(); }};

class SceneTableScreen final : public QWidget {
 public:
  SceneTableScreen(platform::ProviderContainer& container, Campaign campaign, std::optional<SceneInfo> scene,
                   QWidget* parent = nullptr);
  ~SceneTableScreen() override;

  // Pushes the page on the page stack of `context` as a descending route; none when `context` is on none.
  static Route* open(QWidget* context, platform::ProviderContainer& container, Campaign campaign,
                     std::optional<SceneInfo> scene);

  const Campaign& campaign() const { return _campaign; }
  platform::ProviderContainer& container() const { return _container; }
  const std::optional<SceneInfo>& startScene() const { return _startScene; }
  // The signed-in user's id, none when signed out.
  const std::optional<std::string>& userId() const { return _userId; }
  // False once the page is going.
  bool mounted() const { return *_alive; }
  bool isGm() const;
  TabletopGame& game() const { return *_game; }
  // The one object that changes the scene's map; none for a player and while the campaign has no uploads.
  MapLoader* mapLoader() const { return _mapLoader.get(); }
  // The GM's preparation guide; none for a player. Its line for the Library tab:
  // `new PrepGuideLine(table.prepGuide(), std::nullopt, true)`.
  const std::shared_ptr<PrepGuideController>& prepGuide() const { return _prepGuide; }
  CampaignSession& session() const { return *_session; }
  // The scene the table shows (the autosave's baseline), or none.
  const std::optional<SceneInfo>& shownScene() const;
  // The campaign's active scene as this table knows it.
  std::optional<QString> activeSceneId() const;
  // Whether the waiting view shows in place of the table.
  bool waiting() const;
  // The table's game-menu place: the GM flag, the campaign, the "shortcuts" command and the shown scene. The
  // table's "menu" command opens the menu with `openGameMenuFrom(table)`.
  GameMenuPlace menuPlace();

  // Shows another scene (or none); the last of several quick switches wins.
  QCoro::Task<> switchTo(std::optional<SceneInfo> scene);
  // GM: makes the scene the campaign's active scene; a failure is an error toast.
  QCoro::Task<> movePlayersTo(SceneInfo scene);
  // The tail of the player's follow runs, for callers that wait for the table to settle.
  QCoro::Task<> follow();

  // Built on first use.
  TableUndo& undo();
  CampaignTokenLink& link();
  TokenPlacement& placement();
  ClosedEyes& closedEyes();
  TableConditionMarks& conditionMarks();
  FloatingPanels& floating();
  // What library entries do when dropped on the table: a monster placed, an item given.
  LibraryDrops& drops();
  // Asks the Library tab to show a section; opening the tab on the user's behalf asks for the monsters.
  LibraryRequest& libraryRequest() { return *_libraryRequest; }
  // The sheets, the dock's panels, the marks, the rail's inputs; made with the page.
  TableCharacters& characters() const { return *_characters; }
  // The encounter, the initiative panel's state and the HUD's initiative and light actions.
  TableInitiative& initiative();
  bool undoMade() const { return _undo != nullptr; }

  // The page's parts.
  BrindleScreen& page() const { return *_page; }
  TabletopScreen& tableView() const { return *_view; }
  TableSidebar& sidebar() const { return *_sidebar; }
  FloatingLayer& floatingLayer() const { return *_floatingLayer; }
  TableUndoButtons& undoButtons() const { return *_undoButtons; }
  // The GM's scene picker and "Move players here"; none for a player.
  BrindleSelect* scenePicker() const { return _picker; }
  BrindleButton* movePlayersButton() const { return _movePlayers; }
  // The player's scene name; none for the GM.
  BrindleTopBarTitle* sceneName() const { return _sceneName; }
  // The drawer in the dock and the folded strip; none while not shown.
  ToolDrawer* toolDrawer() const { return _drawer; }
  DrawerStrip* drawerStrip() const { return _strip; }
  // Whether the active tool's drawer is shown.
  bool drawerOpen() const;
  // The dock's panel beside the drawer (a sheet or a stat block).
  TableDockPanel* dockPanel() const { return _dockPanel; }

  // The sidebar's tabs: Chat, Party, Library and Journal, and for the GM Book and Scene.
  std::vector<SidebarTab> tabs();
  SidebarController& sidebarController();
  // Shows a tab and opens the panel; `remember` false writes nothing to the sidebar's file.
  void showTab(const QString& label, bool remember);
  // The sidebar's press on a tab; true when handled here.
  bool tabPressed(const QString& label);
  // What the tab commands run.
  void pressTab(const QString& label);
  void togglePanel();
  // Floats or docks the dice panel; floated, it comes to the top.
  void toggleDice();
  // The tab whose panel is on screen, as the sidebar told it.
  const std::optional<QString>& shownTab() const { return _tab; }
  platform::ObservableValue<int>& unreadChat() const { return *_unreadChat; }

  // A toast of the text while the page is there.
  void notice(const QString& text);
  // The command palette over the table (Ctrl+K, the top bar's search button).
  void openPalette();
  // The turn, the initiative waiting set and the answers to what happens elsewhere.
  TableNotices& notices() const { return *_notices; }

  // Test players (test_players_at_table.cpp). The GM plays a test player over this table, in a container of
  // its own made on the first play; the campaign's test players as the members list holds them now; whether
  // this table runs inside a test player's table (which keeps its files in memory and leaves out what only
  // the real user may do); and the entries of test players the members list lost, forgotten (popping back
  // to this table first when one is on top of it).
  void playTestPlayer(const CampaignMember& member);
  std::vector<CampaignMember> testPlayers() const;
  bool testPlayer() const;
  void forgetRemovedTestPlayers(const std::vector<CampaignMember>* members);
  TestPlayerTables* testPlayerTables() const { return _testPlayerTables.get(); }
  // The scene the players are on, from the scene list as this table knows it.
  std::optional<SceneInfo> playersScene() const;

  // Book, pins and names. What the players may see of the book and the shown handouts, mirrored from the
  // session once a snapshot came; the pins of the scene on show; the Book tab's step (Ctrl+[ and Ctrl+])
  // while that tab shows and the book is loaded; the name and colour of another user's pings, rulers and
  // drags (table_book.cpp). The rest of the book at the table: `book()`.
  const platform::ObservableValue<table_state::RevealedBook>& revealed() const { return *_revealed; }
  const platform::ObservableValue<table_state::ShownHandouts>& shownHandouts() const { return *_shownHandouts; }
  void showPins();
  void stepBook(int delta);
  std::string nameOf(const std::string& userId) const;
  QColor colorOf(const std::string& userId) const;
  TableBook& book() const { return *_book; }
  // What is on the table: the cover over the map, the GM's chip and preview, the covered table's keys.
  TablePictureHost& picture() const { return *_picture; }

  // What the table's own store listener saw, in order: whether the scene it was told had any tokens. Lets a
  // test see that the table hears a new scene bare, before the adapters fill it.
  std::vector<bool> storeHeardTokens;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The book's operations read and change the table's parts as the table's own operations do.
  friend class TableBook;

  void installGameHooks();
  void makePrepGuide();
  QWidget* sceneTabPanels();
  // The Scene tab's panels; what they listen to goes into `held`, which lives as long as they do.
  SidebarPanels* sceneTabColumn(std::vector<platform::Subscription>& held);
  // The GM's token pictures, for the Library's "Images".
  QWidget* tokenLibrary();
  void showError(const std::exception_ptr& error);
  void rebuild();
  void buildPage(std::unique_ptr<TabletopGame> game);
  QWidget* buildTopBar();
  void attachUndoButtons();
  void refreshTopBar();
  void refreshBody();
  // The dock's width after showing the active tool's drawer and the panel beside it.
  double refreshDock();
  // Whether the active tool's drawer shows.
  bool refreshDrawer();
  void makeCharacters();
  // Whether the folded strip shows after showing the active tool's, or none.
  bool refreshStrip();
  void tabShown(const std::optional<QString>& label);
  std::vector<LayersPlayer> players() const;
  std::vector<SceneInfo> sceneList() const;
  QCoro::Task<std::optional<SceneInfo>> sceneById(QString id);
  QCoro::Task<> followNow();
  void pulled(std::optional<QString> sceneId);
  void activeSceneChanged();
  void changed(int change);
  QCoro::Task<> scenesChanged();
  QCoro::Task<> pulledRun(std::optional<QString> sceneId);
  QCoro::Task<> movePlayersRun(SceneInfo scene);

  platform::ProviderContainer& _container;
  Campaign _campaign;
  std::optional<SceneInfo> _startScene;
  std::optional<std::string> _userId;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

  std::shared_ptr<CampaignSession> _session;
  std::shared_ptr<SceneStore> _store;
  std::shared_ptr<SeenMapSource> _seenMaps;  // a player's only
  std::shared_ptr<MapLoader> _mapLoader;     // the GM's, while the campaign has uploads
  std::shared_ptr<PrepGuideController> _prepGuide;  // the GM's
  TabletopGame* _game = nullptr;  // owned by `_view`
  TabletopScreen* _view = nullptr;
  BrindleScreen* _page = nullptr;
  QWidget* _overlay = nullptr;
  QWidget* _waiting = nullptr;
  QWidget* _dock = nullptr;
  TableDockPanel* _dockPanel = nullptr;
  ToolDrawer* _drawer = nullptr;
  QWidget* _drawerSlide = nullptr;
  std::optional<std::string> _drawerTool;
  QWidget* _stripHost = nullptr;
  DrawerStrip* _strip = nullptr;
  std::optional<std::string> _stripTool;
  TableSidebar* _sidebar = nullptr;
  FloatingLayer* _floatingLayer = nullptr;
  TableUndoButtons* _undoButtons = nullptr;
  BrindleSelect* _picker = nullptr;
  BrindleButton* _movePlayers = nullptr;
  BrindleTopBarTitle* _sceneName = nullptr;
  std::shared_ptr<const ToolDrawerTable> _drawers;
  // The grids of the scenes before the GM aligned them, across the "align" drawers.
  std::shared_ptr<GridPanelModel::InitialGrids> _gridMemory = std::make_shared<GridPanelModel::InitialGrids>();
  std::unique_ptr<SidebarController> _sidebarController;
  std::optional<QString> _tab;
  std::shared_ptr<platform::ObservableValue<int>> _unreadChat = std::make_shared<platform::ObservableValue<int>>(0);

  std::unique_ptr<TokenSync> _tokens;
  std::unique_ptr<FogSync> _fog;
  std::unique_ptr<DrawingSync> _drawings;
  std::unique_ptr<WallSync> _walls;
  std::unique_ptr<SpawnSync> _spawns;
  std::unique_ptr<VisionSync> _vision;
  std::unique_ptr<MapViewSync> _mapView;
  std::unique_ptr<LightSync> _lights;
  std::unique_ptr<TransientSync> _transients;
  std::unique_ptr<SceneSync> _sync;

  std::unique_ptr<CampaignTokenLink> _link;
  // What the table view's token HUD reads of the link; the HUD goes before it.
  TokenHudLink _hudLink;
  std::unique_ptr<TableUndo> _undo;
  std::unique_ptr<TokenPlacement> _placement;
  std::unique_ptr<ClosedEyes> _closedEyes;
  std::unique_ptr<TableConditionMarks> _conditionMarks;
  std::unique_ptr<FloatingPanels> _floating;
  std::unique_ptr<TableCharacters> _characters;
  std::unique_ptr<LibraryDrops> _drops;
  std::unique_ptr<LibraryRequest> _libraryRequest;
  std::shared_ptr<RemoteAssetSource> _pictures;
  std::unique_ptr<TableNotices> _notices;
  std::unique_ptr<TableInitiative> _initiative;

  std::set<std::string> _gmIds;
  std::optional<QString> _movedTo;
  // Each switch takes the next number; a switch that finds a newer one when its waits end stops there.
  std::uint64_t _switchGeneration = 0;
  std::shared_ptr<platform::Completion<>> _following;

  std::unique_ptr<TestPlayerTables> _testPlayerTables;
  // The campaign's members as last heard; none until they loaded.
  std::optional<std::vector<CampaignMember>> _members;
  std::shared_ptr<platform::ObservableValue<table_state::RevealedBook>> _revealed =
      std::make_shared<platform::ObservableValue<table_state::RevealedBook>>(table_state::RevealedBook());
  std::shared_ptr<platform::ObservableValue<table_state::ShownHandouts>> _shownHandouts =
      std::make_shared<platform::ObservableValue<table_state::ShownHandouts>>(table_state::ShownHandouts());
  std::unique_ptr<TableBook> _book;
  std::unique_ptr<TablePictureHost> _picture;

  std::vector<platform::Subscription> _subscriptions;
  std::vector<QMetaObject::Connection> _connections;
};

// The open operation of the table; the hall and the campaign pages open the table only through it.
using OpenTable = std::function<Route*(QWidget* context, platform::ProviderContainer& container,
                                      const Campaign& campaign, std::optional<SceneInfo> scene)>;
extern const platform::Provider<OpenTable> openTableProvider;

// The scene the players are on: none when the campaign has no active scene, or when the list fails to load.
QCoro::Task<std::optional<SceneInfo>> playersSceneOf(platform::ProviderContainer& container, Campaign campaign);

}  // namespace app
