/*
 * Builds the game menu and shows it as a dialog over the current page. showGameMenu notes which
 * routes are open, wraps a GameMenu in a scrolling page and pushes it on the stack. The menu works
 * out its entries from the place it was opened on, the signed-in user, the open routes and the
 * inbox count, and builds them anew when the sign-in state or the count changes. A pressed entry
 * goes to act, which copies what it needs, closes the menu and then works on the stack beneath.
 * Quitting is the exception: it leaves the menu open while the quit guards are asked.
 */
#include "vtt_app/root/game_menu.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/state/detached_task.h"
#include "vtt_app/api/api_providers.h"
#include "vtt_app/app/app_version.h"
#include "vtt_app/app/quit_guards.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/feedback/feedback_api.h"
#include "vtt_app/feedback/feedback_dialog.h"
#include "vtt_app/feedback/feedback_inbox_screen.h"
#include "vtt_app/hall/campaign_screen.h"
#include "vtt_app/hall/campaign_settings_screen.h"
#include "vtt_app/legal/legal_screen.h"
#include "vtt_app/root/route_stack.h"
#include "vtt_app/settings/app_shortcut.h"
#include "vtt_app/settings_page/profile_screen.h"
#include "vtt_app/settings_page/settings_screen.h"
#include "vtt_app/title/title_views.h"
#include "vtt_app/ui/brindle_button.h"
#include "vtt_app/ui/clear_scroll.h"
#include "vtt_app/ui/curves.h"
#include "vtt_app/ui/dialog_route.h"
#include "vtt_app/ui/licence_registry.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/route.h"
#include "vtt_app/ui/theme.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/updates/update_flow.h"

namespace app {

namespace {

// The dialog's page: the menu's panel centred with 24 around it, scrolling when the window is too low. A
// press beside the panel reaches the barrier.
class GameMenuPage : public QWidget {
 public:
  explicit GameMenuPage(GameMenu* menu) : _menu(menu) {
    _scroll = new QScrollArea(this);
    makeScrollClear(*_scroll);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area fits the menu to its own width, so with no sideways bar only the height can
    // overflow.
    _scroll->setWidgetResizable(true);
    setClearScrollWidget(*_scroll, menu);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // The 48 is the margin of 24 on both sides. A window narrower than that would give a negative
    // width, for example 40 - 48 = -8, so it stops at 0.
    const int width = std::max(0, std::min(GameMenu::maxWidth, this->width() - 48));
    // The height depends on the width, so the width is settled first. heightForWidth gives -1 when
    // the layout has no such dependence, and then the size hint is used.
    const int wanted = _menu->heightForWidth(width) > 0 ? _menu->heightForWidth(width) : _menu->sizeHint().height();
    const int height = std::max(0, std::min(wanted, this->height() - 48));
    // In a window 600 high, a menu wanting 700 gets 600 - 48 = 552, starts at (600 - 552) / 2 = 24
    // and scrolls; one wanting 400 gets its full height and starts at 100.
    _scroll->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
  }

