/*
 * Builds every part of the sign-in page once and afterwards only shows, hides and relabels them.
 * refresh() works out the whole page from three providers (sign-in state, offered methods, version
 * mismatch) and from the page's own flags for a pending browser sign-in, an open developer section
 * and the kind of sign-in tried last. Provider changes and the page's own actions both lead back
 * to it. The two start methods set the flags and hand the work to the auth controller as detached
 * tasks, whose outcome returns through the sign-in state.
 */
#include "vtt_app/signin/sign_in_screen.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

#include "vtt_app/api/api_problem.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/api/api_unreachable.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/auth/discord_sign_in.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/brindle_field_error.h"
#include "vtt_app/ui/brindle_icons.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/theme.h"

namespace app {

namespace {

// The longest display name, in UTF-16 code units, as the profile's name field allows.
constexpr int kDisplayNameMaxLength = 32;

// A range of 0 to 0 puts the bar in Qt's busy mode, which moves without showing a percentage;
// nothing here knows how long the wait will be.
QProgressBar* signInProgress(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(4);
  return bar;
}

// An exception_ptr can be examined only by throwing it again. It must not be null, so callers
// check hasError() first. Only a Discord failure can count as a cancellation; anything else is a
// real error.
bool isCancelledSignIn(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const DiscordSignInFailed& failure) {
    return failure.isCancellation();
  } catch (...) {
    return false;
  }
}

}  // namespace

SignInScreen::SignInScreen(platform::ProviderContainer& container, QWidget* parent, DebugConsole console)
    : TitleScreen({}, 440, parent), _container(container), _console(std::move(console)) {
  // Comes before the subscriptions and the first refresh(), which use the widgets through their
  // pointers without checking them.
  build();
  _authSub = _container.listen(authProvider, [this](const auto&) { refresh(); });
  _methodsSub = _container.listen(signInMethodsProvider, [this](const auto&) { refresh(); });
  _outdatedSub = _container.listen(appOutdatedProvider, [this](const auto&) { refresh(); });
  refresh();
}

// The three known failures have wording fit for the user. Any other error has its text sent to the
// console, and the user gets the fixed sentence. The specific handlers stand before
// std::exception, which would otherwise catch those of them that derive from it.
QString SignInScreen::describeSignInError(const std::exception_ptr& error, const DebugConsole& console) {
  try {
    std::rethrow_exception(error);
  } catch (const DiscordSignInFailed&) {
    return describeError(error, console);
  } catch (const ApiUnreachable&) {
    return describeError(error, console);
  } catch (const ApiProblem&) {
    return describeError(error, console);
  } catch (const std::exception& other) {
    console(QStringLiteral("Sign-in failed: ") + QString::fromUtf8(other.what()));
  } catch (...) {
    console(QStringLiteral("Sign-in failed: unknown error"));
  }
  return QStringLiteral("Something went wrong signing in. Try again.");
}

