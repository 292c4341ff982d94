#pragma once
// The page shown while nobody is signed in: it asks the service how one may sign in, offers the browser
// sign-in through Discord and, where the service allows it, the developer sign-in, and says when the
// service cannot be reached, when sign-in failed, and when this app and the service disagree on the
// protocol version. A title-style page 440 wide, driven by the sign-in state of `container`.
//
//   auto page = std::make_unique<SignInScreen>(container);
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>

#include "platform/state/state.h"
#include "vtt_app/app/product_addresses.h"
#include "vtt_app/diagnostics/debug_console.h"
#include "vtt_app/title/title_views.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace app {

class BrindleFieldError;

class SignInScreen : public TitleScreen {
  Q_OBJECT

 public:
  explicit SignInScreen(platform::ProviderContainer& container, QWidget* parent = nullptr,
                        DebugConsole console = DebugConsole(printToDebugConsole));

  // The sentence for a sign-in failure: the shared wording for the service's and the browser sign-in's
  // failures, else a fixed sentence (the error itself goes to `console`).
  static QString describeSignInError(const std::exception_ptr& error, const DebugConsole& console);

  void startDiscordSignIn();
  void startDevSignIn();

  QLineEdit* nameField() const { return _name; }
  QLineEdit* userField() const { return _user; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void refresh();
  void focusDiscordOnce();
  std::optional<QString> errorText() const;

  platform::ProviderContainer& _container;
  DebugConsole _console;
  platform::Subscription _authSub, _methodsSub, _outdatedSub;
  bool _waiting = false;
  bool _devOpen = false;
  bool _devLast = false;
  bool _focusedOnce = false;

  QLabel* _serverOlder = nullptr;
  QWidget* _clientOlder = nullptr;
  QWidget* _methodsFailed = nullptr;
  PanelProblem* _methodsProblem = nullptr;
  BrindleButton* _retry = nullptr;
  QWidget* _loading = nullptr;
  QWidget* _sections = nullptr;
  QWidget* _discord = nullptr;
  QWidget* _discordWaiting = nullptr;
  QWidget* _discordIdle = nullptr;
  TitlePrimaryButton* _discordButton = nullptr;
  QLabel* _invite = nullptr;
  PanelProblem* _discordProblem = nullptr;
  BrindleButton* _devToggle = nullptr;
  QWidget* _devSection = nullptr;
  QLineEdit* _name = nullptr;
  BrindleFieldError* _nameError = nullptr;
  QLineEdit* _user = nullptr;
  BrindleButton* _devSignIn = nullptr;
  QWidget* _bottomProblem = nullptr;
  PanelProblem* _bottomProblemLine = nullptr;
  PanelProblem* _noWay = nullptr;
};

}  // namespace app
