#pragma once
// A test player's table: a second copy of the app on top of the GM's table, pushed onto the GM's page
// stack with the descend transition. Under the `PlayingAsBar` sits a page stack of its own whose home is a
// `SceneTableScreen` of the campaign as a player, built in the test player's provider container
// (`TestPlayerTables`), so its pages, dialogs, toasts and game menu stay inside it and the bar stays on top.
//
//   TestPlayerTable::open(tableScreen, member, playersScene, tables, testPlayers);
//
// Leaving with "Back to GM" or switching to another test player keeps the container, so that test player
// stays connected; only its table screen is built anew next time.
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/campaigns/membership.h"
#include "vtt_app/scenes/scene_info.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

class PageStack;
class Route;
class SceneTableScreen;
class TestPlayerTables;

// The blue bar across a test player's table: whom the GM plays ("playing-as": a menu of the other test
// players when there are any), and "Back to GM" ("back-to-gm").
class PlayingAsBar final : public QWidget {
 public:
  static constexpr int barHeight = 36;

  PlayingAsBar(CampaignMember member, std::vector<CampaignMember> testPlayers,
               std::function<void(const CampaignMember&)> onSwitch, std::function<void()> onBack,
               QWidget* parent = nullptr);

  // The other test players the menu offers, in order; empty when the bar shows only the name.
  const std::vector<CampaignMember>& others() const { return _others; }
  // Chooses another test player as the menu would.
  void choose(const QString& userId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<CampaignMember> _others;
  std::function<void(const CampaignMember&)> _onSwitch;
};

// The game menu inside a test player's table: opened with the test player's container, so what it does
// (signing out among it) happens in that container. None: the menu does not open there.
using TestPlayerMenu =
    std::function<void(QWidget* context, platform::ProviderContainer& container, const GameMenuPlace& place)>;

class TestPlayerTable final : public QWidget, public GameMenuOpener {
 public:
  using ScenePick = std::function<std::optional<SceneInfo>()>;
  using TestPlayersPick = std::function<std::vector<CampaignMember>()>;

  TestPlayerTable(TestPlayerTables& tables, CampaignMember member, std::vector<CampaignMember> testPlayers,
                  std::optional<SceneInfo> scene, std::function<void(const CampaignMember&)> onSwitch,
                  TestPlayerMenu menu, QWidget* parent = nullptr);
  ~TestPlayerTable() override;

  // Pushes the member's table over `context`'s page stack; none without one.
  static Route* open(QWidget* context, const CampaignMember& member, ScenePick playersScene, TestPlayerTables& tables,
                     TestPlayersPick testPlayers, TestPlayerMenu menu = nullptr);

  const CampaignMember& member() const { return _member; }
  PlayingAsBar& bar() const { return *_bar; }
  PageStack& stack() const { return *_stack; }
  // The test player's own table screen; none once taken down.
  SceneTableScreen* table() const;

  void openGameMenu(QWidget* context, const GameMenuPlace& place) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void back();
  void signedOut();
  // Deletes the nested app at once: its container is about to go.
  void takeDown();

  TestPlayerTables& _tables;
  CampaignMember _member;
  TestPlayerMenu _menu;
  PlayingAsBar* _bar = nullptr;
  PageStack* _stack = nullptr;
  platform::Subscription _signedIn;
  bool _down = false;
};

}  // namespace app
