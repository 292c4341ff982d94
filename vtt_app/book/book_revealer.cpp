#include "vtt_app/book/book_revealer.h"

#include <QPointer>
#include <QWidget>
#include <utility>

#include "platform/state/detached_task.h"
#include "table_state/campaign_state.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/ui/brindle_toast.h"
#include "vtt_app/ui/overlay.h"
#include "vtt_app/ui/route.h"

namespace app {

namespace {

// Not deleted, not on a popped page, and under an overlay that can hold a toast.
bool revealContextShown(const QPointer<QWidget>& context) {
  if (!context) return false;
  if (const Route* route = Route::of(context); route && !route->isActive()) return false;
  return Overlay::of(context) != nullptr;
}

// The service's detail as the end of "Couldn't reveal that: ...".
QString revealRefusalReason(const std::string& detail) {
  QString reason = QString::fromStdString(detail);
  if (reason.isEmpty()) return QStringLiteral("try again.");
  reason[0] = reason[0].toLower();
  if (!reason.endsWith(QLatin1Char('.'))) reason += QLatin1Char('.');
  return reason;
}

// The chat card the acknowledgement carries; a reply without one, or of another shape, posts nothing.
std::optional<protocol::ChatMessage> revealReplyMessage(const CommandOutcome& outcome) {
  const auto* acked = std::get_if<CommandAcked>(&outcome);
  if (!acked || !acked->reply || !acked->reply->is_object()) return std::nullopt;
  const auto message = acked->reply->find("message");
  if (message == acked->reply->end() || !message->is_object()) return std::nullopt;
  try {
    return protocol::ChatMessage::fromJson(*message);
  } catch (...) {
    AppLog::shared().add(LogLevel::warn, QStringLiteral("ws"), QStringLiteral("A revealed block's chat card did not read"),
                         std::current_exception());
    return std::nullopt;
  }
}

}  // namespace

BookRevealer::BookRevealer(std::shared_ptr<CampaignSession> session, MessageSink onMessage)
    : _session(std::move(session)), _onMessage(std::move(onMessage)) {}

QCoro::Task<> BookRevealer::block(QWidget* context, const Book& book, const BookBlock& block, bool reveal) const {
  return set(context, protocol::RevealTarget::block, block.id(), true, reveal, describeBlock(book, block));
}

QCoro::Task<> BookRevealer::pin(QWidget* context, const AreaPin& pin, bool reveal) const {
  return set(context, protocol::RevealTarget::pin, pin.id(), false, reveal, pin.areaKey() + QStringLiteral("'s pin"));
}

QString BookRevealer::describeBlock(const Book& book, const BookBlock& block) {
  const QString type = label(block.type()).toLower();
  const std::optional<BookNode> node = book.node(block.nodeId());
  if (node && node->areaKey() && !node->areaKey()->isEmpty()) return *node->areaKey() + QStringLiteral(", ") + type;
  const QString title = node && !node->title().isEmpty() ? node->title() : QStringLiteral("Untitled section");
  return title + QStringLiteral(", ") + type;
}

QCoro::Task<> BookRevealer::set(QWidget* contextWidget, protocol::RevealTarget target, QString id, bool withCard,
                                bool reveal, QString description) const {
  // Copies, so that the outcome and the toast's action never reach back into a revealer that has gone.
  const BookRevealer self = *this;
  const QPointer<QWidget> context(contextWidget);
  CampaignSession& session = *self._session;
  const std::string wireId = id.toStdString();
  QCoro::Task<CommandOutcome> sending = session.quietly([&] {
    return session.command(reveal ? QStringLiteral("BOOK_REVEAL") : QStringLiteral("BOOK_HIDE"),
                           protocol::BookMessages::payload(target, wireId),
                           [wireId, reveal](const table_state::CampaignState& state) {
                             return state.applyBook(state.book().mark(wireId, reveal));
                           });
  });
  const CommandOutcome outcome = co_await std::move(sending);
  if (!revealContextShown(context)) co_return;

  const QString verb = reveal ? QStringLiteral("reveal") : QStringLiteral("hide");
  if (!std::holds_alternative<CommandAcked>(outcome)) {
    const auto* rejected = std::get_if<CommandRejected>(&outcome);
    const QString reason = rejected ? revealRefusalReason(rejected->problem.detail()) : QStringLiteral("you're offline.");
    BrindleToast::show(context, QStringLiteral("Couldn't ") + verb + QStringLiteral(" that: ") + reason, std::nullopt,
                       -1, QStringLiteral("reveal-failed"));
    co_return;
  }
  if (std::optional<protocol::ChatMessage> message = revealReplyMessage(outcome); message && self._onMessage)
    self._onMessage(*message);
  if (!reveal) {
    BrindleToast::show(context,
                       withCard ? QStringLiteral("Hidden from players. The card already in chat stays.")
                                : QStringLiteral("Hidden from players."),
                       std::nullopt, -1, QStringLiteral("hide-toast"));
    co_return;
  }
  BrindleToast::show(context, QStringLiteral("Revealed to players: ") + description,
                     BrindleToastAction{QStringLiteral("Hide again"),
                                        [self, context, target, id, withCard, description] {
                                          platform::detach(self.set(context, target, id, withCard, false, description),
                                                           "Hiding a book reveal", AppLog::shared().failureSink("ws"));
                                        }},
                     -1, QStringLiteral("reveal-toast"));
}

std::optional<QString> whyNotRevealable(const BookBlock& block) {
  switch (block.type()) {
    case BlockType::statBlock:
    case BlockType::sceneLink:
    case BlockType::table:
      return QStringLiteral("Only you see stat blocks, scene links and tables");
    case BlockType::image:
      if (!block.assetId()) return QStringLiteral("Add the picture first, then reveal it");
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace app
