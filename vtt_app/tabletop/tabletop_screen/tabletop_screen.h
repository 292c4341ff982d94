#pragma once
// The view of one table: the tool bar at its left and the table area, where the game's view sits inside
// the camera controls (and takes tokens dropped from other panels) under the map's overlays: the camera
// toolbar with the ping and layers buttons, the working pill, the token HUD, the GM's light hint, the
// developer panels when stand-alone (with the GM's tool panels), the host's dock, drawer strip, sidebar, floating layer, overlay and cover, and the status line. It sets the
// camera's insets to what those cover on every layout, installs its own key commands after the tools'
// (the tool controller's further commands), shows refusals as toasts while the status line is not there,
// and answers a click that missed a hidden or locked layer.
//
//   auto* screen = new TabletopScreen({});   // stand-alone: a GM game on the demo village
//   auto* live = new TabletopScreen({.game = std::move(game), .sidebar = sidebar, .sidebarPanelWidth = 340});
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/state/listener_list.h"
#include "tabletop_core/view_insets.h"
#include "vtt_app/tabletop/camera/camera_controls.h"
#include "vtt_app/tabletop/commands/table_command.h"
#include "vtt_app/tabletop/debug/asset_debug_panel.h"
#include "vtt_app/tabletop/game/tabletop_game.h"
#include "vtt_app/tabletop/layers/layer_row.h"
#include "vtt_app/tabletop/tabletop_screen/layers_panel.h"
#include "vtt_app/tabletop/tabletop_screen/token_drop.h"
#include "vtt_app/tabletop/tokens/token_hud.h"

class QPropertyAnimation;

namespace platform {
class GameWidget;
}

namespace app {

class BrindleIconButton;
class CameraDebugOverlay;
class CameraToolbar;
class SelectionOwner;
class TokenHud;
class PingMarkers;
class StatusLine;
class WorkingPill;


struct TabletopScreenOptions {
  // None: the view makes a GM game on the demo village, and runs stand-alone when no sidebar is given.
  std::unique_ptr<TabletopGame> game = nullptr;
  // The host's sidebar at the right edge; none: stand-alone, with the developer panels.
  QWidget* sidebar = nullptr;
  double sidebarRailWidth = 56;
  double sidebarPanelWidth = 0;
  QWidget* floating = nullptr;
  // The camera readout over the map and the toolbar's "Centre on the well".
  bool debugCamera = false;
  // The developer panels' wording of a failure (the app's, which lives above the table) and their file
  // dialog; none: the panels' own.
  ErrorWording describeError = nullptr;
  OpenPicture openPicture = nullptr;
  QWidget* overlay = nullptr;
  QWidget* cover = nullptr;
  QWidget* dock = nullptr;
  double dockWidth = 0;
  QWidget* drawerStrip = nullptr;
  // The host's key commands, dispatched after the view's own.
  std::vector<TableCommand> keyCommands = {};
  // Further commands the Shortcuts sheet lists after the table's.
  std::vector<TableCommand> sheetCommands = {};
  // The host's rail buttons: the GM's before and after the view's own, and everyone's after the tools.
  std::vector<QWidget*> railLeading = {};
  std::vector<QWidget*> railExtras = {};
  std::vector<QWidget*> railShared = {};
  QWidget* railTop = nullptr;
  // The campaign's players, for the GM's "See as".
  std::vector<LayersPlayer> players = {};
  // Starts listening to the campaign's token link, for a player's hit-point mark hint; none: no link.
  std::function<platform::Subscription(std::function<void()>)> tokenLinkChanges = {};
  // What the token HUD reads of the campaign (it outlives the view) and its quick bars; none: no campaign.
  const TokenHudLink* hudLink = nullptr;
  TokenHudQuickBar quickBar = {};
};

// What one layout of the table area gives: the map's width, whether the status line fits and shows, and
// the camera's insets.
struct TableAreaInputs {
  bool sidebar = false;
  double sidebarRailWidth = 56;
  double sidebarPanelWidth = 0;
  bool dock = false;
  double dockWidth = 0;
  bool drawerStrip = false;
  bool statusLineOn = true;
};

struct TableAreaLayout {
  double mapWidth = 0;
  bool statusLineFits = true;
  bool statusLineShows = true;
  tabletop::ViewInsets insets;
};

TableAreaLayout layoutTableArea(double width, double height, const TableAreaInputs& inputs);

class TabletopScreen final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int toolBarWidth = 52;
  static constexpr int statusLineHeight = 28;
  static constexpr int drawerStripHeight = 40;

  explicit TabletopScreen(TabletopScreenOptions options = {}, QWidget* parent = nullptr);
  ~TabletopScreen() override;