// The order of the addWidget calls is the order on the page. The alternatives are all present from
// the start, and refresh() decides which are visible, so every new part needs a visibility rule
// there.
void SignInScreen::build() {
  const TextTheme& text = appTheme().text;
  TitlePanel* box = panel();
  box->addWidget(new TitleHeading(QStringLiteral("Brindlemoor"), 44, app::palette::primary));
  box->addWidget(new GiltRule);
  box->addWidget(
      titleText(QStringLiteral("Your table awaits."), text.bodyLarge.withColor(app::palette::secondary), box));
  box->addSpace(28);

  _serverOlder =
      titleText(QStringLiteral("The Brindlemoor server is older than this app. Try again once it has been updated."),
                text.bodyMedium.withColor(app::palette::secondary), box);
  box->addWidget(_serverOlder);

  _clientOlder = new QWidget(box);
  {
    auto* column = titleColumn(_clientOlder);
    auto* download = new TitlePrimaryButton(QStringLiteral("Download update"), false, _clientOlder);
    // Set once here, since the download does not depend on any state; the retry and sign-in
    // buttons get their handlers from refresh().
    download->setOnPressed([] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(downloadUrl))); });
    column->addWidget(download);
    column->addSpacing(14);
    column->addWidget(titleText(
        QStringLiteral("This version of Brindlemoor can't talk to the server. Install the latest, then sign in."),
        text.bodyMedium.withColor(app::palette::secondary), _clientOlder));
  }
  box->addWidget(_clientOlder);

  _methodsFailed = new QWidget(box);
  {
    auto* column = titleColumn(_methodsFailed);
    // Starts empty; refresh() fills in the text once the methods have an error.
    _methodsProblem = new PanelProblem(QString(), true, _methodsFailed);
    column->addWidget(_methodsProblem);
    column->addSpacing(14);
    _retry = new BrindleButton(QStringLiteral("Try again"), BrindleButtonKind::outlined, _methodsFailed);
    column->addWidget(_retry, 0, Qt::AlignHCenter);
  }
  box->addWidget(_methodsFailed);

  _loading = new QWidget(box);
  {
    auto* column = titleColumn(_loading);
    column->addWidget(signInProgress(_loading));
    column->addSpacing(12);
    column->addWidget(titleText(QStringLiteral("Reaching the server…"), text.bodySmall, _loading));
  }
  box->addWidget(_loading);

  // Holds everything that needs to know which methods are offered, so hiding this one widget hides
  // all of it.
  _sections = new QWidget(box);
  auto* sections = titleColumn(_sections);
  box->addWidget(_sections);

  _discord = new QWidget(_sections);
  {
    auto* column = titleColumn(_discord);
    // The Discord part has two faces, waiting and idle, and `_waiting` shows exactly one of them.
    _discordWaiting = new QWidget(_discord);
    auto* waiting = titleColumn(_discordWaiting);
    waiting->addWidget(
        titleText(QStringLiteral("Finish signing in with Discord in your browser."), text.bodyMedium, _discordWaiting));
    waiting->addSpacing(14);
    waiting->addWidget(signInProgress(_discordWaiting));
    waiting->addSpacing(14);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* cancel = new BrindleButton(QStringLiteral("Cancel"), BrindleButtonKind::outlined, _discordWaiting);
    // Only asks the controller to stop. The waiting face goes away when signInDiscord() completes
    // and the task in startDiscordSignIn() clears the flag; errorText() then keeps the
    // cancellation from being shown as a failure.
    cancel->setOnPressed([this] { _container.read(authProvider.notifier()).cancelSignIn(); });
    auto* reopen =
        new BrindleButton(QStringLiteral("Open the browser again"), BrindleButtonKind::outlined, _discordWaiting);
    reopen->setOnPressed([this] {
      platform::detach(_container.read(authProvider.notifier()).reopenSignIn(), "Reopening the sign-in",
                       AppLog::shared().failureSink(QStringLiteral("app")));
    });
    for (BrindleButton* button : {cancel, reopen}) {
      // Ignored makes the layout disregard the label widths, so with equal stretch the two buttons
      // share the row evenly. With their natural widths the longer label would take more of it.
      button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      buttons->addWidget(button, 1);
    }
    waiting->addLayout(buttons);
    column->addWidget(_discordWaiting);

    _discordIdle = new QWidget(_discord);
    auto* idle = titleColumn(_discordIdle);
    _discordButton = new TitlePrimaryButton(QStringLiteral("Sign in with Discord"), true, _discordIdle);
    idle->addWidget(_discordButton);
    idle->addSpacing(14);
    _invite = new QLabel(_discordIdle);
    _invite->setTextFormat(Qt::RichText);  // our own fixed text in two colours
    _invite->setWordWrap(true);
    _invite->setAlignment(Qt::AlignHCenter);
    _invite->setFont(text.bodyMedium.font());
    _invite->setText(QStringLiteral("<span style=\"color:%1\">Got an invite from your GM? </span>"
                                    "<span style=\"color:%2\">Sign in first, then paste it on the next screen.</span>")
                         .arg(app::palette::onSurface.name(), app::palette::secondary.name()));
    idle->addWidget(_invite);
    _discordProblem = new PanelProblem(QString(), true, _discordIdle);
    idle->addWidget(_discordProblem);
    column->addWidget(_discordIdle);
  }
  sections->addWidget(_discord);

  _devToggle = new BrindleButton(QStringLiteral("Developer sign-in"), BrindleButtonKind::text, _sections);
  _devToggle->setColor(app::palette::secondary);
  _devToggle->setOnPressed([this] {
    // The flag matters only where both methods are offered; refresh() shows the section without it
    // when the developer sign-in is the only way in.
    _devOpen = !_devOpen;
    refresh();
  });
  // This gap is item 1 of the layout, after the Discord part at 0. refresh() finds it by that
  // index to collapse it, so nothing may be inserted before it without changing the index there.
  sections->addSpacing(20);
  sections->addWidget(_devToggle, 0, Qt::AlignHCenter);

  _devSection = new QWidget(_sections);
  {
    auto* column = titleColumn(_devSection);
    const TextStyle label = text.labelMedium.withColor(app::palette::secondary);
    column->addSpacing(10);
    column->addWidget(titleText(QStringLiteral("Your name"), label, _devSection, false));
    column->addSpacing(4);
    _name = new QLineEdit(QStringLiteral("Game Master"), _devSection);
    _name->setObjectName(QStringLiteral("dev-name"));
    _name->setAccessibleName(QStringLiteral("Your name"));
    // Return calls the method directly and so passes by the button, whose handler is removed while
    // busy. That is why startDevSignIn() checks for a running sign-in itself.
    connect(_name, &QLineEdit::returnPressed, this, &SignInScreen::startDevSignIn);
    column->addWidget(_name);
    _nameError = new BrindleFieldError(_devSection);
    _nameError->setObjectName(QStringLiteral("dev-name-error"));
    // textEdited fires for typing but not for setText(), so the complaint goes away as soon as the
    // user starts to correct the name.
    connect(_name, &QLineEdit::textEdited, _nameError, [this] { _nameError->say({}); });
    column->addWidget(_nameError);
    column->addSpacing(10);
    column->addWidget(titleText(QStringLiteral("Local user (optional)"), label, _devSection, false));
    column->addSpacing(4);
    _user = new QLineEdit(_devSection);
    _user->setObjectName(QStringLiteral("dev-user"));
    _user->setAccessibleName(QStringLiteral("Local user (optional)"));
    connect(_user, &QLineEdit::returnPressed, this, &SignInScreen::startDevSignIn);
    column->addWidget(_user);
    column->addSpacing(4);
    QLabel* hint = titleText(QStringLiteral("Another key, such as \"player\", signs in as someone else"),
                             text.bodySmall, _devSection, false);
    // Room for two lines of the hint in its own font, plus 2 pixels, so the label cannot take more
    // height than that in the column.
    hint->setMaximumHeight(static_cast<int>(2 * QFontMetrics(text.bodySmall.font()).lineSpacing()) + 2);
    column->addWidget(hint);
    column->addSpacing(14);
    _devSignIn = new BrindleButton(QStringLiteral("Sign in"), BrindleButtonKind::tonal, _devSection);
    _devSignIn->setObjectName(QStringLiteral("dev-sign-in"));
    column->addWidget(_devSignIn);
  }
  sections->addWidget(_devSection);

  // The place for errors that do not belong under the Discord button. Its spacing is inside the
  // widget, so both disappear together.
  _bottomProblem = new QWidget(_sections);
  {
    auto* column = titleColumn(_bottomProblem);
    column->addSpacing(14);
    _bottomProblemLine = new PanelProblem(QString(), true, _bottomProblem);
    column->addWidget(_bottomProblemLine);
  }
  sections->addWidget(_bottomProblem);

  _noWay = new PanelProblem(QStringLiteral("This server offers no way to sign in."), true, _sections);
  sections->addWidget(_noWay);
}

