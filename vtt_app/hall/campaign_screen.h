#pragma once
// The GM's page of one campaign (route "campaign"): its name with the campaign menu, a summary line and
// the scenes in play order, each row with its map thumbnail, a drag handle (Alt+Up and Alt+Down step it
// too) and a menu to move the players there, rename or delete it; "New scene" (Ctrl+N) and a row open the
// table. A player sees a short page that leads to the table; a campaign that is not listed shows where
// it went. The page keeps no data of its own: it follows the campaign list, the campaign's scene list and
// its members, and changes them only through their state holders.
//
//   CampaignScreen::open(this, container, campaign.id());
//
// Scene operations that fail leave one problem line under the rows ("Couldn't reorder the scenes. ..."),
// cleared by the next such operation; a refusal that says the list is stale reloads it.
#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/hall/menu_press.h"
#include "vtt_app/scenes/map_preview.h"
#include "vtt_app/scenes/scene_info.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace app {

class BrindleButton;
class BrindleMenuButton;
class CampaignBookRow;
class MissingCampaignPage;
class PanelProblem;
class Route;
class ScenesController;
class TitleHeading;
class TitleScreen;

// The pages the campaign page leads to; an unset one leaves its entry out. Tests put their own.
struct CampaignPageLinks {
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)> settings;
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)> members;
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)> characters;
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)> content;
  // The campaign's adventure book.
  std::function<void(QWidget* context, platform::ProviderContainer& container, const Campaign& campaign)> book;
};
// The settings page, the members page, the characters page, the content library and the book editor.
CampaignPageLinks campaignPageLinks();
inline const platform::Provider<CampaignPageLinks> campaignPageLinksProvider{
    [](platform::Ref&) { return campaignPageLinks(); }};

// A scene's map as a 40 × 40 thumbnail: its preview once loaded, else (no map, still loading, failed) the
// placeholder grid.
class MapThumb : public QWidget {
  Q_OBJECT

 public:
  static constexpr int side = 40;

  MapThumb(QString campaignId, std::optional<QString> mapAssetId, MapPreviewWatch previews = {}, QWidget* parent = nullptr);

  void setMapAssetId(std::optional<QString> mapAssetId);
  const std::optional<QString>& mapAssetId() const { return _mapAssetId; }
  bool hasPreview() const { return !_preview.isNull(); }
  // The placeholder: a dark square with faint lines every 10 px, painted once for every thumbnail.
  static const QImage& placeholder(double devicePixelRatio);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _campaignId;
  std::optional<QString> _mapAssetId;
  MapPreviewWatch _previews;
  platform::Subscription _watch;
  QImage _preview;
};

// One scene of the list: open on a click or Enter, the menu on a right click or the menu keys, Alt+Up and
// Alt+Down step it; the handle drags it.
class SceneRow : public HallMenuPress {
  Q_OBJECT

 public:
  struct Facts {
    SceneInfo scene;
    int index = 0;
    bool active = false;
    bool noPlayersYet = false;
    bool deletable = false;
  };
  struct Actions {
    std::function<void()> open, movePlayers, rename, remove;
    std::function<void(int offset)> step;
    // The handle's drag: started, moved to a y in the row's parent, ended.
    std::function<void(int y)> dragStart, dragMove;
    std::function<void()> dragEnd;
    // The map previews of the campaign; none: the placeholder only.
    MapPreviewWatch previews;
  };

  SceneRow(Facts facts, Actions actions, QWidget* parent = nullptr);

  void setFacts(Facts facts);
  const Facts& facts() const { return _facts; }
  // "Players are here", "No map yet", "Built with …", or empty.
  QString subtitle() const;
  static QString subtitleOf(const Facts& facts);
  // Drawn raised on the panel colour while dragged.
  void setRaised(bool raised);
  QWidget* handle() const { return _handle; }

  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintPress(QPainter& painter, const BrindlePressState& state) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuildMenu();
  void place();

  Facts _facts;
  Actions _actions;
  bool _raised = false;
  QWidget* _handle = nullptr;
  MapThumb* _thumb = nullptr;
  BrindleMenuButton* _menu = nullptr;
};

class CampaignScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int pageWidth = 600;

  CampaignScreen(platform::ProviderContainer& container, QString campaignId, std::optional<QString> arrival = {},
                 QWidget* parent = nullptr);
  ~CampaignScreen() override;

  // Pushes the page as the route "campaign"; the arrival note shows once as a toast.
  static Route* open(QWidget* context, platform::ProviderContainer& container, QString campaignId,
                     std::optional<QString> arrival = std::nullopt);

  // The summary line: none while the scenes are not loaded.
  static std::optional<QString> summary(const Campaign& campaign, const std::vector<SceneInfo>* scenes,
                                        bool noPlayersYet);
  // The row that should hold the focus: the players' scene when listed, else the first.
  static std::optional<QString> targetIn(const std::vector<SceneInfo>& scenes,
                                         const std::optional<QString>& activeSceneId);
  // What a failed scene operation says after its prefix; `repair` hears which list to load again.
  enum class Repair { none, scenes, campaigns };
  static QString why(const std::exception_ptr& error, Repair* repair = nullptr);

  const std::optional<QString>& problem() const { return _problem; }
  // The rows shown, in order.
  std::vector<SceneRow*> rows() const;
  SceneRow* rowOf(const QString& sceneId) const;
  QLabel* summaryLine() const { return _summary; }
  CampaignBookRow* bookRow() const { return _bookRow; }
  BrindleMenuButton* campaignMenu() const { return _menu; }
  BrindleButton* newSceneButton() const;
  bool isReordering() const { return _reordering; }

  // The page's operations, as its controls run them.
  void newScene();
  // After a finished Pack import: loads again what it may have brought, then toasts the message.
  void imported(QString message);
  void step(int index, int offset);
  QCoro::Task<> move(int from, int to);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  std::optional<Campaign> campaign() const;
  ScenesController& scenes();
  void redraw();
  void redrawGm(const Campaign& campaign);
  void buildGm();
  void buildPlayer();
  void placeRows(const std::vector<SceneInfo>& scenes, const Campaign& campaign, bool noPlayersYet);
  void setProblem(std::optional<QString> problem);
  void settleFocus(const std::optional<QString>& target);
  void focusTargetSoon();
  void act(const Campaign& campaign, int action);

  QCoro::Task<> newSceneTask();
  QCoro::Task<> openTable(Campaign campaign, SceneInfo scene);
  QCoro::Task<> renameScene(SceneInfo scene);
  QCoro::Task<> deleteScene(Campaign campaign, SceneInfo scene, bool warnPlayers);
  QCoro::Task<> movePlayers(Campaign campaign, SceneInfo scene);
  QCoro::Task<> goToTable(Campaign campaign);
  QCoro::Task<> tried(QString prefix, std::function<QCoro::Task<>()> action);

  void dragStart(const QString& sceneId, int y);
  void dragMove(int y);
  void dragEnd();

  platform::ProviderContainer& _container;
  QString _campaignId;
  std::optional<QString> _arrival;
  std::optional<QString> _problem;
  bool _reordering = false;
  bool _shownOnce = false;
  std::optional<QString> _dragged;
  int _dragFrom = -1;
  int _dragTo = -1;
  std::vector<SceneInfo> _shownScenes;

  QStackedLayout* _pages = nullptr;
  MissingCampaignPage* _elsewhere = nullptr;
  TitleScreen* _gm = nullptr;
  TitleScreen* _player = nullptr;
  TitleHeading* _playerHeading = nullptr;
  QLabel* _heading = nullptr;
  BrindleMenuButton* _menu = nullptr;
  QLabel* _summary = nullptr;
  QWidget* _loading = nullptr;
  QWidget* _failed = nullptr;
  QWidget* _bookBox = nullptr;
  CampaignBookRow* _bookRow = nullptr;
  PanelProblem* _failedLine = nullptr;
  BrindleButton* _retry = nullptr;
  QWidget* _empty = nullptr;
  BrindleButton* _bigNew = nullptr;
  QWidget* _list = nullptr;
  QWidget* _rowsBox = nullptr;
  QVBoxLayout* _rowsColumn = nullptr;
  PanelProblem* _problemLine = nullptr;
  BrindleButton* _smallNew = nullptr;
  BrindleButton* _members = nullptr;
  BrindleButton* _membersEmpty = nullptr;
  std::map<QString, SceneRow*> _rows;

  platform::Subscription _campaigns;
  platform::Subscription _sceneList;
  platform::Subscription _memberList;
};

}  // namespace app
