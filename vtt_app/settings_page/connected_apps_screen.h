#pragma once
// The connected apps page: one block per AI assistant the user has let work in their account, with its
// scope and campaign switches and a way to disconnect it, and the terminal command that connects a new one
// with a button that copies it. Names and hosts are what each assistant said of itself, shown as plain
// text and marked "Not verified"; nothing on the page is secret (the command names the service's address).
//
//   ConnectedAppsScreen::open(this, container);   // from the account section of the settings page
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <vector>

#include "base/timestamp.h"
#include "platform/state/state.h"

class QVBoxLayout;

namespace app {

class Connection;
class Route;
struct ConnectionCampaign;

// How long ago `time` was at `now`: "just now", "5 minutes ago", "1 hour ago", "6 days ago", and from a
// week on the short date of `time` in local time ("3 Mar").
QString ago(base::Timestamp time, base::Timestamp now);

class ConnectedAppsScreen : public QWidget {
  Q_OBJECT

 public:
  explicit ConnectedAppsScreen(platform::ProviderContainer& container, QWidget* parent = nullptr);

  // Pushes the page (no route name); it completes when the page is left.
  static Route* open(QWidget* context, platform::ProviderContainer& container);
  // "claude mcp add --transport http brindlemoor " and the service's "mcp" address.
  static QString command(const QUrl& serverUrl);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void rebuildLater();
  void rebuild();
  QWidget* grantBlock(const Connection& grant, const std::vector<ConnectionCampaign>& campaigns);
  QWidget* commandBox(QWidget* parent);
  void toggle(const Connection& grant, const QString& value, bool scope, bool on);
  void disconnectGrant(const Connection& grant);

  platform::ProviderContainer& _container;
  QVBoxLayout* _body;
  QPointer<QWidget> _built;
  bool _rebuildQueued = false;
  platform::Subscription _grants;
  platform::Subscription _server;
};

}  // namespace app
