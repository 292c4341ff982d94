/*
 * Renders a command's outcome as text and pulls the reply out of an acknowledged one. Both
 * functions only read the variant they are given and keep no state.
 */
#include "vtt_app/realtime/command_outcome.h"

namespace app {

QString toString(const CommandOutcome& outcome) {
  struct Text {
    QString operator()(const CommandAcked& acked) const {
      QString text =
          QStringLiteral("CommandAcked(") + (acked.seq ? QString::number(*acked.seq) : QStringLiteral("null"));
      if (acked.reply) text += QStringLiteral(", ") + QString::fromStdString(acked.reply->dump());
      return text + QStringLiteral(")");
    }
    QString operator()(const CommandRejected& rejected) const {
      return QStringLiteral("CommandRejected(") + QString::fromStdString(rejected.problem.toString()) +
             QStringLiteral(")");
    }
    QString operator()(const CommandLost&) const { return QStringLiteral("CommandLost()"); }
    QString operator()(const CommandUnknown&) const { return QStringLiteral("CommandUnknown()"); }
    QString operator()(const CommandTimedOut&) const { return QStringLiteral("CommandTimedOut()"); }
  };
  // There is no catch-all overload, so a new kind in the variant will not compile until it gets
  // its text here.
  return std::visit(Text{}, outcome);
}

const base::Json& replyOrThrow(const CommandOutcome& outcome, const std::string& unknownDetail) {
  // The reference returned points into `outcome`, so the caller must keep that object alive while
  // it reads the reply.
  if (const auto* acked = std::get_if<CommandAcked>(&outcome); acked && acked->reply) return *acked->reply;
  if (const auto* rejected = std::get_if<CommandRejected>(&outcome)) throw rejected->problem;
  throw protocol::Problem("UNKNOWN", unknownDetail);
}

}  // namespace app
