/*
 * Sends library entries and text cards into a campaign's chat. A feat is first turned into a card
 * by featTextCard and takes the path of shareTextInChat; another entry is sent by its id with an
 * empty body. Both paths end in sendAndAdd, which checks for a send function, works out the
 * recipients, awaits the send and then adds the stored message to the log.
 */
#include "vtt_app/chat/chat_share.h"

#include <QStringList>

#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/chat/chat_recipients.h"
#include "vtt_app/dice/clip_text.h"
#include "vtt_protocol/envelope.h"
#include "vtt_rules/feat_data.h"

namespace app {

namespace {

const ChatSender& requireSender(platform::ProviderContainer& container) {
  const ChatSender& send = container.read(chatSenderProvider);
  if (!send) throw protocol::Problem("NOT_CONNECTED", "Chat needs the realtime channel");
  return send;
}

// The container is held by reference across the await, so it must outlive the task.
QCoro::Task<> sendAndAdd(platform::ProviderContainer& container, QString campaignId, QString body,
                         ChatSendOptions options) {
  // Checked before the recipients, so a missing channel is reported ahead of unknown GMs. The
  // function is copied because the container's own value may change while the send is pending.
  const ChatSender send = requireSender(container);
  // Read before the await: a new choice made during the send affects only later messages.
  options.whisperTo = pickedRecipients(container, campaignId);
  protocol::ChatMessage stored = co_await send(campaignId, std::move(body), std::move(options));
  // A failed send throws at the await above, so this line runs only for a message the service has
  // stored.
  container.read(chatLogProvider(campaignId).notifier()).add(protocol::ChatFeedEntry(std::move(stored)));
}

}  // namespace

std::optional<protocol::TextCard> featTextCard(const rules::ContentEntry& entry) {
  const auto* feat = entry.parsedAs<rules::FeatData>();
  if (!feat) return std::nullopt;
  QStringList parts;
  const QString description = QString::fromStdString(feat->description()).trimmed();
  if (!description.isEmpty()) parts << description;
  for (const rules::Feature& benefit : feat->benefits()) {
    const QString text = QString::fromStdString(benefit.description()).trimmed();
    // A benefit whose text is blank is left out together with its name.
    if (!text.isEmpty()) parts << QString::fromStdString(benefit.name()) + QLatin1Char('\n') + text;
  }
  const QString name = QString::fromStdString(entry.name());
  const QString text = parts.isEmpty() ? name : parts.join(QStringLiteral("\n\n"));
  // Clipping happens on the QString, so the limits count UTF-16 units and not UTF-8 bytes.
  return protocol::TextCard(clipText(name, 120).toStdString(), "Feat", clipText(text, 8000).toStdString());
}

QString textCardBody(const protocol::TextCard& card) {
  const QString title = QString::fromStdString(card.title());
  if (card.source().empty()) return title;
  return title + QStringLiteral(" (") + QString::fromStdString(card.source()) + QLatin1Char(')');
}

QCoro::Task<> shareInChat(platform::ProviderContainer& container, QString campaignId, rules::ContentEntry entry) {
  if (std::optional<protocol::TextCard> card = featTextCard(entry)) {
    co_await shareTextInChat(container, std::move(campaignId), std::move(*card));
    co_return;
  }
  // Named, not a temporary inside the co_await: GCC 12 destroys such aggregate temporaries twice.
  ChatSendOptions options{.card = std::nullopt, .contentId = QString::fromStdString(entry.id()), .whisperTo = {}};
  co_await sendAndAdd(container, std::move(campaignId), QString(), std::move(options));
}

QCoro::Task<> shareTextInChat(platform::ProviderContainer& container, QString campaignId, protocol::TextCard card) {
  // The body is made first, since the next line moves the card away.
  QString body = textCardBody(card);
  ChatSendOptions options{.card = std::move(card), .contentId = std::nullopt, .whisperTo = {}};
  co_await sendAndAdd(container, std::move(campaignId), std::move(body), std::move(options));
}

}  // namespace app
