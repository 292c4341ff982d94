/*
 * Builds the app's root widget and handles its app-wide keys and the closing of its window. The
 * constructor nests the key layers around the page stack, attaches the observers and pushes the
 * gate as the first route; the key handlers then consult the observed routes to decide what may
 * open. Closing takes two passes: the first close event is held back while a coroutine asks the
 * quit guards and runs the update step, and that coroutine then closes the window again with
 * permission set.
 */
#include "vtt_app/root/vtt_app.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "vtt_app/app/quit_guards.h"
#include "vtt_app/app/window_mode.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/root/sign_in_gate.h"
#include "vtt_app/ui/brindle_route.h"
#include "vtt_app/ui/key_layer.h"
#include "vtt_app/ui/page_stack.h"
#include "vtt_app/ui/view_settings.h"
#include "vtt_app/updates/status_bar_view.h"
#include "vtt_app/updates/update_flow.h"

namespace app {

// The whole stack is searched, not just its top: with home, a descending table and a plain page
// over it, the answer is still false because of the table below. The dialog test looks at the top
// alone.
bool settingsKeyMayOpen(platform::ProviderContainer& container, const RouteStack& routes) {
  if (!hasSession(container)) return false;
  if (routes.top() && routes.top()->isDialog()) return false;
  return std::none_of(routes.routes().begin(), routes.routes().end(), [](const Route* route) {
    if (route->settings().name == QLatin1String("settings")) return true;
    const auto* page = qobject_cast<const BrindleRoute*>(route);
    return page && page->transition() == BrindleTransition::descend;
  });
}

VttApp::VttApp(platform::ProviderContainer& container, VttAppOptions options, QWidget* parent)
    : QWidget(parent), _container(container), _options(std::move(options)) {
  auto* scale = new UiScale(container, this);
  auto* fullScreen = new KeyLayer([this](QKeyEvent& key) { return fullScreenKey(key); });
  scale->setContent(fullScreen);
  auto* settings = new KeyLayer([this](QKeyEvent& key) { return settingsKey(key); });
  fullScreen->setContent(settings);
  auto* gameMenu = new KeyLayer([this](QKeyEvent& key) { return gameMenuKey(key); });
  settings->setContent(gameMenu);
  _stack = new PageStack;
  gameMenu->setContent(new BrindleStatusBar(container, _stack));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scale);

  // Observers go on before the first push, so the home route is the bottom entry of the list and
  // the log gets its "open home" line.
  _stack->addObserver(&_routes);
  _stack->addObserver(&_navLog);
  auto gate = std::make_unique<SignedInGate>(container, _options.pages);
  // The plain pointer is taken before the gate is moved into its route, which owns it from then
  // on.
  _gate = gate.get();
  _stack->push(std::make_unique<BrindleRoute>(std::move(gate), RouteSettings{QStringLiteral("home"), {}}));
  // The update state lives from start-up, so the update check runs from then on.
  _updates = container.listen(updateStateProvider, [](const UpdateState&) {});
}

VttApp::~VttApp() {
  // The observers are members and die before the QWidget base deletes the child widgets, so the
  // stack must let go of them here.
  if (_window) _window->removeEventFilter(this);
  _stack->removeObserver(&_navLog);
  _stack->removeObserver(&_routes);
}

void VttApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget can be shown many times and moved to another window. The filter stays on one window
  // at a time, and showing again in the same window changes nothing.
  if (window() == _window) return;
  if (_window) _window->removeEventFilter(this);
  _window = window();
  _window->installEventFilter(this);
}

bool VttApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched != _window || event->type() != QEvent::Close) return QWidget::eventFilter(watched, event);
  if (_exitAllowed) {
    // Answered: this close goes through, and a later one (a window shown again) is answered afresh.
    _exitAllowed = false;
    _exitAnswering = false;
    return QWidget::eventFilter(watched, event);
  }
  // Ignoring the event keeps the window open, and returning true stops it from going further.
  // Closes that arrive while an answer is pending are swallowed too, without starting a second
  // one.
  event->ignore();
  if (!_exitAnswering) {
    _exitAnswering = true;
    platform::detach(answerExitRequest(), "Answering the exit request", AppLog::shared().failureSink("app"));
  }
  return true;
}

QCoro::Task<void> VttApp::answerExitRequest() {
  QPointer<VttApp> self(this);
  // Open editors save first; one whose last change can't be saved may keep the window open.
  const std::shared_ptr<QuitGuards> guards = _container.read(quitGuardsProvider);
  const bool leaving = co_await guards->mayLeave();
  // The view may be destroyed during either await, so members are touched only after this test.
  if (!self) co_return;
  if (!leaving) {
    // The user stays, so the next close request has to ask the guards again.
    _exitAnswering = false;
    co_return;
  }
  UpdateFlow& updates = _container.read(updateStateProvider.notifier());
  std::exception_ptr failure;
  try {
    co_await updates.onQuit();
  } catch (...) {
    failure = std::current_exception();
  }
  // A failed update step is logged, even if the view has gone meanwhile, and doesn't stop the
  // window from closing.
  if (failure) AppLog::error(QStringLiteral("Installing the update on quit failed"), failure);
  if (!self) co_return;
  _exitAllowed = true;
  // From the event loop: a close asked for inside the close event being answered would be dropped.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self && self->_window) self->_window->close();
      },
      Qt::QueuedConnection);
}

bool VttApp::fullScreenKey(const QKeyEvent& key) {
  // The keypad flag is masked out, so F11 carrying it still counts, while Ctrl+F11 or Shift+F11 is
  // left alone.
  if (key.key() != Qt::Key_F11 || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  platform::detach(_container.read(windowModeProvider).toggle(), "Toggling full screen",
                   AppLog::shared().failureSink("app"));
  return true;
}

bool VttApp::settingsKey(const QKeyEvent& key) {
  if (key.key() != Qt::Key_Comma || key.modifiers() != Qt::ControlModifier) return false;
  if (settingsKeyMayOpen(_container, _routes) && _options.openSettings) _options.openSettings(*_stack, _container);
  // Ctrl+, counts as handled even when the settings page may not open now.
  return true;
}

bool VttApp::gameMenuKey(const QKeyEvent& key) {
  // Auto-repeat is refused, so holding Esc down doesn't keep asking for the menu.
  if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier || key.isAutoRepeat()) return false;
  Route* top = _routes.top();
  if (!top || top->isDialog() || !top->page()) return false;
  const GameMenuPlace* place = gameMenuPlaceOf(*top);
  if (!place) return false;
  openGameMenu(top->page(), *place);
  return true;
}

void VttApp::openGameMenu(QWidget* context, const GameMenuPlace& place) {
  // Callers other than the Esc key reach this method directly, so the dialog test made in
  // gameMenuKey is needed here as well.
  if (_routes.top() && _routes.top()->isDialog()) return;
  showGameMenu(context, _container, &_routes, place, _options.menuPages);
}

}  // namespace app
