#pragma once
// The grants as the connected apps page shows and edits them. A scope or campaign switch shows at once;
// its write joins the holder's queue, which sends one after another in the order made, each carrying the
// grant's whole set as shown when it is sent (so every switch made so far), and sends nothing for a grant
// disconnected meanwhile. A write that fails undoes its own switch, unless the same switch of the same grant
// was changed again since (that later change stands), and fails the caller's task. Disconnecting waits for
// the service, outside the queue, and only then drops the grant; a refusal leaves it listed.
//
//   auto& grants = container.read(app::connectionsProvider.notifier());
//   co_await grants.toggleScope(grant, QStringLiteral("book"), true);
//   bool offered = co_await container.read(app::mcpAvailableProvider.future());
#include <qcoro/qcorotask.h>

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/state/state.h"
#include "vtt_app/connections/connection.h"
#include "vtt_app/connections/connections_repository.h"

namespace app {

class ConnectionsController final : public platform::AsyncNotifier<Connections> {
 public:
  QCoro::Task<> toggleScope(Connection connection, QString scope, bool on);
  QCoro::Task<> toggleCampaign(Connection connection, QString campaignId, bool on);
  QCoro::Task<> disconnect(Connection connection);

 private:
  using Change = std::function<Connection(const Connection&, bool on)>;
  using Send = std::function<QCoro::Task<>(const ConnectionsRepository&, const Connection&)>;

  QCoro::Task<Connections> build(platform::Ref& ref) override;
  // `value` names the switch (scope or campaign) for its ticket.
  QCoro::Task<> _toggle(Connection connection, QString value, Change change, Send send, bool on);
  // The grant of that id replaced by change(grant), while a list is held.
  void _flip(const QString& grantId, const std::function<Connection(const Connection&)>& change);

  // Settled when every write queued so far has ended.
  std::shared_ptr<platform::Completion<>> _queue = settledQueue();
  // The latest change of each switch ("<grant id>/<value>"), so an older failure never undoes a newer one.
  std::map<QString, std::uint64_t> _tickets;
  std::uint64_t _changes = 0;

  static std::shared_ptr<platform::Completion<>> settledQueue();
};

// Exists while a page watches it.
inline const platform::NotifierProvider<ConnectionsController> connectionsProvider{platform::autoDispose};

// Whether the service offers assistant connections: false when "api/mcp/grants" answers 404, true for any
// other answer; a failure to reach the service (or read its answer) is the provider's error.
extern const platform::AsyncProvider<bool> mcpAvailableProvider;

}  // namespace app