 private:
  GameMenu* _menu;
  QScrollArea* _scroll;
};

// The id does two jobs: after "menu." it is the button's object name, and act chooses the action
// by it. Changing one means changing both the list in rebuild and the comparison in act.
struct GameMenuEntry {
  const char* id;
  const char* label;
};

// The count pill at the end of the inbox entry; the press goes to the entry under it.
class GameMenuCountBadge : public QLabel {
 public:
  GameMenuCountBadge(int count, QWidget* entry) : QLabel(gameMenuCountText(count), entry) {
    setObjectName(QStringLiteral("menu.feedbackInbox.count"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    setFont(appTheme().text.labelMedium.withWeight(600).font());
    setStyleSheet(QStringLiteral("QLabel { color: #E6DCC8; background: #6A5E53; border-radius: 10px; "
                                 "padding: 0 6px; }"));
    setFixedHeight(20);
    // With a height of 20 and a corner radius of 10, this least width makes a single digit sit in
    // a circle; longer counts stretch it into a pill.
    setMinimumWidth(20);
    // The pill is not in a layout, so it watches its entry and moves itself when the entry is
    // resized.
    entry->installEventFilter(this);
    place();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed: it is passed on, so the entry still handles its own resize.
    if (watched == parent() && event->type() == QEvent::Resize) place();
    return QLabel::eventFilter(watched, event);
  }

 private:
  // Puts the pill 14 from the entry's right edge, centred in height. On an entry 300 by 46 with a
  // pill 26 wide, that is x = 300 - 14 - 26 = 260 and y = (46 - 20) / 2 = 13.
  void place() {
    const QWidget* entry = parentWidget();
    const int width = std::max(20, sizeHint().width());
    setGeometry(entry->width() - 14 - width, (entry->height() - 20) / 2, width, 20);
  }
};

}  // namespace

// Keeps the pill to three characters: 99 reads "99", 100 and above read "99+".
QString gameMenuCountText(int count) { return count >= 100 ? QStringLiteral("99+") : QString::number(count); }

// The spoken label gives the exact number where the pill cuts it short: 120 is "Feedback inbox,
// 120 new reports", and 1 takes the singular "report".
QString gameMenuInboxLabel(int count) {
  return QStringLiteral("Feedback inbox, ") + QString::number(count) + QStringLiteral(" new ") +
         (count == 1 ? QStringLiteral("report") : QStringLiteral("reports"));
}

// The pages the menu opens unless a caller passes its own. Each opens from the page on top at the
// time of the call, or from the stack itself when it has no page.
GameMenuPages defaultGameMenuPages() {
  return GameMenuPages{.campaignSettings =
                           [](PageStack& stack, platform::ProviderContainer& container, const QString& campaignId) {
                             QWidget* top = stack.current() ? stack.current()->page() : &stack;
                             CampaignSettingsScreen::open(top, container, campaignId);
                           },
                       .campaignPage = [](PageStack& stack, platform::ProviderContainer& container,
                                          const QString& campaignId) {
                         QWidget* top = stack.current() ? stack.current()->page() : &stack;
                         CampaignScreen::open(top, container, campaignId);
                       }};
}

// One hook shared by all menus and handed out by reference, so a caller can replace what ending
// the app means. The default stops the event loop with code 0.
std::function<void()>& GameMenu::quit() {
  static std::function<void()> hook = [] { QCoreApplication::exit(0); };
  return hook;
}

// The order in the body matters: rebuild fills _groups and _footer, so both must exist, and it
// reads the inbox count, so the watch starts before it. The user id is remembered to tell later
// whether the menu still belongs to the same user.
GameMenu::GameMenu(platform::ProviderContainer& container, PageStack& stack, GameMenuPlace place,
                   QStringList openRoutes, GameMenuPages pages, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _stack(&stack),
      _place(std::move(place)),
      _openRoutes(std::move(openRoutes)),
      _pages(std::move(pages)),
      _userId(signedInUserId(container)) {
  setObjectName(QStringLiteral("menu.panel"));
  setAccessibleName(QStringLiteral("Game menu"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new TitlePanel({}, std::nullopt, 32, this);
  outer->addWidget(panel);
  auto* name = new TitleHeading(QStringLiteral("Brindlemoor"), 28, palette::primary, panel);
  name->setAccessibleName(QString());
  panel->addWidget(name);
  panel->addWidget(new GiltRule(panel));
  _groups = new QWidget(panel);
  panel->addWidget(_groups);
  panel->addSpace(16);
  _footer = new QWidget(panel);
  panel->addWidget(_footer);
  watchInboxCount();
  rebuild();

  // The constructor has just built the entries, so the listener waits for the first real change.
  const platform::ListenOptions later{.fireImmediately = false};
  _auth = container.listen(
      authProvider,
      [this](const auto&) {
        const std::optional<QString> now = signedInUserId(_container);
        const Route* own = Route::of(this);
        // A menu on top closes when the user changes, for example on sign-out, as its entries were
        // for someone else. A covered menu, or a change that keeps the same user, only refreshes.
        // Nothing may touch the menu after close, hence the return.
        if (now != _userId && own && own->isCurrent()) {
          close();
          return;
        }
        watchInboxCount();
        rebuild();
      },
      later);
}

// Brings the watch in line with the sign-in state; it may be called again at each auth change.
void GameMenu::watchInboxCount() {
  // Read only while signed in; each opening of the menu fetches it afresh.
  if (!signedIn()) {
    _inboxCount.cancel();
    return;
  }
  // A watch already running is kept, so an auth change for a signed-in user does not fetch the
  // count again.
  if (_inboxCount.isActive()) return;
  // Both callers rebuild right after this, so the listener need not fire at once. It is set up
  // before the check below: if listening has just started the first fetch, the count is loading
  // and is not thrown away and asked for twice.
  _inboxCount = _container.listen(
      feedbackInboxCountProvider, [this](const auto&) { rebuild(); }, {.fireImmediately = false});
  // Another reader (an earlier menu on its way out) may have kept an older count: each opening asks anew,
  // showing the older count meanwhile.
  if (!_container.read(feedbackInboxCountProvider).isLoading()) _container.invalidate(feedbackInboxCountProvider);
}

// Gives nullopt when signed out, while no count has arrived, and when the provider itself holds
// none; rebuild then leaves out the inbox entry. A count of 0 is different: the entry shows,
// without a pill.
std::optional<int> GameMenu::inboxCount() const {
  if (!_inboxCount.isActive() || !signedIn()) return std::nullopt;
  const auto& count = _container.read(feedbackInboxCountProvider);
  return count.value() ? *count.value() : std::nullopt;
}

GameMenu::~GameMenu() = default;

bool GameMenu::signedIn() const { return signedInUserId(_container).has_value(); }

// Throws away all entries and the footer and makes them again from the current state. Pointers
// obtained from entry are therefore good only until the next rebuild.
void GameMenu::rebuild() {
  const bool inTable = _place.kind == GameMenuKind::table;
  const bool homeKind = _place.kind == GameMenuKind::hall || _place.kind == GameMenuKind::signIn;
  const std::optional<int> count = inboxCount();
  // Each entry carries its own condition. Signed out on the sign-in page with nothing else open,
  // this leaves Resume, then Settings and Keyboard shortcuts, then Quit; the third group has
  // nothing to show and drops out. A page that is already open gets no entry, except the
  // shortcuts, which act handles in that case.
  const std::vector<std::vector<std::pair<GameMenuEntry, bool>>> groups{
      {{{"resume", "Resume"}, true}},
      {{{"settings", "Settings"}, !isOpen("settings")},
       {{"campaignSettings", "Campaign settings"}, inTable && _place.campaignId && !isOpen("campaign-settings")},
       {{"profile", "Profile"}, signedIn() && !isOpen("profile")},
       {{"shortcuts", "Keyboard shortcuts"}, true},
       {{"feedback", "Send feedback"}, signedIn() && _place.kind != GameMenuKind::signIn},
       {{"feedbackInbox", "Feedback inbox"}, count.has_value() && !isOpen(FeedbackInboxScreen::routeName)}},
      {{{"leaveTable", "Leave table"}, inTable && _place.gm && _place.campaignId},
       {{"campaigns", "Your campaigns"}, signedIn() && !homeKind}},
      {{{"signOut", "Sign out"}, signedIn()}, {{"quit", "Quit"}, true}},
  };

  QWidget* focused = QApplication::focusWidget();
  // The focused button is about to be deleted, so its name is kept, not its pointer.
  const QString focusedId = focused && _groups->isAncestorOf(focused) ? focused->objectName() : QString();
  // The old layout has to go first, since a widget does not accept a new layout while it has one.
  // Only direct children are deleted by hand; the pill goes with its button.
  delete _groups->layout();
  for (QWidget* child : _groups->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* column = titleColumn(_groups);
  bool any = false;
  const TextStyle label = appTheme().text.labelLarge.withSize(16);
  for (const auto& group : groups) {
    // An empty group is skipped whole, so two dividers never meet.
    if (std::none_of(group.begin(), group.end(), [](const auto& entry) { return entry.second; })) continue;
    // A divider goes before a group only when something stands above it.
    if (any) {
      column->addSpacing(12);
      auto* divider = new QFrame(_groups);
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 30); border: none;"));
      column->addWidget(divider);
      column->addSpacing(12);
    }
    bool first = true;
    for (const auto& [entry, shown] : group) {
      if (!shown) continue;
      if (!first) column->addSpacing(8);
      first = false;
      const QString id = QString::fromLatin1(entry.id);
      const bool resume = id == QLatin1String("resume");
      auto* button = new BrindleButton(QString::fromLatin1(entry.label),
                                       resume ? BrindleButtonKind::title : BrindleButtonKind::tonal, _groups);
      button->setObjectName(QStringLiteral("menu.") + id);
      button->setMinimumButtonHeight(46);
      if (!resume) button->setTextStyle(label);
      if (id == QLatin1String("quit")) button->setToolTip(AppShortcut::row(u"Quit Brindlemoor").label());
      // Without a campaign settings page to open, the entry is still shown but gets no press
      // action.
      const bool waiting = id == QLatin1String("campaignSettings") && !_pages.campaignSettings;
      if (!waiting) button->setOnPressed([this, id] { act(id); });
      if (id == QLatin1String("feedbackInbox") && count && *count > 0) {
        new GameMenuCountBadge(*count, button);
        // The spoken label takes over the number, as the pill is a separate label lying on the
        // button.
        button->setSemantics(BrindleSemantics{.label = gameMenuInboxLabel(*count)});
      }
      column->addWidget(button);
      // With no entry focused before, Resume becomes the route's first focus; otherwise the new
      // button of the same name takes the focus back. During the constructor the menu is in no
      // route yet, so showGameMenu sets the first focus itself.
      if ((focusedId.isEmpty() && resume) || button->objectName() == focusedId) {
        if (Route* own = Route::of(this)) own->setAutofocus(button);
        if (!focusedId.isEmpty()) button->setFocus(Qt::OtherFocusReason);
      }
      any = true;
    }
  }

  delete _footer->layout();
  for (QWidget* child : _footer->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  auto* row = new QHBoxLayout(_footer);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addStretch(1);
  const TextStyle small = appTheme().text.bodySmall.withColor(palette::secondary);
  auto* text = new QLabel(_footer);
  text->setObjectName(QStringLiteral("menu.footer"));
  text->setTextFormat(Qt::PlainText);
  text->setFont(small.font());
  // HexArgb keeps the colour's alpha, which the default name would drop.
  text->setStyleSheet(QStringLiteral("color: %1;").arg(small.color.name(QColor::HexArgb)));
  text->setText(footerText());
  row->addWidget(text);
  auto* legal = new BrindleButton(QStringLiteral("Legal"), BrindleButtonKind::text, _footer);
  legal->setObjectName(QStringLiteral("menu.legal"));
  legal->setMinimumButtonHeight(28);
  legal->setPadding(QMargins(6, 0, 6, 0));
  legal->setTextStyle(small);
  legal->setColor(palette::secondary);
  legal->setOnPressed([this] {
    // Copied to a local because close can destroy the menu and its members with it. Legal then
    // opens from the page that was under the menu.
    QPointer<PageStack> stack = _stack;
    close();
    if (stack && stack->current()) LegalScreen::open(stack->current()->page(), LicenceRegistry::shared());
  });
  row->addWidget(legal);
  row->addStretch(1);
  updateGeometry();
}

// Reads as version · host ·, with the last dot leading into the Legal button beside it. Only the
// server's host is shown, without scheme or port.
QString GameMenu::footerText() const {
  return _container.read(currentVersionProvider) + QStringLiteral(" · ") + _container.read(serverUrlProvider).host() +
         QStringLiteral(" ·");
}

// Ids in the order shown, as the buttons are created in that order. The 5 is the length of
// "menu.", so "menu.settings" gives "settings".
QStringList GameMenu::entries() const {
  QStringList ids;
  for (auto* button : _groups->findChildren<BrindleButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    ids << button->objectName().mid(5);
  }
  return ids;
}

// Null when the entry is not shown at present.
BrindleButton* GameMenu::entry(const QString& id) const {
  return _groups->findChild<BrindleButton*>(QStringLiteral("menu.") + id, Qt::FindDirectChildrenOnly);
}

// Does nothing when the menu is in no route or its route is no longer active, so closing twice
// does no harm. If something lies over the menu, its own route is taken out from beneath, since a
// pop would remove the page on top instead.
void GameMenu::close() {
  Route* own = Route::of(this);
  if (!own || !own->isActive() || !own->stack()) return;
  if (own->isCurrent()) {
    own->stack()->pop();
  } else {
    own->stack()->removeRoute(*own);
  }
}

void GameMenu::act(const QString& id) {
  // Handled before the menu closes: a guard may refuse to let the app go, and the user is then
  // still in the menu.
  if (id == QLatin1String("quit")) {
    platform::detach(quitTask(), "Quitting", AppLog::shared().failureSink("app"));
    return;
  }
  // Everything the action needs is taken now: the menu is gone once it is closed.
  QPointer<PageStack> stack = _stack;
  platform::ProviderContainer& container = _container;
  const GameMenuPlace place = _place;
  const GameMenuPages pages = _pages;
  const bool settingsOpen = isOpen("settings");
  const bool campaignOpen = isOpen("campaign");
  // Worked out before closing, as it reads the menu's members and asks the place for its scene.
  const ReportPlace report = reportPlace();
  close();
  if (!stack) return;
  // Asked only after the menu has closed, so it gives the page that was under it.
  const auto top = [&stack]() -> QWidget* { return stack->current() ? stack->current()->page() : stack.data(); };
  // The page opened here returns to the place the menu was opened on.
  const QString back = place.kind == GameMenuKind::table  ? QStringLiteral("The table")
                       : place.kind == GameMenuKind::hall ? QStringLiteral("Your campaigns")
                                                          : QStringLiteral("Back");
  // "resume" matches none of these branches: closing the menu was all it had to do.
  if (id == QLatin1String("settings")) {
    SettingsScreen::open(top(), container);
  } else if (id == QLatin1String("campaignSettings")) {
    if (pages.campaignSettings && place.campaignId) pages.campaignSettings(*stack, container, *place.campaignId);
  } else if (id == QLatin1String("profile")) {
    ProfileScreen::open(top(), container, back);
  } else if (id == QLatin1String("shortcuts")) {
    // The place's own way to show the shortcuts comes first, then a settings page that is already
    // open, and a new settings page only when there is neither.
    if (place.openShortcuts) {
      place.openShortcuts();
    } else if (settingsOpen) {
      // Back to the open settings page, which follows the section picked.
      SettingsScreen::pick(container, SettingsSection::shortcuts);
      stack->popUntil([](const Route& route) { return route.settings().name == SettingsScreen::routeName; });
    } else {
      SettingsScreen::open(top(), container, SettingsSection::shortcuts);
    }
  } else if (id == QLatin1String("leaveTable")) {
    // If the campaign's page is already below, the stack goes back to it. Otherwise it is cleared
    // down to its first page and the campaign's page is opened on top, so leaving the table ends
    // on the campaign either way.
    if (campaignOpen) {
      stack->popUntil([](const Route& route) { return route.settings().name == QLatin1String("campaign"); });
    } else {
      stack->popToFirst();
      if (pages.campaignPage && place.campaignId) pages.campaignPage(*stack, container, *place.campaignId);
    }
  } else if (id == QLatin1String("feedback")) {
    openFeedbackDialog(top(), container, report);
  } else if (id == QLatin1String("feedbackInbox")) {
    FeedbackInboxScreen::open(top(), container);
  } else if (id == QLatin1String("campaigns")) {
    stack->popToFirst();
  } else if (id == QLatin1String("signOut")) {
    platform::detach(signOutTask(stack, container), "Signing out", AppLog::shared().failureSink("app"));
  }
}

// Takes the stack and the container as arguments because the menu is closed before this runs.
QCoro::Task<> GameMenu::signOutTask(QPointer<PageStack> stack, platform::ProviderContainer& container) {
  // An open editor saves first, and may keep the user here when its last change can't be saved.
  const std::shared_ptr<QuitGuards> guards = container.read(quitGuardsProvider);
  // The guards can wait on the user for a while, and the stack may be destroyed meanwhile, so the
  // pointer is checked after the wait.
  if (!co_await guards->mayLeave() || !stack) co_return;
  AuthController& auth = container.read(authProvider.notifier());
  // The pages above the first go before the sign-out, so they are not left reacting to a user who
  // has gone.
  stack->popToFirst();
  co_await auth.signOut();
}

// Says where a feedback report was written. Only a table adds role, campaign and scene; the scene
// is asked for at the moment of the press, if the place has a way to tell it.
ReportPlace GameMenu::reportPlace() const {
  switch (_place.kind) {
    case GameMenuKind::table:
      return {.place = QStringLiteral("table"),
              .role = _place.gm ? QStringLiteral("gm") : QStringLiteral("player"),
              .campaignId = _place.campaignId,
              .sceneId = _place.sceneId ? _place.sceneId() : std::nullopt};
    case GameMenuKind::hall:
      return {.place = QStringLiteral("hall")};
    case GameMenuKind::signIn:
    case GameMenuKind::page:
      break;
  }
  // The sign-in page and other pages go by the last open route's name: with "hall" and "settings"
  // open it is "settings", and with no named route it is "page".
  return {.place = _openRoutes.isEmpty() ? QStringLiteral("page") : _openRoutes.back()};
}

// The order is fixed: the guards may still stop everything, then the update step runs, and the
// quit hook comes last. A refusal returns before the update step has been touched.
QCoro::Task<> GameMenu::quitTask() {
  platform::ProviderContainer& container = _container;
  const std::shared_ptr<QuitGuards> guards = container.read(quitGuardsProvider);
  if (!co_await guards->mayLeave()) co_return;
  UpdateFlow& updates = container.read(updateStateProvider.notifier());
  try {
    co_await updates.onQuit();
  } catch (...) {
    // Quit ends the app whatever the update step did.
    AppLog::error(QStringLiteral("Installing the update on quit failed"), std::current_exception());
  }
  // An empty hook is skipped, as calling an empty std::function throws.
  if (quit()) quit()();
}

// Gives null, and shows nothing, when the context is in no page stack. The route names are taken
// once, at opening, and nameless routes are left out; without a RouteStack the list is empty.
Route* showGameMenu(QWidget* context, platform::ProviderContainer& container, const RouteStack* routes,
                    GameMenuPlace place, GameMenuPages pages) {
  PageStack* stack = PageStack::of(context);
  if (!stack) return nullptr;
  QStringList names;
  if (routes) {
    for (const Route* route : routes->routes()) {
      if (!route->settings().name.isEmpty()) names << route->settings().name;
    }
  }
  const bool reduced = BrindleMotion::reduced(context);
  DialogRouteOptions options;
  // 72 % of 255 is 183.6, rounded to 184, which is 0xB8.
  options.barrierColor = argb(0xB8141211);  // 0xFF141211 at 72 %
  options.barrierLabel = QStringLiteral("Resume");
  options.duration = reduced ? 0 : GameMenu::duration;
  // Fades in while rising by 2 % of the height: in a window 800 high it starts 16 lower, and
  // halfway in time t is 0.875, leaving 2. Closing uses the other curve. With reduced motion the
  // duration is 0 and nothing moves. The flag is captured by value because the transition runs
  // after this function has returned.
  options.transition = [reduced](const TransitionState& state) {
    TransitionFrame frame;
    const double t = state.reverse ? curves::easeInCubic(state.t) : curves::easeOutCubic(state.t);
    frame.opacity = t;
    if (!reduced) frame.offsetY = (1 - t) * 0.02 * state.size.height();
    return frame;
  };
  // The raw pointer is kept to reach the resume button below; the page is handed to the route,
  // which goes to the stack.
  auto* menu = new GameMenu(container, *stack, std::move(place), names, std::move(pages));
  auto route = std::make_unique<DialogRoute>(std::make_unique<GameMenuPage>(menu), std::move(options));
  // Set before the push, which moves the route away, so the keyboard starts on Resume.
  if (BrindleButton* resume = menu->entry(QStringLiteral("resume"))) route->setAutofocus(resume);
  return stack->push(std::move(route));
}

}  // namespace app
