#pragma once
// How a stat-block block of the adventure book is drawn: the creature and its count, the note, and the
// "Open" and place buttons. The book hands its blocks and actions in; the row finds the creature in the
// campaign's content library and follows it.
//
//   auto* row = new StatBlockRow(container, campaignId, block, BrindleRichSize::large,
//                                {.tag = "book", .open = open, .place = place});
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

#include "base/json.h"
#include "platform/state/state.h"
#include "platform/state/subscription.h"
#include "vtt_app/ui/brindle_rich_size.h"
#pragma push_macro("slots")
#undef slots
#include "vtt_rules/content_entry.h"
#pragma pop_macro("slots")

namespace rules {
class ContentLibrary;
}

namespace app {

// What the row shows of a stat-block block of the adventure book: its body has "monsterKey", "count" (1 when
// absent) and "note".
struct StatBlockSource {
  std::string id;
  std::string type;
  base::Json body = base::Json::object();
};

// What a drawn block may do. `tag` goes into its control keys.
struct StatBlockRowActions {
  QString tag;
  std::function<void(const rules::ContentEntry&)> open = {};
  std::function<void(const StatBlockSource&, const rules::ContentEntry&)> place = {};
  // The place button's caption; none: "Place".
  std::function<QString(const StatBlockSource&)> placeLabel = {};
};

class StatBlockRow final : public QWidget {
  Q_OBJECT

 public:
  StatBlockRow(platform::ProviderContainer& container, QString campaignId, StatBlockSource block, BrindleRichSize size,
               StatBlockRowActions actions, QWidget* parent = nullptr);

  // The monster entry whose key is the body's "monsterKey"; none without a key or a library.
  static std::optional<rules::ContentEntry> creatureOf(const StatBlockSource& block, const rules::ContentLibrary* library);
  // "a Goblin", "an Ogre".
  static QString withArticle(const QString& name);

 private:
  void rebuild(const rules::ContentLibrary* library, bool loading);

  platform::ProviderContainer& _container;
  QString _campaignId;
  StatBlockSource _block;
  BrindleRichSize _size;
  StatBlockRowActions _actions;
  QWidget* _body = nullptr;
  platform::Subscription _library;
};

}  // namespace app
