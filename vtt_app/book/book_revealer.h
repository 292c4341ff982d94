#pragma once
// Reveals a block or an area pin of the adventure book to the players, or hides it again, for the GM at
// the table. The command goes quietly through the campaign's session with the reveal state marked at once
// (the copy the players read comes with the service's event), and the outcome is told in a toast over the
// asking view; a failure drops the mark again with the pending command.
//
//   BookRevealer revealer(session, [&](const protocol::ChatMessage& m) { chat.add(m); });
//   co_await revealer.block(this, book, block, true);   // "Revealed to players: B3, read-aloud"
//   co_await revealer.pin(this, book, pin, false);      // "Hidden from players."
//
// Revealing a block posts its card in the chat; the acknowledgement carries that message, which goes to
// `onMessage`. When the asking view has gone by the time the outcome comes, nothing more happens. UI thread
// only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "vtt_app/book/book.h"
#include "vtt_protocol/book_reveal.h"
#include "vtt_protocol/chat_message.h"

class QWidget;

namespace app {

class CampaignSession;

class BookRevealer {
 public:
  using MessageSink = std::function<void(const protocol::ChatMessage& message)>;

  BookRevealer(std::shared_ptr<CampaignSession> session, MessageSink onMessage);

  // Both complete once the outcome is handled and never fail.
  QCoro::Task<> block(QWidget* context, const Book& book, const BookBlock& block, bool reveal) const;
  QCoro::Task<> pin(QWidget* context, const Book& book, const AreaPin& pin, bool reveal) const;

  // How the toasts name a block: "<area key>, <type>" in an area section, else "<section title>, <type>"
  // ("Untitled section" for a missing node or an empty title), the type's label in lower case.
  static QString describeBlock(const Book& book, const BookBlock& block);
  // How the toasts name a pin: "<area>'s pin", the area named by its section (`BookNode::areaName`), or by
  // the pin's key when the section has gone ("Untitled section" without one).
  static QString describePin(const Book& book, const AreaPin& pin);

 private:
  QCoro::Task<> set(QWidget* context, protocol::RevealTarget target, QString id, bool withCard, bool reveal,
                    QString description) const;

  std::shared_ptr<CampaignSession> _session;
  MessageSink _onMessage;
};

// Why a block cannot be shown to the players, or none: stat blocks, scene links and tables are the GM's
// alone, and an image needs its picture first.
std::optional<QString> whyNotRevealable(const BookBlock& block);

}  // namespace app
