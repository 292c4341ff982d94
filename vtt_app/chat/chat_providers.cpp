/*
 * Builds a campaign's chat log and the providers around it. `build` starts a buffer, connects to
 * the live feed and the roll history, and then waits for the newest page, so entries that come
 * during the wait are merged in and not lost. `add` is the one entrance for pushed messages, rolls
 * and a caller's own messages, and `loadOlder` extends the list backwards from its oldest entry.
 * Both work on the current state after a wait, since entries may have arrived meanwhile.
 */
#include "vtt_app/chat/chat_providers.h"

#include <algorithm>
#include <utility>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/realtime/realtime_providers.h"

namespace app {

namespace {

// A full page says nothing about what lies behind it. A chat of exactly 50 entries therefore needs
// one more read, which comes back empty, before its start counts as reached.
bool isShortPage(const std::vector<protocol::ChatFeedEntry>& page) {
  return page.size() < static_cast<std::size_t>(ChatRepository::pageSize);
}

// The session is held for the whole send, however long the answer takes.
QCoro::Task<protocol::ChatMessage> sendThrough(std::shared_ptr<CampaignSession> session, QString body,
                                               ChatSendOptions options) {
  SessionChat chat(std::move(session));
  co_return co_await chat.send(std::move(body), std::move(options.card), std::move(options.contentId),
                               std::move(options.whisperTo));
}

}  // namespace

void ChatLog::add(protocol::ChatFeedEntry entry) {
  // Copied, because the entry is moved into the merge below. During a reload it goes to both
  // places: the list on show, and the buffer that joins the page replacing that list.
  if (_buffer && _buffer->ids.insert(entry.id()).second) _buffer->entries.push_back(entry);
  if (!mounted()) return;
  const std::optional<ChatLogState>& held = state().value();
  if (!held) return;
  ChatFeedList merged = ChatFeedList::merge(held->entries(), {std::move(entry)}, held->reachedStart());
  if (merged.isSameAs(held->entries())) return;
  // Cut in steps of a page, so the index is made again once a page, not at every entry.
  if (!held->loadingOlder() && merged.size() > _kept + static_cast<std::size_t>(ChatRepository::pageSize)) {
    // With 500 kept and pages of 50, 550 entries stay as they are and the 551st cuts the list to
    // 500. The start is no longer held, so `loadOlder` may read the dropped ones again.
    setData(ChatLogState(ChatFeedList::newest(merged, _kept), false, false));
    return;
  }
  setData(held->copyWith(std::move(merged), held->loadingOlder()));
}

QCoro::Task<> ChatLog::loadOlder() {
  // Keeps the log from being released while the page is on its way, even if its last listener
  // goes.
  auto alive = keepAlive();
  if (!mounted()) co_return;
  // A copy, since the state is replaced just below and may change again during the wait.
  const std::optional<ChatLogState> held = state().value();
  if (!held || held->reachedStart() || held->loadingOlder() || held->entries().empty()) co_return;
  // Set before the first suspension, so a second call made meanwhile stops at the check above.
  setData(held->copyWith(held->entries(), true));
  const std::shared_ptr<ChatRepository> repository = ref().read(chatRepositoryProvider);
  std::vector<protocol::ChatFeedEntry> page;
  try {
    page = co_await repository->page(_campaignId, held->entries().back());
  } catch (...) {
    // Starts from the present state, not from `held`, so live entries that came during the failed
    // read stay.
    if (mounted() && state().value()) setData(state().value()->copyWith(state().value()->entries(), false));
    throw;
  }
  if (!mounted() || !state().value()) co_return;
  // The last argument lets in entries older than the oldest one held, which `add` leaves out while
  // the start is not reached.
  ChatFeedList merged = ChatFeedList::merge(state().value()->entries(), page, true);
  // Raises the limit to what the user paged in, or the next live entries would cut it off again.
  _kept = std::max(_kept, merged.size());
  setData(ChatLogState(std::move(merged), isShortPage(page), false));
}

QCoro::Task<ChatLogState> ChatLog::build(platform::Ref& ref) {
  auto buffer = std::make_shared<Buffer>();
  _buffer = buffer;
  _kept = keptEntries;
  if (std::shared_ptr<ChatFeed> feed = ref.watch(chatFeedProvider(_campaignId))) {
    const QMetaObject::Connection pushed = QObject::connect(
        feed.get(), &ChatFeed::messages, [this](const protocol::ChatMessage& message) { add(protocol::ChatFeedEntry(message)); });
    const QMetaObject::Connection live =
        QObject::connect(feed.get(), &ChatFeed::wentLive, [ref] { ref.invalidateSelf(); });
    // The slots are plain lambdas without a receiver object, so Qt does not drop them when the log
    // goes. Left connected, they would call into a dead log or add entries twice after a rebuild.
    ref.onDispose([pushed, live] {
      QObject::disconnect(pushed);
      QObject::disconnect(live);
    });
  }
  // Every change of the history offers all its rolls again; the id index makes the known ones cheap.
  ref.listen(rollHistoryProvider(_campaignId), [this](const platform::AsyncValue<RollList>& history) {
    if (!history.value()) return;
    for (const protocol::DiceRoll& roll : history.value()->rolls()) add(protocol::ChatFeedEntry(roll));
  });
  const std::shared_ptr<ChatRepository> repository = ref.read(chatRepositoryProvider);
  const QString campaignId = _campaignId;
  std::vector<protocol::ChatFeedEntry> page = co_await repository->page(campaignId);
  if (_buffer == buffer) _buffer.reset();  // a newer load keeps its own buffer
  const bool reachedStart = isShortPage(page);
  // Uses this load's own buffer through the local pointer, even when a newer load has replaced
  // `_buffer`.
  co_return ChatLogState(ChatFeedList::merge(ChatFeedList(std::move(page)), buffer->entries, reachedStart),
                         reachedStart, false);
}

const platform::Provider<std::shared_ptr<ChatRepository>> chatRepositoryProvider{
    [](platform::Ref& ref) { return std::make_shared<ChatRepository>(ref.watch(apiClientProvider)); }};

const platform::Family<std::shared_ptr<ChatFeed>, QString> chatFeedProvider{
    platform::autoDispose, [](platform::Ref& ref, const QString& campaignId) -> std::shared_ptr<ChatFeed> {
      return std::make_shared<SessionChat>(ref.watch(campaignSessionProvider(campaignId)));
    }};

const platform::Provider<ChatSender> chatSenderProvider{[](platform::Ref& ref) -> ChatSender {
  return [ref](QString campaignId, QString body, ChatSendOptions options) {
    return sendThrough(ref.read(campaignSessionProvider(campaignId)), std::move(body), std::move(options));
  };
}};

}  // namespace app
