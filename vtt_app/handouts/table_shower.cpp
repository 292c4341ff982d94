/*
 * Sends the commands that put a picture on the table or take it down, and turns their outcome into
 * a toast. Both coroutines follow the same order: copy what they need into their own frame, await
 * the session, check that the asking view is still there, and only then touch the UI or the sinks.
 * A successful show offers a toast action that leads back into takeDown.
 */
#include "vtt_app/handouts/table_shower.h"

#include <QPointer>
#include <QWidget>
#include <exception>
#include <utility>

#include "platform/state/detached_task.h"
#include "table_state/campaign_state.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/dialogs/dialogs.h"
#include "vtt_app/handouts/show_outcome.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {

namespace {

const QString kOffline = QStringLiteral("You're offline. It'll work once you're back.");

}  // namespace

TableShower::TableShower(std::shared_ptr<CampaignSession> session, MessageSink onMessage, HandoutSink onHandoutShown)
    : _session(std::move(session)), _onMessage(std::move(onMessage)), _onHandoutShown(std::move(onHandoutShown)) {}

QCoro::Task<std::optional<QString>> TableShower::show(QWidget* contextWidget, protocol::TableSourceDto source,
                                                      QString title, bool toastProblems) const {
  // Copies, so that the outcome and the toast's action never reach back into a shower that has gone.
  const TableShower self = *this;
  // Becomes null if the widget is destroyed while the command is under way; the raw pointer would
  // dangle and must not be used after the co_await.
  const QPointer<QWidget> context(contextWidget);
  CampaignSession& session = *self._session;
  // The lambda captures by reference, which holds because session and source live as long as this
  // coroutine's frame, and the frame outlasts the awaited task.
  QCoro::Task<CommandOutcome> sending = session.quietly(
      [&] { return session.command(QStringLiteral("TABLE_SHOW"), protocol::TableShowMessages::showPayload(source)); });
  const CommandOutcome outcome = co_await std::move(sending);

  std::optional<QString> problem;
  if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) {
    problem = describeError(std::make_exception_ptr(rejected->problem));
  } else if (!std::holds_alternative<CommandAcked>(outcome)) {
    // Neither rejected nor acknowledged counts as being offline.
    problem = kOffline;
  }
  // With the view gone, the caller still gets the problem, but there is no toast and the sinks are
  // not called, even after a success.
  if (!showContextShown(context)) co_return problem;
  if (problem) {
    if (toastProblems) BrindleToast::show(context, *problem, std::nullopt, -1, QStringLiteral("table-failed"));
    co_return problem;
  }

  if (std::optional<protocol::ChatMessage> message = replyMessage(outcome)) {
    if (self._onMessage) self._onMessage(*message);
    // Nested under the message on purpose of order: a handout is reported only when the reply
    // carried a chat message, and after that message was passed on.
    if (source.kind() == protocol::TableSourceKind::handout && self._onHandoutShown)
      self._onHandoutShown(QString::fromStdString(source.id()));
  }
  QString text = QStringLiteral("On the table: ") + title;
  // std::get cannot throw here, since each outcome other than CommandAcked has set a problem and
  // returned above.
  const std::optional<base::Json>& reply = std::get<CommandAcked>(outcome).reply;
  if (reply && reply->is_object()) {
    // With title "Letter" and a reply of {"replaced": "Old map"} the toast reads "On the table:
    // Letter (replaced Old map)". Without a text there, the suffix is left out.
    if (const auto replaced = reply->find("replaced"); replaced != reply->end() && replaced->is_string())
      text += QStringLiteral(" (replaced ") + QString::fromStdString(replaced->get<std::string>()) + QLatin1Char(')');
  }
  BrindleToast::show(context, text,
                     BrindleToastAction{QStringLiteral("Take down"),
                                        [self, context] {
                                          // The action captures copies, so it works after show has
                                          // finished. If the view has gone by then, the command is
                                          // still sent, because takeDown looks at the context only
                                          // after the answer.
                                          platform::detach(self.takeDown(context), "Taking a picture off the table",
                                                           AppLog::shared().failureSink("ws"));
                                        }},
                     -1, QStringLiteral("table-shown-toast"));
  co_return std::nullopt;
}

QCoro::Task<> TableShower::takeDown(QWidget* contextWidget) const {
  // The toast's action may be destroyed during the await, and its captured shower with it; this
  // copy keeps the session alive.
  const TableShower self = *this;
  const QPointer<QWidget> context(contextWidget);
  CampaignSession& session = *self._session;
  QCoro::Task<CommandOutcome> sending = session.quietly([&] {
    // The last argument gives the state with nothing on the table, which the session shows while
    // the answer is pending.
    return session.command(QStringLiteral("TABLE_TAKE_DOWN"), base::Json::object(),
                           [](const table_state::CampaignState& state) { return state.applyOnTable(std::nullopt); });
  });
  const CommandOutcome outcome = co_await std::move(sending);
  if (!showContextShown(context)) co_return;
  if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) {
    showError(context, std::make_exception_ptr(rejected->problem));
  } else if (std::holds_alternative<CommandAcked>(outcome)) {
    BrindleToast::show(context, QStringLiteral("Taken down from the table"), std::nullopt, -1,
                       QStringLiteral("table-taken-down-toast"));
  } else {
    BrindleToast::show(context, kOffline, std::nullopt, -1, QStringLiteral("table-failed"));
  }
}

std::optional<protocol::OnTableDto> TableShower::onTable() const { return _session->state().value().onTable(); }

}  // namespace app
