#pragma once
// Shows a handout to the players or hides it again, for the GM at the table: the handout lists show the new
// state at once (through `onShown`), the command goes quietly through the campaign's session with the
// shown list changed optimistically, and the outcome is told in a toast over the asking view. A failure
// turns the local flag back; an acknowledged show hands the chat card the service posted to `onMessage`.
//
//   HandoutShower shower(session, [&](const protocol::ChatMessage& m) { chat.add(m); },
//                        [&](const QString& id, bool shown) { handouts.markShown(id, shown); });
//   co_await shower.set(this, handout, true);   // "Shown to players: Letter", with "Hide again"
//
// When the asking view has gone by the time the outcome comes, a failure still turns the flag back; no toast
// and no chat card follow. UI thread only.
#include <qcoro/qcorotask.h>

#include <QString>
#include <functional>
#include <memory>

#include "vtt_app/handouts/handout.h"
#include "vtt_protocol/chat_message.h"

class QWidget;

namespace app {

class CampaignSession;

class HandoutShower {
 public:
  using MessageSink = std::function<void(const protocol::ChatMessage& message)>;
  using ShownSink = std::function<void(const QString& handoutId, bool shown)>;

  HandoutShower(std::shared_ptr<CampaignSession> session, MessageSink onMessage, ShownSink onShown);

  // Completes once the outcome is handled; never fails.
  QCoro::Task<> set(QWidget* context, Handout handout, bool shown) const;

 private:
  std::shared_ptr<CampaignSession> _session;
  MessageSink _onMessage;
  ShownSink _onShown;
};

}  // namespace app
