/*
 * Sends the reveal and hide commands for book blocks and area pins and tells the asking view how
 * they ended. Both public calls work out the description first and hand it to one shared
 * coroutine, so the book and the block or pin need only live for the call itself. That coroutine
 * sends the command with a matching change to the local state, waits for the outcome and picks the
 * toast. The revealed toast's button runs it again as a hide.
 */
#include "vtt_app/book/book_revealer.h"

#include <QPointer>
#include <QWidget>
#include <utility>

#include "platform/state/detached_task.h"
#include "table_state/campaign_state.h"
#include "vtt_app/diagnostics/app_log.h"
#include "vtt_app/realtime/campaign_session.h"
#include "vtt_app/realtime/show_outcome.h"
#include "vtt_app/ui/brindle_toast.h"

namespace app {

BookRevealer::BookRevealer(std::shared_ptr<CampaignSession> session, MessageSink onMessage)
    : _session(std::move(session)), _onMessage(std::move(onMessage)) {}

QCoro::Task<> BookRevealer::block(QWidget* context, const Book& book, const BookBlock& block, bool reveal) const {
  return set(context, protocol::RevealTarget::block, block.id(), true, reveal, describeBlock(book, block));
}

QCoro::Task<> BookRevealer::pin(QWidget* context, const Book& book, const AreaPin& pin, bool reveal) const {
  return set(context, protocol::RevealTarget::pin, pin.id(), false, reveal, describePin(book, pin));
}

QString BookRevealer::describePin(const Book& book, const AreaPin& pin) {
  QString area;
  // A node found in the book decides alone; the pin's own key counts only once the node is gone,
  // so a missing node with key C4 gives "C4's pin".
  if (const std::optional<BookNode> node = book.node(pin.nodeId())) {
    area = node->areaName();
  } else {
    area = pin.areaKey().isEmpty() ? QStringLiteral("Untitled section") : pin.areaKey();
  }
  return area + QStringLiteral("'s pin");
}

QString BookRevealer::describeBlock(const Book& book, const BookBlock& block) {
  const QString type = label(block.type()).toLower();
  const std::optional<BookNode> node = book.node(block.nodeId());
  // An empty key counts as no key. With a key the title is not used: a block in the area B3 titled
  // Gate is named by B3.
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
  // The outer lambda may refer to locals, which live in this coroutine's frame across the wait;
  // the inner one, which marks or unmarks the id in the state, carries its own copies.
  QCoro::Task<CommandOutcome> sending = session.quietly([&] {
    return session.command(reveal ? QStringLiteral("BOOK_REVEAL") : QStringLiteral("BOOK_HIDE"),
                           protocol::BookMessages::payload(target, wireId),
                           [wireId, reveal](const table_state::CampaignState& state) {
                             return state.applyBook(state.book().mark(wireId, reveal));
                           });
  });
  const CommandOutcome outcome = co_await std::move(sending);
  // Checked before the sink as well as the toasts, so a view that has gone gets neither, whatever
  // the outcome was.
  if (!showContextShown(context)) co_return;

  const QString verb = reveal ? QStringLiteral("reveal") : QStringLiteral("hide");
  // Only a rejection brings a reason from the service; every other outcome that is not an
  // acknowledgement is told as being offline.
  if (!std::holds_alternative<CommandAcked>(outcome)) {
    const auto* rejected = std::get_if<CommandRejected>(&outcome);
    const QString reason = rejected ? refusalReason(rejected->problem.detail()) : QStringLiteral("you're offline.");
    BrindleToast::show(context, QStringLiteral("Couldn't ") + verb + QStringLiteral(" that: ") + reason, std::nullopt,
                       -1, QStringLiteral("reveal-failed"));
    co_return;
  }
  if (std::optional<protocol::ChatMessage> message = replyMessage(outcome); message && self._onMessage)
    self._onMessage(*message);
  if (!reveal) {
    BrindleToast::show(context,
                       withCard ? QStringLiteral("Hidden from players. The card already in chat stays.")
                                : QStringLiteral("Hidden from players."),
                       std::nullopt, -1, QStringLiteral("hide-toast"));
    co_return;
  }
  // The button's handler cannot wait, so its hide runs detached with failures sent to the log. The
  // hide toast has no action, so the chain ends there.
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
    // A block type added later lands here and counts as revealable, so one meant for the GM alone
    // needs its own case above.
    default:
      return std::nullopt;
  }
}

}  // namespace app
