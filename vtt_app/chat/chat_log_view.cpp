/*
 * Fills a `ChatLogList` from a campaign's providers and swaps in a label when a fully loaded chat
 * is empty. Changes of the members, the user or the library end in `rebuildContext`, which hands
 * the list a whole new `ChatLogContext`; changes of the log end in `showFeed`, which hands it the
 * entries. `showFeed` also starts and ends the character watch, whose callback leads back to
 * `rebuildContext`. The container is held by reference, so it must outlive the view.
 */
#include "vtt_app/chat/chat_log_view.h"

#include <QLabel>
#include <QStackedLayout>
#include <memory>

#include "vtt_app/auth/auth_controller.h"
#include "vtt_app/campaigns/membership_providers.h"
#include "vtt_app/chat/chat_log_list.h"
#include "vtt_app/chat/chat_providers.h"
#include "vtt_app/content/content_providers.h"
#include "vtt_app/dice/dice_providers.h"
#include "vtt_app/ui/palette.h"
#include "vtt_app/ui/styled_label.h"
#include "vtt_app/ui/theme.h"

namespace app {

ChatLogView::ChatLogView(platform::ProviderContainer& container, ChatLogViewConfig config, QWidget* parent)
    : QWidget(parent), _container(container), _config(std::move(config)) {
  _stack = new QStackedLayout(this);
  _list = new ChatLogList(this);
  _empty = styledLabel(_config.emptyText, appTheme().text.bodySmall.withColor(palette::secondary), this);
  _empty->setObjectName(QStringLiteral("chat-log-empty"));
  _empty->setAlignment(Qt::AlignCenter);
  _empty->setWordWrap(true);
  _stack->addWidget(_list);
  _stack->addWidget(_empty);
  const QString id = _config.campaignId;
  _list->setOnLoadOlder([this, id] {
    platform::detach(_container.read(chatLogProvider(id).notifier()).loadOlder(), "Loading older chat", {});
  });
  const auto changed = [this](const auto&) { rebuildContext(); };
  _members = _container.listen(membersProvider(id), changed);
  _auth = _container.listen(authProvider, changed);
  _library = _container.listen(contentLibraryProvider(id), changed);
  // The three listeners above don't ask to fire at once, so the first context is built by hand. It
  // comes before the log's listener, which does fire at once and feeds the list.
  rebuildContext();
  _log = _container.listen(chatLogProvider(id), [this](const auto&) { showFeed(); }, {.fireImmediately = true});
}

ChatLogView::~ChatLogView() = default;

bool ChatLogView::showsEmptyText() const { return _stack->currentWidget() == _empty; }

// False until both the library and the log have a value. Entries without a message and messages
// without a content id are passed over, and an id counts only when the library holds it as a
// spell.
bool ChatLogView::feedShowsSpell() const {
  const auto& library = _container.read(contentLibraryProvider(_config.campaignId));
  const auto& log = _container.read(chatLogProvider(_config.campaignId));
  if (!library.value() || !log.value()) return false;
  const ChatFeedList& feed = log.value()->entries();
  for (std::size_t i = 0; i < feed.size(); ++i) {
    const protocol::ChatMessage* message = feed[i].message();
    if (message && message->contentId() && library.value()->ofKindById(rules::ContentKind::spell, *message->contentId())) {
      return true;
    }
  }
  return false;
}

void ChatLogView::rebuildContext() {
  const QString id = _config.campaignId;
  ChatLogContext context;
  context.container = &_container;
  context.campaignId = id;
  context.me = signedInUserId(_container);
  context.openInJournal = _config.openInJournal;
  context.openHandout = _config.openHandout;
  if (const auto& members = _container.read(membersProvider(id)); members.value()) {
    for (const CampaignMember& member : *members.value()) context.names.insert(member.userId(), member.displayName());
  }
  if (const auto& library = _container.read(contentLibraryProvider(id)); library.value()) context.library = *library.value();
  context.roller = _container.read(diceRollerProvider);
  const ChatSpellRolls& hooks = _container.read(chatSpellRollsProvider);
  if (context.library && hooks.rollers) {
    // Derived once per build, when the first spell tile asks for its action.
    auto rollers = std::make_shared<std::optional<ChatSpellRolls::Roller>>();
    platform::ProviderContainer* container = &_container;
    const rules::ContentLibrary library = *context.library;
    const QPointer<QWidget> self(this);
    // Copies of this function share one derived roller through the `shared_ptr`, while each new
    // context starts with an empty one. The `QPointer` turns null if the view is deleted before a
    // card is opened.
    context.rollerFor = [rollers, hooks, container, id, library, self](const rules::ContentEntry& entry) -> std::function<void()> {
      if (entry.kind() != rules::ContentKind::spell) return {};
      if (!*rollers) *rollers = hooks.rollers(*container, id, library, self);
      return **rollers ? (**rollers)(entry) : std::function<void()>();
    };
  }
  _list->setContext(std::move(context));
}

void ChatLogView::showFeed() {
  const auto& log = _container.read(chatLogProvider(_config.campaignId));
  const bool spells = feedShowsSpell();
  // Acts only when the answer flips, so that a further message doesn't subscribe again. The
  // context is rebuilt as well, since the characters may have changed while nobody watched them.
  if (spells != _watchingCharacters) {
    _watchingCharacters = spells;
    const ChatSpellRolls& hooks = _container.read(chatSpellRollsProvider);
    _characters = spells && hooks.watch ? hooks.watch(_container, _config.campaignId, [this] { rebuildContext(); })
                                        : platform::Subscription();
    rebuildContext();
  }
  if (!log.value()) {
    _stack->setCurrentWidget(_list);
    _list->setFeed(ChatFeedList(), false, true);  // the spinner while the newest page loads
    return;
  }
  const ChatLogState& state = *log.value();
  // An empty feed alone isn't enough: while older pages remain, the list stays in front.
  const bool empty = state.entries().empty() && state.reachedStart();
  _stack->setCurrentWidget(empty ? static_cast<QWidget*>(_empty) : _list);
  _list->setFeed(state.entries(), state.reachedStart(), state.loadingOlder());
}

}  // namespace app
