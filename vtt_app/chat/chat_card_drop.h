#pragma once
// The drag payload the chat's drop target takes: one library entry, whose name shows while the drag
// hovers and which is shared on drop. Other parts of the app whose entries may be dropped on the chat give
// their own payloads this kind; `CardDrop` is the plain one, for entries with no other drop of their own.
//
//   auto* drag = new QDrag(source);
//   drag->setMimeData(new app::CardDrop(entry));
//   ...
//   if (const auto* drop = qobject_cast<const app::ChatCardDrop*>(event->mimeData())) share(drop->entry());
#include <QMimeData>
#include <QString>

#include "vtt_rules/content_entry.h"

namespace app {

class ChatCardDrop : public QMimeData {
  Q_OBJECT

 public:
  // The format every such payload carries (the entry's id), so Qt offers it to drop targets at all.
  static QString mimeType() { return QStringLiteral("application/x-brindlemoor-chat-card"); }

  virtual const rules::ContentEntry& entry() const = 0;
  QString hoverName() const { return QString::fromStdString(entry().name()); }

 protected:
  void markEntry(const rules::ContentEntry& entry) { setData(mimeType(), QByteArray::fromStdString(entry.id())); }
};

class CardDrop final : public ChatCardDrop {
  Q_OBJECT

 public:
  explicit CardDrop(rules::ContentEntry entry) : _entry(std::move(entry)) { markEntry(_entry); }
  const rules::ContentEntry& entry() const override { return _entry; }

 private:
  rules::ContentEntry _entry;
};

}  // namespace app
