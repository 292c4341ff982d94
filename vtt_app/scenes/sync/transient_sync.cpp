#include "vtt_app/scenes/sync/transient_sync.h"

#include "base/errors.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_protocol/transient_messages.h"

namespace app {

namespace {

std::optional<std::string> sceneIdInTransientStore(const SceneStore& store) {
  if (!store.value()) return std::nullopt;
  return store.value()->id();
}

}  // namespace

TransientSync::TransientSync(TableActivity& activity, CampaignSession& session, SceneStore& store, PullCheck mayPull)
    : _activity(activity),
      _session(session),
      _store(store),
      _mayPull(std::move(mayPull)),
      _sceneId(sceneIdInTransientStore(store)) {
  if (RealtimeClient* client = _session.client(); client != nullptr) {
    _received = QObject::connect(client, &RealtimeClient::transientReceived,
                                 [this](const protocol::Envelope& envelope) { receive(envelope); });
  }
  _onlineListening = _session.online()->listen([this](const std::set<QString>& online) { onlineChanged(online); });
  _storeListening = _store.listen([this](const auto&) { sceneChanged(); });
}

TransientSync::~TransientSync() { dispose(); }

void TransientSync::ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) {
  // Pings are final messages: each goes at once.
  _session.sendTransient(QStringLiteral("PING"), protocol::PingMessage(point, pull).toJson(),
                         QString::fromStdString(sceneId));
}

void TransientSync::dispose() {
  QObject::disconnect(_received);
  _onlineListening.cancel();
  _storeListening.cancel();
}

void TransientSync::receive(const protocol::Envelope& envelope) {
  if (!envelope.payload()) return;
  // Without a scene id a message counts only while no scene is shown.
  if (envelope.sceneId() != _sceneId) return;
  if (envelope.type() != "PING") return;
  try {
    const protocol::PingMessage message = protocol::PingMessage::fromJson(*envelope.payload());
    if (!message.userId()) return;
    const bool pull = message.pull() && _mayPull && _mayPull(*message.userId());
    _activity.ping(*message.userId(), message.point(), pull);
  } catch (const base::FormatError&) {
    // An unreadable message is dropped; nobody is told.
  } catch (const base::TypeError&) {
  }
}

void TransientSync::sceneChanged() {
  std::optional<std::string> id = sceneIdInTransientStore(_store);
  if (id == _sceneId) return;
  _sceneId = std::move(id);
  _activity.clear();
}

void TransientSync::onlineChanged(const std::set<QString>& online) {
  if (online.empty()) {
    _activity.clear();
    return;
  }
  for (const std::string& user : _activity.users()) {
    if (user != _activity.localUserId() && !online.contains(QString::fromStdString(user))) _activity.forget(user);
  }
}

}  // namespace app
