/*
 * Runs the realtime session of one campaign: snapshots and events are folded into an optimistic
 * state, and direct messages become observable values and signals. A command applies its fold,
 * sends, and settles the fold under the same id once the answer is in. The data sits in Parts
 * behind a shared_ptr, so a command can finish after the session object is gone, using its own
 * pointer to Parts and a QPointer instead of `this`. The disposed flag in Parts is the common
 * gate: once it is set, commands are rejected and incoming messages are dropped.
 */
#include "vtt_app/realtime/campaign_session.h"

#include <QPointer>
#include <utility>

#include "base/errors.h"
#include "base/uuid.h"
#include "vtt_app/diagnostics/app_log.h"

namespace app {

namespace {

const QString sessionLogTag = QStringLiteral("ws");

const base::Json& payloadOf(const protocol::Envelope& envelope) {
  // Static, so that the returned reference stays valid when the envelope has no payload.
  static const base::Json empty = base::Json::object();
  return envelope.payload() ? *envelope.payload() : empty;
}

std::optional<QString> toQString(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

QString toString(CampaignChange change) {
  switch (change) {
    case CampaignChange::members:
      return QStringLiteral("members");
    case CampaignChange::scenes:
      return QStringLiteral("scenes");
    case CampaignChange::characters:
      return QStringLiteral("characters");
    case CampaignChange::content:
      return QStringLiteral("content");
    case CampaignChange::tableImages:
      return QStringLiteral("tableImages");
    case CampaignChange::tableRules:
      return QStringLiteral("tableRules");
  }
  return QStringLiteral("members");
}

// An acknowledged command needs no notice and a rejected one passes on its own problem; the other
// outcomes get one made here. std::visit needs a call for each alternative, so a new outcome type
// won't compile until it is handled.
std::optional<protocol::Problem> noticeOf(const CommandOutcome& outcome) {
  struct Notice {
    std::optional<protocol::Problem> operator()(const CommandAcked&) const { return std::nullopt; }
    std::optional<protocol::Problem> operator()(const CommandRejected& rejected) const { return rejected.problem; }
    std::optional<protocol::Problem> operator()(const CommandLost&) const {
      return protocol::Problem("LOST", "The connection dropped; that change was not saved");
    }
    std::optional<protocol::Problem> operator()(const CommandUnknown&) const {
      return protocol::Problem("UNKNOWN", "The connection dropped; that change may or may not have been saved");
    }
    std::optional<protocol::Problem> operator()(const CommandTimedOut&) const {
      return protocol::Problem("TIMED_OUT", "No answer from the server; that change may not have been saved");
    }
  };
  return std::visit(Notice{}, outcome);
}

// What outlives the session object while its commands are still in flight.
struct CampaignSession::Parts {
  QString campaignId;
  // Null means the shared log; appLog() makes that choice.
  AppLog* log = nullptr;
  // A change that no longer fits over what the service confirmed is dropped; the table shows the service's.
  OptimisticState<table_state::CampaignState> state{
      table_state::CampaignState(), [this](const QString& id, std::exception_ptr error) {
        // The callback holds the plain address of this Parts, so a Parts must never be copied or
        // moved. The session and its coroutines share it by pointer only.
        appLog().add(LogLevel::warn, sessionLogTag, QStringLiteral("dropped the pending change of command ") + id,
                     error);
      }};
  // The client's own, kept here so that they outlive it.
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError;
  platform::Subscription statusListening;
  std::shared_ptr<platform::ObservableValue<std::set<QString>>> online =
      std::make_shared<platform::ObservableValue<std::set<QString>>>(std::set<QString>{});
  std::shared_ptr<platform::ObservableValue<std::optional<CampaignRole>>> role =
      std::make_shared<platform::ObservableValue<std::optional<CampaignRole>>>(std::nullopt);
  std::shared_ptr<platform::ObservableValue<std::optional<QString>>> activeSceneId =
      std::make_shared<platform::ObservableValue<std::optional<QString>>>(std::nullopt);
  // Empty until the first tableRulesChanged message has been read.
  std::optional<rules::TableRules> tableRules;
  // While above zero, commands that are started emit no notice.
  int quiet = 0;
  // Tells "no scene is active" from "not told yet", as activeSceneId is nullopt in both cases.
  bool firstSceneSet = false;
  bool disposed = false;

  AppLog& appLog() const { return log ? *log : AppLog::shared(); }
  // A player never holds what the GM hid, whatever the service sent; until the role is known nothing is
  // dropped, as a GM's state could not get it back.
  table_state::CampaignState asSeen(table_state::CampaignState state) const {
    return role->value() == CampaignRole::player ? state.withoutHiddenEntries() : state;
  }
};

CampaignSession::CampaignSession(QString campaignId, const ClientFactory& makeClient, AppLog* log, QObject* parent)
    : QObject(parent), _parts(std::make_shared<Parts>()) {
  // The id and log are stored before the factory runs, because it is handed this half-built
  // session. status() and lastError() are still null during that call, and the state is still the
  // empty one.
  _parts->campaignId = std::move(campaignId);
  _parts->log = log;
  if (!makeClient) throw base::ArgumentError("makeClient", "must be given");
  _client = makeClient(*this);
  if (!_client) throw base::ArgumentError("makeClient", "must give a client");
  _parts->status = _client->statusValue();
  _parts->lastError = _client->lastErrorValue();
  // The listener holds a plain `this`, so both the destructor and dispose() must cancel it.
  _parts->statusListening = _parts->status->listen([this](RealtimeStatus status) { onStatus(status); });
  connect(_client.get(), &RealtimeClient::directReceived, this, &CampaignSession::onDirect);
}

CampaignSession::~CampaignSession() {
  // Set before the client goes, so that a command resumed by its destruction finds the flag and
  // emits nothing. After dispose() the client is already null here.
  _parts->disposed = true;
  _parts->statusListening.cancel();
  if (_client) {
    QObject::disconnect(_client.get(), nullptr, this, nullptr);
    _client.reset();
  }
}

const QString& CampaignSession::campaignId() const { return _parts->campaignId; }
RealtimeClient* CampaignSession::client() const { return _client.get(); }
OptimisticState<table_state::CampaignState>& CampaignSession::state() { return _parts->state; }

std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> CampaignSession::status() const {
  return _parts->status;
}
std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> CampaignSession::lastError() const {
  return _parts->lastError;
}
std::shared_ptr<const platform::ObservableValue<std::set<QString>>> CampaignSession::online() const {
  return _parts->online;
}
std::shared_ptr<const platform::ObservableValue<std::optional<CampaignRole>>> CampaignSession::role() const {
  return _parts->role;
}
std::shared_ptr<const platform::ObservableValue<std::optional<QString>>> CampaignSession::activeSceneId() const {
  return _parts->activeSceneId;
}
const std::optional<rules::TableRules>& CampaignSession::tableRules() const { return _parts->tableRules; }

bool CampaignSession::isDisposed() const { return _parts->disposed; }
int& CampaignSession::quietCounter() { return _parts->quiet; }

void CampaignSession::start() {
  if (_client && !_parts->disposed) _client->start();
}

void CampaignSession::retryNow() {
  if (_client && !_parts->disposed) _client->retryNow();
}

bool CampaignSession::sendTransient(const QString& type, base::Json payload, const QString& sceneId) {
  if (!_client || _parts->disposed) return false;
  return _client->sendTransient(type, std::move(payload), sceneId);
}

QCoro::Task<CommandOutcome> CampaignSession::command(QString type, base::Json payload, Fold optimistic,
                                                     std::optional<QString> sceneId) {
  // Everything up to the first co_await runs synchronously, in the caller's quiet section or not.
  std::shared_ptr<Parts> core = _parts;
  // Kept from the moment of the call, because the counter may have changed by the time the answer
  // comes. A command started at 1 stays quiet even if the counter is back at 0.
  const bool quiet = core->quiet > 0;
  // A session that can't send answers with a rejection instead of throwing. This comes before the
  // fold is applied, so there is nothing to settle, and no notice is emitted.
  if (core->disposed || !_client) co_return CommandOutcome(CommandRejected{notConnectedProblem()});
  // One id marks both the fold and the sent command, which is how settle() finds the fold again.
  const QString id = QString::fromStdString(base::newUuid());
  // Applied before sending, so the change shows while the answer is still pending. An empty fold
  // is skipped.
  if (optimistic) core->state.apply(id, std::move(optimistic));
  QPointer<CampaignSession> self = this;
  // Created before the first suspension, while `this` and its client are certain to exist.
  QCoro::Task<CommandOutcome> sent = _client->send(std::move(type), std::move(payload), id, std::move(sceneId));
  std::optional<CommandOutcome> outcome;
  try {
    outcome.emplace(co_await std::move(sent));
  } catch (...) {
    // Without this a failed send would leave its fold over the confirmed state.
    core->state.settle(id);
    throw;
  }
  // `this` may be gone by now: only `core` and `self` are used from here on.
  try {
    core->state.settle(id);
  } catch (...) {
    // Settling never keeps a fold; whatever else goes wrong here must not cost the caller its outcome.
    core->appLog().add(LogLevel::warn, sessionLogTag, QStringLiteral("couldn't settle a command's change"),
                       std::current_exception());
  }
  // The session may have been disposed of, or destroyed, during the wait, so both are checked
  // before the signal. The notice goes out before the caller gets the outcome.
  if (!quiet && !core->disposed && self) {
    if (std::optional<protocol::Problem> problem = noticeOf(*outcome)) emit self->notices(*problem);
  }
  co_return std::move(*outcome);
}

QCoro::Task<> CampaignSession::dispose() {
  std::shared_ptr<Parts> core = _parts;
  // A second call returns at once and doesn't wait for the stop that the first one began.
  if (core->disposed) co_return;
  core->disposed = true;
  // Nothing is emitted from here on: the streams are closed, and the status and last error keep what they hold.
  QObject::disconnect(this, nullptr, nullptr, nullptr);
  core->statusListening.cancel();
  // Moving the client out leaves _client null, so the destructor has nothing left to destroy and
  // start() or retryNow() does nothing.
  std::unique_ptr<RealtimeClient> client = std::move(_client);
  if (!client) co_return;
  client->dispose();
  // The client is kept by this frame, so stopping finishes even when the session object goes meanwhile.
  co_await client->stop();
}

void CampaignSession::snapshot(const base::Json& payload) {
  if (_parts->disposed) return;
  // The payload is parsed and filtered before reset() is called, so a snapshot that can't be read
  // leaves the old state in place.
  _parts->state.reset(_parts->asSeen(table_state::CampaignState::fromSnapshot(payload)));
}

void CampaignSession::event(const protocol::Envelope& envelope) {
  if (_parts->disposed) return;
  // Filtered again after each event, since an event may bring in entries that a player must not
  // hold. The envelope is captured by reference, so the function must not be kept beyond this
  // call.
  _parts->state.confirm([this, &envelope](const table_state::CampaignState& state) {
    return _parts->asSeen(state.apply(envelope));
  });
}

void CampaignSession::onStatus(RealtimeStatus status) {
  if (_parts->disposed) return;
  if (status != RealtimeStatus::live) {
    // Presence is only shown while connected.
    _parts->online->set({});
  } else {
    emit wentLive();
  }
}

bool CampaignSession::activeSceneKnown() const { return _parts->firstSceneSet; }

void CampaignSession::setActiveScene(std::optional<QString> sceneId) {
  const bool differs = sceneId != _parts->activeSceneId->value();
  const bool wasKnown = _parts->firstSceneSet;
  // Set before the value, so a listener of activeSceneId already finds activeSceneKnown() true. A
  // first answer of "no scene" counts as known too.
  _parts->firstSceneSet = true;
  _parts->activeSceneId->set(sceneId);
  // The first scene is only stored; later changes also pull. Being told A, then B, then B again
  // emits once, for B.
  if (wasKnown && differs && !_parts->disposed) emit pulls(sceneId);
}

void CampaignSession::onDirect(const protocol::Envelope& envelope) {
  if (_parts->disposed || !envelope.type()) return;
  const std::optional<protocol::DirectType> type = protocol::directTypeFromWire(*envelope.type());
  // A type this code doesn't know is ignored without a log entry.
  if (!type) return;
  const base::Json& payload = payloadOf(envelope);
  // Setting a value or emitting a signal can run listeners that destroy the session, so what is
  // needed afterwards is held here.
  std::shared_ptr<Parts> core = _parts;
  QPointer<CampaignSession> self = this;
  // Emits unless a listener disposed of the session meanwhile.
  const auto live = [&] { return self && !core->disposed; };
  try {
    using protocol::DirectType;
    switch (*type) {
      case DirectType::session: {
        // Everything is read before anything changes, so a bad message changes nothing.
        const protocol::SessionInfo info = protocol::SessionInfo::fromJson(payload);
        const CampaignRole role = campaignRoleFromWire(info.role());
        std::set<QString> online;
        for (const std::string& id : info.online()) online.insert(QString::fromStdString(id));
        // Stored before the state is filtered, because asSeen() reads the role from here. Entries
        // that came in while the role was unknown are removed only now.
        core->role->set(role);
        if (!live()) return;
        // The snapshot came before the role.
        if (role == CampaignRole::player) {
          core->state.confirm([&core](const table_state::CampaignState& state) { return core->asSeen(state); });
          if (!live()) return;
        }
        core->online->set(std::move(online));
        if (!live()) return;
        setActiveScene(toQString(info.activeSceneId()));
        return;
      }
      case DirectType::playerConnected: {
        // Copied, changed and set as a whole, so that the change goes through the observable
        // value. A repeated notice for the same user leaves the set as it was.
        std::set<QString> online = core->online->value();
        online.insert(QString::fromStdString(protocol::CampaignNotices::playerUserId(payload)));
        core->online->set(std::move(online));
        return;
      }
      case DirectType::playerDisconnected: {
        std::set<QString> online = core->online->value();
        online.erase(QString::fromStdString(protocol::CampaignNotices::playerUserId(payload)));
        core->online->set(std::move(online));
        return;
      }
      case DirectType::activeSceneChanged:
        setActiveScene(toQString(protocol::CampaignNotices::activeSceneId(payload)));
        return;
      case DirectType::membersChanged:
        emit changes(CampaignChange::members);
        return;
      case DirectType::scenesChanged:
        emit changes(CampaignChange::scenes);
        return;
      case DirectType::charactersChanged:
        emit changes(CampaignChange::characters);
        return;
      case DirectType::contentChanged:
        emit changes(CampaignChange::content);
        return;
      case DirectType::tableImagesChanged:
        emit changes(CampaignChange::tableImages);
        return;
      case DirectType::bookChanged:
        emit bookChanges(QString::fromStdString(protocol::BookChanged::fromJson(payload).userId()));
        return;
      case DirectType::tableRulesChanged: {
        // Read completely before anything is stored, so unreadable rules leave the previous ones
        // in force.
        rules::TableRules next = rules::TableRules::fromJson(protocol::TableRulesChanged::fromJson(payload).rules());
        // Worked out before the old rules are overwritten. The first message always counts as a
        // change, so it emits for the rules and the characters; a later one with equal party hit
        // points emits for the rules alone.
        const bool partyHitPointsChanged =
            !core->tableRules || core->tableRules->partyHitPoints() != next.partyHitPoints();
        // Stored before the signal, so a listener that calls tableRules() gets the new rules.
        core->tableRules = std::move(next);
        emit changes(CampaignChange::tableRules);
        // What players see of each other's hit points changes the character lists too.
        if (partyHitPointsChanged && live()) emit changes(CampaignChange::characters);
        return;
      }
      case DirectType::memberProfileChanged: {
        const protocol::MemberProfileChanged profile = protocol::MemberProfileChanged::fromJson(payload);
        // The profile itself goes out first, then the general notice about members, unless a
        // listener of the first ended the session.
        emit memberProfiles(profile);
        if (live()) emit changes(CampaignChange::members);
        return;
      }
    }
  } catch (...) {
    // A message that can't be read is logged and dropped, and the exception goes no further than
    // this handler.
    core->appLog().add(LogLevel::warn, sessionLogTag,
                       QStringLiteral("couldn't read the direct message ") + QString::fromStdString(*envelope.type()),
                       std::current_exception());
  }
}

}  // namespace app
