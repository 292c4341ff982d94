#pragma once
// The realtime session of one open campaign as the rest of the app sees it. It owns the campaign's
// RealtimeClient and an OptimisticState over the CampaignState: snapshots reset the confirmed state, each
// sequenced event is confirmed into it, and direct messages become observable values (who is online, the
// user's role, the active scene) and signals (what changed on the service). Commands go through `command`,
// with an optional optimistic fold that shows at once and goes again when the command settles, an outcome
// for the caller, and a notice for the user when it failed, unless it was started inside `quietly`.
//
//   auto session = std::make_shared<app::CampaignSession>(campaignId, [&](app::CampaignSession& s) {
//     return std::make_unique<app::RealtimeClient>(app::RealtimeClientOptions{..., .listener = &s, ...});
//   });
//   session->start();
//   CommandOutcome outcome = co_await session->command("WALL_ADD", payload, fold, sceneId);
//   auto pending = session->quietly([&] { return session->command("TOKEN_MOVE", payload); });
//   co_await std::move(pending);   // quiet: a failure is the caller's to report
//   co_await session->dispose();   // commands in flight end as CommandLost, quietly
//
// A disposed session sends nothing and emits nothing more: commands that were in flight settle their
// folds and return their outcome without a notice. Everything runs on the UI thread.
#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include "base/json.h"
#include "platform/state/observable_value.h"
#include "table_state/campaign_state.h"
#include "vtt_app/realtime/campaign_role.h"
#include "vtt_app/realtime/command_outcome.h"
#include "vtt_app/realtime/optimistic_state.h"
#include "vtt_app/realtime/realtime_client.h"
#include "vtt_protocol/campaign_notices.h"
#include "vtt_protocol/envelope.h"
#include "vtt_rules/table_rules.h"

namespace app {

class AppLog;

// What changed on the service for this campaign, in this order.
enum class CampaignChange { members, scenes, characters, content, tableImages, tableRules };

// "members", "scenes", "characters", "content", "tableImages", "tableRules".
QString toString(CampaignChange change);

// The notice of a failed command, or none for CommandAcked: a rejection's own problem, else "LOST",
// "UNKNOWN" or "TIMED_OUT" with their sentences.
std::optional<protocol::Problem> noticeOf(const CommandOutcome& outcome);

class CampaignSession final : public QObject, public RealtimeListener {
  Q_OBJECT

 public:
  using Fold = std::function<table_state::CampaignState(const table_state::CampaignState&)>;
  // Called once, during construction, with the new session, which is to be the client's listener.
  using ClientFactory = std::function<std::unique_ptr<RealtimeClient>(CampaignSession& session)>;

  // Throws base::ArgumentError when the factory is empty or gives no client. `log` null: AppLog::shared().
  CampaignSession(QString campaignId, const ClientFactory& makeClient, AppLog* log = nullptr,
                  QObject* parent = nullptr);
  // Without `dispose` first, ends the client at once; commands in flight end as CommandLost, quietly.
  ~CampaignSession() override;

  const QString& campaignId() const;
  // Null once disposed.
  RealtimeClient* client() const;
  // The confirmed campaign state with the pending folds applied.
  OptimisticState<table_state::CampaignState>& state();

  // The client's status and last error, passed through until the session is disposed.
  std::shared_ptr<const platform::ObservableValue<RealtimeStatus>> status() const;
  std::shared_ptr<const platform::ObservableValue<std::exception_ptr>> lastError() const;
  // The users connected to the campaign; empty while the connection is not live.
  std::shared_ptr<const platform::ObservableValue<std::set<QString>>> online() const;
  // None until the first "SESSION" message.
  std::shared_ptr<const platform::ObservableValue<std::optional<CampaignRole>>> role() const;
  // None until known, or when no scene is active.
  std::shared_ptr<const platform::ObservableValue<std::optional<QString>>> activeSceneId() const;
  // Whether a "SESSION" or "ACTIVE_SCENE_CHANGED" has set the active scene; already true while the
  // active-scene-id notifier tells its listeners of the first one.
  bool activeSceneKnown() const;
  // From the last "TABLE_RULES_CHANGED", none before.
  const std::optional<rules::TableRules>& tableRules() const;

  void start();
  void retryNow();
  // True when the transient was handed to the socket.
  bool sendTransient(const QString& type, base::Json payload, const QString& sceneId);

  // Sends a command with a new id. The quiet flag, the id and the fold are taken now, so commands issued
  // one after another keep their order. A failed outcome is also a notice unless quiet.
  QCoro::Task<CommandOutcome> command(QString type, base::Json payload, Fold optimistic = {},
                                      std::optional<QString> sceneId = std::nullopt);

  // Runs `action` with the commands it starts kept quiet, and gives what it returns (or passes on what it
  // throws). Start the command inside, wait for its outcome outside.
  template <class Action>
  std::invoke_result_t<Action&> quietly(Action&& action) {
    struct Quiet {
      int& count;
      explicit Quiet(int& counter) : count(counter) { ++count; }
      ~Quiet() { --count; }
    } quiet(quietCounter());
    return action();
  }

  // Stops the client (commands in flight end as CommandLost, with no notice), releases it and emits
  // nothing more.
  QCoro::Task<> dispose();
  bool isDisposed() const;

  // As the client's listener.
  void snapshot(const base::Json& payload) override;
  void event(const protocol::Envelope& envelope) override;

 signals:
  // A failed command to show the user.
  void notices(const protocol::Problem& problem);
  // The active scene moved (after the first time it was set).
  void pulls(const std::optional<QString>& sceneId);
  // The id of the user whose adventure book changed.
  void bookChanges(const QString& userId);
  void changes(app::CampaignChange change);
  void memberProfiles(const protocol::MemberProfileChanged& profile);
  // Each time the status becomes live.
  void wentLive();

 private:
  int& quietCounter();
  void onDirect(const protocol::Envelope& envelope);
  void onStatus(RealtimeStatus status);
  void setActiveScene(std::optional<QString> sceneId);

  struct Parts;
  std::shared_ptr<Parts> _parts;
  std::unique_ptr<RealtimeClient> _client;
};

}  // namespace app