// Nothing is reported while a new attempt is loading, though the state may still carry the last
// error, nor after a cancellation. hasError() is tested first because the later steps need a real
// exception.
std::optional<QString> SignInScreen::errorText() const {
  const auto& state = _container.read(authProvider);
  if (!state.hasError() || state.isLoading() || isCancelledSignIn(state.exception())) return std::nullopt;
  return describeSignInError(state.exception(), _console);
}

// Safe to repeat at any time, as it sets everything from current state. Exactly one of the top
// parts is visible: server older, app older, methods failed, loading, or the sections. A version
// mismatch outranks the rest.
void SignInScreen::refresh() {
  const auto& outdated = _container.read(appOutdatedProvider);
  const auto& methods = _container.read(signInMethodsProvider);
  const bool busy = _container.read(authProvider).isLoading();
  const std::optional<QString> error = errorText();

  const bool serverOlder = outdated && outdated->update() == QLatin1String("server");
  // Any value other than "server" is taken to mean that the app is the older side.
  const bool clientOlder = outdated && !serverOlder;
  const bool methodsFailed = !outdated && methods.hasError() && !methods.isLoading();
  // A value kept through a reload does not count as loaded, so the sections give way to the
  // loading bar until the answer is in.
  const bool methodsLoaded = !outdated && !methodsFailed && methods.hasValue() && !methods.isLoading();
  // A reload after a failure keeps the problem line, with "Try again" disabled.
  const bool reloadingAfterFailure = !outdated && methods.isLoading() && !methods.hasValue() && methods.hasError();

  _serverOlder->setVisible(serverOlder);
  _clientOlder->setVisible(clientOlder);
  _methodsFailed->setVisible(methodsFailed || reloadingAfterFailure);
  if (methods.hasError()) _methodsProblem->setText(describeSignInError(methods.exception(), _console));
  if (methodsFailed) {
    // Invalidating makes the methods load anew. The listener then runs refresh(), which takes this
    // handler away, so a second press cannot start another load.
    _retry->setOnPressed([this] { _container.invalidate(signInMethodsProvider); });
  } else {
    _retry->setOnPressed(nullptr);
  }
  _loading->setVisible(!outdated && !methodsFailed && !methodsLoaded && !reloadingAfterFailure);
  _sections->setVisible(methodsLoaded);
  // The code below reads the methods' value, which is certain to exist only past this point. The
  // parts it would set are inside the hidden sections, so they can keep their old state.
  if (!methodsLoaded) return;

  const AuthMethods offered = *methods.value();
  _discord->setVisible(offered.discord);
  // Not the same as busy: a developer sign-in makes the page busy with `_waiting` false, so the
  // idle face stays and its button reads "Signing in…".
  _discordWaiting->setVisible(_waiting);
  _discordIdle->setVisible(!_waiting);
  // An error goes where the attempt was made. After a developer attempt the Discord button keeps
  // its usual label and the invite line, and the error appears at the bottom.
  const std::optional<QString> discordError = _devLast ? std::nullopt : error;
  _discordButton->setLabel(busy           ? QStringLiteral("Signing in…")
                           : discordError ? QStringLiteral("Try again")
                                          : QStringLiteral("Sign in with Discord"));
  if (busy) {
    _discordButton->setOnPressed(nullptr);
  } else {
    _discordButton->setOnPressed([this] { startDiscordSignIn(); });
  }
  _invite->setVisible(!discordError);
  _discordProblem->setVisible(discordError.has_value());
  if (discordError) _discordProblem->setText(*discordError);

  _devToggle->setVisible(offered.discord && offered.dev);
  _devToggle->setIcon(_devOpen ? icons::chevronUp : icons::chevronDown, true);
  // With both methods offered the section follows the toggle; with the developer sign-in alone it
  // is open and the toggle is hidden.
  _devSection->setVisible(offered.dev && (!offered.discord || _devOpen));
  if (busy) {
    _devSignIn->setOnPressed(nullptr);
  } else {
    _devSignIn->setOnPressed([this] { startDevSignIn(); });
  }
  // For example, with both methods offered and a failed developer attempt, `_devLast` is true and
  // the error shows here. With only Discord offered and tried, it stays under that button. With no
  // method offered, the fixed line below is enough.
  const bool bottom = (!offered.discord || _devLast) && error && (offered.discord || offered.dev);
  _bottomProblem->setVisible(bottom);
  if (bottom) _bottomProblemLine->setText(*error);
  _noWay->setVisible(!offered.discord && !offered.dev);
  focusDiscordOnce();
  // The spacing before the toggle goes with it.
  auto* sections = static_cast<QVBoxLayout*>(_sections->layout());
  // isVisibleTo() tells whether the toggle would show within the sections, even while the page
  // itself is still hidden; isVisible() would be false then and close the gap wrongly.
  // changeSize() does not lay out again by itself, hence the invalidate().
  if (auto* gap = sections->itemAt(1)->spacerItem()) {
    gap->changeSize(0, _devToggle->isVisibleTo(_sections) ? 20 : 0);
    sections->invalidate();
  }
}

