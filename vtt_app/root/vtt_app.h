#pragma once
// The root of the app's view tree: the page stack with the sign-in gate as its home, inside the app-wide
// layers, from the outside in: `UiScale`, the full-screen key (F11), the settings key (Ctrl+,) and the
// game-menu key (Esc) around the status bar and the stack. Each key layer sees only what the focused page and
// the layers inside it left alone. Esc opens the game menu with the place the top route registered
// (`GameMenuHere`), never over a dialog; the menu buttons reach the root as its `GameMenuOpener`.
// It answers the system's request to close its window: a ready update's installer is started first
// (`UpdateFlow::onQuit`), then the window closes; the app never refuses to end.
//
//   auto* root = new VttApp(container, {.pages = defaultGatePages()});
#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/root/nav_log.h"
#include "vtt_app/root/gate_pages.h"
#include "vtt_app/root/game_menu.h"
#include "vtt_app/root/route_stack.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/ui/game_menu_here.h"

namespace app {

class PageStack;
class SignedInGate;

struct VttAppOptions {
  GatePages pages = defaultGatePages();
  // Opens the settings page on the stack; asked only when Ctrl+, may open it.
  std::function<void(PageStack&, platform::ProviderContainer&)> openSettings =
      [](PageStack& stack, platform::ProviderContainer& container) { SettingsScreen::open(&stack, container); };
  // The pages the game menu opens that other areas make.
  GameMenuPages menuPages = defaultGameMenuPages();
};

class VttApp : public QWidget, public GameMenuOpener {
  Q_OBJECT

 public:
  // `container` must outlive the view.
  explicit VttApp(platform::ProviderContainer& container, VttAppOptions options = {}, QWidget* parent = nullptr);
  ~VttApp() override;

  PageStack& stack() const { return *_stack; }
  const RouteStack& routeStack() const { return _routes; }
  SignedInGate& gate() const { return *_gate; }

  // The game menu over the page of `context`, for the menu buttons and the table's command.
  void openGameMenu(QWidget* context, const GameMenuPlace& place) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QCoro::Task<void> answerExitRequest();
  bool fullScreenKey(const QKeyEvent& key);
  bool settingsKey(const QKeyEvent& key);
  bool gameMenuKey(const QKeyEvent& key);

  platform::ProviderContainer& _container;
  VttAppOptions _options;
  RouteStack _routes;
  NavLog _navLog;
  PageStack* _stack = nullptr;
  SignedInGate* _gate = nullptr;
  QPointer<QWidget> _window;  // whose close requests are answered
  bool _exitAnswering = false;
  bool _exitAllowed = false;
  platform::Subscription _updates;
};

// Whether Ctrl+, may open the settings page now: signed in, no dialog on top, and neither the settings page
// nor the live table anywhere in the stack.
bool settingsKeyMayOpen(platform::ProviderContainer& container, const RouteStack& routes);

}  // namespace app
