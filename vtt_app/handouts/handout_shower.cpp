/*
 * Shows a handout to the players or hides it again, and reports how that went. `set` first flips
 * the flag through the shown sink, then sends a command together with the matching change of the
 * campaign state and waits for the outcome. Without an acknowledgement the flag goes back; with
 * one, a reply message goes to the message sink and a toast appears. The toast after showing can
 * call `set` again to hide the handout.
 */
#include "vtt_app/handouts/handout_shower.h"

#include <QPointer>
#include <QWidget>
#include <utility>

#include "platform/state/detached_task.h"
#include "table_state/campaign_state.h"
#include "vtt_app/app/untitled_handout.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/show_outcome.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_protocol/handout_messages.h"

namespace app {

HandoutShower::HandoutShower(std::shared_ptr<CampaignSession> session, MessageSink onMessage, ShownSink onShown)
    : _session(std::move(session)), _onMessage(std::move(onMessage)), _onShown(std::move(onShown)) {}

QCoro::Task<> HandoutShower::set(QWidget* contextWidget, Handout handout, bool shown) const {
  // Copies, so that the outcome and the toast's action never reach back into a shower that has gone.
  const HandoutShower self = *this;
  // The widget may be destroyed while the command is pending. A QPointer then turns null, where a
  // raw pointer would dangle.
  const QPointer<QWidget> context(contextWidget);
  const QString id = handout.id();
  // Called before anything is sent, so the flag changes without waiting for the service.
  if (self._onShown) self._onShown(id, shown);
  const protocol::ShownHandoutDto copy = handout.asShown();
  CampaignSession& session = *self._session;
  QCoro::Task<CommandOutcome> sending = session.quietly([&] {
    return session.command(shown ? QStringLiteral("HANDOUT_SHOW") : QStringLiteral("HANDOUT_HIDE"),
                           protocol::HandoutMessages::payload(id.toStdString()),
                           [copy, shown](const table_state::CampaignState& state) {
                             return state.applyHandouts(shown ? state.handouts().put(copy)
                                                              : state.handouts().without(copy.id()));
                           });
  });
  const CommandOutcome outcome = co_await std::move(sending);
  const bool acked = std::holds_alternative<CommandAcked>(outcome);
  // A failure turns the flag back even when the asking view has gone, so the lists never claim the players
  // have what they never got; only the toast and the chat card need the view.
  if (!acked && self._onShown) self._onShown(id, !shown);
  if (!showContextShown(context)) co_return;

  const QString verb = shown ? QStringLiteral("show") : QStringLiteral("hide");
  if (!acked) {
    // A rejection brings its own reason; any other outcome without an acknowledgement is worded as
    // being offline.
    const auto* rejected = std::get_if<CommandRejected>(&outcome);
    const QString reason = rejected ? refusalReason(rejected->problem.detail()) : QStringLiteral("you're offline.");
    BrindleToast::show(context, QStringLiteral("Couldn't ") + verb + QStringLiteral(" that: ") + reason, std::nullopt, -1,
                       QStringLiteral("handout-failed"));
    co_return;
  }
  // Reached only after an acknowledgement. Both the reply message and the sink are optional.
  if (std::optional<protocol::ChatMessage> message = replyMessage(outcome); message && self._onMessage)
    self._onMessage(*message);
  if (!shown) {
    BrindleToast::show(context, QStringLiteral("Hidden from players. The card already in chat stays."), std::nullopt,
                       -1, QStringLiteral("handout-hidden-toast"));
    co_return;
  }
  const QString title = handoutTitleOr(handout.title());
  // The action holds its own copies, so it still works once this coroutine has ended. It runs
  // detached because the callback can't await, and a failure goes to the app log.
  BrindleToast::show(context, QStringLiteral("Shown to players: ") + title,
                     BrindleToastAction{QStringLiteral("Hide again"),
                                        [self, context, handout] {
                                          platform::detach(self.set(context, handout, false), "Hiding a handout",
                                                           AppLog::shared().failureSink("ws"));
                                        }},
                     -1, QStringLiteral("handout-shown-toast"));
}

}  // namespace app