void SignInScreen::showEvent(QShowEvent* event) {
  TitleScreen::showEvent(event);
  // Covers methods that loaded before the page was shown: the earlier refresh() could not set the
  // focus on a hidden page.
  focusDiscordOnce();
}

// The Discord button takes the focus the first time it shows: usually once the methods have loaded, after
// the page itself was shown. A field the user chose by then keeps it.
void SignInScreen::focusDiscordOnce() {
  if (_focusedOnce || !isVisible() || !_discordButton->isVisibleTo(this) || !_discordButton->isEnabledPress()) return;
  // Marked before the focus is settled and whatever comes of it, so later refreshes leave the
  // focus alone.
  _focusedOnce = true;
  settleTitleFocus(this, {_discordButton});
}

void SignInScreen::startDiscordSignIn() {
  // Both flags are set before refresh(), so the waiting face with Cancel appears at once and a
  // later error is placed under the Discord button.
  _waiting = true;
  _devLast = false;
  refresh();
  QPointer<SignInScreen> self(this);
  // The page and the controller are passed as arguments because a coroutine keeps its parameters,
  // whereas captures would live in `run`, which ends with this function while the sign-in is still
  // pending.
  auto run = [](QPointer<SignInScreen> page, AuthController& auth) -> QCoro::Task<> {
    co_await auth.signInDiscord();
    // The user may be away in the browser for long, and the page may be destroyed meanwhile; the
    // QPointer is then null and there is nothing to update.
    if (page) {
      page->_waiting = false;
      page->refresh();
    }
  };
  platform::detach(run(self, _container.read(authProvider.notifier())), "Signing in",
                   AppLog::shared().failureSink(QStringLiteral("app")));
}

void SignInScreen::startDevSignIn() {
  if (_container.read(authProvider).isLoading()) return;
  _devLast = true;
  // Trimmed and lowercased, so " Player " and "player" are the same user. A blank field becomes
  // nullopt below and not an empty key.
  const QString key = _user->text().trimmed().toLower();
  const QString name = _name->text().trimmed();
  // Everyone at the table reads this name in chat, on tokens and in members.
  if (name.size() > kDisplayNameMaxLength) {
    // Counted in UTF-16 units after trimming: 32 pass, 33 are refused, and an emoji outside the
    // basic plane counts as 2. No request is sent for a refused name.
    _nameError->say(QStringLiteral("A display name is at most %1 characters.").arg(kDisplayNameMaxLength));
    return;
  }
  _nameError->say({});
  platform::detach(
      _container.read(authProvider.notifier()).signInDev(name, key.isEmpty() ? std::nullopt : std::optional(key)),
      "Signing in", AppLog::shared().failureSink(QStringLiteral("app")));
  // `_devLast` is the page's own flag and no provider announces it, so the page is refreshed here
  // to move error texts to their new place.
  refresh();
}

}  // namespace app
