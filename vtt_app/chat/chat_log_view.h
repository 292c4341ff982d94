#pragma once
// A campaign's chat log as the chat panel places it: the feed of `chatLogProvider` in a `ChatLogList`, or
// the empty text (centred, small) once the whole chat is loaded and holds nothing. It watches the members
// (their names), the signed-in user, the campaign's content library and, only while the feed shows a shared
// spell, what the spells' roll actions depend on (`chatSpellRollsProvider`).
//
//   auto* log = new ChatLogView(container, {.campaignId = id, .emptyText = QStringLiteral("No messages yet")});
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/state/state.h"
#include "vtt_rules/content_entry.h"
#include "vtt_rules/sheet/content_library.h"

class QLabel;
class QStackedLayout;

namespace app {

class ChatLogList;

// The roll action of a shared spell: the spell roll card of the first of the user's own characters in the
// campaign that has the spell prepared. The characters area fills it at start-up; without it no "Roll".
struct ChatSpellRolls {
  using Roller = std::function<std::function<void()>(const rules::ContentEntry& spell)>;
  // Calls `changed` whenever what the actions depend on changes (the campaign's characters).
  std::function<platform::Subscription(platform::ProviderContainer&, const QString& campaignId,
                                       std::function<void()> changed)>
      watch;
  // Called at most once per build of the list, when the first spell tile asks: derives the sheets once. The
  // card opens over `context` (the log).
  std::function<Roller(platform::ProviderContainer&, const QString& campaignId, const rules::ContentLibrary& library,
                       QPointer<QWidget> context)>
      rollers;
};
inline const platform::Provider<ChatSpellRolls> chatSpellRollsProvider{[](platform::Ref&) { return ChatSpellRolls{}; }};

struct ChatLogViewConfig {
  QString campaignId;
  std::function<void(QString blockId)> openInJournal = {};
  std::function<void(QString handoutId)> openHandout = {};
  QString emptyText = {};
};

class ChatLogView : public QWidget {
  Q_OBJECT

 public:
  ChatLogView(platform::ProviderContainer& container, ChatLogViewConfig config, QWidget* parent = nullptr);
  ~ChatLogView() override;

  ChatLogList* list() const { return _list; }
  bool showsEmptyText() const;

 private:
  void showFeed();
  void rebuildContext();
  bool feedShowsSpell() const;

  platform::ProviderContainer& _container;
  ChatLogViewConfig _config;
  ChatLogList* _list;
  QLabel* _empty;
  QStackedLayout* _stack;
  platform::Subscription _log, _members, _auth, _library, _characters;
  bool _watchingCharacters = false;
};

}  // namespace app