  TabletopGame& game() const { return *_game; }
  platform::GameWidget& gameView() const { return *_gameView; }
  CameraControls& cameraControls() const { return *_controls; }
  CameraToolbar& cameraToolbar() const { return *_cameraToolbar; }
  QWidget& mapBox() const { return *_map; }
  const TableAreaLayout& areaLayout() const { return _layout; }
  bool standAlone() const { return _options.sidebar == nullptr; }
  // The token HUD at the bottom of the map; none once dropped.
  TokenHud* tokenHud() const { return _hud; }
  // Takes the HUD away for good: a host whose link goes before the view drops it first.
  void dropTokenHud();

  // The commands the view installs as the tool controller's further commands: its own ("shortcuts",
  // "door.release"), then the GM's layer commands, then the host's.
  const std::vector<TableCommand>& commands() const { return _game->tools().extraCommands; }
  // What the Shortcuts command opens, with the commands it lists (the table's catalogue, the view's own, the
  // host's key and sheet commands); the shortcut sheet unless the host installs another.
  std::function<void(const std::vector<TableCommand>&)> onShowShortcuts;

  // A token drag over the map at a global position, its leaving and its drop.
  void tokenDragMoved(const TokenDrop& drop, QPoint globalPosition);
  void tokenDragLeft();
  void tokenDropped(const TokenDrop& drop, QPoint globalPosition);
  // The world point under a global position; none while the map box is not laid out.
  std::optional<tabletop::WorldPoint> dropPoint(QPoint globalPosition) const;

  // The drawer strip along the top of the map, or null. Stand-alone, the view puts up the active tool's strip
  // itself on every change of tool.
  QWidget* drawerStrip() const { return _drawerStrip; }
  // Takes `strip` (null: none) in place of the one shown, which goes once its own event has returned.
  void setDrawerStrip(QWidget* strip);

  // While the map is covered the host's handler gets every key first; one it ignores reaches only the
  // Shortcuts command. None ends the cover's hold on the keys.
  void setCoveredKeys(std::function<KeyResult(const platform::KeyEvent&)> coveredKeys);

  // The host's lit test of the tool bar: a tool's button is lit while it is active, but the draw button not
  // in note mode; the draw button is also lit while the erase tool is active.
  static bool toolLit(const std::string& toolId, const std::string& activeId, bool noteMode);

  // The game's missed-click notice: a toast offering to show or unlock the row.
  void layerMissed(LayerRow row);

  // What the host changes between its rebuilds: the open sidebar panel's width, the dock's width (0: the
  // dock is hidden) and whether the drawer strip shows. Lays the area out again when anything changed.
  void setHostLayout(double sidebarPanelWidth, double dockWidth, bool drawerStrip);
  // The campaign's players for the GM's "See as".
  void setPlayers(std::vector<LayersPlayer> players);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolBar();
  void buildMapStack();
  void buildCommands();
  void layOut();
  void place(QWidget* widget, QRect box, bool animated);
  void applyCursor();
  void showToolStrip();
  void placeHud(bool animated);
  void refused(const std::optional<std::string>& refusal);
  // The delete button follows the selection owner of the moment.
  void watchDeleteOwner();
  void refreshDeleteButton();

  TabletopScreenOptions _options;
  TabletopGame* _game = nullptr;
  platform::GameWidget* _gameView = nullptr;
  CameraControls* _controls = nullptr;
  CameraControls::Cursor _cursorOverride;
  QWidget* _toolBar = nullptr;
  QWidget* _area = nullptr;
  QWidget* _map = nullptr;
  QWidget* _rightColumn = nullptr;
  CameraToolbar* _cameraToolbar = nullptr;
  LayersButton* _layersButton = nullptr;
  bool _stripShown = false;
  WorkingPill* _workingPill = nullptr;
  QWidget* _devPanels = nullptr;
  QWidget* _drawerStrip = nullptr;
  CameraDebugOverlay* _cameraOverlay = nullptr;
  std::vector<QWidget*> _wholeBox;  // the slots that fill the map box
  PingMarkers* _pingMarkers = nullptr;
  StatusLine* _statusLine = nullptr;
  TokenHud* _hud = nullptr;
  std::map<QWidget*, QPointer<QPropertyAnimation>> _moves;
  TableAreaLayout _layout;
  platform::Subscription _noteListening;
  platform::Subscription _cursorListening;
  platform::Subscription _refusalListening;
  platform::Subscription _statusLineListening;
  platform::Subscription _toolListening;
  BrindleIconButton* _deleteButton = nullptr;
  SelectionOwner* _deleteOwner = nullptr;
  platform::Subscription _deleteToolListening;
  platform::Subscription _deleteOwnerListening;
  platform::Subscription _deleteSceneListening;
  // How the further commands begin: the view's own, then the GM's layer commands, then the host's.
  std::ptrdiff_t _ownCommandCount = 0;
  std::ptrdiff_t _layerCommandCount = 0;
};

}  // namespace app
