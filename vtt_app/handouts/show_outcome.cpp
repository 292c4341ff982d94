/*
 * Turns the awkward ends of a show into plain answers: false for a view that has gone, a stock
 * phrase for an empty detail, and no message for a card that does not read.
 */
#include "vtt_app/handouts/show_outcome.h"

#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/route.h"

namespace app {

bool showContextShown(const QPointer<QWidget>& context) {
  // A QPointer turns null when its widget is deleted, so this comes before any use of it.
  if (!context) return false;
  if (const Route* route = Route::of(context); route && !route->isActive()) return false;
  return Overlay::of(context) != nullptr;
}

QString refusalReason(const std::string& detail) {
  QString reason = QString::fromStdString(detail);
  // Must precede the access to the first character, which an empty text lacks.
  if (reason.isEmpty()) return QStringLiteral("try again.");
  reason[0] = reason[0].toLower();
  if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
  return reason;
}

std::optional<protocol::ChatMessage> replyMessage(const CommandOutcome& outcome) {
  const auto* acked = std::get_if<CommandAcked>(&outcome);
  if (!acked || !acked->reply || !acked->reply->is_object()) return std::nullopt;
  const auto message = acked->reply->find("message");
  if (message == acked->reply->end() || !message->is_object()) return std::nullopt;
  try {
    return protocol::ChatMessage::fromJson(*message);
  } catch (...) {
    AppLog::shared().add(LogLevel::warn, QStringLiteral("ws"), QStringLiteral("The chat card of a show did not read"),
                         std::current_exception());
    return std::nullopt;
  }
}

}  // namespace app
