#pragma once
// The home page of a signed-in user: the hall bar on top and, in one scrolling column, the offer to continue
// the campaign played last, the user's campaigns as cards with Join and New, and the user's characters; with
// no campaign at all, the empty hall's welcome, join form and create line. A player's card and Continue open
// the table on the players' scene (`playersSceneOf`, `openTableProvider`); creating reads the early-access
// standing afresh first. The hall loads nothing itself: it watches the shared providers and rebuilds.
//
//   auto hall = std::make_unique<HallScreen>(container);   // the sign-in gate's home page
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/campaigns/campaign.h"
#include "vtt_app/campaigns/campaign_actions.h"
#include "vtt_app/campaigns/early_access.h"
#include "vtt_app/hall/hall_services.h"

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;

namespace app::characters {
struct MyCharacter;
}  // namespace app::characters

namespace app {

class BrindleButton;
class CampaignGrid;
class CharactersPanel;
class ContinuePanel;
class HallBar;
class JoinCampaignForm;
class PanelProblem;
class TitlePanel;

class HallScreen : public QWidget {
  Q_OBJECT

 public:
  static constexpr int wideWindow = 1180;
  static constexpr int contentLimit = 1104;
  static constexpr int sidePanelWidth = 344;

  explicit HallScreen(platform::ProviderContainer& container, QWidget* parent = nullptr);
  ~HallScreen() override;

  // Hall order: the last-played campaign first, then the latest activity (the summary's updatedAt, else
  // createdAt) first.
  static std::vector<Campaign> ordered(std::vector<Campaign> campaigns, const std::optional<QString>& lastPlayedId);
  // The question before leaving, naming the user's characters there ("Unnamed" for an empty name).
  static QString leaveMessage(const std::vector<QString>& characterNames);

  bool isEmptyHall() const { return _empty; }
  bool isOpening() const { return _opening; }
  const std::optional<QString>& problem() const { return _problem; }
  HallBar* bar() const { return _bar; }
  CampaignGrid* grid() const { return _grid; }
  ContinuePanel* continuePanel() const { return _continue; }
  JoinCampaignForm* joinForm() const { return _joinForm; }
  BrindleButton* newButton() const { return _new; }
  BrindleButton* joinButton() const { return _join; }

  // The hall's operations, as its controls call them.
  // By value: the rebuild these start may replace the card or panel whose handler holds the caller's copy.
  void open(Campaign campaign);
  void continueWith(Campaign campaign);
  // The character's sheet page over the hall.
  void openCharacter(const characters::MyCharacter& character);
  void newCharacter();
  void create();
  void join();
  void act(Campaign campaign, CampaignAction action);
  // A character row's menu choice: moved (picking the campaign) or back to the roster, or deleted.
  void actOnCharacter(characters::MyCharacter character, CharacterAction action);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void buildBody();
  QWidget* buildEmptyHall();
  void placePanels(bool wide);
  void showContinue(const std::optional<Campaign>& first, const QString& label, bool known, bool failed);
  void focusContinue();
  // Tab: Continue, the bar, the campaigns header, the grid's one stop, then the characters.
  void orderTabs();
  void setProblem(std::optional<QString> problem);
  bool mayCreate() const;
  bool wide() const;

  QCoro::Task<> openTask(Campaign campaign, bool toTable);
  QCoro::Task<> cameBack();
  QCoro::Task<> characterActionTask(characters::MyCharacter character, CharacterAction action);
  QCoro::Task<std::optional<EarlyAccess>> freshAccess();
  QCoro::Task<> createTask();
  QCoro::Task<> joinTask();
  QCoro::Task<> deleteTask(Campaign campaign);
  QCoro::Task<> leaveTask(Campaign campaign);

  platform::ProviderContainer& _container;
  HallServices _services;
  std::optional<QString> _problem;
  bool _opening = false;
  bool _continuing = false;
  bool _empty = false;
  bool _forgetScheduled = false;
  std::optional<bool> _placedWide;
  std::vector<Campaign> _ordered;

  HallBar* _bar = nullptr;
  QStackedWidget* _bodies = nullptr;
  QScrollArea* _scroll = nullptr;
  QWidget* _column = nullptr;
  QWidget* _continueArea = nullptr;
  QWidget* _gatheringSurface = nullptr;
  ContinuePanel* _continue = nullptr;
  std::optional<std::pair<Campaign, QString>> _continueShows;
  QWidget* _panels = nullptr;
  QGridLayout* _panelsGrid = nullptr;
  TitlePanel* _campaignsPanel = nullptr;
  QLabel* _count = nullptr;
  BrindleButton* _join = nullptr;
  BrindleButton* _new = nullptr;
  QWidget* _failedBlock = nullptr;
  PanelProblem* _failedLine = nullptr;
  BrindleButton* _retry = nullptr;
  QWidget* _gathering = nullptr;
  CampaignGrid* _grid = nullptr;
  PanelProblem* _problemLine = nullptr;
  CharactersPanel* _characters = nullptr;
  QWidget* _emptyHall = nullptr;
  TitlePanel* _emptyPanel = nullptr;
  QLabel* _welcome = nullptr;
  QLabel* _createText = nullptr;
  BrindleButton* _createButton = nullptr;
  JoinCampaignForm* _joinForm = nullptr;

  platform::Subscription _auth;
  platform::Subscription _campaigns;
  platform::Subscription _access;
  platform::Subscription _last;
  platform::Subscription _charactersWatch;
};

}  // namespace app
