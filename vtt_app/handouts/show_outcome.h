#pragma once
// What the handout and table showers share in telling an outcome: whether the asking view is still on
// screen, the chat card an acknowledgement carries, and a refusal's detail made into the end of a sentence ("Couldn't show that: <reason>").
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>

#include "vtt_app/realtime/command_outcome.h"
#include "vtt_protocol/chat_message.h"

namespace app {

// Not deleted, not on a popped page, and under an overlay that can hold a toast.
bool showContextShown(const QPointer<QWidget>& context);

// "try again." for an empty detail; else the detail with its first letter in lower case and a full stop
// unless it ends with one ("Only the GM can do that" gives "only the GM can do that.").
QString refusalReason(const std::string& detail);

// The chat message under the acknowledgement's "message", when that is an object that reads; none for any
// other outcome and reply. One that does not read is logged and dropped.
std::optional<protocol::ChatMessage> replyMessage(const CommandOutcome& outcome);

}  // namespace app
