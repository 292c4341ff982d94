/*
 * Edits the held list of grants before the service has answered. Both toggles hand _toggle one
 * function that changes a grant and one that writes it; _toggle takes a ticket, applies the change
 * through _flip, waits for the write before it and sends the grant as the list then holds it. The
 * queue is a chain of completions: a call waits for the last one and leaves its own, so one left
 * unsettled would hold up the later writes.
 */
#include "vtt_app/connections/connections_controller.h"

#include <vector>

#include "vtt_app/api/api_problem.h"
#include "vtt_app/auth/auth_controller.h"

namespace app {

QCoro::Task<Connections> ConnectionsController::build(platform::Ref& ref) {
  // Watched before the first co_await, so a new REST client loads the list again.
  std::shared_ptr<ConnectionsRepository> repository = ref.watch(connectionsRepositoryProvider);
  co_return co_await repository->list();
}

std::shared_ptr<platform::Completion<>> ConnectionsController::settledQueue() {
  auto queue = std::make_shared<platform::Completion<>>();
  queue->settle();
  return queue;
}

// An id that is no longer listed changes no grant, so undoing a failed write after a disconnect
// does not bring the grant back.
void ConnectionsController::_flip(const QString& grantId, const std::function<Connection(const Connection&)>& change) {
  if (!mounted() || !state().value()) return;
  const Connections& held = *state().value();
  std::vector<Connection> grants;
  grants.reserve(held.grants().size());
  for (const Connection& grant : held.grants()) grants.push_back(grant.id() == grantId ? change(grant) : grant);
  setData(held.withGrants(std::move(grants)));
}

QCoro::Task<> ConnectionsController::_toggle(Connection connection, QString value, Change change, Send send, bool on) {
  auto alive = keepAlive();
  const QString id = connection.id();
  const QString ticketKey = id + QLatin1Char('/') + value;
  const std::uint64_t ticket = ++_changes;
  _tickets[ticketKey] = ticket;
  _flip(id, [&](const Connection& grant) { return change(grant, on); });

  std::shared_ptr<platform::Completion<>> previous = _queue;
  auto mine = std::make_shared<platform::Completion<>>();
  // Replaced before the wait, so a call made meanwhile queues behind this one and not beside it.
  _queue = mine;
  co_await previous->wait();

  std::exception_ptr failure;
  try {
    const Connection* now = mounted() && state().value() ? state().value()->grant(id) : nullptr;
    if (now) {
      // A copy, because the list `now` points into can be replaced while the send is awaited.
      const Connection grant = *now;
      std::shared_ptr<ConnectionsRepository> repository = ref().read(connectionsRepositoryProvider);
      co_await send(*repository, grant);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // On, off and on again take tickets 1, 2 and 3 under one key: if write 1 fails, it finds 3 and
  // undoes nothing.
  const bool latest = _tickets[ticketKey] == ticket;
  if (latest) _tickets.erase(ticketKey);
  if (failure && latest) _flip(id, [&](const Connection& grant) { return change(grant, !on); });
  // After the undo, so the next write does not carry the refused switch, and before the rethrow,
  // so a failure does not block the queue.
  mine->settle();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ConnectionsController::toggleScope(Connection connection, QString scope, bool on) {
  return _toggle(
      std::move(connection), QStringLiteral("scope:") + scope,
      [scope](const Connection& grant, bool turnOn) { return grant.withScope(scope, turnOn); },
      [](const ConnectionsRepository& repository, const Connection& grant) {
        return repository.setScopes(grant.id(), grant.scopes());
      },
      on);
}

QCoro::Task<> ConnectionsController::toggleCampaign(Connection connection, QString campaignId, bool on) {
  return _toggle(
      std::move(connection), QStringLiteral("campaign:") + campaignId,
      [campaignId](const Connection& grant, bool turnOn) { return grant.withCampaign(campaignId, turnOn); },
      [](const ConnectionsRepository& repository, const Connection& grant) {
        return repository.setCampaigns(grant.id(), grant.campaignIds());
      },
      on);
}

QCoro::Task<> ConnectionsController::disconnect(Connection connection) {
  auto alive = keepAlive();
  const QString id = connection.id();
  std::shared_ptr<ConnectionsRepository> repository = ref().read(connectionsRepositoryProvider);
  co_await repository->disconnect(id);
  // The list is read again after the await, so switches made meanwhile are kept.
  if (!mounted() || !state().value()) co_return;
  std::vector<Connection> grants;
  for (const Connection& grant : state().value()->grants()) {
    if (grant.id() != id) grants.push_back(grant);
  }
  setData(state().value()->withGrants(std::move(grants)));
}

const platform::AsyncProvider<bool> mcpAvailableProvider{platform::autoDispose, [](platform::Ref& ref) -> QCoro::Task<bool> {
  std::shared_ptr<ApiClient> api = ref.watch(apiClientProvider);
  try {
    (void)co_await api->get(QStringLiteral("api/mcp/grants"));
  } catch (const ApiProblem& problem) {
    co_return problem.status() != 404;
  }
  co_return true;
}};

}  // namespace app
