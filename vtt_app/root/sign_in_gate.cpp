/*
 * Shows one of three pages and swaps it when the update or auth state changes. Both subscriptions
 * and the constructor lead to choosePage, which reads the current states afresh and calls showPage
 * only when the kind of page differs from the one on show. An update demand is tested before the
 * session, so it also replaces the home page of a signed-in user.
 */
#include "vtt_app/root/sign_in_gate.h"

#include <QVBoxLayout>

#include "vtt_app/api/api_providers.h"
#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/ui/game_menu_here.h"
#include "vtt_app/ui/page_stack.h"

namespace app {

namespace {

bool mustUpdate(const std::optional<ApiProblem>& problem) { return problem && problem->appMustUpdate(); }

}  // namespace

bool hasSession(platform::ProviderContainer& container) {
  const auto& state = container.read(authProvider);
  return state.value() && state.value()->has_value();
}

SignedInGate::SignedInGate(platform::ProviderContainer& container, GatePages pages, QWidget* parent)
    : QWidget(parent), _container(container), _pages(std::move(pages)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _outdated = container.listen(appOutdatedProvider, [this](const std::optional<ApiProblem>& problem) {
    if (mustUpdate(problem)) {
      // Pages pushed over the gate would cover the update page, so they are popped first; a gate
      // outside a page stack has nothing to pop.
      if (PageStack* stack = PageStack::of(this)) stack->popToFirst();
    }
    choosePage();
  });
  _auth = container.listen(authProvider, [this](const auto&) { choosePage(); });
  choosePage();
}

void SignedInGate::choosePage() {
  const std::optional<ApiProblem>& problem = _container.read(appOutdatedProvider);
  if (mustUpdate(problem)) {
    // A later refusal keeps the page already shown.
    if (_shown != Shown::updateRequired) showPage(Shown::updateRequired, _pages.updateRequired(_container, *problem));
    return;
  }
  if (hasSession(_container)) {
    // An auth change that still holds a session keeps the existing home page, with whatever state
    // its widgets have, instead of building it again.
    if (_shown != Shown::home) showPage(Shown::home, _pages.home(_container));
  } else if (_shown != Shown::signIn) {
    showPage(Shown::signIn, _pages.signIn(_container));
  }
}

void SignedInGate::showPage(Shown what, std::unique_ptr<QWidget> page) {
  // Null on the first call, when there is no earlier page to remove.
  if (_here) delete _here.data();
  _shown = what;
  _page = page.release();
  // Esc and the menu buttons know where they are: the hall, or before signing in.
  _here = new GameMenuHere(what == Shown::home ? GameMenuPlace::hall() : GameMenuPlace::signIn(), _page);
  layout()->addWidget(_here);
  // While the gate is hidden, as during its constructor, the new page doesn't ask for focus.
  if (isVisible()) _page->setFocus();
}

}  // namespace app
