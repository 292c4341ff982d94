#pragma once
// A campaign's chat feed in the provider container: `ChatLog` holds the messages and rolls newest first,
// joined from pages of stored history (50 a page, read backwards from the newest and older ones only on
// request), the messages the service pushes and the rolls of the campaign's roll history; and the one send
// function every producer of a message uses.
//
//   const app::ChatSender& send = container.read(app::chatSenderProvider);
//   app::ChatSendOptions options{.whisperTo = {gmId}};   // never braced inside the co_await (ARCHITECTURE.md)
//   protocol::ChatMessage stored = co_await send(campaignId, body, std::move(options));
//   container.read(app::chatLogProvider(campaignId).notifier()).add(protocol::ChatFeedEntry(stored));
//   const auto& log = container.read(app::chatLogProvider(campaignId));   // AsyncValue<ChatLogState>
//   co_await container.read(app::chatLogProvider(campaignId).notifier()).loadOlder();
//
// Live entries that arrive while the newest page loads wait in a buffer (once per id) and join the page
// when it comes. A table that stays open for hours keeps only the newest `keptEntries` of them (or as many
// as the user paged in, if more): past that by a page, live entries drop the oldest, which "Load older"
// reads again. Pushed messages are not replayed after a reconnect, so the log reads its newest page again
// each time the session goes live; an own message that comes by ack and by push is listed once.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/state/state.h"
#include "vtt_app/chat/chat_log_state.h"
#include "vtt_app/chat/chat_repository.h"
#include "vtt_app/chat/session_chat.h"
#include "vtt_protocol/chat_feed_entry.h"
#include "vtt_protocol/chat_message.h"

namespace app {

class ChatLog final : public platform::AsyncNotifier<ChatLogState> {
 public:
  // What the log keeps as live entries come: ten pages.
  static constexpr std::size_t keptEntries = 500;

  explicit ChatLog(QString campaignId) : _campaignId(std::move(campaignId)) {}
  const QString& campaignId() const { return _campaignId; }

  // Puts one entry into the feed unless its id is there (then nobody is told). While the newest page loads
  // it also waits in the buffer; without a list (first load, or it failed) nothing else happens. A feed
  // past what it keeps by a page is cut back to it, newest first, and no longer holds the chat's start;
  // never while an older page is being read, which would leave a gap.
  void add(protocol::ChatFeedEntry entry);
  // Reads the page older than the oldest entry and merges it. Does nothing without a list, once the start
  // was reached or while a page is being read. A failed read leaves the feed as it was, `loadingOlder`
  // false, and fails with the read's error.
  QCoro::Task<> loadOlder();

 private:
  struct Buffer {
    std::vector<protocol::ChatFeedEntry> entries;
    std::unordered_set<std::string> ids;
  };
  QCoro::Task<ChatLogState> build(platform::Ref& ref) override;

  QString _campaignId;
  // At least `keptEntries`; as many as the feed held after the user's last older page.
  std::size_t _kept = keptEntries;
  std::shared_ptr<Buffer> _buffer;  // from the start of a load until its page has come
};

// What a message carries besides its body.
struct ChatSendOptions {
  std::optional<protocol::TextCard> card;
  std::optional<QString> contentId;
  std::vector<QString> whisperTo;  // user ids; empty for everyone
};

// The send function: campaign id, body, options; the message as the service stored it. Empty means chat
// is unavailable.
using ChatSender = std::function<QCoro::Task<protocol::ChatMessage>(QString campaignId, QString body, ChatSendOptions options)>;

// A ChatRepository over the signed-in REST client, made again when that client changes.
extern const platform::Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider;
// The campaign's SessionChat over its session; null would mean no live feed (the log then reads REST only).
extern const platform::Family<std::shared_ptr<ChatFeed>, QString> chatFeedProvider;
// Made when first watched, released when nothing watches or listens to it.
inline const platform::NotifierFamily<ChatLog, QString> chatLogProvider{platform::autoDispose};
// Reads the campaign's session on each call and sends through a SessionChat made for that message.
extern const platform::Provider<ChatSender> chatSenderProvider;

}  // namespace app
