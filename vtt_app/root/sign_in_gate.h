#pragma once
// The app's home page: the update-required page once the service has refused this client's version (every
// page pushed over the gate is popped then); otherwise the home page while the auth state holds a session
// (also its previous one while loading or failed), else the sign-in page, which shows its own waiting state
// while the stored refresh token is tried. Each page is wrapped in its game-menu place: the hall's, or the
// sign-in place for the other two.
#include <QPointer>
#include <QWidget>

#include "platform/state/state.h"
#include "vtt_app/root/gate_pages.h"

namespace app {

class SignedInGate : public QWidget {
  Q_OBJECT

 public:
  enum class Shown { none, updateRequired, signIn, home };

  SignedInGate(platform::ProviderContainer& container, GatePages pages, QWidget* parent = nullptr);

  Shown shown() const { return _shown; }
  QWidget* shownPage() const { return _page; }

 private:
  void choosePage();
  void showPage(Shown what, std::unique_ptr<QWidget> page);

  platform::ProviderContainer& _container;
  GatePages _pages;
  Shown _shown = Shown::none;
  QPointer<QWidget> _page;
  QPointer<QWidget> _here;  // the page's game-menu place around it
  platform::Subscription _outdated;
  platform::Subscription _auth;
};

// Whether the auth state holds a session: its value, or its previous one while loading or failed.
bool hasSession(platform::ProviderContainer& container);

}  // namespace app
