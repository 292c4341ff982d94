#pragma once
// The game menu: the one way out of what the user is doing, as a dialog over the current page. It shows the
// entries that make sense at its place and for the user's role (Resume; Settings, Campaign settings,
// Profile, Keyboard shortcuts, Send feedback, and for administrators the feedback inbox with its count of new
// reports; Leave table, Your campaigns; Sign out, Quit) and a footer with the version,
// the service's host and "Legal". Every action but Resume and Quit closes the menu first and then acts on
// the page stack, never through the menu's own page. It closes itself when the signed-in user changes.
//
//   showGameMenu(context, container, &routes, GameMenuPlace::hall());
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/feedback/report_details.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

class BrindleButton;
class PageStack;
class Route;
class RouteStack;

// The pages of other areas that the menu opens. Each is none until its page lands, and is wired here then.
struct GameMenuPages {
  // The campaign settings page of a campaign (route "campaign-settings"); none: the entry shows disabled.
  std::function<void(PageStack&, platform::ProviderContainer&, const QString& campaignId)> campaignSettings;
  // The campaign page (route "campaign"); none: "Leave table" goes back to the hall.
  std::function<void(PageStack&, platform::ProviderContainer&, const QString& campaignId)> campaignPage;
};

GameMenuPages defaultGameMenuPages();

// The inbox entry's badge text ("99+" from 100 up) and what the entry is then read as.
QString gameMenuCountText(int count);
QString gameMenuInboxLabel(int count);

class GameMenu : public QWidget {
  Q_OBJECT

 public:
  static constexpr int maxWidth = 360;
  static constexpr int duration = 250;  // ms; none under reduced motion

  // `openRoutes`: the names of the routes on the stack, bottom first.
  GameMenu(platform::ProviderContainer& container, PageStack& stack, GameMenuPlace place, QStringList openRoutes,
           GameMenuPages pages, QWidget* parent = nullptr);
  ~GameMenu() override;

  // Asks the platform to end the app, with no way to cancel; tests put their own.
  static std::function<void()>& quit();

  // The ids of the entries shown, top first ("resume", "settings", ...).
  QStringList entries() const;
  BrindleButton* entry(const QString& id) const;
  const GameMenuPlace& place() const { return _place; }
  QString footerText() const;
  // Where a report sent from here comes from: the table with role, campaign and scene; the hall; else the
  // topmost named route, or "page".
  ReportPlace reportPlace() const;
  // The number of new reports while signed in as an administrator; none otherwise or while unknown.
  std::optional<int> inboxCount() const;

 private:
  void rebuild();
  void watchInboxCount();
  void close();
  void act(const QString& id);
  QCoro::Task<> quitTask();
  static QCoro::Task<> signOutTask(QPointer<PageStack> stack, platform::ProviderContainer& container);
  bool isOpen(const QString& name) const { return _openRoutes.contains(name); }
  bool signedIn() const;

  platform::ProviderContainer& _container;
  QPointer<PageStack> _stack;
  GameMenuPlace _place;
  QStringList _openRoutes;
  GameMenuPages _pages;
  std::optional<QString> _userId;
  QWidget* _groups = nullptr;
  QWidget* _footer = nullptr;
  platform::Subscription _auth;
  platform::Subscription _inboxCount;
};

// Pushes the menu over the current page of the stack around `context`; `routes` gives the open route
// names (none: no names). Returns the menu's route, or none when `context` is on no stack.
Route* showGameMenu(QWidget* context, platform::ProviderContainer& container, const RouteStack* routes,
                    GameMenuPlace place, GameMenuPages pages = defaultGameMenuPages());

}  // namespace app
