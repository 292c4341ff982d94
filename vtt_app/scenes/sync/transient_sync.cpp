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

// One message type's window: the first message goes at once and opens a 50 ms window; the newest message
// that arrives during it goes when it ends and opens the next one.
class TransientSync::Throttle {
 public:
  using Send = std::function<void(const std::string& sceneId, const base::Json& payload)>;

  Throttle(platform::Clock& clock, Send send) : _clock(clock), _send(std::move(send)) {}

  void push(const std::string& sceneId, base::Json payload, bool final) {
    if (final) {
      cancel();
      _send(sceneId, payload);
      return;
    }
    if (_timer.isActive()) {
      _pending.emplace(sceneId, std::move(payload));
      return;
    }
    _send(sceneId, payload);
    startWindow();
  }

  void cancel() {
    _timer.cancel();
    _pending.reset();
  }

 private:
  void startWindow() {
    _timer = _clock.singleShot(interval, [this] { flush(); });
  }

  void flush() {
    if (!_pending) return;
    const auto [sceneId, payload] = std::move(*_pending);
    _pending.reset();
    _send(sceneId, payload);
    startWindow();
  }

  platform::Clock& _clock;
  Send _send;
  platform::Timer _timer;
  std::optional<std::pair<std::string, base::Json>> _pending;
};

TransientSync::TransientSync(TableActivity& activity, CampaignSession& session, SceneStore& store, PullCheck mayPull,
                             std::shared_ptr<platform::Clock> clock)
    : _activity(activity),
      _session(session),
      _store(store),
      _mayPull(std::move(mayPull)),
      _clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>()),
      _sceneId(sceneIdInTransientStore(store)) {
  if (RealtimeClient* client = _session.client(); client != nullptr) {
    _received = QObject::connect(client, &RealtimeClient::transientReceived,
                                 [this](const protocol::Envelope& envelope) { receive(envelope); });
  }
  _onlineListening = _session.online()->listen([this](const std::set<QString>& online) { onlineChanged(online); });
  _storeListening = _store.listen([this](const auto&) { sceneChanged(); });
}

TransientSync::~TransientSync() { dispose(); }

void TransientSync::dragging(const std::string& sceneId, const std::vector<tabletop::TokenModel>& tokens,
                             const std::optional<DragMoveRuler>& moveRuler) {
  std::vector<protocol::TokenPose> poses;
  poses.reserve(tokens.size());
  for (const tabletop::TokenModel& token : tokens) {
    poses.emplace_back(token.id(), token.position().x(), token.position().y(), token.width(), token.height(),
                       token.rotation());
  }
  std::optional<protocol::DragRuler> ruler;
  if (moveRuler && !tokens.empty()) {
    const std::vector<tabletop::WorldPoint>& waypoints = moveRuler->ruler.waypoints();
    // The receivers take the start from the token on their own table.
    ruler.emplace(moveRuler->tokenId, std::vector<tabletop::WorldPoint>(waypoints.begin() + 1, waypoints.end()),
                  moveRuler->ruler.end(), moveRuler->ruler.snapped());
  }
  send(QStringLiteral("TOKEN_DRAGGING"), sceneId, protocol::TokenDragging(std::move(poses), ruler).toJson(),
       tokens.empty());
}

void TransientSync::ruler(const std::string& sceneId, const std::optional<tabletop::Ruler>& ruler) {
  const protocol::RulerMessage message =
      ruler ? protocol::RulerMessage(ruler->waypoints(), ruler->end(), ruler->snapped()) : protocol::RulerMessage();
  send(QStringLiteral("RULER"), sceneId, message.toJson(), !ruler);
}

void TransientSync::ping(const std::string& sceneId, tabletop::WorldPoint point, bool pull) {
  send(QStringLiteral("PING"), sceneId, protocol::PingMessage(point, pull).toJson(), true);
}

void TransientSync::send(const QString& type, const std::string& sceneId, base::Json payload, bool final) {
  std::unique_ptr<Throttle>& throttle = _throttles[type];
  if (!throttle) {
    throttle = std::make_unique<Throttle>(*_clock, [this, type](const std::string& scene, const base::Json& body) {
      // Not live: the message is lost, nothing is queued.
      _session.sendTransient(type, body, QString::fromStdString(scene));
    });
  }
  throttle->push(sceneId, std::move(payload), final);
}

void TransientSync::dispose() {
  QObject::disconnect(_received);
  _onlineListening.cancel();
  _storeListening.cancel();
  for (auto& entry : _throttles) entry.second->cancel();
  _throttles.clear();
}

void TransientSync::receive(const protocol::Envelope& envelope) {
  if (!envelope.payload()) return;
  // Without a scene id a message counts only while no scene is shown.
  if (envelope.sceneId() != _sceneId) return;
  try {
    if (envelope.type() == "TOKEN_DRAGGING") {
      receiveDragging(*envelope.payload());
    } else if (envelope.type() == "RULER") {
      receiveRuler(*envelope.payload());
    } else if (envelope.type() == "PING") {
      receivePing(*envelope.payload());
    }
  } catch (const base::FormatError&) {
    // An unreadable message is dropped; nobody is told.
  } catch (const base::TypeError&) {
  } catch (const base::ArgumentError&) {
  }
}

void TransientSync::receiveDragging(const base::Json& payload) {
  const protocol::TokenDragging message = protocol::TokenDragging::fromJson(payload);
  if (!message.userId()) return;
  std::optional<MoveRulerPose> moveRuler;
  if (const std::optional<protocol::DragRuler>& ruler = message.ruler()) {
    if (ruler->turns().size() + 1 > maxRulerPoints) return;
    moveRuler = MoveRulerPose{ruler->tokenId(), ruler->turns(), ruler->end(), ruler->snapped()};
  }
  const tabletop::SceneModel* scene = _store.value() ? &*_store.value() : nullptr;
  TableActivity::Poses poses;
  for (const protocol::TokenPose& pose : message.tokens()) {
    // A token this table does not show costs nothing; a later pose of the same token wins.
    if (scene == nullptr || scene->tokens().find(pose.id()) == nullptr) continue;
    poses.insert_or_assign(pose.id(), DragPose{{pose.x(), pose.y()}, pose.width(), pose.height(), pose.rotation()});
  }
  _activity.dragging(*message.userId(), poses, moveRuler);
}

void TransientSync::receiveRuler(const base::Json& payload) {
  const protocol::RulerMessage message = protocol::RulerMessage::fromJson(payload);
  if (!message.userId()) return;
  if (message.waypoints().size() > maxRulerPoints) return;
  std::optional<tabletop::Ruler> ruler;
  if (message.shown()) ruler = tabletop::Ruler::through(message.waypoints(), *message.end(), message.snapped());
  _activity.ruler(*message.userId(), ruler);
}

void TransientSync::receivePing(const base::Json& payload) {
  const protocol::PingMessage message = protocol::PingMessage::fromJson(payload);
  if (!message.userId()) return;
  const bool pull = message.pull() && _mayPull && _mayPull(*message.userId());
  _activity.ping(*message.userId(), message.point(), pull);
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
